#pragma once

#include "CurlSession.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A POP3 mailbox session: message numbers stay valid from connect() to quit(), and messages
// marked with remove() disappear only when quit() ends the session. Calls run on the UI
// thread and keep the event loop running; failures throw NetError with the server's reply.
// The login goes over TLS whenever the server offers STLS, and from the first byte on port 995;
// a certificate that cannot be verified ends the session before the password is sent.
class Pop3Client
{
public:
    // Connects and logs in.
    void connect(const QString &host, int port, const QString &user, const QString &password);
    bool isConnected() const { return m_connected; }
    // Certificates to trust instead of the system's (a server with a certificate of its own).
    void setCaFile(const QString &caFile) { m_caFile = caFile; }
    // Number of messages (STAT); size receives their total size when given.
    int stat(qint64 *size = nullptr);
    // Size of message n in bytes (LIST n).
    qint64 size(int n);
    // Headers and the first lines of the body of message n (TOP n lines).
    QByteArray top(int n, int lines = 0);
    // The whole message n (RETR).
    QByteArray retrieve(int n);
    // Marks message n for deletion (DELE).
    void remove(int n);
    // Ends the session (QUIT); marked messages are deleted now. Fine when not connected.
    void quit();
    void abort() { m_session.cancel(); }

    TransferEvents &events() { return m_session.events; }
    // The POP3 dialogue, password masked.
    std::function<void(const QString &line)> &onProtocolLine() { return m_session.onProtocolLine; }

private:
    CURL *prepare(const QString &path);
    void requireConnection() const;

    CurlSession m_session{NetService::Pop3};
    QString m_baseUrl;
    QByteArray m_user;
    QByteArray m_password;
    QString m_caFile;
    bool m_connected = false;
};
