// Only one instance of the program runs at a time: a lock on a file tells a second start that
// another instance is running, and a local socket lets it ask that instance to come forward.
#include "Wexllib.h"

#include "GuardedConnect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
bool g_startedTwice = false;
int g_lockFile = -1;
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
    // The lock belongs to the process for as long as it lives: nothing is written (a written
    // lock file waits for the disk before the login can appear), and a killed instance
    // leaves no lock behind.
    const QString lockPath = QDir::tempPath() + QLatin1Char('/') + ServerName() + QStringLiteral(".lock");
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        g_lockFile = fd;
        if (QCoreApplication::instance())
            StartServer();
        g_startedTwice = false;
        return false;
    }
    // Only a lock held by a live process counts; a lock that cannot be taken for another
    // reason (no temporary folder) counts as no other instance.
    g_startedTwice = fd >= 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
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
