#pragma once

#include "Errors.h"

#include <QString>

#include <functional>

// Once a signal asks the program to end, its event loops are told to end and its connections
// closed, those of a long job once the job has stopped. A job that lets the event loop run
// between its steps must then stop at its next step instead of working on.
//
// It is no std::exception on purpose: a handler that turns errors into a failed transfer or a
// failed step must not catch it. Only the guard where Qt calls our code (and the job that must
// tidy up on its way out) catches it, by name.
class ProgramEnd
{
public:
    const char *what() const noexcept { return "ProgramEnd"; }
};

// Called from the signal handler, so async-signal-safe: notes the request at once, so that a
// job that keeps the event loop from running sees it at its next check, and shuts down every
// socket of a transfer, so that no wait for a server outlasts the signal.
void NoteQuitSignal() noexcept;

// Noted by the program's end on a signal, before it closes the connections; a test that ends
// its loop that way clears it again (and the signal noted with it). Answers whether the end
// was noted before.
bool SetProgramEnding(bool ending = true);
bool ProgramEnding();

// The job that the program's end broke off: the one running now, or the one that a signal
// stopped before the event loop came to end the program. Empty when none.
QString JobBrokenOff();

// What the program's end closes (its database connections) is closed at once when no long job
// runs, else once the job has stopped: its last statements and its rollback still find the
// connection open, and nothing of the job runs against a closed one.
void CloseAfterTheJob(std::function<void()> close);

// Lets pending events run, as a long job does between its steps; throws ProgramEnd when the
// program is ending. Never call it from a callback of a C library: a throw must not cross it.
void ProcessMessages();
// Throws ProgramEnd when the program is ending, without running any event: for a job that must
// not let window messages in between its steps.
void CheckProgramEnd();

// Sockets of transfers, shut down by the program's end from within the signal handler. A socket
// is added when it is opened and taken away before it is closed.
void AddEndSocket(int socket) noexcept;
void RemoveEndSocket(int socket) noexcept;

// Names the long job that runs while it lives, so that the program's end can say which job it
// broke off. A job inside another (a step with a name of its own inside a window's work) names
// the job while it runs; the connections close once the outermost has stopped.
class RunningJob
{
public:
    explicit RunningJob(const QString &name);
    ~RunningJob();
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;

    // The job running now; empty when none.
    static QString current();
    // A job runs (a window holds itself for work that lets the events run).
    static bool any();

private:
    QString m_outerName;
};
