/*
 * Sends one message over SMTP through a CurlSession and turns what the server answered into an
 * SmtpResult. send() resets the per-message state, hooks the session's dialogue into follow(),
 * configures libcurl with the server URL, login and envelope, and runs the whole conversation in
 * one performRaw(). While it runs, follow() pairs each command line sent with the final reply that
 * closes it, reports each finished step to onRequestDone, remembers the first refusal and notes
 * whether DATA was taken. After an accepted message, quit() sends QUIT on the same connection;
 * every other ending drops the connection.
 */
#include "SmtpClient.h"

#include "NetError.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSysInfo>
#include <QUrl>

namespace {
// This port selects the smtps scheme even when implicitTls is false.
constexpr int kImplicitTlsPort = 465;

// Upper-cases the command's first word and looks up its step name, so "mail FROM:<x>" gives
// "MailFrom"; an unlisted verb comes back as itself, as in "VRFY x" giving "VRFY".
QString RequestName(const QString &command)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("EHLO"), QStringLiteral("Ehlo")},         {QStringLiteral("HELO"), QStringLiteral("Helo")},
        {QStringLiteral("STARTTLS"), QStringLiteral("StartTls")}, {QStringLiteral("AUTH"), QStringLiteral("Auth")},
        {QStringLiteral("MAIL"), QStringLiteral("MailFrom")},     {QStringLiteral("RCPT"), QStringLiteral("RcptTo")},
        {QStringLiteral("DATA"), QStringLiteral("Data")},         {QStringLiteral("QUIT"), QStringLiteral("Quit")},
        {QStringLiteral("RSET"), QStringLiteral("Rset")},         {QStringLiteral("NOOP"), QStringLiteral("Noop")},
    };
    const QString verb = command.section(QLatin1Char(' '), 0, 0).toUpper();
    return names.value(verb, verb);
}

QString ServerUrl(const SmtpSettings &settings)
{
    // A port of 0 or below falls back to 25; port 465 or implicitTls gives an smtps URL, anything
    // else smtp.
    const int port = settings.port > 0 ? settings.port : 25;
    QUrl url;
    url.setScheme(settings.implicitTls || port == kImplicitTlsPort ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(settings.host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    // An empty or malformed host is refused here, before libcurl is touched, and counts as no
    // connection.
    if (settings.host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        throw NetError(NetService::Smtp, NetFailure::NoConnection, QStringLiteral("Ungültiger Servername: %1").arg(settings.host));
    // The path names this computer in EHLO.
    QString self = QSysInfo::machineHostName();
    if (self.isEmpty())
        self = QStringLiteral("localhost");
    // The machine name is percent-encoded, so characters in it cannot break the URL path.
    return url.toString(QUrl::FullyEncoded) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(self));
}

// What a refused step of the conversation means.
NetFailure RequestFailure(const QString &request)
{
    // Steps not listed here, such as StartTls, Quit or an unknown verb, report NetFailure::Other.
    if (request == QLatin1String("Connect") || request == QLatin1String("Ehlo") || request == QLatin1String("Helo"))
        return NetFailure::NoConnection;
    if (request == QLatin1String("Auth"))
        return NetFailure::LoginRefused;
    if (request == QLatin1String("MailFrom") || request == QLatin1String("RcptTo") || request == QLatin1String("Data"))
        return NetFailure::FileRefused;
    return NetFailure::Other;
}

QByteArray Angled(const QString &address)
{
    return (QLatin1Char('<') + address + QLatin1Char('>')).toUtf8();
}
} // namespace

// libcurl reads the recipient list during the transfer rather than copying it, so m_recipients
// must live until performRaw() returns; send() frees it afterwards.
void SmtpClient::configure(CURL *curl, const SmtpSettings &settings, const BuiltMail &mail)
{
    configureServer(curl, settings);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, Angled(mail.envelopeFrom).constData());
    for (const QString &recipient : mail.recipients)
        m_recipients = curl_slist_append(m_recipients, Angled(recipient).constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, m_recipients);
}

void SmtpClient::configureServer(CURL *curl, const SmtpSettings &settings)
{
    curl_easy_setopt(curl, CURLOPT_URL, ServerUrl(settings).toUtf8().constData());
    // STARTTLS is used when the server offers it; a server that does not offer it is still spoken
    // to in plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
        // Login options are set only together with a user name, which limits authentication to the
        // LOGIN mechanism.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
}

void SmtpClient::quit(const SmtpSettings &settings)
{
    // On the connection that took the message, as one more request of the conversation: its
    // answer is waited for with the events running, kGoodbyeMilliseconds at most, and is
    // reported like every other step.
    m_session.reuseOnly();
    // The connection is dropped after QUIT whether performRaw() returns or throws.
    const auto dropped = qScopeGuard([this] { m_session.drop(); });
    CURL *curl = m_session.prepare();
    configureServer(curl, settings);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "QUIT");
    // No upload: the request carries the QUIT command alone.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(kGoodbyeMilliseconds));
    m_session.performRaw();
}

