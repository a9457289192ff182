/*
 * Runs an FTP upload window: the caller fills UploadFiles, RemoteFolders and StartFolder, then
 * ShowUploadDialog shows it modally and deletes it when it closes. "Senden" clears the protocol
 * and status panels, connects through FTPConnect, which enters or creates each remote folder in
 * turn, and StartUpload sends every file under its bare file name and then disconnects. The
 * client's begin, work and end events feed the speed, remaining-time and progress panels while a
 * file goes up. A failure is written to the protocol once, by failed where the exception is
 * caught, and m_failureShown tells Senden whether it still has to write it.
 */
#include "FTPTransfer.h"

#include "BusyWindow.h"
#include "Errors.h"
#include "GuardedConnect.h"
#include "NetError.h"
#include "ProgramEnd.h"
#include "Readini.h"
#include "WexlDateUtil.h"

#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

TfrFTPTransfer *frFTPTransfer = nullptr;

namespace {
const QString kCaption = QStringLiteral("FTP-Übertragung");

QString Now()
{
    return TimeToStr(QTime::currentTime());
}
} // namespace

TfrFTPTransfer::TfrFTPTransfer(QWidget *parent)
    : TfrBaseChild(parent)
{
    setObjectName(QStringLiteral("frFTPTransfer"));
    moProtokoll = new QPlainTextEdit(clientArea());
    moProtokoll->setObjectName(QStringLiteral("moProtokoll"));
    moProtokoll->setReadOnly(true);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(moProtokoll);

    acSenden = new QAction(QStringLiteral("Senden"), this);
    acSenden->setObjectName(QStringLiteral("acSenden"));
    tbBeenden->addAction(acSenden);
    acSenden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    GuardedConnect(acSenden, &QAction::triggered, this, &TfrFTPTransfer::Senden);

    sbSpeed = new QLabel(sb1);
    sbCount = new QLabel(sb1);
    pbProgress = new QProgressBar(sb1);
    pbProgress->setTextVisible(false);
    sb1->addWidget(sbSpeed, 2);
    sb1->addWidget(sbCount, 1);
    sb1->addWidget(pbProgress, 1);

    m_client.events().begin = [this](qint64 total, bool upload) { transferBegins(total, upload); };
    m_client.events().work = [this](qint64 done, qint64) { transferWorks(done); };
    m_client.events().end = [this] { transferEnds(); };
    m_client.onDisconnected = [this] { Display(QStringLiteral("Verbindung zum FTP-Server getrennt ") + Now()); };
    m_client.onNotice = [this](const QString &text) { Display(text); };
    setWindowTitle(kCaption);
    // Room for the protocol, the tool bar and the whole status bar with its progress.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(420, 260)));
    resize(QSize(560, 380).expandedTo(sizeHint()));
}

bool TfrFTPTransfer::event(QEvent *event)
{
    const bool handled = TfrBaseChild::event(event);
    // The base names its windows after their object name on activation; this one has a caption.
    if (event->type() == QEvent::WindowActivate)
        setWindowTitle(kCaption);
    return handled;
}

TfrFTPTransfer::~TfrFTPTransfer()
{
    // The client member outlives this body, so the disconnect and notice callbacks, which write
    // into the protocol through this, are emptied first. The global is cleared only when it points
    // here, so a newer window is left alone.
    m_client.onDisconnected = nullptr;
    m_client.onNotice = nullptr;
    if (frFTPTransfer == this)
        frFTPTransfer = nullptr;
}

void TfrFTPTransfer::Display(const QString &text)
{
    moProtokoll->appendPlainText(text);
}

bool TfrFTPTransfer::FTPConnect()
{
    // Called on an existing connection, this drops the connection instead of reusing it and
    // returns false. No exception marked that text as shown, so Senden writes it at the end.
    if (m_client.isConnected()) {
        if (m_client.busy())
            m_client.abort();
        m_client.disconnect();
        m_failure = QStringLiteral("Die bestehende Verbindung zum FTP-Server wurde getrennt; "
                                   "ein weiteres \"Senden\" verbindet neu.");
    } else {
        FtpAccount account;
        account.host = FtpHost;
        // A port of 0 or below means the standard FTP port 21.
        account.port = FtpPort > 0 ? FtpPort : 21;
        account.user = FtpUser;
        account.password = FtpPasswort;
        account.passive = true;
        m_client.setAccount(account);
        try {
            m_client.connect();
            if (!StartFolder.isEmpty())
                m_client.changeDir(StartFolder);
            // Each folder is entered below the previous one: with {"a","b"} it enters
            // StartFolder/a, then StartFolder/a/b, and creates each one the current listing lacks.
            // Only a folder entry with exactly that name counts; a file of that name does not.
            for (const QString &folder : RemoteFolders) {
                bool present = false;
                for (const FtpEntry &entry : m_client.list())
                    if (entry.isFolder() && entry.name == folder)
                        present = true;
                if (!present)
                    m_client.makeDir(folder);
                m_client.changeDir(folder);
            }
        } catch (const std::exception &e) {
            failed(e);
            // Without its target folder the upload would land in the wrong place: no upload.
            if (m_client.isConnected())
                m_client.disconnect();
        }
    }
    const bool connected = m_client.isConnected();
    Display(connected ? QStringLiteral("Verbindung zum FTP-Server hergestellt ") + Now()
                      : QStringLiteral("Verbindung zur FTP-Server war nicht möglich ") + Now());
    return connected;
}

