/*
 * Runs a private dovecot POP3 instance for tests. The constructor lays out the Maildir, run and
 * state folders below an absolute root. start() picks a loopback port, has writeConfig() write a
 * passwd-file and dovecot.conf for it, launches the master and polls until it greets. The one
 * QProcess is shared by start(), errors() and the destructor, which stops whatever start() left
 * running. As root, writeConfig() hands the whole mail tree to the dovecot user at start() time,
 * so the Maildirs are filled before start().
 */
#include "DovecotServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Fixed path of the server binary; if it is missing, waitForStarted fails and start() returns
// false.
const QString kDovecot = QStringLiteral("/usr/sbin/dovecot");

// Falls back to the numeric uid when no passwd entry exists, so the configuration never gets an
// empty user name.
QString UserName(uid_t uid)
{
    const passwd *pw = getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid)
{
    const group *gr = getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// Binds port 0 to let the kernel pick an unused port, reads it, and frees it again when probe goes
// out of scope. Returns 0 if binding fails, which start() treats as failure. The port is known
// free only at this moment, hence the retries in start().
int FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Counts the port as ready only once a POP3 greeting arrives: connect within 200 ms, then up to 2
// s for a first line starting with "+OK". A bound socket that has not greeted yet does not count.
bool Accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200) && socket.waitForReadyRead(2000) && socket.readLine().startsWith("+OK");
}
} // namespace

// The root is made absolute because every path written into the configuration derives from m_root.
// mkpath also creates mail/<user> above each cur/new/tmp folder.
DovecotServer::DovecotServer(const QString &root, const QList<Account> &accounts, const Tls &tls)
    : m_root(QDir(root).absolutePath())
    , m_accounts(accounts)
    , m_tls(tls)
{
    for (const Account &account : accounts)
        for (const char *sub : {"cur", "new", "tmp"})
            QDir().mkpath(maildir(account.user) + QLatin1Char('/') + QLatin1String(sub));
    QDir().mkpath(m_root + QStringLiteral("/run"));
    QDir().mkpath(m_root + QStringLiteral("/state"));
}

// SIGTERM first with up to 10 s to shut down, then SIGKILL with up to 5 s more.
DovecotServer::~DovecotServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The master takes its login and mail processes down with it.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString DovecotServer::maildir(const QString &user) const
{
    return m_root + QStringLiteral("/mail/") + user;
}

// If the log file does not exist, open fails and readAll yields an empty string, so only the
// console part is returned. readAll on the process consumes its buffer, so a second call shows
// only newer output; the const_cast lets this const method read it.
QString DovecotServer::errors() const
{
    QFile log(m_root + QStringLiteral("/dovecot.log"));
    log.open(QIODevice::ReadOnly);
    return QString::fromUtf8(log.readAll()) + QString::fromUtf8(const_cast<QProcess &>(m_process).readAll());
}

// Returns false when the owning account cannot be found or a file cannot be written. The owner's
// uid serves both as first_valid_uid and as the static userdb uid, so the mail processes run as
// exactly that account.
bool DovecotServer::writeConfig(int port)
{
    // As root the mail processes must not run as root: dovecot's own user owns the mailboxes.
    const bool root = geteuid() == 0;
    const passwd *owner = root ? getpwnam("dovecot") : getpwuid(geteuid());
    if (!owner)
        return false;
    const QString internalUser = root ? QStringLiteral("dovecot") : UserName(geteuid());
    const QString loginUser = root ? QStringLiteral("dovenull") : internalUser;
    const QString group = root ? QStringLiteral("dovecot") : GroupName(getegid());

    QFile passwd(m_root + QStringLiteral("/passwd"));
    if (!passwd.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // One "user:{PLAIN}password" line per account, matching scheme=PLAIN in the passdb section
    // below.
    for (const Account &account : std::as_const(m_accounts))
        passwd.write((account.user + QStringLiteral(":{PLAIN}") + account.password + QLatin1Char('\n')).toUtf8());
    passwd.close();

    const bool tls = !m_tls.certPath.isEmpty();
    QString conf;
    conf += QStringLiteral("base_dir = %1/run\n").arg(m_root);
    conf += QStringLiteral("state_dir = %1/state\n").arg(m_root);
    // The port makes the instance name differ between servers running at the same time.
    conf += QStringLiteral("instance_name = tnx-test-%1\n").arg(port);
    conf += QStringLiteral("log_path = %1/dovecot.log\n").arg(m_root);
    conf += QStringLiteral("protocols = pop3\nlisten = 127.0.0.1\n");
    conf += QStringLiteral("default_internal_user = %1\ndefault_internal_group = %2\ndefault_login_user = %3\n")
                .arg(internalUser, group, loginUser);
    if (tls)
        conf += QStringLiteral("ssl = required\nssl_cert = <%1\nssl_key = <%2\ndisable_plaintext_auth = yes\n")
                    .arg(m_tls.certPath, m_tls.keyPath);
    else
        conf += QStringLiteral("ssl = no\ndisable_plaintext_auth = no\n");
    conf += QStringLiteral("auth_mechanisms = plain\nfirst_valid_uid = %1\n").arg(owner->pw_uid);
    conf += QStringLiteral("mail_location = maildir:%1/mail/%u\n").arg(m_root);
    conf += QStringLiteral("passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n")
                .arg(m_root);
    conf += QStringLiteral("userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/home/%u\n}\n")
                .arg(owner->pw_uid)
                .arg(owner->pw_gid)
                .arg(m_root);
    conf += QStringLiteral("service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %1\n  }\n"
                           "  inet_listener pop3s {\n    port = 0\n  }\n}\n")
                .arg(port);
    QFile file(m_root + QStringLiteral("/dovecot.conf"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(conf.toUtf8());
    file.close();

    if (root) {
        // The mail processes reach the Maildirs through the folders above them.
        QFile::setPermissions(m_root, QFile::permissions(m_root) | QFile::ExeGroup | QFile::ExeOther);
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("dovecot:dovecot"),
                                                    m_root + QStringLiteral("/mail")});
    }
    return true;
}

// Only a server that fails to answer or exits is retried, with a fresh port each time; a failed
// port probe, config write or process start returns false at once. When dovecot exits early, the
// state check ends the wait loop without using up the 15 s.
bool DovecotServer::start()
{
    // A free port may be taken again before dovecot binds it; then the next one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int port = FreePort();
        if (port <= 0 || !writeConfig(port))
            return false;
        // Merged channels let errors() read stdout and stderr as one stream.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A test that dies must not leave its server behind.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // -F keeps the master in the foreground, so QProcess tracks its state and can terminate
        // it.
        m_process.start(kDovecot, {QStringLiteral("-F"), QStringLiteral("-c"), m_root + QStringLiteral("/dovecot.conf")});
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
            if (Accepts(port)) {
                m_port = port;
                return true;
            }
            QThread::msleep(50);
        }
        // The failed instance is stopped before the next attempt rewrites the configuration for
        // another port.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    return false;
}
