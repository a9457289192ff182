#include "Paswort.h"

#include "DM0.h"
#include "Errors.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "WaitCursor.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
std::function<void()> g_backupOpener;

const QString kAdminEMail = QStringLiteral("admin@localhost");
} // namespace

QString LoginServerString(const QString &protocol, const QString &server, const QString &port)
{
    if (protocol == QLatin1String("cpTCP_IP") && !port.isEmpty() && port != QLatin1String("3050"))
        return server + QLatin1Char('/') + port;
    return server;
}

ConnectionParams LoginConnectionParams(const QString &fileName)
{
    ConnectionParams params = dmH ? dmH->coTNLX.params() : ConnectionParams();
    // "cpLocal" and "cpTCP_IP" choose the protocol; another value leaves it as it was.
    if (DataBaseProtocol == QLatin1String("cpLocal"))
        params.protocol = ConnectionParams::Protocol::Local;
    else if (DataBaseProtocol == QLatin1String("cpTCP_IP"))
        params.protocol = ConnectionParams::Protocol::Tcp;
    params.server = DataBaseServer;
    params.port = params.protocol == ConnectionParams::Protocol::Tcp ? DataBasePort : QString();
    // Folder and file are joined as they stand: the folder is stored with its closing separator.
    params.path = LocalPath(DataBasePath + fileName);
    params.password = DataBasePasswort;
    return params;
}

void TfrPaswort::setBackupOpener(std::function<void()> opener)
{
    g_backupOpener = std::move(opener);
}

TfrPaswort::TfrPaswort(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frPaswort"));
    setWindowTitle(QStringLiteral("Programm-Anmeldung"));
    setFixedWidth(420);
    m_loginOk = false;

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(QStringLiteral("Paßwort eingeben:"), this));
    edPasswort = new QLineEdit(this);
    edPasswort->setObjectName(QStringLiteral("edPasswort"));
    edPasswort->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(edPasswort, 1);
    auto makeButton = [this](const QString &text, const QString &name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        return b;
    };
    btnAnmelden = makeButton(QStringLiteral("Anmelden"), QStringLiteral("btnAnmelden"));
    btnAbbrechen = makeButton(QStringLiteral("Abbrechen"), QStringLiteral("btnAbbrechen"));
    btnDatensicherung = makeButton(QStringLiteral("Datensicherung"), QStringLiteral("btnDatensicherung"));
    btnDatensicherung->setEnabled(bool(g_backupOpener));
    top->addWidget(btnAnmelden);
    top->addWidget(btnAbbrechen);
    top->addWidget(btnDatensicherung);
    top->addStretch(1);
    layout->addLayout(top);
    layout->addLayout(passwordRow);

    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setFrameShape(QFrame::StyledPanel);
    const QString exe = QCoreApplication::applicationFilePath();
    lbInfo->setText(QStringLiteral("%1\nVersion: %2\nvom: %3\nComputername: %4")
                        .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                             DateTimeToStr(FileDateTime(exe)), GetComputerNameUpper()));
    layout->addWidget(lbInfo);

    layout->addWidget(new QLabel(QStringLiteral("Auf welcher Datenbank wollen Sie sich anmelden?"), this));
    flbDatenbanken = new QListWidget(this);
    flbDatenbanken->setObjectName(QStringLiteral("flbDatenbanken"));
    layout->addWidget(flbDatenbanken, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(flbDatenbanken, &QListWidget::itemClicked, this, [this] { edPasswort->setFocus(); });
    connect(edPasswort, &QLineEdit::returnPressed, this, &TfrPaswort::CheckLogin);
    connect(btnAnmelden, &QToolButton::clicked, this, &TfrPaswort::CheckLogin);
    connect(btnAbbrechen, &QToolButton::clicked, this, &QDialog::reject);
    connect(btnDatensicherung, &QToolButton::clicked, this, [] {
        if (g_backupOpener)
            g_backupOpener();
    });
    fillFileList();
}

void TfrPaswort::fillFileList()
{
    flbDatenbanken->clear();
    const QDir dir(LocalPath(DataBasePath));
    if (!dir.exists() || DataBasePath.isEmpty())
        return;
    // Matched without regard to case, as the file system of the original did.
    const QStringList files = dir.entryList({QStringLiteral("*.fdb")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    flbDatenbanken->addItems(files);
}

void TfrPaswort::showEvent(QShowEvent *event)
{
    fillFileList();
    const int count = flbDatenbanken->count();
    setFixedHeight(count < 2 ? 244 : 480);
    if (count >= 2 && Datenbankauswahl >= 0 && Datenbankauswahl < count)
        flbDatenbanken->setCurrentRow(Datenbankauswahl);
    edPasswort->setFocus();
    QDialog::showEvent(event);
}

bool TfrPaswort::ConnectDatabase()
{
    if (dmH->coTNLX.isOpen())
        dmH->Disconnect();
    const int count = flbDatenbanken->count();
    if (count == 0) {
        InfoMessage(QStringLiteral("keine Datenbank vorhanden"));
        return false;
    }
    int index = flbDatenbanken->currentRow();
    if (count >= 2 && (index < 0 || !flbDatenbanken->currentItem()->isSelected())) {
        InfoMessage(QStringLiteral("keine Datenbank ausgewählt"));
        return false;
    }
    if (count == 1)
        index = 0;
    const QString fileName = flbDatenbanken->item(index)->text();
    try {
        dmH->Connect(LoginConnectionParams(fileName));
    } catch (const std::exception &e) {
        StatusBar1->showMessage(QStringLiteral("Verbindung zur Datenbank nicht möglich!"));
        BeepKind(3);
        InfoMessage(ExceptionText(e));
        return false;
    }
    if (index != Datenbankauswahl) {
        Datenbankauswahl = index;
        // The choice is only remembered; the login goes on when it cannot be stored.
        try {
            ReadWriteProgramIni(kIniWrite);
        } catch (const AppError &e) {
            Ui().error(e.message());
        }
    }
    return true;
}

void TfrPaswort::CheckLogin()
{
    WaitCursor wait;
    if (!ConnectDatabase())
        return;
    if (!dmH->UpdateDBToActualVersion()) {
        // The structure was refused: the program ends, no password step follows.
        m_terminate = true;
        reject();
        return;
    }
    const QString password = edPasswort->text();
    if (!AdminZugangscode.isEmpty() && password == AdminZugangscode) {
        LoginBuiltinAdmin();
        m_loginOk = true;
        accept();
        return;
    }
    if (LoginByPassword(password, CurrentUser)) {
        m_loginOk = true;
        accept();
        return;
    }
    edPasswort->clear();
    edPasswort->setFocus();
    Ui().error(QStringLiteral("Das Paßwort ist unbekannt!!!!"));
}

void LoginBuiltinAdmin()
{
    CurrentUser.Passwort = AdminZugangscode;
    CurrentUser.Kurzzeichen = QStringLiteral("@@");
    CurrentUser.Username = QStringLiteral("Admin");
    CurrentUser.PrgKey = 0;
    CurrentUser.EMail = kAdminEMail;
}

bool ShowLogin()
{
    TfrPaswort dialog;
    dialog.exec();
    return dialog.LoginOk() && !dialog.terminateRequested();
}
