#pragma once

#include <functional>

class QObject;

// SIGTERM, SIGINT and SIGHUP end the program cleanly: the handler only writes a byte, the event
// loop reads it and runs the quit routine. Installed before the login, when no main window
// exists yet, so that a signal during it ends the program too; calling it again changes nothing.
void InstallQuitSignals();

// What a signal does while `owner` lives (the main window discards the unposted edits of every
// window first); without one, and once it is gone, EndOnSignal.
void SetQuitOnSignal(QObject *owner, std::function<void()> quit);

// What EndOnSignal closes first: the database connections (the main window installs it).
void SetCloseOnEnd(std::function<void()> close);

// Notes the request (a running long job stops at its next step, ProgramEnd.h, and is named in
// one line on stderr), closes every connection (once that job has stopped) and ends every event
// loop, a modal one too, with 0.
void EndOnSignal();

// True once a signal asked the program to end.
bool QuitRequested();
