/*
 * Fetches a URL with one GET through a CurlSession and returns the body as text. It first checks
 * that the address has an http or https scheme, then follows redirects. A status of 400 or above
 * becomes an error, and the body is decoded with the charset that the Content-Type header names.
 */
#include "HttpClient.h"

#include "CurlSession.h"
#include "NetError.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {
QString CharsetOf(const char *contentType)
{
    // Takes the charset parameter with or without quotes: "text/html; Charset="ISO-8859-1"" yields
    // ISO-8859-1; with no header or no parameter UTF-8 is assumed.
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*"?([A-Za-z0-9._:-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(contentType ? contentType : ""));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
}

QString Decode(const QByteArray &body, const QString &charset)
{
    QStringDecoder decoder(charset.toLatin1().constData());
    // A charset name QStringDecoder does not know falls back to UTF-8.
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder(body);
}
} // namespace

QString HttpGetText(const QString &url, const TransferEvents &events)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw NetError(NetService::Http, NetFailure::NoConnection, QStringLiteral("Ungültige Adresse: %1").arg(url));

    CurlSession session(NetService::Http);
    session.events = events;
    CURL *curl = session.prepare();
    const QByteArray address = parsed.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // At most five redirects, and only to http or https, so a redirect cannot switch to another
    // protocol.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    QByteArray body;
    session.receiveInto(&body);
    session.perform();

    long status = 0;
    // The status is read after the transfer, from the last response once redirects were followed.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        throw NetError(NetService::Http, NetFailure::FileRefused, QStringLiteral("HTTP-Fehler %1: %2").arg(status).arg(url));
    const char *contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    return Decode(body, CharsetOf(contentType));
}
