#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// A test server script of this folder, run by Debian's python on 127.0.0.1. The script prints
// "PORT <n>" once it listens; the process ends with the object.
class ServerProcess
{
public:
    ServerProcess(const QString &script, const QStringList &arguments);
    ~ServerProcess();

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    // What the script wrote to stderr, for failure messages.
    QString errors();
    // Waits until the script has printed `line` (a whole line), up to `ms`.
    bool waitForLine(const QByteArray &line, int ms);
    // Every line the script printed after "PORT <n>".
    QList<QByteArray> lines();
    // Ends the server at once, as a crash or a pulled cable would: open connections break off.
    void kill();

private:
    void readLines();

    QProcess m_process;
    int m_port = 0;
    QList<QByteArray> m_lines;
};

// A server started by a test ends with the test's process, also when that process crashes.
void EndWithTheTest(QProcess &process);
// A port of 127.0.0.1 that nothing listens on: a connection there is refused.
int ClosedPort();
// Path of a script in this folder.
QString TestScript(const QString &name);
// Runs a python script to its end; returns its standard output (empty on failure).
QByteArray RunPython(const QStringList &arguments, int *exitCode = nullptr);
// A mail file as Python's email package reads it (see mail_parts.py).
QJsonObject ParseMailWithPython(const QString &emlPath);
// Creates a throw-away self-signed certificate for 127.0.0.1 and localhost.
bool MakeCertificate(const QString &certPath, const QString &keyPath);
