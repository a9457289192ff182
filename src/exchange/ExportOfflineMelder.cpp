/*
 * Builds the window that creates a companion database for the active season from a template, fills
 * it, packs it and uploads the archive over FTP. acExportExecute checks the competition plan, asks
 * for the database name, checks the template and clears the target. It then calls
 * BuildCompanionDatabase with callbacks that move the step list and fill the four counters. After
 * a build, the archive goes through an ExchangeUpload whose status texts land in sbUpload and
 * whose progress a TransferProgress shows. A failed pack or upload ends in an error dialog naming
 * the file left on this computer.
 */
#include "ExportOfflineMelder.h"

#include "BusyWindow.h"
#include "DM0.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "NetError.h"
#include "NumEdit.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>

// Row indexes 0 to 8 are the numbers passed to step. For example, 3 is set when the competition
// count arrives.
const QStringList TfrExportOfflineMelder::kSteps = {
    QStringLiteral("Start"),
    QStringLiteral("Offline-Datenbank kopieren"),
    QStringLiteral("Offline-Datenbank anmelden"),
    QStringLiteral("Wettkämpfe exportieren"),
    QStringLiteral("Pässe exportieren"),
    QStringLiteral("Saison exportieren"),
    QStringLiteral("Vereinspasswörter exportieren"),
    QStringLiteral("Datenbank auf die Webseite übertragen"),
    QStringLiteral("Ende"),
};

namespace {
const QString kCaption = QStringLiteral("Export OfflineMelder");
const QString kFormSection = QStringLiteral("ExportOfflineMelder");

// The second connection follows the rule of the main one; its password is the setting's.
ConnectionParams CompanionConnectionParams()
{
    ConnectionParams params;
    // TCP only when the main setting is exactly "cpTCP_IP", and only then with the configured
    // port. Otherwise the connection is local with an empty port.
    params.protocol = DataBaseProtocol == QLatin1String("cpTCP_IP") ? ConnectionParams::Protocol::Tcp
                                                                     : ConnectionParams::Protocol::Local;
    params.server = DataBaseServer;
    params.port = params.protocol == ConnectionParams::Protocol::Tcp ? DataBasePort : QString();
    params.user = QStringLiteral("SYSDBA");
    params.password = DataBasePasswort;
    return params;
}

QLabel *RedLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}
} // namespace

FtpAccount DataFtpAccount()
{
    FtpAccount account;
    account.host = FtpHost;
    // A port of 0 or below falls back to 21. Passive mode only when the setting is exactly "1".
    account.port = FtpPort > 0 ? FtpPort : 21;
    account.user = FtpUser;
    account.password = FtpPasswort;
    account.passive = FtpPassiveMode == QLatin1String("1");
    return account;
}

