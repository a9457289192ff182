#include "ProgramEnd.h"

#include <QCoreApplication>

#include <utility>

namespace {
bool g_ending = false;
QString g_job;
bool g_jobRunning = false;
std::function<void()> g_closeAfterJob;
} // namespace

void SetProgramEnding(bool ending)
{
    g_ending = ending;
}

bool ProgramEnding()
{
    return g_ending;
}

void CloseAfterTheJob(std::function<void()> close)
{
    if (g_jobRunning)
        g_closeAfterJob = std::move(close);
    else if (close)
        close();
}

void ProcessMessages()
{
    QCoreApplication::processEvents();
    if (g_ending)
        throw ProgramEnd();
}

RunningJob::RunningJob(const QString &name)
{
    if (g_jobRunning)
        return;
    m_outer = true;
    g_jobRunning = true;
    g_job = name;
}

RunningJob::~RunningJob()
{
    if (!m_outer)
        return;
    g_jobRunning = false;
    g_job.clear();
    if (const auto close = std::exchange(g_closeAfterJob, nullptr))
        close();
}

QString RunningJob::current()
{
    return g_job;
}
