/*
 * Builds the website export window: a step list, a status line with a progress bar, and Export and
 * Upload actions. Export writes the active season's data as a script, then, unless Nur Exportieren
 * is checked, connects to the FTP account from the settings, uploads the script and opens the
 * server's load page. Upload sends the script already on disk again. BusyWindow guards both runs,
 * and TransferProgress shows the upload's speed and bytes in the shared status label and bar.
 */
#include "WebseiteExport.h"

#include "BusyWindow.h"
#include "DM0.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "Readini.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>

#include <climits>

// The row order is fixed because the constants below index into it: 10 is the transfer, 11 the
// server import and 12 the end. Inserting a row here shifts all of them.
const QStringList TfrWebseiteExport::kSteps = {
    QStringLiteral("Start"),
    QStringLiteral("exportiere Saisonen"),
    QStringLiteral("exportiere Ligen"),
    QStringLiteral("exportiere Einzelrang"),
    QStringLiteral("exportiere Paarungen"),
    QStringLiteral("exportiere Paarungsschützen"),
    QStringLiteral("exportiere Mannschaftstabelle"),
    QStringLiteral("exportiere Gruppentabelle"),
    QStringLiteral("exportiere Terminplan"),
    QStringLiteral("exportiere Einzeldurchschnitt alle"),
    QStringLiteral("auf Webseite übertragen"),
    QStringLiteral("Daten in den Webserver importieren"),
    QStringLiteral("Ende"),
};

const QString TfrWebseiteExport::kUploadFailed = QStringLiteral(
    "FEHLER: Das SQL-Script wurde NICHT volltändig kopiert! Bitte klicken Sie auf \"Upload\" für eine erneute Übertragung");

namespace {
const QString kCaption = QStringLiteral("Vandrello Webseite-Export");
constexpr int kStepTransfer = 10;
constexpr int kStepImport = 11;
constexpr int kStepEnd = 12;
} // namespace

TfrWebseiteExport::TfrWebseiteExport(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frWebseiteExport"));
    auto *layout = new QVBoxLayout(clientArea());
    auto *header = new QLabel(QStringLiteral("<b>Vandrello Webseite-Export</b><br>"
                                             "Daten exportieren um sie auf der Webseite zu visualisieren"),
                              clientArea());
    header->setObjectName(QStringLiteral("lbWizardHeader"));
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);

    lbSteps = new QListWidget(clientArea());
    lbSteps->setObjectName(QStringLiteral("lbSteps"));
    lbSteps->addItems(kSteps);
    lbSteps->setCurrentRow(0);
    layout->addWidget(lbSteps, 1);

    pbProgress = new QProgressBar(sb1);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->setFixedWidth(150);
    sbStatus = new QLabel(sb1);
    // A failure's reason can be long: it wraps instead of widening the window past the screen.
    sbStatus->setWordWrap(true);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    // The bar goes first at a fixed 150 pixels and the label second with stretch 1, so the label
    // takes whatever width the bar leaves.
    sb1->insertWidget(0, pbProgress);
    sb1->insertWidget(1, sbStatus, 1);

    // When checked, an export run stops after writing the script, so nothing is sent and the load
    // page is not opened.
    cbNurExportieren = new QCheckBox(QStringLiteral("Nur Exportieren nicht übertragen"), tbBeenden);
    cbNurExportieren->setObjectName(QStringLiteral("cbNurExportieren"));
    tbBeenden->addWidget(cbNurExportieren);
    acExport = new QAction(QStringLiteral("Export"), this);
    acExport->setObjectName(QStringLiteral("acExport"));
    const QString hint = QStringLiteral("Stellt die aktuellen Schützendaten  ins Internet zum Update bereit");
    acExport->setToolTip(hint);
    acExport->setStatusTip(hint);
    acUpload = new QAction(QStringLiteral("Upload"), this);
    acUpload->setObjectName(QStringLiteral("acUpload"));
    tbBeenden->addAction(acExport);
    tbBeenden->addAction(acUpload);
    // Ctrl+Return starts the work as in the other export windows; Ctrl+U transfers again.
    SetActionKey(acExport, QKeySequence(Qt::CTRL | Qt::Key_Return));
    SetActionKey(acUpload, QKeySequence(Qt::CTRL | Qt::Key_U));
    GuardedConnect(acExport, &QAction::triggered, this, &TfrWebseiteExport::acExportExecute);
    GuardedConnect(acUpload, &QAction::triggered, this, &TfrWebseiteExport::acUploadExecute);

    // The upload's status texts and the transfer progress both write to sbStatus, so connection
    // messages and the speed line replace each other in the same label.
    m_upload.showStatusIn([this](const QString &text) { Display(text); });
    m_progress = std::make_unique<TransferProgress>(sbStatus, pbProgress);
    m_progress->attach(m_upload.client());
    setWindowTitle(kCaption);
    resize(QSize(560, 480).expandedTo(sizeHint()));
}

