/*
 * Builds the window that fetches result-report mails for the checked season entries through a
 * MeldungenDownload object and shows its progress. The constructor creates the import root, lists
 * the active season as one checked entry, and routes the download's step texts to the status-bar
 * label and its log lines to the memo. acDownloadExecute starts only when the window is not busy,
 * no other window is downloading and an entry is checked. It then fills the account and options
 * and calls Run. A file-wide flag shared by all windows keeps it to one download at a time.
 */
#include "DownloadMeldungen.h"

#include "BusyWindow.h"
#include "DM0.h"
#include "GuardedConnect.h"
#include "MldImport.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "UserInteraction.h"
#include "WindowOpeners.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// A download runs in one of the windows.
bool g_downloadRunning = false;
} // namespace

TfrDownloadMeldungen::TfrDownloadMeldungen(QWidget *parent)
    : TfrBaseChild(parent)
    , m_download(MldImport::ImportRoot())
{
    setObjectName(QStringLiteral("frDownloadMeldungen"));
    // mkpath creates missing parent folders too, and succeeds when the folder already exists.
    QDir().mkpath(MldImport::ImportRoot());

    auto *layout = new QVBoxLayout(clientArea());
    auto *seasons = new QGroupBox(QStringLiteral("Welche Ergebnismeldungen abholen?"), clientArea());
    auto *seasonsLayout = new QVBoxLayout(seasons);
    lbDownload = new QListWidget(seasons);
    lbDownload->setObjectName(QStringLiteral("lbDownload"));
    seasonsLayout->addWidget(lbDownload);
    layout->addWidget(seasons);

    cbDeleteFile = new QCheckBox(QStringLiteral("Abgeholte Meldungen auf dem Server löschen"), clientArea());
    cbDeleteFile->setObjectName(QStringLiteral("cbDeleteFile"));
    // Fetched mails are deleted on the server unless the user unticks this box.
    cbDeleteFile->setChecked(true);
    layout->addWidget(cbDeleteFile);

    moMsg = new QPlainTextEdit(clientArea());
    moMsg->setObjectName(QStringLiteral("moMsg"));
    moMsg->setReadOnly(true);
    layout->addWidget(moMsg, 1);

    // The step line takes the first, stretching slot of the base window's status bar.
    sbStep = new QLabel(sb1);
    sbStep->setObjectName(QStringLiteral("sbStep"));
    sb1->insertWidget(0, sbStep, 1);

    acDownload = new QAction(QStringLiteral("Meldungen abholen"), this);
    acDownload->setObjectName(QStringLiteral("acDownload"));
    tbBeenden->addAction(acDownload);
    acDownload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    GuardedConnect(acDownload, &QAction::triggered, this, &TfrDownloadMeldungen::acDownloadExecute);

    // Step texts go through DisplayMsg, which also runs the event loop. Log lines are only
    // appended to the memo.
    m_download.display = [this](const QString &text) { DisplayMsg(text); };
    m_download.log = [this](const QString &text) { moMsg->appendPlainText(text); };

    AddDownloadableItems();
    resize(QSize(520, 420).expandedTo(sizeHint()));
}

void TfrDownloadMeldungen::showEvent(QShowEvent *event)
{
    // Opened as a window of its own: on the screen, not over the main window's menu or below the screen.
    if (isWindow() && !m_placed) {
        // Only the first show places the window. Later shows leave it where the user moved it.
        m_placed = true;
        PlaceOnScreen(this);
    }
    TfrBaseChild::showEvent(event);
}

void TfrDownloadMeldungen::AddDownloadableItems()
{
    lbDownload->clear();
    // No entry when there is no data module or no active season (an id of 0 or below).
    // acDownloadExecute then refuses to start.
    if (!dmH || dmH->ActiveSaisonID() <= 0)
        return;
    // The entry's text is built from the season name, competition number and sport year, and that
    // text is what Run later receives as a season entry.
    auto *item = new QListWidgetItem(
        MeldungenDownload::SeasonEntry(dmH->qrAktiveSaison->value(QStringLiteral("BEZEICHNUNG")).toString(),
                                       dmH->qrAktiveSaison->value(QStringLiteral("WETTKAMPFNR")), dmH->GetSportjahr()),
        lbDownload);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The single entry starts checked, so a plain click on the action downloads at once.
    item->setCheckState(Qt::Checked);
}

bool TfrDownloadMeldungen::AnySeasonChecked() const
{
    for (int i = 0; i < lbDownload->count(); ++i)
        if (lbDownload->item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

void TfrDownloadMeldungen::DisplayMsg(const QString &text)
{
    sbStep->setText(text);
    // Runs the event loop so the new text is painted before the download continues.
    ProcessMessages();
}

void TfrDownloadMeldungen::acDownloadExecute()
{
    // The step lines let the event loop run; a second click would tear the session apart.
    if (BusyWindow::isBusy(this))
        return;
    // One download at a time, from whichever window starts it: a second session on the same
    // mailbox would hold up the first and take its messages from under it.
    if (g_downloadRunning) {
        InfoMessage(QStringLiteral("Es läuft bereits ein Abruf der Meldungen."));
        return;
    }
    if (!AnySeasonChecked()) {
        InfoMessage(QStringLiteral("Bitte wählen Sie welche Ergebnismeldungen abgerufen werden sollen"));
        lbDownload->setFocus();
        return;
    }
    // The job starts with its first step line, which lets the event loop run already.
    const BusyWindow busy(this);
    const RunningJob job(acDownload->text());
    g_downloadRunning = true;
    // The flag is cleared on every exit from here on, including the early return when the second
    // account is declined and any exception from Run.
    const auto over = qScopeGuard([] { g_downloadRunning = false; });
    DisplayMsg(QStringLiteral("Verbinden...."));
    m_download.client().quit();
    MailboxAccount account{Pop3Host, Pop3Port, Pop3User, Pop3Passwort, caFile};
    // When CtrlDown reports true, the second account is used after confirmation. Declining returns
    // before anything is fetched.
    if (CtrlDown()) {
        if (!Ui().question(QStringLiteral("ACHTUNG: Es werden die Daten vom Konto: ") + Pop3User2
                           + QStringLiteral(" abgeholt.\r\nSoll ich weitermachen?")))
            return;
        account.user = Pop3User2;
        account.password = Pop3Passwort2;
    }
    QStringList entries;
    // Only the texts of the checked entries are passed on, in list order.
    for (int i = 0; i < lbDownload->count(); ++i)
        if (lbDownload->item(i)->checkState() == Qt::Checked)
            entries << lbDownload->item(i)->text();
    m_download.seasonEntries = entries;
    m_download.validSubject = GueltigerBetreff;
    m_download.validSender = GueltigerAbsenderEmail;
    m_download.deleteFetched = cbDeleteFile->isChecked();
    // The memo records which account and host each run used.
    moMsg->appendPlainText(QStringLiteral("Konto %1 auf %2").arg(account.user, account.host));
    m_download.Run(account);
}

void ShowDownloadMeldungen(bool modal)
{
    // Both forms need only kRechtJeder.
    if (modal)
        ShowModalForm<TfrDownloadMeldungen>(kRechtJeder);
    else
        ShowChildForm<TfrDownloadMeldungen>(kRechtJeder);
}
