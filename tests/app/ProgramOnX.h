#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The program on the project's X desktop: x-session (`xSession`) starts the server and the window
// manager and then the program `exe`, which first says where it runs; `preload` is preloaded into
// the program alone (the driver). The test itself needs no display.
class ProgramOnX
{
public:
    ProgramOnX(QProcess &program, const QString &xSession, const QString &exe, const QString &preload = QString());

    bool started() const { return !m_display.isEmpty() && m_server > 0 && m_pid > 0; }
    QString display() const { return m_display; }
    pid_t pid() const { return m_pid; }
    void signal(int number) const;
    // Taken away as a crashed X server would.
    void killDisplay() const;
    // The program's own end (x-session reaps it at once), not that of the desktop around it.
    bool waitForEnd(int ms) const;
    bool running() const;
    // x-session hands on the program's exit code once it has tidied up.
    int exitCode() const;

private:
    QProcess &m_program;
    QString m_display;
    pid_t m_server = 0;
    pid_t m_pid = 0;
};

// One xdotool command on the display; its output, or nothing when it failed.
QString XDo(const QString &display, const QStringList &arguments);
// The id of a visible window whose title contains `title`, waited for up to 30 s.
QString WaitForWindow(const QString &display, const QString &title);
// Whether a visible window's title contains `title` now.
bool WindowShown(const QString &display, const QString &title);
// The window that took the keyboard from `window`, waited for up to 30 s.
QString WaitForFocusAwayFrom(const QString &display, const QString &window);
// Gives a window the keyboard focus and types into it; `keys` are xdotool key names.
void TypeInto(const QString &display, const QString &window, const QString &text, const QStringList &keys = {});
// Clicks the close button in the title bar the window manager gives `window`.
bool ClickCloseButton(const QString &display, const QString &window);
