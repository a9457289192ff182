/*
 * Turns a failed network operation into German text for the official. NetFailureSentence picks the
 * server's name and, for a refusal, the thing refused. NetFailureText appends the trimmed client
 * text to that sentence. NetError stores its four inputs and hands the joined text to AppError as
 * its message. ClientErrorText recovers the client's own words from any exception.
 */
#include "NetError.h"

namespace {
QString ServerName(NetService service)
{
    switch (service) {
    case NetService::Ftp:
        return QStringLiteral("FTP-Server");
    case NetService::Smtp:
        return QStringLiteral("SMTP-Server");
    case NetService::Pop3:
        return QStringLiteral("POP3-Server");
    case NetService::Http:
        return QStringLiteral("Web-Server");
    }
    // Reached only by a value outside the named enumerators, since each of them returns in the
    // switch.
    return QStringLiteral("Server");
}

// What a refused transfer was about: files on the FTP server, mails on the mail servers.
QString RefusedThing(NetService service)
{
    switch (service) {
    case NetService::Ftp:
        return QStringLiteral("die Datei");
    case NetService::Smtp:
    case NetService::Pop3:
        return QStringLiteral("die Nachricht");
    case NetService::Http:
        return QStringLiteral("die Anfrage");
    }
    return QStringLiteral("die Anfrage");
}
} // namespace

QString NetFailureSentence(NetService service, NetFailure failure, const QString &folder)
{
    const QString server = ServerName(service);
    switch (failure) {
    case NetFailure::NoConnection:
        return QStringLiteral("Die Verbindung zum %1 kam nicht zustande.").arg(server);
    case NetFailure::LoginRefused:
        return QStringLiteral("Der %1 hat die Anmeldung abgelehnt.").arg(server);
    case NetFailure::FolderRefused:
        if (!folder.isEmpty())
            return QStringLiteral("Der %1 hat den Ordner \"%2\" abgelehnt.").arg(server, folder);
        return QStringLiteral("Der %1 hat den Ordner abgelehnt.").arg(server);
    case NetFailure::FileRefused:
        // Example: SMTP with FileRefused reads "Der SMTP-Server hat die Nachricht abgelehnt."
        return QStringLiteral("Der %1 hat %2 abgelehnt.").arg(server, RefusedThing(service));
    case NetFailure::ConnectionLost:
        return QStringLiteral("Die Verbindung zum %1 ist abgebrochen.").arg(server);
    case NetFailure::Cancelled:
        return QString();
    case NetFailure::Other:
        // Other leaves the switch and, like any unnamed value, gets the general sentence below.
        break;
    }
    return QStringLiteral("Die Übertragung mit dem %1 ist fehlgeschlagen.").arg(server);
}

QString NetFailureText(NetService service, NetFailure failure, const QString &clientText, const QString &folder)
{
    const QString sentence = NetFailureSentence(service, failure, folder);
    // Cancelled gives an empty sentence, so the client's text comes back unchanged, not even
    // trimmed.
    if (sentence.isEmpty())
        return clientText;
    if (clientText.trimmed().isEmpty())
        return sentence;
    // Example: FTP, LoginRefused and " 530 Login incorrect." give "Der FTP-Server hat die
    // Anmeldung abgelehnt. 530 Login incorrect."
    return sentence + QLatin1Char(' ') + clientText.trimmed();
}

// message() is composed once here, from the same values that are stored beside it.
NetError::NetError(NetService service, NetFailure failure, const QString &clientText, const QString &folder)
    : AppError(NetFailureText(service, failure, clientText, folder))
    , m_service(service)
    , m_failure(failure)
    , m_clientText(clientText)
    , m_folder(folder)
{
}

QString ClientErrorText(const std::exception &e)
{
    // A NetError with blank client text falls back to ExceptionText, like any other exception.
    if (const auto *net = dynamic_cast<const NetError *>(&e); net && !net->clientText().trimmed().isEmpty())
        return net->clientText();
    return ExceptionText(e);
}

QString TransferOutcomeText(bool done, const QString &reason)
{
    if (done)
        return QStringLiteral("Übertragung abgeschlossen");
    return QStringLiteral("Übertragung fehlgeschlagen: ") + reason;
}
