#pragma once

#include "CurlSession.h"
#include "FtpListing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An FTP account as the settings name it.
struct FtpAccount {
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    // Certificates to trust instead of the system's (a server with a certificate of its own).
    QString caFile;
};

// An FTP session with a current remote folder, like a logged-in client: connect, change and
// create folders, list, send, fetch and delete files. Every call runs on the UI thread and keeps
// the event loop running; failures throw NetError with the server's reply.
// Remote names of files and folders are single names: no "/", no control characters.
// The session asks for TLS (AUTH TLS) and encrypts the login and the transfers whenever the
// server offers it. When the TLS handshake fails (a certificate that does not verify, say) the
// session goes on as plain FTP and tells so through onNotice; servers without TLS stay plain.
class FtpClient
{
public:
    FtpClient();

    void setAccount(const FtpAccount &account);
    const FtpAccount &account() const { return m_account; }

    // Logs in; the current folder is the one the login leads to.
    void connect();
    // Logs out (QUIT). Also fine when not connected.
    void disconnect();
    bool isConnected() const { return m_connected; }

    // Changes the current folder: "/a/b" from the server's root, "a/b" from the current folder.
    // Every folder path is refused when it holds a ".." (FolderNames).
    void changeDir(const QString &path);
    // As changeDir, with "a/b" from the folder the login led to.
    void changeDirFromLogin(const QString &path);
    // The folder names of a path, "." left out. A path with a ".." segment ("/" and "\" alike
    // separate) is refused before anything is sent: a folder from the settings never leads out
    // of itself, and every upload enters its folders through here.
    static QStringList FolderNames(const QString &path);
    // The current folder as the session addresses it ("" is where the login led).
    QString currentDir() const;
    // Creates a folder in the current folder.
    void makeDir(const QString &name);
    QList<FtpEntry> list();

    // Sends a local file under remoteName into the current folder, replacing a file of that name.
    void upload(const QString &localPath, const QString &remoteName);
    // Fetches a file of the current folder; the local file appears only when the whole file came.
    void download(const QString &remoteName, const QString &localPath);
    void remove(const QString &remoteName);

    // Stops the transfer that is running (from an event handler while it runs).
    void abort();
    bool busy() const { return m_session.running(); }

    TransferEvents &events() { return m_session.events; }
    // The FTP dialogue, password masked.
    std::function<void(const QString &line)> &onProtocolLine() { return m_session.onProtocolLine; }
    // Called after the session was closed.
    std::function<void()> onDisconnected;
    // What the transfer protocol should say besides the dialogue: the fall-back to plain FTP.
    std::function<void(const QString &text)> onNotice;
    // The session asks for TLS; false after a failed handshake until the next connect().
    bool triesTls() const { return m_tls; }

private:
    QString baseUrl() const;
    QString folderUrl(const QStringList &folders, bool absolute) const;
    QString fileUrl(const QStringList &folders, bool absolute, const QString &name) const;
    CURL *prepare(const QString &url);
    // Prepares a request for the file (none: the folder itself) in the folders, lets setup add its
    // options and runs it; a failed TLS handshake runs it once more without TLS. A refused folder
    // is named in the error.
    void run(const QStringList &folders, bool absolute, const QString &file,
             const std::function<void(CURL *curl)> &setup);
    // Follows the folder commands libcurl sends, to name the folder a server refuses.
    void follow(const QString &sent);
    QString refusedFolder(const QStringList &folders, bool absolute) const;
    void fallBackToPlain(const QString &reason);
    void runCommand(const QString &command);
    void enter(const QStringList &from, bool fromRoot, const QString &path);
    static void checkName(const QString &name);

    FtpAccount m_account;
    CurlSession m_session{NetService::Ftp};
    bool m_connected = false;
    bool m_tls = true;
    // Current folder: names below the root (absolute) or below the login folder.
    QStringList m_folders;
    bool m_absolute = false;
    // Of the request that runs: the folders entered one by one since the last change to a whole
    // path ("CWD /"), and the name of the last folder command sent.
    int m_entered = 0;
    QString m_folderCommand;
    QString m_folderArgument;
};
