#pragma once

#include <initializer_list>
#include <memory>

class QObject;
class QWidget;
class RunningJob;

// Held while work that lets the event loop run (network waits, paced fills, step displays) is
// under way in a window, so the user can neither use nor close the window whose code still runs:
// its controls are disabled, its input and the keys of its actions are dropped, and a request to
// close it (the close button, a close action, Escape in a dialog) is carried out once the work
// has ended. `keepUsable` names the actions and widgets that stay usable meanwhile: a cancel
// button. The work may switch its actions meanwhile; their buttons show that state afterwards.
// A guard on a window that already has one leaves everything to the outer guard.
// The work is a long job named after the window (ProgramEnd.h): the program's end names it and
// closes the database connections only once it has stopped.
class BusyWindow
{
public:
    explicit BusyWindow(QWidget *window, std::initializer_list<QObject *> keepUsable = {});
    ~BusyWindow();
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;

    // The window is held by a guard.
    static bool isBusy(const QWidget *window);

private:
    class Private;
    std::unique_ptr<RunningJob> m_job;
    std::unique_ptr<Private> d;
};