TfrExportOfflineMelder::TfrExportOfflineMelder(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frExportOfflineMelder"));
    auto *layout = new QVBoxLayout(clientArea());
    auto *header = new QLabel(QStringLiteral("<b>Export OfflineMelder</b><br>"
                                             "Erzeugt eine neue Datenbank für den Vandrello incl. Stammdaten"),
                              clientArea());
    header->setObjectName(QStringLiteral("lbWizardHeader"));
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);

    auto *settingsBox = new QGroupBox(QStringLiteral("Einstellungen für den Vandrello"), clientArea());
    auto *settingsLayout = new QVBoxLayout(settingsBox);
    settingsLayout->addWidget(RedLine(QStringLiteral("ACHTUNG: Wenn die Datenbank auf dem Web-Server kopiert wird, darf im"), settingsBox));
    settingsLayout->addWidget(RedLine(QStringLiteral("gleichen Verzeichnis kein älteres Daten-Update File vorhanden sein. Also"), settingsBox));
    settingsLayout->addWidget(RedLine(QStringLiteral("alle Files löschen ung ggf. neue Daten-Updates durchführen."), settingsBox));
    layout->addWidget(settingsBox);

    auto *evaluation = new QGroupBox(QStringLiteral("Manuelle Auswertung"), clientArea());
    auto *grid = new QGridLayout(evaluation);
    grid->addWidget(new QLabel(QStringLiteral("Auswertungsart"), evaluation), 0, 0);
    cbAuswertung = new QComboBox(evaluation);
    cbAuswertung->setObjectName(QStringLiteral("cbAuswertung"));
    cbAuswertung->addItems({QStringLiteral("ohne Manuelle Auswertung"), QStringLiteral("Manuelle Auswertung mit ein Durchgang"),
                            QStringLiteral("Manuelle Auswertung mit Präzision und Duell")});
    grid->addWidget(cbAuswertung, 1, 0);
    lbGroesterRing = new QLabel(QStringLiteral("Grösster Ring"), evaluation);
    // The start values stay hidden because the first choice, without manual evaluation, needs none
    // of them.
    edGroesterRing = new QLineEdit(QStringLiteral("10"), evaluation);
    edGroesterRing->setObjectName(QStringLiteral("edGroesterRing"));
    lbPraezision = new QLabel(QStringLiteral("Schusszahl\nPräzision"), evaluation);
    edPraezision = new TNumEdit(evaluation);
    edPraezision->setObjectName(QStringLiteral("edPraezision"));
    edPraezision->SetNumber(15);
    lbDuell = new QLabel(QStringLiteral("Schusszahl\nDuell"), evaluation);
    edDuell = new TNumEdit(evaluation);
    edDuell->setObjectName(QStringLiteral("edDuell"));
    edDuell->SetNumber(15);
    grid->addWidget(lbGroesterRing, 0, 1);
    grid->addWidget(edGroesterRing, 1, 1);
    grid->addWidget(lbPraezision, 0, 2);
    grid->addWidget(edPraezision, 1, 2);
    grid->addWidget(lbDuell, 0, 3);
    grid->addWidget(edDuell, 1, 3);
    for (QWidget *w : std::initializer_list<QWidget *>{lbGroesterRing, edGroesterRing, lbPraezision, edPraezision, lbDuell, edDuell})
        w->setVisible(false);
    layout->addWidget(evaluation);
    // Only a choice of the user applies the presets; the start values stay until then.
    GuardedConnect(cbAuswertung, &QComboBox::activated, this, &TfrExportOfflineMelder::cbAuswertungChange);

    lbSteps = new QListWidget(clientArea());
    lbSteps->setObjectName(QStringLiteral("lbSteps"));
    lbSteps->addItems(kSteps);
    // Row 0 is "Start" until the first export moves on.
    lbSteps->setCurrentRow(0);
    layout->addWidget(lbSteps, 1);

    sb2 = new QStatusBar(clientArea());
    sb2->setObjectName(QStringLiteral("sb2"));
    sb2->setSizeGripEnabled(false);
    sbUpload = new QLabel(sb2);
    // A failure's reason can be long: it wraps instead of widening the window past the screen.
    sbUpload->setWordWrap(true);
    sbUpload->setObjectName(QStringLiteral("sbUpload"));
    pbUpload = new QProgressBar(sb2);
    pbUpload->setTextVisible(false);
    sb2->addWidget(sbUpload, 2);
    // An empty label between the status text and the progress bar takes the remaining width.
    sb2->addWidget(new QLabel(sb2), 1);
    sb2->addWidget(pbUpload, 1);
    layout->addWidget(sb2);
    // Counter i belongs to one table: 0 competitions, 1 passes, 2 season, 3 clubs, as counted
    // assigns them.
    for (int i = 0; i < 4; ++i) {
        sbCounter[i] = new QLabel(sb1);
        sbCounter[i]->setObjectName(QStringLiteral("sbCounter%1").arg(i));
        sbCounter[i]->setMinimumWidth(120);
        sb1->addWidget(sbCounter[i]);
    }

    // The inherited close action is relabelled, because closing before a run abandons the export.
    acBeenden->setText(QStringLiteral("Abbrechen"));
    acExport = new QAction(QStringLiteral("Export starten"), this);
    acExport->setObjectName(QStringLiteral("acExport"));
    tbBeenden->addAction(acExport);
    acExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    GuardedConnect(acExport, &QAction::triggered, this, &TfrExportOfflineMelder::acExportExecute);

    // The window keeps no grid layouts; the menu follows the form-settings convention.
    auto *formSettings = new QMenu(QStringLiteral("Formulareinstellungen"), this);
    acFormSpeichern = formSettings->addAction(QStringLiteral("Speichern"));
    acFormSpeichern->setCheckable(true);
    acFormLoeschen = formSettings->addAction(QStringLiteral("Löschen"));
    // Removes the section named kFormSection and every section starting with it plus a dot. For
    // example, "ExportOfflineMelder.Grid1" goes, while "ExportOfflineMelderX" stays.
    GuardedConnect(acFormLoeschen, &QAction::triggered, this, [] {
        if (!Ui().question(QStringLiteral("Wollen Sie wirklich alle Grid-Einstellungen löschen?")))
            return;
        const QString file = ProgramFile(QStringLiteral("FormDefaults.ini"));
        if (!QFile::exists(file))
            return;
        const IniFile ini(file);
        for (const QString &section : ini.sections())
            if (section == kFormSection || section.startsWith(kFormSection + QLatin1Char('.')))
                DeleteIniSection(file, section);
    });
    // The submenu and a separator are placed just before the close entry of the form menu.
    mnFormular->insertMenu(acBeenden, formSettings);
    mnFormular->insertSeparator(acBeenden);

    m_upload.showStatusIn([this](const QString &text) { Display(text); });
    // Shows the client's transfer in sbUpload and pbUpload.
    m_progress = std::make_unique<TransferProgress>(sbUpload, pbUpload);
    m_progress->attach(m_upload.client());
    setWindowTitle(kCaption);
    resize(QSize(620, 560).expandedTo(sizeHint()));
}

