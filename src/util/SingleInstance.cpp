// Only one instance of the program runs at a time: a lock on a file tells a second start that
// another instance is running, and a local socket lets it ask that instance to come forward.
#include "Wexllib.h"

#include "GuardedConnect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool g_startedTwice = false;
int g_lockFile = -1;
std::function<void()> g_activationHandler;

const QByteArray kActivate = "activate\n";

QString ServerName()
{
    // Per user, so two users on one machine do not see each other.
    return InstanceName() + QLatin1Char('-') + QString::number(getuid());
}

// The local socket beside the lock, in the temporary folder. A plain socket of the system:
// the network library is not loaded before the login for it.
bool SocketAddress(sockaddr_un &address)
{
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + ServerName());
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Reads what a second start sends; "activate" brings this instance forward.
void ServeClient(int client)
{
    auto *notifier = new QSocketNotifier(client, QSocketNotifier::Read, QCoreApplication::instance());
    auto received = std::make_shared<QByteArray>();
    GuardedConnect(notifier, &QSocketNotifier::activated, notifier, [notifier, client, received] {
        char buffer[64];
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n > 0) {
            received->append(buffer, int(n));
            if (!received->contains("activate"))
                return;
            if (g_activationHandler)
                g_activationHandler();
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        notifier->setEnabled(false);
        ::close(client);
        notifier->deleteLater();
    });
}

void StartServer()
{
    sockaddr_un address;
    if (!SocketAddress(address))
        return;
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0)
        return;
    // A socket left behind by a killed instance would block listening; the lock says it is not
    // in use. Only the user may connect.
    ::unlink(address.sun_path);
    if (::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(server, 8) != 0) {
        ::close(server);
        return;
    }
    ::chmod(address.sun_path, S_IRWXU);
    auto *notifier = new QSocketNotifier(server, QSocketNotifier::Read, QCoreApplication::instance());
    GuardedConnect(notifier, &QSocketNotifier::activated, notifier, [server] {
        int client;
        while ((client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
            ServeClient(client);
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
    sockaddr_un address;
    if (!SocketAddress(address))
        return;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        // The first instance reads it when its message loop turns; the connection ends when it
        // has read it, or after two seconds.
        if (::send(socket, kActivate.constData(), size_t(kActivate.size()), MSG_NOSIGNAL) == kActivate.size()) {
            ::shutdown(socket, SHUT_WR);
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, 2000) == 1) {
                char byte;
                [[maybe_unused]] const ssize_t n = ::read(socket, &byte, 1);
            }
        }
    }
    ::close(socket);
}

bool ExitIfAlreadyRunning()
{
    if (!StartedTwice())
        return false;
    ActivateRunningInstance();
    return true;
}
