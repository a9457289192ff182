#include "QuitSignals.h"

#include "GuardedConnect.h"
#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write a byte; the event loop reads it and does the work.
int g_signalSockets[2] = {-1, -1};
QPointer<QObject> g_quitOwner;
std::function<void()> g_quit;
std::function<void()> g_closeOnEnd;

void SignalToSocket(int)
{
    const int savedErrno = errno;
    NoteQuitSignal();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    errno = savedErrno;
}

void QuitOnSignal()
{
    if (g_quitOwner && g_quit)
        g_quit();
    else
        EndOnSignal();
}
} // namespace

void InstallQuitSignals()
{
    if (g_signalSockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0) {
        g_signalSockets[0] = g_signalSockets[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    GuardedConnect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
        QuitOnSignal();
    });
    struct sigaction action = {};
    action.sa_handler = SignalToSocket;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous = {};
        ::sigaction(signal, nullptr, &previous);
        // Started to ignore it (nohup, the background of a script): it stays ignored.
        if (previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void SetQuitOnSignal(QObject *owner, std::function<void()> quit)
{
    g_quitOwner = owner;
    g_quit = std::move(quit);
}

void SetCloseOnEnd(std::function<void()> close)
{
    g_closeOnEnd = std::move(close);
}

void EndOnSignal()
{
    // The job that runs stops at its next step (or stopped already, when it saw the signal
    // before the event loop did); one line says which one was broken off.
    const QString job = JobBrokenOff();
    if (!SetProgramEnding() && !job.isEmpty()) {
        std::fprintf(stderr, "%s\n", QStringLiteral("Beim Programmende abgebrochen: %1").arg(job).toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (g_closeOnEnd)
        CloseAfterTheJob(g_closeOnEnd);
    QCoreApplication::exit(0);
}

bool QuitRequested()
{
    return ProgramEnding();
}
