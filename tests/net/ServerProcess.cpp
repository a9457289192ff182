/*
 * Starts a Python test server script as a child process and waits for it to announce its port on
 * standard output with a "PORT n" line. It can later wait for further output lines, hand them
 * over, or kill the server. Free functions find a port nobody listens on, run Python scripts for
 * their output, parse a mail with the helper script, and make a self-signed certificate with
 * openssl.
 */
#include "ServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTcpServer>

#include <csignal>

#include <sys/prctl.h>

void EndWithTheTest(QProcess &process)
{
    // The kernel ends the server when the test process goes, a crashed one too.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

ServerProcess::ServerProcess(const QString &script, const QStringList &arguments)
{
    EndWithTheTest(m_process);
    // TNX_PYTHON and TNX_NET_TEST_DIR are build-time macros naming the interpreter and the folder
    // of the scripts.
    m_process.start(QStringLiteral(TNX_PYTHON), QStringList{TestScript(script)} + arguments);
    if (!m_process.waitForStarted(10000))
        return;
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 15 seconds. For example, "PORT 40123" gives port 40123 from the text after
    // the five-character prefix. Lines before it are read and dropped.
    while (timer.elapsed() < 15000) {
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                m_port = line.mid(5).toInt();
                return;
            }
        }
        // If the script exits before announcing a port, stop waiting at once instead of spending
        // the full timeout.
        if (m_process.state() != QProcess::Running)
            return;
        m_process.waitForReadyRead(100);
    }
}

ServerProcess::~ServerProcess()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ServerProcess::readLines()
{
    while (m_process.canReadLine())
        m_lines.append(m_process.readLine().trimmed());
}

// Gathers all output into m_lines before matching, so a line printed earlier still counts. Returns
// false on timeout or once the server has stopped running.
bool ServerProcess::waitForLine(const QByteArray &line, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        readLines();
        if (m_lines.contains(line))
            return true;
        if (timer.elapsed() >= ms || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(20);
    }
}

QList<QByteArray> ServerProcess::lines()
{
    // A zero timeout pulls in data already waiting without blocking.
    m_process.waitForReadyRead(0);
    readLines();
    return m_lines;
}

void ServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

// The system picks a free port for the probe, which is then closed, so connecting to the returned
// port normally finds nobody listening.
int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

QString ServerProcess::errors()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}

QString TestScript(const QString &name)
{
    return QStringLiteral(TNX_NET_TEST_DIR) + QLatin1Char('/') + name;
}

// Waits up to 60 seconds. A crash or kill reports exit code -1; the output read so far is returned
// either way.
QByteArray RunPython(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(QStringLiteral(TNX_PYTHON), arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QJsonObject ParseMailWithPython(const QString &emlPath)
{
    // An empty or invalid JSON output gives an empty object.
    return QJsonDocument::fromJson(RunPython({TestScript(QStringLiteral("mail_parts.py")), emlPath})).object();
}

bool MakeCertificate(const QString &certPath, const QString &keyPath)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), keyPath,
                   QStringLiteral("-out"), certPath});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}
