/*
 * Runs the login dialog. It lists the database files of the configured folder and preselects one
 * from the remembered name or position. On "Anmelden" it connects, checks the structure and
 * identifies the user by password. The remembered choice is written to the program INI on each
 * successful connection. The backup button calls an opener installed from outside and then
 * refreshes the list, keeping the user's selection.
 */
#include "Paswort.h"

#include "DM0.h"
#include "DataLogin.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "IniFile.h"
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

#include <utility>

namespace {
// Empty until setBackupOpener is called. It is read when a dialog is built, to enable the button,
// and again on each click.
std::function<void()> g_backupOpener;

// The chosen file's name beside its list position: a restored copy such as "Liga(1).FDB" sorts
// before "Liga.FDB" and would otherwise take over the remembered position.
const QString kChoiceSection = QStringLiteral("Allgemein");
const QString kChoiceFileKey = QStringLiteral("DatenbankauswahlDatei");

QString StoredChoiceFile()
{
    return IniFile(ProgramIni()).readString(kChoiceSection, kChoiceFileKey);
}

// Throws AppError when the file cannot be saved; ConnectDatabase catches it so the login
// continues.
void StoreChoiceFile(const QString &fileName)
{
    IniFile ini(ProgramIni());
    ini.writeString(kChoiceSection, kChoiceFileKey, fileName);
    if (!ini.save())
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));
}
} // namespace

// Example: files "Liga(1).FDB" and "Liga.FDB", stored index 0, stored name "Liga.FDB" gives row 1.
// If the name is not listed, index 0 gives row 0. With fewer than two files nothing is
// preselected, because ConnectDatabase then uses the only file.
int LoginPreselection(const QStringList &files, int storedIndex, const QString &storedName)
{
    if (files.size() < 2)
        return -1;
    if (!storedName.isEmpty()) {
        const int byName = files.indexOf(storedName);
        if (byName >= 0)
            return byName;
    }
    return storedIndex >= 0 && storedIndex < files.size() ? storedIndex : -1;
}

QString LoginServerString(const QString &protocol, const QString &server, const QString &port)
{
    // Example: "cpTCP_IP", "srv", "3051" gives "srv/3051". Port "3050", an empty port or any other
    // protocol gives "srv".
    if (protocol == QLatin1String("cpTCP_IP") && !port.isEmpty() && port != QLatin1String("3050"))
        return server + QLatin1Char('/') + port;
    return server;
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
    // Checked only here: an opener installed after the dialog is built does not enable this
    // dialog's button.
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

    GuardedConnect(flbDatenbanken, &QListWidget::itemClicked, this, [this] { edPasswort->setFocus(); });
    GuardedConnect(edPasswort, &QLineEdit::returnPressed, this, &TfrPaswort::CheckLogin);
    GuardedConnect(btnAnmelden, &QToolButton::clicked, this, &TfrPaswort::CheckLogin);
    GuardedConnect(btnAbbrechen, &QToolButton::clicked, this, &QDialog::reject);
    GuardedConnect(btnDatensicherung, &QToolButton::clicked, this, [this] {
        if (!g_backupOpener)
            return;
        const QListWidgetItem *chosen = flbDatenbanken->currentItem();
        // A current item that is not selected does not count, which matches the test in
        // ConnectDatabase. The name is taken before the opener runs because showFiles clears and
        // refills the list.
        const QString chosenName = chosen && chosen->isSelected() ? chosen->text() : QString();
        g_backupOpener();
        // A restore may have written a new file: offer it without a restart.
        showFiles(chosenName);
    });
    fillFileList();
}

void TfrPaswort::fillFileList()
{
    // Cleared first, so a missing folder or an empty path leaves the list empty rather than stale.
    flbDatenbanken->clear();
    const QDir dir(LocalPath(DataBasePath));
    if (!dir.exists() || DataBasePath.isEmpty())
        return;
    // Matched without regard to case: copies from other systems often end in ".FDB". A plain
    // suffix test, not a name filter: the filter compiles a pattern on every listing.
    QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    files.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive); });
    flbDatenbanken->addItems(files);
}