void TfrExportOfflineMelder::step(int index)
{
    lbSteps->setCurrentRow(index);
    // Repaints at once, because the build does not necessarily run the event loop between steps.
    lbSteps->repaint();
}

void TfrExportOfflineMelder::counted(CompanionTable table, int count)
{
    // Paced so the window stays responsive while it fills.
    WaitSeconds(0.01);
    // Each table's count moves the list to that table's step and fills its counter.
    switch (table) {
    case CompanionTable::Wettkaempfe:
        step(3);
        sbCounter[0]->setText(QStringLiteral("%1 Wettkämpfe").arg(count));
        break;
    case CompanionTable::Paesse:
        step(4);
        sbCounter[1]->setText(QStringLiteral("%1 Pässe").arg(count));
        break;
    case CompanionTable::Saison:
        step(5);
        sbCounter[2]->setText(QStringLiteral("%1 Saison").arg(count));
        break;
    case CompanionTable::Zugang:
        step(6);
        sbCounter[3]->setText(QStringLiteral("%1 Vereine").arg(count));
        break;
    }
}

void TfrExportOfflineMelder::cbAuswertungChange(int index)
{
    // Index 0 hides everything and sets ring 10→0 and both shot counts to 0. Index 1 shows ring
    // and precision with 10 and 40. Index 2 shows all three with 10, 15 and 15.
    const bool ring = index >= 1;
    const bool duell = index == 2;
    lbGroesterRing->setVisible(ring);
    edGroesterRing->setVisible(ring);
    lbPraezision->setVisible(ring);
    edPraezision->setVisible(ring);
    lbDuell->setVisible(duell);
    edDuell->setVisible(duell);
    edGroesterRing->setText(ring ? QStringLiteral("10") : QStringLiteral("0"));
    edPraezision->SetNumber(index == 1 ? 40 : index == 2 ? 15 : 0);
    edDuell->SetNumber(duell ? 15 : 0);
}

CompanionSettings TfrExportOfflineMelder::settings()
{
    CompanionSettings s;
    // The combo index is stored directly as the evaluation type, so its item order matters.
    s.auswerttyp = cbAuswertung->currentIndex();
    s.grossterRing = TextToRoundedFloat(edGroesterRing->text(), 15, 1);
    s.schusszahl1 = edPraezision->GetNumber();
    s.schusszahl2 = edDuell->GetNumber();
    return s;
}

bool TfrExportOfflineMelder::CreateOfflineMelderDBName(QString &fileName)
{
    // The proposal is built from the season name and sport year. Cancelling the edit returns false
    // and leaves fileName untouched.
    QString name = ProposeCompanionDbName(dmH->qrAktiveSaison->value(QStringLiteral("BEZEICHNUNG")).toString(),
                                          dmH->GetSportjahr());
    if (!Ui().getText(QStringLiteral("Datenbankname setzen"), QStringLiteral("Datenbankname bearbeiten"), name))
        return false;
    fileName = CompanionDbFileName(name);
    return true;
}

void TfrExportOfflineMelder::UpdateFragOfflineMelderDBErzeugt()
{
    MarkCompanionExported(dmH->coTNLX, dmH->ActiveSaisonID());
    // Re-reads the active season so the data module sees the mark.
    dmH->qrAktiveSaison->refresh();
}

