#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away MariaDB server (Debian's mariadb-server) on 127.0.0.1 with a data folder of its
// own, for loading scripts the way the website's database does. It ends with the object.
class MariaDbServer
{
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;

    // False when the server programs are not installed.
    static bool installed();
    bool started() const { return m_started; }
    // Why it did not start.
    QString errors() const { return m_errors; }

    struct Result {
        int exitCode = -1;
        QByteArray out;
        QString errors;
    };
    // Runs SQL text through the mariadb client (UTF-8), in the database when one is named.
    // The output is the client's batch form: tab-separated, no column names.
    Result run(const QByteArray &sql, const QString &database = QString()) const;

    // A row of batch output split into its values; "NULL" stays "NULL", escapes are undone.
    static QList<QStringList> rows(const QByteArray &batchOutput);

private:
    QStringList clientArguments() const;

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_socket;
    int m_port = 0;
    bool m_started = false;
    QString m_errors;
};
