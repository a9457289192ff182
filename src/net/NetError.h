#pragma once

#include "Errors.h"

// The kind of server a client talks to, as the official names it.
enum class NetService { Ftp, Smtp, Pop3, Http };

// What went wrong, as far as the official needs to know to act on it.
enum class NetFailure {
    Other,
    // The server could not be reached, or turned the connection away before the login.
    NoConnection,
    LoginRefused,
    FolderRefused,
    // A file (FTP), a message (SMTP, POP3) or a page (HTTP) refused.
    FileRefused,
    // The connection ended after it had stood.
    ConnectionLost,
    Cancelled,
};

// One German sentence saying what failed, for instance "Der FTP-Server hat die Anmeldung abgelehnt.";
// empty for a cancelled transfer, whose own text says it all. A refused folder is named when
// `folder` is given: "Der FTP-Server hat den Ordner "/daten/2025" abgelehnt."
QString NetFailureSentence(NetService service, NetFailure failure, const QString &folder = QString());
// What the official reads of a failure: the sentence, then the client's own error text.
QString NetFailureText(NetService service, NetFailure failure, const QString &clientText,
                       const QString &folder = QString());

// A failed network operation. message() is the text for the official (NetFailureText);
// clientText() the client's own words: the server's reply when the server refused, otherwise
// the transport's error text.
class NetError : public AppError
{
public:
    // `folder`: the server's folder a FolderRefused names.
    NetError(NetService service, NetFailure failure, const QString &clientText, const QString &folder = QString());

    NetService service() const { return m_service; }
    NetFailure failure() const { return m_failure; }
    const QString &clientText() const { return m_clientText; }
    // The folder the server refused, when known.
    const QString &folder() const { return m_folder; }
    // The user (or the caller) stopped the transfer.
    bool cancelled() const { return m_failure == NetFailure::Cancelled; }

private:
    NetService m_service;
    NetFailure m_failure;
    QString m_clientText;
    QString m_folder;
};

// The words a protocol line keeps of an error: the client's own text of a NetError (the server's
// reply, say), the message of any other error.
QString ClientErrorText(const std::exception &e);

// The last status of an upload: "Übertragung abgeschlossen", or "Übertragung fehlgeschlagen: "
// followed by the reason.
QString TransferOutcomeText(bool done, const QString &reason);

// A ZIP archive that could not be written or read.
class ZipError : public AppError
{
public:
    using AppError::AppError;
};
