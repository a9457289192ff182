/*
 * Runs a Python FTP server as a child process over a root folder for one account. Its address and
 * login can be handed out as an FtpAccount or written into the program's global FTP settings.
 * ProgramEndDuringUpload wraps a client's begin and work callbacks so that the program-end flag is
 * raised in the middle of an upload. Its destructor clears that flag again.
 */
#include "FtpTestServer.h"

#include "ProgramEnd.h"
#include "Readini.h"

#include <QDir>
#include <QDirIterator>

#include <memory>

FtpTestServer::FtpTestServer(const QString &root, const QString &user, const QString &password)
    : root(root)
    , user(user)
    , password(password)
{
    QDir().mkpath(root);
    m_process = std::make_unique<ServerProcess>(
        QStringLiteral("ftp_server.py"),
        QStringList{QStringLiteral("--root"), root, QStringLiteral("--user"), user, QStringLiteral("--password"), password});
}

FtpAccount FtpTestServer::account() const
{
    FtpAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port();
    a.user = user;
    a.password = password;
    return a;
}

QStringList FtpTestServer::files() const
{
    QStringList list;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(root).relativeFilePath(it.next());
    list.sort();
    return list;
}

void FtpTestServer::useInSettings() const
{
    FtpHost = QStringLiteral("127.0.0.1");
    FtpPort = port();
    FtpUser = user;
    FtpPasswort = password;
}

void ForgetFtpSettings()
{
    FtpHost.clear();
    FtpPasswort.clear();
    ErgebnisseFtpRoot.clear();
    DataFtpRoot.clear();
    DataHttpRoot.clear();
}

ProgramEndDuringUpload::ProgramEndDuringUpload(FtpClient &client)
{
    const auto begin = client.events().begin;
    const auto work = client.events().work;
    // Both wrappers share this flag. begin records whether the transfer is an upload, so a
    // download's progress never ends the program.
    const auto sending = std::make_shared<bool>(false);
    client.events().begin = [begin, sending](qint64 total, bool upload) {
        *sending = upload;
        if (begin)
            begin(total, upload);
    };
    client.events().work = [work, sending](qint64 done, qint64 total) {
        if (work)
            work(done, total);
        // done > 0 waits for the first bytes actually sent, not just the start announcement.
        if (*sending && done > 0)
            SetProgramEnding();
    };
}

ProgramEndDuringUpload::~ProgramEndDuringUpload()
{
    SetProgramEnding(false);
}
