#pragma once

#include "Errors.h"

#include <QString>

// Once a signal asks the program to end, its connections are closed and its event loops told to
// end. A long job that lets the event loop run between its steps must then stop at its next step
// instead of working on against the closed connection.
class ProgramEnd : public SilentAbort
{
public:
    const char *what() const noexcept override { return "ProgramEnd"; }
};

// Noted by the program's end on a signal, before it closes the connections; a test that ends
// its loop that way clears it again.
void SetProgramEnding(bool ending = true);
bool ProgramEnding();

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