void TfrPaswort::showFiles(const QString &keepSelected)
{
    fillFileList();
    const int count = flbDatenbanken->count();
    // One fixed height for zero or one file, a taller one for two or more.
    setFixedHeight(count < 2 ? 244 : 480);
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << flbDatenbanken->item(i)->text();
    // A name that is no longer listed, for example after a restore removed it, falls back to the
    // remembered choice.
    int row = keepSelected.isEmpty() ? -1 : files.indexOf(keepSelected);
    if (row < 0)
        row = LoginPreselection(files, Datenbankauswahl, StoredChoiceFile());
    if (row >= 0)
        flbDatenbanken->setCurrentRow(row);
}

void TfrPaswort::showEvent(QShowEvent *event)
{
    // The list is rebuilt on every show, so files added since construction appear.
    showFiles(QString());
    edPasswort->setFocus();
    QDialog::showEvent(event);
}

bool TfrPaswort::ConnectDatabase()
{
    // Without the data module there is nothing to connect with.
    if (!dmH)
        return false;
    // Disconnects first, so a failed attempt leaves no earlier connection open.
    LoginDisconnect();
    const int count = flbDatenbanken->count();
    if (count == 0) {
        InfoMessage(QStringLiteral("keine Datenbank vorhanden"));
        return false;
    }
    int index = flbDatenbanken->currentRow();
    // With two or more files an explicit selection is required; currentItem is only dereferenced
    // once index is known to be valid. A single file is used even when not selected.
    if (count >= 2 && (index < 0 || !flbDatenbanken->currentItem()->isSelected())) {
        InfoMessage(QStringLiteral("keine Datenbank ausgewählt"));
        return false;
    }
    if (count == 1)
        index = 0;
    const QString fileName = flbDatenbanken->item(index)->text();
    if (const QString failure = LoginConnectFile(fileName); !failure.isEmpty()) {
        StatusBar1->showMessage(QStringLiteral("Verbindung zur Datenbank nicht möglich!"));
        BeepKind(3);
        InfoMessage(failure);
        return false;
    }
    // The choice is only remembered; the login goes on when it cannot be stored.
    try {
        // Writing the program INI also rewrites its other settings from their current global
        // values.
        if (index != Datenbankauswahl) {
            Datenbankauswahl = index;
            ReadWriteProgramIni(kIniWrite);
        }
        if (fileName != StoredChoiceFile())
            StoreChoiceFile(fileName);
    } catch (const AppError &e) {
        Ui().error(e.message());
    }
    return true;
}

void TfrPaswort::CheckLogin()
{
    if (!dmH)
        return;
    WaitCursor wait;
    if (!ConnectDatabase())
        return;
    // The steps run in order: connection, structure, password. A wrong password leaves the
    // connection open; the next attempt disconnects first in ConnectDatabase.
    if (!LoginUpdateStructure()) {
        // The structure was refused: the program ends, no password step follows.
        m_terminate = true;
        reject();
        return;
    }
    const QString password = edPasswort->text();
    // An empty access code never matches, so that shortcut is then off. It is tested before any
    // user lookup.
    if (!AdminZugangscode.isEmpty() && password == AdminZugangscode) {
        LoginBuiltinAdmin();
        m_loginOk = true;
        accept();
        return;
    }
    if (LoginWithPassword(password)) {
        m_loginOk = true;
        accept();
        return;
    }
    edPasswort->clear();
    edPasswort->setFocus();
    Ui().error(QStringLiteral("Das Paßwort ist unbekannt!!!!"));
}

bool ShowLogin()
{
    TfrPaswort dialog;
    dialog.exec();
    // The dialog's result code is ignored; only the two flags decide.
    return dialog.LoginOk() && !dialog.terminateRequested();
}
