/*
 * Starts a private MariaDB server for a test and runs SQL against it through the command-line
 * client. The constructor finds the programs and fills a data folder inside a temporary directory
 * with mariadb-install-db. It then starts mariadbd on a loopback port and a socket in that
 * directory, and polls with a query through run() until the server answers. A failure at any step
 * records a message in m_errors and returns with m_started still false. run() starts a fresh
 * client per call, rows() turns its batch output back into values, and the destructor stops the
 * server before the temporary directory goes away.
 */
#include "MariaDbServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Extra folders, searched only when a program is not found on PATH.
const QStringList kSearchPath = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin"),
                                 QStringLiteral("/usr/local/bin")};

// Returns the absolute path of the program, looked up on PATH first and then in kSearchPath; an
// empty string means it was found in neither.
QString Program(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, kSearchPath) : found;
}

// The effective user's name, passed as --user to both the install tool and the server; falls back
// to "root" when no passwd entry exists.
QString UserName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

// Listening on port 0 makes the OS pick an unused loopback port; the probe closes when it leaves
// scope, and 0 is returned if listening fails.
int FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

// The constructor needs all three: the server, the data-folder installer and the client used by
// run().
bool MariaDbServer::installed()
{
    return !Program(QStringLiteral("mariadbd")).isEmpty() && !Program(QStringLiteral("mariadb-install-db")).isEmpty()
           && !Program(QStringLiteral("mariadb")).isEmpty();
}

MariaDbServer::MariaDbServer()
    // Short: the socket path must stay below the system's limit of about 100 bytes.
    : m_dir(QStringLiteral("/tmp/tnx-maria-XXXXXX"))
{
    // An invalid m_dir means the temporary directory could not be made; both cases stop here with
    // m_started false.
    if (!installed() || !m_dir.isValid()) {
        m_errors = QStringLiteral("mariadb-server is not installed");
        return;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    m_socket = m_dir.filePath(QStringLiteral("sock"));
    // Merged channels let one readAll() put the tool's stdout and stderr together into the error
    // text.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(Program(QStringLiteral("mariadb-install-db")),
                  {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--user=") + UserName(),
                   QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")});
    // A timeout after 180 seconds and a nonzero exit code are both treated as failure.
    if (!install.waitForFinished(180000) || install.exitCode() != 0) {
        m_errors = QStringLiteral("mariadb-install-db: ") + QString::fromLocal8Bit(install.readAll());
        return;
    }
    // The TCP port is only handed to the server; run() connects through the socket.
    m_port = FreePort();
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // The log is read back below when the server never becomes ready.
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
    // A test that dies must not leave its server behind.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.start(Program(QStringLiteral("mariadbd")),
                   {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--socket=") + m_socket,
                    QStringLiteral("--port=%1").arg(m_port), QStringLiteral("--bind-address=127.0.0.1"),
                    QStringLiteral("--user=") + UserName(), QStringLiteral("--pid-file=") + m_dir.filePath(QStringLiteral("pid")),
                    QStringLiteral("--innodb-buffer-pool-size=16M"), QStringLiteral("--character-set-server=utf8mb4"),
                    QStringLiteral("--collation-server=utf8mb4_unicode_ci")});
    // This only confirms that the process launched; whether it accepts connections is checked
    // next.
    if (!m_server.waitForStarted(10000)) {
        m_errors = QStringLiteral("mariadbd did not start");
        return;
    }
    const QDeadlineTimer deadline(120000);
    // Polls every 200 ms for up to 120 seconds; if mariadbd exits, the loop ends at once instead
    // of waiting out the deadline. The socket file must exist and a real query through the client
    // must succeed.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        if (QFile::exists(m_socket) && run("SELECT 1;").exitCode == 0) {
            m_started = true;
            return;
        }
        QThread::msleep(200);
    }
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    // Only the last 2000 bytes of the log go into the message.
    m_errors = QStringLiteral("mariadbd is not ready: ") + QString::fromLocal8Bit(log.readAll().right(2000));
}

MariaDbServer::~MariaDbServer()
{
    // Nothing to stop when the server never started or has already exited.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM first with 30 seconds to shut down, then SIGKILL with a shorter wait; this body runs
    // before m_dir is removed, so the server stops before its data folder disappears.
    m_server.terminate();
    if (!m_server.waitForFinished(30000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

QStringList MariaDbServer::clientArguments() const
{
    // Root over the socket with no option files; --batch and --skip-column-names give one
    // tab-separated line per row with escaped values, which rows() undoes.
    return {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + m_socket, QStringLiteral("--user=root"),
            QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--batch"), QStringLiteral("--skip-column-names")};
}

MariaDbServer::Result MariaDbServer::run(const QByteArray &sql, const QString &database) const
{
    // A named database is appended as the positional argument, so the client starts inside it.
    QStringList arguments = clientArguments();
    if (!database.isEmpty())
        arguments << database;
    QProcess client;
    client.start(Program(QStringLiteral("mariadb")), arguments);
    Result result;
    if (!client.waitForStarted(10000)) {
        result.errors = QStringLiteral("mariadb did not start");
        return result;
    }
    client.write(sql);
    // Closing stdin gives the client end of input, so it runs the SQL and exits.
    client.closeWriteChannel();
    client.waitForFinished(120000);
    // A crash or kill gives -1, the same as the default that a client that never started keeps.
    result.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    result.out = client.readAllStandardOutput();
    result.errors = QString::fromUtf8(client.readAllStandardError());
    return result;
}

// Splits on newlines (skipping empty lines), then on tabs, then undoes backslash escapes. Tabs and
// newlines inside values arrive escaped, so splitting before unescaping keeps values whole.
// Example: the field a\tb (backslash, t) becomes "a", TAB, "b".
QList<QStringList> MariaDbServer::rows(const QByteArray &batchOutput)
{
    QList<QStringList> result;
    for (const QByteArray &line : batchOutput.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList values;
        for (const QByteArray &field : line.split('\t')) {
            QByteArray value;
            for (qsizetype i = 0; i < field.size(); ++i) {
                // A plain byte, or a backslash that ends the field, is kept as it is.
                if (field[i] != '\\' || i + 1 == field.size()) {
                    value += field[i];
                    continue;
                }
                const char next = field[++i];
                // \n, \t, \r and \0 become control characters; any other escaped byte stands for
                // itself, so a doubled backslash gives one backslash.
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == '0' ? '\0' : next;
            }
            values << QString::fromUtf8(value);
        }
        result << values;
    }
    return result;
}