void TfrExportOfflineMelder::acExportExecute()
{
    if (BusyWindow::isBusy(this))
        return;
    if (!dmH->ExistWettkampfPlan()) {
        InfoMessage(QStringLiteral("Es existiert noch kein Wettkampfplan. Aktion nicht möglich!"));
        // The message is shown first, and the exception then ends the action.
        throw SilentAbort();
    }
    QString fileName;
    if (!CreateOfflineMelderDBName(fileName))
        return;
    if (fileName.isEmpty()) {
        // Only ".FDB" would be left: no database the clubs could tell apart.
        InfoMessage(QStringLiteral("Der Datenbankname enthält kein gültiges Zeichen (erlaubt sind A-Z, a-z, 0-9, - und _)."));
        return;
    }
    const QString templatePath = CompanionTemplatePath();
    if (!QFile::exists(templatePath)) {
        InfoMessage(QStringLiteral("Datenbankvorlage für den Vandrello nicht gefunden\r") + QDir::toNativeSeparators(templatePath));
        return;
    }
    const QString targetFolder = CompanionTargetFolder();
    const QString target = targetFolder + QLatin1Char('/') + fileName;
    // An old database at the target is removed first. If it cannot be removed, the export stops
    // before anything is built.
    if (QFile::exists(target) && !QFile::remove(target)) {
        InfoMessage(QStringLiteral("Die Zieldatenbank für den Vandrello existiert bereits und kann nicht gelöscht werden\r\n%1")
                        .arg(QDir::toNativeSeparators(target)));
        return;
    }
    QDir().mkpath(targetFolder);

    // The fill's waits and the upload let the event loop run: the window waits for the run.
    const BusyWindow busy(this);
    const RunningJob job(kCaption);
    // Counters and status text from an earlier run are cleared.
    for (QLabel *counter : sbCounter)
        counter->clear();
    sbUpload->clear();
    step(1);
    const CompanionSeason season = ReadCompanionSeason(dmH->coTNLX, dmH->ActiveSaisonID());
    try {
        BuildCompanionDatabase(
            dmH->coTNLX, templatePath, target, CompanionConnectionParams(), season, settings(), [this] { step(2); },
            [this](CompanionTable table, int count) { counted(table, count); });
    } catch (const SilentAbort &) {
        throw;
    } catch (const std::exception &) {
        // The error display shows the reason; the status line keeps what became of the run.
        Display(QStringLiteral("Datenbank nicht erzeugt, nichts übertragen"));
        throw;
    }
    // Re-reads the active season after the build and before the upload.
    dmH->qrAktiveSaison->refresh();
    step(7);
    // The result is not needed here: a failure shows its own error dialog, and the list reaches
    // "Ende" either way.
    UploadOfflineMelderDB(target);
    step(8);
}

bool TfrExportOfflineMelder::UploadOfflineMelderDB(const QString &databasePath)
{
    QString archive;
    try {
        archive = PackCompanionDatabase(databasePath);
    } catch (const std::exception &e) {
        // sbUpload holds one text, so the outcome written next is what stays. The error dialog
        // carries the reason.
        Display(ExceptionText(e));
        Display(TransferOutcomeText(false, ExceptionText(e)));
        announceUnwrittenArchive(ExceptionText(e));
        return false;
    }
    // Upload runs only after a successful connect, and ShowOutcome reports either case.
    const bool uploaded = FTPConnect() && m_upload.Upload(archive);
    m_upload.ShowOutcome(uploaded);
    if (!uploaded)
        announceFailedUpload(m_upload.failure(), archive);
    return uploaded;
}

void TfrExportOfflineMelder::announceFailedUpload(const QString &reason, const QString &file)
{
    // The season is locked from now on: the official must know that the clubs cannot fetch it yet.
    // It is an error to acknowledge, not a notice.
    m_upload.folders = CompanionDatabaseFolders();
    Ui().error(m_upload.FailedUploadNotice(
        QStringLiteral("FEHLER: Die Vandrello-Datenbank wurde NICHT auf den Web-Server übertragen! "
                       "Die Saison ist trotzdem als exportiert markiert."),
        reason, file, QStringLiteral("starten Sie den Export erneut, sobald der Server wieder erreichbar ist,")));
}

void TfrExportOfflineMelder::announceUnwrittenArchive(const QString &reason)
{
    // Nothing went to the server, and the database itself is of no use there: the clubs fetch
    // the archive. The cause lies on this computer.
    Ui().error(QStringLiteral("FEHLER: Die Vandrello-Datenbank wurde NICHT auf den Web-Server übertragen: Ihr ZIP-Archiv "
                              "konnte nicht geschrieben werden. Die Saison ist trotzdem als exportiert markiert.\r\n")
               + reason + QStringLiteral("\r\nBitte beheben Sie die Ursache und starten Sie den Export erneut."));
}

bool TfrExportOfflineMelder::FTPConnect()
{
    // The account and folders are read from the settings on each connect, so changed settings
    // apply to the next export.
    m_upload.account = DataFtpAccount();
    m_upload.folders = CompanionDatabaseFolders();
    return m_upload.FTPConnect();
}

QStringList TfrExportOfflineMelder::CompanionDatabaseFolders() const
{
    // For sport year 2025 the walk is DataFtpRoot, then "Datenbanken", then "2025".
    return {DataFtpRoot, QStringLiteral("Datenbanken"), QString::number(dmH->GetSportjahr())};
}

void TfrExportOfflineMelder::Display(const QString &text)
{
    // Replaces the single status text. Long reasons wrap, as set in the constructor.
    sbUpload->setText(text);
}
