#pragma once

#include <QList>
#include <QProcess>
#include <QString>

// Debian's dovecot as a POP3 server on 127.0.0.1 and a free port, with a throw-away
// configuration of its own below root: its own base folder, the users of a passwd-file (no
// system accounts) and one Maildir per user at maildir(user). Fill the Maildirs, then start().
// Runs as root too: the mailboxes then belong to dovecot's own system user.
class DovecotServer
{
public:
    struct Account {
        QString user;
        QString password;
    };
    // Both given: POP3 over TLS only (STLS), with this certificate and key.
    struct Tls {
        QString certPath;
        QString keyPath;
    };

    DovecotServer(const QString &root, const QList<Account> &accounts, const Tls &tls = {});
    ~DovecotServer();

    QString maildir(const QString &user) const;
    bool start();
    int port() const { return m_port; }
    // The server's log and what it wrote to the console, for failure messages.
    QString errors() const;

private:
    bool writeConfig(int port);

    QString m_root;
    QList<Account> m_accounts;
    Tls m_tls;
    QProcess m_process;
    int m_port = 0;
};
