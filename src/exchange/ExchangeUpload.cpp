/*
 * Implements the FTP upload declared in the header on top of one FtpClient. FTPConnect resets the
 * last failure, logs in and walks each configured folder through enter, which creates a folder
 * only when the server refuses to change into it. Any error disconnects, so a true result means
 * the client stands in the last folder. Upload stores the file, checks the listing for its name
 * and size, and logs out. Failures go through failed, which keeps the reason and whether a library
 * was missing. FailedUploadNotice and the disconnect callback read that state.
 */
#include "ExchangeUpload.h"

#include "Errors.h"
#include "LoadedLibrary.h"
#include "NetError.h"
#include "ProgramEnd.h"
#include "WexlDateUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

void ExchangeUpload::show(const QString &text) const
{
    if (display)
        display(text);
}

void ExchangeUpload::failed(const std::exception &e)
{
    // The status line shows the client's wording, while m_failure keeps the text for failure(). A
    // LibraryError sets the flag that makes FailedUploadNotice offer only the manual copy.
    show(ClientErrorText(e));
    m_failure = ExceptionText(e);
    m_libraryMissing = dynamic_cast<const LibraryError *>(&e) != nullptr;
}

void ExchangeUpload::enter(const QString &folder)
{
    // The whole path is checked before the first folder is entered or made.
    const QStringList names = FtpClient::FolderNames(folder);
    // A leading slash first returns to the root. For "/rwk/daten/" the client changes to "/", then
    // into each name FolderNames yields.
    if (folder.startsWith(QLatin1Char('/')))
        m_client.changeDir(QStringLiteral("/"));
    for (const QString &name : names) {
        try {
            m_client.changeDir(name);
        } catch (const NetError &e) {
            // A lost connection is no missing folder.
            if (e.failure() != NetFailure::FolderRefused)
                throw;
            // If creating the folder also fails, that error leaves enter, and FTPConnect
            // disconnects.
            m_client.makeDir(name);
            m_client.changeDir(name);
        }
    }
}

bool ExchangeUpload::FTPConnect()
{
    m_failure.clear();
    m_libraryMissing = false;
    if (m_client.isConnected()) {
        // A running transfer is aborted before the logout.
        if (m_client.busy())
            m_client.abort();
        m_client.disconnect();
        m_failure = QStringLiteral("Die bestehende Verbindung zum FTP-Server wurde getrennt.");
        return false;
    }
    m_client.setAccount(account);
    try {
        m_client.connect();
        for (const QString &folder : folders)
            enter(folder);
    } catch (const std::exception &e) {
        failed(e);
        // Stopping half way would put the file into the wrong folder.
        m_client.disconnect();
    }
    // The caller learns success only from the connection state. The reason is in failure().
    return m_client.isConnected();
}

bool ExchangeUpload::Upload(const QString &localPath)
{
    try {
        // Thrown here so that a missing connection takes the same path as every other error.
        if (!m_client.isConnected())
            throw NetError(NetService::Ftp, NetFailure::NoConnection, QString());
        const QFileInfo info(localPath);
        const QString name = info.fileName();
        m_client.upload(localPath, name);
        bool confirmed = false;
        // Accepted only when some file entry has the bare name and the local size. For example, a
        // 1,048,576-byte file listed with 524,288 bytes fails.
        for (const FtpEntry &entry : m_client.list())
            confirmed = confirmed || (entry.isFile() && entry.name == name && entry.size == info.size());
        if (!confirmed)
            throw NetError(NetService::Ftp, NetFailure::Other,
                           QStringLiteral("Der FTP-Server zeigt die Datei %1 nicht vollständig an.").arg(name));
        show(QStringLiteral("Übertragung abgeschlossen"));
        m_client.disconnect();
        // Cleared so that failure() reports nothing after a successful transfer.
        m_failure.clear();
        return true;
    } catch (const std::exception &e) {
        // failed runs before disconnect, so m_failure is already set when onDisconnected fires and
        // the reason stays in the status panel.
        failed(e);
        m_client.disconnect();
        return false;
    }
}

void ExchangeUpload::ShowOutcome(bool uploaded)
{
    show(TransferOutcomeText(uploaded, m_failure));
}

QString ExchangeUpload::RemoteFolder() const
{
    QStringList names;
    for (const QString &folder : folders)
        names += folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool absolute = !folders.isEmpty() && folders.first().startsWith(QLatin1Char('/'));
    return (absolute ? QStringLiteral("/") : QString()) + names.join(QLatin1Char('/'));
}

QString ExchangeUpload::FailedUploadNotice(const QString &headline, const QString &reason, const QString &file,
                                          const QString &retry) const
{
    const QString kept = headline + QStringLiteral("\r\n") + reason + QStringLiteral("\r\nDie Datei bleibt auf diesem Computer: ")
        + QDir::toNativeSeparators(file);
    // Without the library no attempt reaches the server: waiting for the server helps nothing.
    if (m_libraryMissing)
        return kept + QStringLiteral("\r\nBitte kopieren Sie die Datei in den Ordner \"%1\" des FTP-Servers.").arg(RemoteFolder());
    return kept + QStringLiteral("\r\nBitte %1 oder kopieren Sie die Datei in den Ordner \"%2\" des FTP-Servers.").arg(retry, RemoteFolder());
}

void ExchangeUpload::showStatusIn(std::function<void(const QString &text)> show)
{
    display = std::move(show);
    // The previous display is replaced, so only the last window passed in receives texts.
    m_client.onDisconnected = [this] {
        // The status panel holds one text: after a failure that text is its reason, which the
        // end of the connection it caused must not replace.
        if (display && m_failure.isEmpty())
            display(QStringLiteral("Verbindung zum FTP-Server getrennt ") + TimeToStr(QTime::currentTime()));
    };
    m_client.onNotice = [this](const QString &text) {
        if (display)
            display(text);
    };
}
