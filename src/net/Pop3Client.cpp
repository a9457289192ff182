/*
 * Speaks POP3 through libcurl. Each command builds one request on the session's handle from
 * m_baseUrl, the stored credentials and an optional CA file, then performs it. connect() must come
 * first: it ends any earlier session, checks the server with NOOP and only then marks the client
 * connected, which every other command checks. STAT and LIST read numbers from the server's
 * one-line reply; TOP and RETR collect the body into a byte array.
 */
#include "Pop3Client.h"

#include "NetError.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {
constexpr int kImplicitTlsPort = 995;

QString Pop3Url(const QString &host, int port)
{
    QUrl url;
    // Port 995 alone selects pop3s, with TLS from the first byte. Every other port uses pop3,
    // which CURLUSESSL_TRY in prepare() lets upgrade when the server offers it.
    url.setScheme(port == kImplicitTlsPort ? QStringLiteral("pop3s") : QStringLiteral("pop3"));
    url.setHost(host.trimmed(), QUrl::StrictMode);
    // A port of 0 or below becomes -1, QUrl's "no port", so libcurl uses the scheme's default
    // port.
    url.setPort(port > 0 ? port : -1);
    // StrictMode leaves the URL invalid for a host such as "mail server" with its blank. Bad input
    // therefore throws NoConnection before any request is made.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw NetError(NetService::Pop3, NetFailure::NoConnection, QStringLiteral("Ungültiger Servername: %1").arg(host));
    return url.toString(QUrl::FullyEncoded);
}

void CheckNumber(int n)
{
    if (n < 1)
        throw NetError(NetService::Pop3, NetFailure::Other, QStringLiteral("Ungültige Nachrichtennummer %1").arg(n));
}
} // namespace

CURL *Pop3Client::prepare(const QString &path)
{
    CURL *curl = m_session.prepare();
    // An empty path addresses the mailbox. A message number makes libcurl's default request RETR
    // n, and with CUSTOMREQUEST it becomes LIST n or DELE n.
    const QByteArray url = (m_baseUrl + QLatin1Char('/') + path).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!m_caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(m_caFile).constData());
    return curl;
}

void Pop3Client::requireConnection() const
{
    if (!m_connected)
        throw NetError(NetService::Pop3, NetFailure::NoConnection, QStringLiteral("Keine Verbindung zum POP3-Server"));
}

void Pop3Client::connect(const QString &host, int port, const QString &user, const QString &password)
{
    quit();
    m_baseUrl = Pop3Url(host, port);
    m_user = user.toUtf8();
    m_password = password.toUtf8();
    CURL *curl = prepare(QString());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // m_connected is set only after perform() returns, so a NOOP that throws leaves the client
    // unconnected.
    m_session.perform();
    m_connected = true;
}

int Pop3Client::stat(qint64 *size)
{
    requireConnection();
    CURL *curl = prepare(QString());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "STAT");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_session.perform();
    // "+OK count size"
    const QStringList words = m_session.lastReply().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // Example: "+OK 3 4200" gives 3 messages and, through *size, 4200 bytes. "-ERR", or a bare
    // "+OK", leaves ok false and throws; a missing size word yields size 0.
    const int count = words.size() >= 2 && words[0] == QLatin1String("+OK") ? words[1].toInt(&ok) : 0;
    if (!ok)
        throw NetError(NetService::Pop3, NetFailure::Other,
                       QStringLiteral("Unerwartete Antwort des POP3-Servers: %1").arg(m_session.lastReply()));
    if (size)
        *size = words.size() >= 3 ? words[2].toLongLong() : 0;
    return count;
}

qint64 Pop3Client::size(int n)
{
    requireConnection();
    CheckNumber(n);
    CURL *curl = prepare(QString::number(n));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "LIST");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_session.perform();
    // "+OK n size"
    const QStringList words = m_session.lastReply().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const qint64 bytes = words.size() >= 3 && words[0] == QLatin1String("+OK") ? words[2].toLongLong(&ok) : 0;
    if (!ok)
        throw NetError(NetService::Pop3, NetFailure::Other,
                       QStringLiteral("Unerwartete Antwort des POP3-Servers: %1").arg(m_session.lastReply()));
    return bytes;
}

QByteArray Pop3Client::top(int n, int lines)
{
    requireConnection();
    CheckNumber(n);
    CURL *curl = prepare(QString());
    // The number goes into the command, not the URL. Negative line counts become 0, so top(5, -2)
    // sends TOP 5 0, which asks for headers only.
    const QByteArray command = QStringLiteral("TOP %1 %2").arg(n).arg(std::max(0, lines)).toLatin1();
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.constData());
    QByteArray text;
    // The receiver is set before perform() so the reply lands in `text`, which lives until
    // perform() returns.
    m_session.receiveInto(&text);
    m_session.perform();
    return text;
}

QByteArray Pop3Client::retrieve(int n)
{
    requireConnection();
    CheckNumber(n);
    // No custom request is set: the numbered URL alone makes libcurl send RETR.
    prepare(QString::number(n));
    QByteArray text;
    m_session.receiveInto(&text);
    m_session.perform();
    return text;
}

void Pop3Client::remove(int n)
{
    requireConnection();
    CheckNumber(n);
    CURL *curl = prepare(QString::number(n));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELE");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_session.perform();
}

void Pop3Client::quit()
{
    // Closing the session's connection sends QUIT, which makes the deletions final.
    m_session.close();
    m_connected = false;
}
