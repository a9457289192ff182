#pragma once

#include "CurlSession.h"
#include "MimeMail.h"

#include <QString>
#include <QStringList>

#include <functional>

struct SmtpSettings {
    QString host;
    int port = 25;
    // Empty: no authentication is attempted.
    QString user;
    QString password;
    // TLS from the first byte; always so on port 465.
    bool implicitTls = false;
    // Certificates to trust instead of the system's (a server with a certificate of its own).
    QString caFile;
};

// One finished step of the SMTP conversation, named after its command: "Connect", "Ehlo",
// "Helo", "StartTls", "Auth", "MailFrom", "RcptTo", "Data", "Quit".
struct SmtpRequest {
    QString name;
    // The server's reply code, 0 when the reply was positive.
    int error = 0;
    QString reply;
};

struct SmtpResult {
    // The server took the message (it answered the end of the data positively).
    bool accepted = false;
    bool cancelled = false;
    // 0 when accepted; the server's reply code when it refused a step; otherwise libcurl's error number.
    int code = 0;
    // The refusal or the transport's error text.
    QString reply;
    // What failed, for the sentence the official reads before the reply.
    NetFailure failure = NetFailure::Other;
};

// Sends one message over SMTP: STARTTLS whenever the server offers it, implicit TLS on port 465,
// AUTH LOGIN only when a user name is set. Runs on the UI thread and keeps the event loop
// running; abort() from an event handler stops it.
class SmtpClient
{
public:
    SmtpResult send(const SmtpSettings &settings, const BuiltMail &mail);
    void abort() { m_session.cancel(); }
    bool busy() const { return m_session.running(); }

    // The SMTP dialogue, secrets masked.
    std::function<void(const QString &line)> onProtocolLine;
    std::function<void(const SmtpRequest &request)> onRequestDone;
    TransferEvents &events() { return m_session.events; }

private:
    void follow(bool incoming, const QString &line);
    void configure(CURL *curl, const SmtpSettings &settings, const BuiltMail &mail);
    void configureServer(CURL *curl, const SmtpSettings &settings);
    // The goodbye (QUIT) after the message was taken; the connection goes afterwards whatever
    // the server answered.
    void quit(const SmtpSettings &settings);

    CurlSession m_session{NetService::Smtp};
    QString m_request;
    bool m_connectDone = false;
    bool m_dataAccepted = false;
    SmtpRequest m_firstRefusal;
    curl_slist *m_recipients = nullptr;
};
