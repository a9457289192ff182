#include "ProgramEnd.h"

#include <QCoreApplication>

#include <array>
#include <atomic>
#include <csignal>
#include <utility>

#include <sys/socket.h>

namespace {
bool g_ending = false;
volatile std::sig_atomic_t g_signalled = 0;
QString g_job;
QString g_brokenOff;
int g_jobDepth = 0;
std::function<void()> g_closeAfterJob;

// Lock-free, so that the signal handler may walk it; a slot holds a socket + 1, 0 when free.
std::array<std::atomic<int>, 64> g_endSockets{};
} // namespace

void NoteQuitSignal() noexcept
{
    g_signalled = 1;
    for (auto &slot : g_endSockets) {
        const int held = slot.load();
        if (held > 0)
            ::shutdown(held - 1, SHUT_RDWR);
    }
}

void AddEndSocket(int socket) noexcept
{
    for (auto &slot : g_endSockets) {
        int free = 0;
        if (slot.compare_exchange_strong(free, socket + 1))
            return;
    }
    // More transfers at once than slots: this one only waits for its next check.
}

void RemoveEndSocket(int socket) noexcept
{
    for (auto &slot : g_endSockets) {
        int held = socket + 1;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

bool SetProgramEnding(bool ending)
{
    const bool before = std::exchange(g_ending, ending);
    if (!ending) {
        g_signalled = 0;
        g_brokenOff.clear();
    }
    return before;
}

bool ProgramEnding()
{
    return g_ending || g_signalled;
}

QString JobBrokenOff()
{
    return g_jobDepth > 0 ? g_job : g_brokenOff;
}

void CloseAfterTheJob(std::function<void()> close)
{
    if (g_jobDepth > 0)
        g_closeAfterJob = std::move(close);
    else if (close)
        close();
}

void ProcessMessages()
{
    QCoreApplication::processEvents();
    CheckProgramEnd();
}

void CheckProgramEnd()
{
    if (ProgramEnding())
        throw ProgramEnd();
}

RunningJob::RunningJob(const QString &name)
    : m_outerName(std::exchange(g_job, name))
{
    ++g_jobDepth;
}

RunningJob::~RunningJob()
{
    // A signal may stop the job before the event loop comes to end the program: the name of
    // the job it broke off must outlive it for the line that says so.
    if (ProgramEnding() && g_brokenOff.isEmpty())
        g_brokenOff = g_job;
    g_job = m_outerName;
    if (--g_jobDepth > 0)
        return;
    if (const auto close = std::exchange(g_closeAfterJob, nullptr))
        close();
}

QString RunningJob::current()
{
    return g_job;
}

bool RunningJob::any()
{
    return g_jobDepth > 0;
}
