#pragma once

#include "FtpClient.h"
#include "ServerProcess.h"

#include <QString>
#include <QStringList>

#include <memory>

// The loopback FTP server (tests/net/ftp_server.py) below a folder, for one account; it stops
// with the object.
class FtpTestServer
{
public:
    // `root` is created first.
    explicit FtpTestServer(const QString &root, const QString &user = QStringLiteral("gau"),
                           const QString &password = QStringLiteral("ftp-geheim"));

    bool started() const { return m_process->started(); }
    // What the server wrote to stderr, for failure messages.
    QString errors() { return m_process->errors(); }
    int port() const { return m_process->port(); }
    // Ends the server at once, as a server that goes away in the middle of a transfer.
    void kill() { m_process->kill(); }
    FtpAccount account() const;
    // Every file below the root, relative to it, sorted.
    QStringList files() const;
    // The program's FTP settings (host, port, user, password) name this server.
    void useInSettings() const;

    const QString root;
    const QString user;
    const QString password;

private:
    std::unique_ptr<ServerProcess> m_process;
};

// After a test: the program's FTP host, password and remote folders are empty again.
void ForgetFtpSettings();

// While it lives, the program's end (a signal) comes as soon as `client` sends the bytes of a
// file; afterwards the program goes on again, for the next test.
class ProgramEndDuringUpload
{
public:
    explicit ProgramEndDuringUpload(FtpClient &client);
    ~ProgramEndDuringUpload();
    ProgramEndDuringUpload(const ProgramEndDuringUpload &) = delete;
    ProgramEndDuringUpload &operator=(const ProgramEndDuringUpload &) = delete;
};
