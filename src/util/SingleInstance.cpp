// Only one instance of the program runs at a time: a lock file tells a second start that
// another instance is running, and a local socket lets it ask that instance to come forward.
#include "Wexllib.h"

#include "GuardedConnect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

#include <unistd.h>

namespace {
bool g_startedTwice = false;
std::unique_ptr<QLockFile> g_lock;
QLocalServer *g_server = nullptr;
std::function<void()> g_activationHandler;

const QByteArray kActivate = "activate\n";

QString ServerName()
{
    // Per user, so two users on one machine do not see each other.
    return InstanceName() + QLatin1Char('-') + QString::number(getuid());
}

void StartServer()
{
    g_server = new QLocalServer(QCoreApplication::instance());
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a killed instance would block listening.
    QLocalServer::removeServer(ServerName());
    if (!g_server->listen(ServerName()))
        return;
    GuardedConnect(g_server, &QLocalServer::newConnection, g_server, [] {
        while (QLocalSocket *socket = g_server->nextPendingConnection()) {
            GuardedConnect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (socket->readAll().contains("activate") && g_activationHandler)
                    g_activationHandler();
            });
            GuardedConnect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}
} // namespace

QString InstanceName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Only an extension in capitals is taken off, as the original did.
    if (name.endsWith(QLatin1String(".EXE")))
        name.chop(4);
    return name;
}

bool AlreadyRunning()
{
    const QString lockPath = QDir::tempPath() + QLatin1Char('/') + ServerName() + QStringLiteral(".lock");
    g_lock = std::make_unique<QLockFile>(lockPath);
    g_lock->setStaleLockTime(0);
    if (g_lock->tryLock(0)) {
        if (QCoreApplication::instance())
            StartServer();
        g_startedTwice = false;
        return false;
    }
    // Only a lock held by a live process counts; one that cannot be taken for another
    // reason (no temporary folder) counts as no other instance.
    g_startedTwice = g_lock->error() == QLockFile::LockFailedError;
    g_lock.reset();
    return g_startedTwice;
}

bool StartedTwice()
{
    return g_startedTwice;
}

void SetActivationHandler(std::function<void()> handler)
{
    g_activationHandler = std::move(handler);
}

void ActivateRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(2000))
        return;
    socket.write(kActivate);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
}

bool ExitIfAlreadyRunning()
{
    if (!StartedTwice())
        return false;
    ActivateRunningInstance();
    return true;
}
