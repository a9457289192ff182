#include "FtpClient.h"

#include "NetError.h"
#include "TextFiles.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {
// Hosts and names from settings or listings must not change what the URL addresses.
QString CheckedHostUrl(const QString &scheme, const QString &host, int port)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port > 0 ? port : -1);
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw NetError(QStringLiteral("Ungültiger Servername: %1").arg(host));
    return url.toString(QUrl::FullyEncoded);
}

QString Segment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString DecodeListing(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}
} // namespace

FtpClient::FtpClient() = default;

void FtpClient::setAccount(const FtpAccount &account)
{
    m_account = account;
}

QString FtpClient::baseUrl() const
{
    return CheckedHostUrl(QStringLiteral("ftp"), m_account.host, m_account.port);
}

QString FtpClient::folderUrl(const QStringList &folders, bool absolute) const
{
    QString url = baseUrl() + QLatin1Char('/');
    // "%2F/" makes the path start at the server's root: the first CWD is "CWD /".
    if (absolute)
        url += QStringLiteral("%2F/");
    for (const QString &folder : folders)
        url += Segment(folder) + QLatin1Char('/');
    return url;
}

QString FtpClient::fileUrl(const QString &name) const
{
    checkName(name);
    return folderUrl(m_folders, m_absolute) + Segment(name);
}

void FtpClient::checkName(const QString &name)
{
    const bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/'))
        || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    if (bad)
        throw NetError(QStringLiteral("Ungültiger Name auf dem FTP-Server: %1").arg(name));
}

CURL *FtpClient::prepare(const QString &url)
{
    CURL *curl = m_session.prepare();
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    if (m_account.passive)
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    else
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    return curl;
}

void FtpClient::connect()
{
    m_folders.clear();
    m_absolute = false;
    CURL *curl = prepare(folderUrl({}, false));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_session.perform();
    m_connected = true;
}

void FtpClient::disconnect()
{
    m_session.close();
    const bool was = m_connected;
    m_connected = false;
    if (was && onDisconnected)
        onDisconnected();
}

QString FtpClient::currentDir() const
{
    return (m_absolute ? QStringLiteral("/") : QString()) + m_folders.join(QLatin1Char('/'));
}

void FtpClient::changeDir(const QString &path)
{
    QStringList folders = path.startsWith(QLatin1Char('/')) ? QStringList() : m_folders;
    const bool absolute = path.startsWith(QLatin1Char('/')) || m_absolute;
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..") && !folders.isEmpty() && folders.last() != QLatin1String("..")) {
            folders.removeLast();
            continue;
        }
        if (name != QLatin1String(".."))
            checkName(name);
        folders.append(name);
    }
    CURL *curl = prepare(folderUrl(folders, absolute));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_session.perform();
    m_folders = folders;
    m_absolute = absolute;
}

void FtpClient::runCommand(const QString &command)
{
    CURL *curl = prepare(folderUrl(m_folders, m_absolute));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // After the change into the current folder, so the name is relative to it.
    curl_slist *commands = curl_slist_append(nullptr, command.toUtf8().constData());
    const auto freeCommands = qScopeGuard([commands] { curl_slist_free_all(commands); });
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    m_session.perform();
}

void FtpClient::makeDir(const QString &name)
{
    checkName(name);
    runCommand(QStringLiteral("MKD ") + name);
}

void FtpClient::remove(const QString &remoteName)
{
    checkName(remoteName);
    runCommand(QStringLiteral("DELE ") + remoteName);
}

QList<FtpEntry> FtpClient::list()
{
    QByteArray listing;
    prepare(folderUrl(m_folders, m_absolute));
    m_session.receiveInto(&listing);
    m_session.perform();
    return ParseFtpListing(DecodeListing(listing));
}

void FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localPath));
    CURL *curl = prepare(fileUrl(remoteName));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    m_session.sendFrom(&file, file.size());
    m_session.perform();
}

void FtpClient::download(const QString &remoteName, const QString &localPath)
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localPath));
    CURL *curl = prepare(fileUrl(remoteName));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    m_session.receiveWith([&file](const char *data, size_t size) {
        return file.write(data, qint64(size)) == qint64(size);
    });
    try {
        m_session.perform();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!CommitSaveFile(file))
        throw NetError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localPath));
}

void FtpClient::abort()
{
    m_session.cancel();
}