void TfrWebseiteExport::showEvent(QShowEvent *event)
{
    // Opened as a window of its own: on the screen, not over the main window's menu or below the screen.
    if (isWindow() && !m_placed) {
        // The flag is set before placing, so later show events leave the window's position alone.
        m_placed = true;
        PlaceOnScreen(this);
    }
    TfrBaseChild::showEvent(event);
}

void TfrWebseiteExport::step(int index)
{
    lbSteps->setCurrentRow(index);
    lbSteps->repaint();
}

WebsiteSeason TfrWebseiteExport::activeSeason() const
{
    WebsiteSeason season;
    season.saisonId = dmH->ActiveSaisonID();
    season.sportjahr = dmH->GetSportjahr();
    // With the active-season query closed, the competition number is left unset; saison id and
    // sport year come from the data module either way.
    if (dmH->qrAktiveSaison->isOpen())
        season.wettkampfNr = dmH->qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")).toString();
    return season;
}

void TfrWebseiteExport::acExportExecute()
{
    if (BusyWindow::isBusy(this))
        return;
    // The upload lets the event loop run: the window waits for the run.
    const BusyWindow busy(this);
    // Every run counts its steps from the start, also the second one in the same window.
    step(0);
    const WebsiteSeason season = activeSeason();
    // The callback lets the export advance the step list while it writes each part.
    const QStringList lines = WebsiteExportLines(dmH->coTNLX, season, [this](int n) { step(n); });
    step(kStepTransfer);
    SaveWebsiteScript(lines, season);
    const QString script = WebsiteScriptPath();
    // With Nur Exportieren checked, this path remains the run's last status text; otherwise
    // FTPConnect's message replaces it.
    Display(QDir::toNativeSeparators(script));
    if (cbNurExportieren->isChecked()) {
        step(kStepEnd);
        return;
    }
    // On a failed connection the run ends here with the step list on the transfer row, and the
    // script on disk can still be sent later with Upload.
    if (!FTPConnect()) {
        m_upload.ShowOutcome(false);
        return;
    }
    const bool uploaded = UploadFile(script);
    m_upload.ShowOutcome(uploaded);
    if (uploaded) {
        step(kStepImport);
        openLoadPage();
    } else {
        // The message points to Upload, which sends the script file again without exporting anew.
        InfoMessage(kUploadFailed);
    }
    step(kStepEnd);
}

void TfrWebseiteExport::acUploadExecute()
{
    if (BusyWindow::isBusy(this))
        return;
    // Upload needs a script from an earlier export; without the file it returns with no message
    // and no busy state.
    const QString script = WebsiteScriptPath();
    if (!QFile::exists(script))
        return;
    const BusyWindow busy(this);
    // The && skips the upload when the connection fails, and ShowOutcome then reports false.
    const bool uploaded = FTPConnect() && UploadFile(script);
    m_upload.ShowOutcome(uploaded);
    if (uploaded)
        openLoadPage();
}

bool TfrWebseiteExport::UploadFile(const QString &scriptPath)
{
    return m_upload.Upload(scriptPath);
}

bool TfrWebseiteExport::FTPConnect()
{
    FtpAccount account;
    account.host = FtpVisHost;
    // A port of zero or below falls back to 21, the standard FTP control port. Passive mode and
    // the single root folder are set again on each connect.
    account.port = FtpVisPort > 0 ? FtpVisPort : 21;
    account.user = FtpVisUser;
    account.password = FtpVisPasswort;
    account.passive = true;
    m_upload.account = account;
    m_upload.folders = {FtpVisRoot};
    const bool connected = m_upload.FTPConnect();
    Display((connected ? QStringLiteral("Verbindung zum FTP-Server hergestellt ")
                       : QStringLiteral("Verbindung zur FTP-Server war nicht möglich "))
            + TimeToStr(QTime::currentTime()));
    return connected;
}

void TfrWebseiteExport::openLoadPage()
{
    // An empty address means the page is not opened. The message names the configured root with
    // dataload.twig.php appended, so the user sees which setting to correct.
    const QString address = WebsiteLoadAddress(HTTPVisRoot);
    // The setting is handed to the desktop: only a web address may go there, never a program or file.
    if (address.isEmpty()) {
        Display(QStringLiteral("Die Ladeseite wird nicht geöffnet: \"%1\" ist keine http- oder https-Adresse.")
                    .arg(HTTPVisRoot + QStringLiteral("dataload.twig.php")));
        return;
    }
    ShellOpen(address);
}

void TfrWebseiteExport::Display(const QString &text)
{
    sbStatus->setText(text);
}
