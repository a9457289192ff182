#pragma once

#include "Errors.h"

#include <QString>

#include <functional>

// Once a signal asks the program to end, its event loops are told to end and its connections
// closed, those of a long job once the job has stopped. A job that lets the event loop run
// between its steps must then stop at its next step instead of working on.
class ProgramEnd : public SilentAbort
{
public:
    const char *what() const noexcept override { return "ProgramEnd"; }
};

// Noted by the program's end on a signal, before it closes the connections; a test that ends
// its loop that way clears it again.
void SetProgramEnding(bool ending = true);
bool ProgramEnding();

// What the program's end closes (its database connections) is closed at once when no long job
// runs, else once the job has stopped: its last statements and its rollback still find the
// connection open, and nothing of the job runs against a closed one.
void CloseAfterTheJob(std::function<void()> close);

// Lets pending events run, as a long job does between its steps; throws ProgramEnd when the
// program is ending. Never call it from a callback of a C library: a throw must not cross it.
void ProcessMessages();

// Names the long job that runs while it lives, so that the program's end can say which job it
// broke off. Jobs do not nest; an inner one leaves the name of the outer one.
class RunningJob
{
public:
    explicit RunningJob(const QString &name);
    ~RunningJob();
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;

    // The job running now; empty when none.
    static QString current();

private:
    bool m_outer = false;
};