bool TfrFTPTransfer::StartUpload()
{
    try {
        // Connects only when no connection exists. The loop stops at the first file that throws,
        // so the files after it are not sent.
        if (!m_client.isConnected() && !FTPConnect())
            return false;
        const int n = int(UploadFiles.size());
        for (int i = 0; i < n; ++i) {
            sbCount->setText(QStringLiteral("Übertrage %1 von %2").arg(i + 1).arg(n));
            const QString name = QFileInfo(UploadFiles[i]).fileName();
            Display(QStringLiteral("Sende: ") + name);
            // The remote name drops the local folders: "C:/out/liste.html" goes up as "liste.html"
            // into the current remote folder.
            m_client.upload(UploadFiles[i], name);
        }
        Display(QStringLiteral("Übertragung abgeschlossen"));
        // Disconnecting after success means the next Senden starts with a fresh connection rather
        // than dropping this one.
        m_client.disconnect();
        return true;
    } catch (const std::exception &e) {
        failed(e);
        return false;
    }
}

void TfrFTPTransfer::failed(const std::exception &e)
{
    // Where it happened, before the end of the connection it leads to, and only there.
    m_failure = ExceptionText(e);
    // Marks the failure as written, so Senden does not repeat it after the disconnect notice.
    m_failureShown = true;
    Display(TransferOutcomeText(false, m_failure));
}

void TfrFTPTransfer::Senden()
{
    // The transfer lets the event loop run: the dialog waits for it.
    const BusyWindow busy(this);
    moProtokoll->clear();
    m_failure.clear();
    m_failureShown = false;
    // Nothing of an earlier attempt stays in the panels.
    sbSpeed->clear();
    sbCount->clear();
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    // StartUpload runs only when FTPConnect returned true.
    const bool done = FTPConnect() && StartUpload();
    if (done) {
        // The upload wrote its own "Übertragung abgeschlossen"; the bar stands full.
        pbProgress->setRange(0, std::max(1, pbProgress->maximum()));
        pbProgress->setValue(pbProgress->maximum());
        return;
    }
    // The panels no longer look like a transfer under way; the last line says why it failed.
    sbSpeed->clear();
    sbCount->clear();
    // A range of 0..1 with value 0 shows an empty bar rather than the busy look of an empty range.
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    // A dropped connection failed nothing on its way: it says so at the end.
    if (!m_failureShown)
        Display(TransferOutcomeText(false, m_failure));
}

QString TfrFTPTransfer::RemainingTimeText(qint64 seconds)
{
    // Each field is padded to width 2 with spaces, not zeros. Hours are not wrapped, so 90000
    // seconds gives "25: 0: 0".
    return QStringLiteral("Restlaufzeit %1:%2:%3")
        .arg(seconds / 3600, 2)
        .arg((seconds / 60) % 60, 2)
        .arg(seconds % 60, 2);
}

void TfrFTPTransfer::transferBegins(qint64 total, bool upload)
{
    m_upload = upload;
    m_size = total;
    m_speed = 0;
    pbProgress->setValue(0);
    // QProgressBar takes an int, so a total above INT_MAX is clamped. transferWorks clamps the
    // same way, so the bar still ends full.
    pbProgress->setMaximum(int(std::min<qint64>(total, INT_MAX)));
    m_started.start();
}

void TfrFTPTransfer::transferWorks(qint64 done)
{
    // Speed in KB/s since transferBegins: 524288 bytes after 2 s gives 256 KB/s. With a total of
    // 1048576 bytes, the remaining 512 KB then take 2 s.
    const double elapsed = m_started.isValid() ? m_started.elapsed() / 1000.0 : 0.0;
    if (elapsed > 0)
        m_speed = double(done) / 1024.0 / elapsed;
    QString remaining;
    // Until time has passed the speed stays 0 and the remaining time stays empty, which also
    // avoids dividing by zero.
    if (m_speed > 0)
        remaining = RemainingTimeText(qRound64(double(m_size - done) / 1024.0 / m_speed));
    sbSpeed->setText((m_upload ? QStringLiteral("Uploade speed ") : QStringLiteral("Download speed "))
                     + QLocale().toString(m_speed, 'f', 2) + QStringLiteral(" KB/s; ") + remaining);
    pbProgress->setValue(int(std::min<qint64>(done, INT_MAX)));
    // Repaints at once, so the panels change while the transfer is still running.
    sb1->repaint();
}

void TfrFTPTransfer::transferEnds()
{
    // Cleared so the next file's begin event starts with its own size and speed; the panels keep
    // their last text.
    m_size = 0;
    m_speed = 0;
}

void ShowUploadDialog(const QString &startFolder, const QStringList &remoteFolders, const QString &file)
{
    // Release deletes the window and clears the global on every way out of this function,
    // including when showModal throws.
    struct Release {
        ~Release()
        {
            delete frFTPTransfer;
            frFTPTransfer = nullptr;
        }
    } release;
    frFTPTransfer = new TfrFTPTransfer(nullptr);
    frFTPTransfer->RemoteFolders = remoteFolders;
    frFTPTransfer->UploadFiles = {file};
    frFTPTransfer->StartFolder = startFolder;
    frFTPTransfer->Display(QStringLiteral("Bereit zum Übertragen ") + QFileInfo(file).fileName());
    frFTPTransfer->showModal();
}
