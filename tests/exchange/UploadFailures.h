#pragma once

// The ways a server fails an upload of the exchange windows, as a table of cases.

#include "FtpClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

enum class ServerFailure { RefusedConnection, WrongPassword, RefusedFolder, GoneMidTransfer };

struct UploadFailure {
    const char *title;
    ServerFailure failure;
    // The last status is "Übertragung fehlgeschlagen: " followed by a text that begins with this;
    // "%1" stands for the folder the server refused (Reason()).
    const char *reason;
};

// The reason of the case, with the folder the window's server refuses.
inline QString Reason(const UploadFailure &c, const QString &refusedFolder)
{
    const QString reason = QString::fromUtf8(c.reason);
    return reason.contains(QLatin1String("%1")) ? reason.arg(refusedFolder) : reason;
}

inline void PrintTo(const UploadFailure &c, std::ostream *os)
{
    *os << c.title;
}

inline const UploadFailure kUploadFailures[] = {
    {"RefusedConnection", ServerFailure::RefusedConnection, "Die Verbindung zum FTP-Server kam nicht zustande. "},
    {"WrongPassword", ServerFailure::WrongPassword, "Der FTP-Server hat die Anmeldung abgelehnt. 530"},
    {"RefusedFolder", ServerFailure::RefusedFolder, "Der FTP-Server hat den Ordner \"%1\" abgelehnt. 550"},
    {"GoneMidTransfer", ServerFailure::GoneMidTransfer, "Die Verbindung zum FTP-Server ist abgebrochen. "},
};

inline std::string UploadFailureName(const ::testing::TestParamInfo<UploadFailure> &info)
{
    return info.param.title;
}

// Ends the server once the client sends the bytes of a file (not while it reads a listing).
template <class Server> // a ServerProcess or an FtpTestServer
void EndServerDuringUpload(FtpClient &client, Server &server)
{
    const auto begin = client.events().begin;
    const auto work = client.events().work;
    const auto sending = std::make_shared<bool>(false);
    const auto ended = std::make_shared<bool>(false);
    client.events().begin = [begin, sending](qint64 total, bool upload) {
        *sending = upload;
        if (begin)
            begin(total, upload);
    };
    client.events().work = [work, sending, ended, &server](qint64 done, qint64 total) {
        if (work)
            work(done, total);
        if (*sending && done > 0 && !*ended) {
            *ended = true;
            server.kill();
        }
    };
}

// Makes the server fail the next upload as `failure` says: a closed port or a wrong password in
// the window's settings, a folder the server refuses (`refuseFolder`), or the server ended while
// `client` sends the file.
template <class Server>
void ArrangeUploadFailure(ServerFailure failure, int &port, QString &password, const std::function<void()> &refuseFolder,
                          FtpClient &client, Server &server)
{
    switch (failure) {
    case ServerFailure::RefusedConnection:
        port = ClosedPort();
        break;
    case ServerFailure::WrongPassword:
        password = QStringLiteral("falsch");
        break;
    case ServerFailure::RefusedFolder:
        refuseFolder();
        break;
    case ServerFailure::GoneMidTransfer:
        EndServerDuringUpload(client, server);
        break;
    }
}
