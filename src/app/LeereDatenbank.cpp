/*
 * Builds the window that makes a new, empty database and leaves the work itself to its
 * DatabaseCopy member. The constructor lays out the step list, the file name, the master-data
 * choice, the log and the report toolbar, then ties DatabaseCopy's callbacks to the window. While
 * Build runs, onStep highlights a row of lbSchritte, onScriptRun shows the wait cursor and empties
 * the log, onLog appends lines and onNotice shows a message. Once the build is done, the log can
 * be saved to a file in the program folder or printed through a report template.
 * ShowLeereDatenbank shows the window modally.
 */
#include "LeereDatenbank.h"

#include "BusyWindow.h"
#include "FRPrint.h"
#include "DM0.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

// The two table sets that NeueDatenbankAnlegen chooses between by the state of cbStammdaten.
const QStringList TfrLeereDatenbank::kStammdatenTabellen = DatabaseCopy::MasterDataTables();
const QStringList TfrLeereDatenbank::kGrundTabellen = DatabaseCopy::BaseTables();

TfrLeereDatenbank::TfrLeereDatenbank(QWidget *parent)
    : TfrBase(parent)
    , m_copy(dmH->coTNLX, DataBasePasswort)
{
    setObjectName(QStringLiteral("frLeereDatenbank"));
    setWindowTitle(QStringLiteral("Leere Datenbank anlegen"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *header = new QLabel(QStringLiteral("<b>Leere Datenbank anlegen</b>"), central);
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);
    auto *body = new QHBoxLayout;
    lbSchritte = new QListWidget(central);
    lbSchritte->setObjectName(QStringLiteral("lbSchritte"));
    lbSchritte->addItems({QStringLiteral("Start"), QStringLiteral("Struktur exportieren"),
                          QStringLiteral("Neue Datenbank anlegen"), QStringLiteral("Ende")});
    lbSchritte->setMaximumWidth(180);
    lbSchritte->setSelectionMode(QAbstractItemView::NoSelection);
    body->addWidget(lbSchritte);
    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    // The field shows only the file name part of the path DatabaseCopy chose, while the full path
    // stays in m_copy.
    edDateiname = new QLineEdit(QFileInfo(m_copy.newDatabasePath()).fileName(), central);
    edDateiname->setObjectName(QStringLiteral("edDateiname"));
    form->addRow(QStringLiteral("Dateiname der neuen Datenbank"), edDateiname);
    right->addLayout(form);
    cbStammdaten = new QCheckBox(QStringLiteral("Stammdaten übernehmen (empfohlen)"), central);
    cbStammdaten->setObjectName(QStringLiteral("cbStammdaten"));
    // Master data is taken over unless the user clears the box, matching the "(empfohlen)" in its
    // text.
    cbStammdaten->setChecked(true);
    right->addWidget(cbStammdaten);
    right->addWidget(new QLabel(QStringLiteral("Wenn Sie die Stammdaten nicht übernehmen, werden für \r\n"
                                               "die Vereine neue OfflineMelder Passwörter erzeugt, sobald\r\n"
                                               "die DBase Daten importiert werden! Ansonsten müssen Sie\r\n"
                                               "die Stammdaten nicht übernehmen."),
                                central));
    moLog = new QPlainTextEdit(central);
    moLog->setObjectName(QStringLiteral("moLog"));
    moLog->setReadOnly(true);
    right->addWidget(moLog, 1);
    auto *reportBar = new QToolBar(central);
    reportBar->addWidget(new QLabel(QStringLiteral("Fehlerbericht "), reportBar));
    acSpeichern = reportBar->addAction(QStringLiteral("Speichern"));
    acDrucken = reportBar->addAction(QStringLiteral("Drucken"));
    right->addWidget(reportBar);
    body->addLayout(right, 1);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    auto *bar = addToolBar(QStringLiteral("Aktionen"));
    bar->addAction(acBeenden);
    acNeueDatenbank = bar->addAction(QStringLiteral("Neue Datenbank anlegen"));
    acNeueDatenbank->setObjectName(QStringLiteral("acNeueDatenbank"));
    // The keys of such windows: Escape leaves, Ctrl+Return starts the work, Ctrl+S and Ctrl+P
    // store and print the report.
    SetActionKey(acBeenden, QKeySequence(Qt::Key_Escape));
    SetActionKey(acNeueDatenbank, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acSpeichern, QKeySequence(Qt::CTRL | Qt::Key_S));
    SetActionKey(acDrucken, QKeySequence(Qt::CTRL | Qt::Key_P));
    GuardedConnect(acNeueDatenbank, &QAction::triggered, this, &TfrLeereDatenbank::NeueDatenbankAnlegen);
    GuardedConnect(acSpeichern, &QAction::triggered, this, &TfrLeereDatenbank::SaveLog);
    GuardedConnect(acDrucken, &QAction::triggered, this, &TfrLeereDatenbank::PrintLog);
    // setStep takes the step number as a row index of lbSchritte, so DatabaseCopy's step numbers
    // must follow the order of the four rows added above.
    m_copy.onStep = [this](int step) { setStep(step); };
    m_copy.onScriptRun = [this](bool running) {
        if (running) {
            // The wait cursor lives in the optional from the start of a script until
            // onScriptRun(false) resets it, and each script's log begins empty.
            m_waitCursor.emplace();
            moLog->clear();
        } else {
            m_waitCursor.reset();
        }
    };
    m_copy.onLog = [this](const QString &line) { log(line); };
    m_copy.onNotice = [](const QString &text) { InfoMessage(text); };
    setStep(DatabaseCopy::StepStart);
    resize(760, 520);
}

void TfrLeereDatenbank::setStep(int step)
{
    // Only the row whose index equals step becomes bold and blue; a step outside 0..3 leaves every
    // row plain.
    for (int i = 0; i < lbSchritte->count(); ++i) {
        QFont f = lbSchritte->item(i)->font();
        f.setBold(i == step);
        lbSchritte->item(i)->setFont(f);
        lbSchritte->item(i)->setBackground(i == step ? QColor(0xAA, 0xCC, 0xFF) : QColor(Qt::transparent));
    }
    // Lets the event loop run, so that the new highlight is painted while Build still holds
    // control.
    ProcessMessages();
}

void TfrLeereDatenbank::log(const QString &line)
{
    moLog->appendPlainText(line);
}

void TfrLeereDatenbank::NeueDatenbankAnlegen()
{
    // A second attempt needs a new window.
    acNeueDatenbank->setEnabled(false);
    // The step display lets the event loop run: the window waits for the build.
    const BusyWindow busy(this);
    // busy and job both live until Build returns, so they cover the whole build.
    const RunningJob job(windowTitle());
    // With the box checked, Build gets kStammdatenTabellen; with it cleared, it gets
    // kGrundTabellen.
    m_copy.Build(cbStammdaten->isChecked() ? kStammdatenTabellen : kGrundTabellen);
}

void TfrLeereDatenbank::SaveLog()
{
    const QString path = ProgramFile(QStringLiteral("LeereDatenbankFehler.txt"));
    // The log is split on '\n' and written as CP1252 lines; if the write fails, an error names the
    // path and no notice follows.
    if (!WriteCp1252Lines(path, moLog->toPlainText().split(QLatin1Char('\n')))) {
        Ui().error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
        return;
    }
    // On success the notice shows the full path of the written file.
    InfoMessage(path);
}

void TfrLeereDatenbank::PrintLog()
{
    // The whole log text goes to the template, with this window as owner.
    PrintProtocolTemplate(QStringLiteral("LeereDatenbankBericht.fr3"), moLog->toPlainText(), this);
}

void ShowLeereDatenbank()
{
    // The window lives on the stack, and showModal blocks until it closes.
    TfrLeereDatenbank window;
    window.showModal();
}