SmtpResult SmtpClient::send(const SmtpSettings &settings, const BuiltMail &mail)
{
    // An empty recipient list is refused before any connection is made.
    if (mail.recipients.isEmpty())
        throw NetError(NetService::Smtp, NetFailure::Other, QStringLiteral("Kein Empfänger angegeben."));
    // The server's greeting arrives before any command is sent, so the first reply is counted as
    // the Connect step.
    m_request = QStringLiteral("Connect");
    m_connectDone = false;
    m_dataAccepted = false;
    m_firstRefusal = {};
    m_session.close();
    // Forwarded through the member, so onProtocolLine may be set or replaced without reconfiguring
    // the session.
    m_session.onProtocolLine = [this](const QString &line) {
        if (onProtocolLine)
            onProtocolLine(line);
    };
    m_session.onDialogue = [this](bool incoming, const QString &line) { follow(incoming, line); };

    CURL *curl = m_session.prepare();
    const auto freeRecipients = qScopeGuard([this] {
        curl_slist_free_all(m_recipients);
        m_recipients = nullptr;
    });
    configure(curl, settings, mail);
    m_session.sendBytes(&mail.mime);
    const CURLcode code = m_session.performRaw();

    SmtpResult result;
    // A transfer stopped from a callback counts as cancelled even when the session itself was not
    // cancelled.
    result.cancelled = m_session.cancelled() || code == CURLE_ABORTED_BY_CALLBACK;
    // Once the server has taken the message, it is sent: a goodbye cut short changes nothing.
    result.accepted = m_dataAccepted;
    if (result.accepted) {
        // QUIT is sent only after a clean end; a failed or cancelled transfer after DATA drops the
        // connection instead.
        if (code == CURLE_OK && !result.cancelled)
            quit(settings);
        else
            m_session.drop();
        return result;
    }
    // A conversation that failed has no goodbye; what is left of it goes once the failure is read.
    const auto dropped = qScopeGuard([this] { m_session.drop(); });
    // A refusal by the server is reported in preference to libcurl's code, unless the user
    // cancelled.
    if (m_firstRefusal.error != 0 && !result.cancelled) {
        result.code = m_firstRefusal.error;
        result.reply = m_firstRefusal.reply;
        result.failure = RequestFailure(m_firstRefusal.name);
        return result;
    }
    // libcurl may report success even though DATA was never accepted and nothing was refused; such
    // an ending is reported as CURLE_WEIRD_SERVER_REPLY.
    result.code = code != CURLE_OK ? int(code) : int(CURLE_WEIRD_SERVER_REPLY);
    result.reply = m_session.failureText(code);
    result.failure = m_session.failureKind(CURLcode(result.code));
    // When the greeting never arrived, listeners are still told that the Connect step failed, with
    // the transport's error.
    if (!m_connectDone && !result.cancelled && onRequestDone)
        onRequestDone({QStringLiteral("Connect"), result.code, result.reply});
    return result;
}

void SmtpClient::follow(bool incoming, const QString &line)
{
    // Outgoing lines open a step. During AUTH, a line other than QUIT answers the server's
    // challenge and leaves the open step as Auth.
    if (!incoming) {
        // Lines sent inside an AUTH exchange answer the server's challenge; they start nothing new.
        if (m_request != QLatin1String("Auth") || RequestName(line) == QLatin1String("Quit"))
            m_request = RequestName(line);
        return;
    }
    const int code = ReplyCode(line);
    // A line such as "250-SIZE" has '-' at index 3 and is one line of a multi-line reply; only the
    // last line closes the step.
    const bool continued = line.size() > 3 && line[3] == QLatin1Char('-');
    // 334 is an AUTH challenge, and 354 after DATA is the invitation to send the message; neither
    // ends its step.
    const bool intermediate = code == 334 || (code == 354 && m_request == QLatin1String("Data"));
    // A reply with no step open, such as the remaining replies after a refused EHLO, is ignored.
    if (continued || intermediate || m_request.isEmpty())
        return;
    // A server that does not know EHLO is asked again with HELO; only that answer counts.
    if (m_request == QLatin1String("Ehlo") && code >= 500) {
        m_request.clear();
        return;
    }
    // Codes of 400 and above are errors, and a code of 0 becomes 1 so that it still counts as one;
    // "550 unknown" gives error 550, "250 OK" gives 0.
    const SmtpRequest request{m_request, code >= 400 || code == 0 ? std::max(code, 1) : 0, line};
    if (m_request == QLatin1String("Connect"))
        m_connectDone = true;
    if (m_request == QLatin1String("Data") && code == 250)
        m_dataAccepted = true;
    // Only the first refusal is kept; refusals that follow it are reported but do not replace it.
    if (request.error != 0 && m_firstRefusal.error == 0)
        m_firstRefusal = request;
    m_request.clear();
    if (onRequestDone)
        onRequestDone(request);
}
