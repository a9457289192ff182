/*
 * Starts a program on its own X desktop and drives it from outside through X client tools. The
 * constructor runs the x-session launcher with a bash line that prints a DESKTOP line and then
 * execs into the program with the preload library. The constructor parses that line into the
 * display, the X server pid and the program pid, which `signal`, `running`, `waitForEnd` and
 * `killDisplay` then use directly. The free functions run xdotool, xwininfo and xprop with DISPLAY
 * set to that display. Every wait is a polling loop with a fixed deadline.
 */
#include "ProgramOnX.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

ProgramOnX::ProgramOnX(QProcess &program, const QString &xSession, const QString &exe, const QString &preload)
    : m_program(program)
{
    // A QProcess with no environment set returns an empty one; inserting into it would start the
    // launcher with TNX_PRELOAD alone.
    QProcessEnvironment env = m_program.processEnvironment();
    if (env.isEmpty())
        env = QProcessEnvironment::systemEnvironment();
    // The library goes in under its own name so that only the exec'd program gets it as
    // LD_PRELOAD, not x-session or bash.
    env.insert(QStringLiteral("TNX_PRELOAD"), preload);
    m_program.setProcessEnvironment(env);
    // `$$` is bash's pid, and exec keeps it for the program, so it is the program's pid; `$0` is
    // `exe`, the first argument after the script.
    const QString start = QStringLiteral("echo \"DESKTOP $DISPLAY $TNX_X_SERVER_PID $$\"; LD_PRELOAD=\"$TNX_PRELOAD\" exec \"$0\"");
    m_program.start(xSession, {QStringLiteral("bash"), QStringLiteral("-c"), start, exe});
    QDeadlineTimer deadline(30000);
    // Stops when a whole line has arrived, the launcher has ended, or 30 s have passed, checking
    // every 100 ms.
    while (!deadline.hasExpired() && !m_program.canReadLine() && m_program.state() != QProcess::NotRunning)
        m_program.waitForReadyRead(100);
    const QList<QByteArray> words = m_program.readLine().trimmed().split(' ');
    // Any other line leaves the members empty and zero, so `started()` is false; for example,
    // "DESKTOP :5 1234 1240" gives ":5", 1234 and 1240.
    if (words.size() == 4 && words[0] == "DESKTOP") {
        m_display = QString::fromLatin1(words[1]);
        m_server = pid_t(words[2].toInt());
        m_pid = pid_t(words[3].toInt());
    }
}

void ProgramOnX::signal(int number) const
{
    ::kill(m_pid, number);
}

void ProgramOnX::killDisplay() const
{
    ::kill(m_server, SIGKILL);
}

bool ProgramOnX::running() const
{
    // Signal 0 is not delivered; the call only fails once the pid no longer exists.
    return ::kill(m_pid, 0) == 0;
}

bool ProgramOnX::waitForEnd(int ms) const
{
    QDeadlineTimer deadline(ms);
    while (running()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

int ProgramOnX::exitCode() const
{
    // Waits up to 10 s for the launcher, then reads its exit code even if it has not finished.
    m_program.waitForFinished(10000);
    return m_program.exitCode();
}

namespace {
QByteArray RunOnDisplay(const QString &display, const QString &command, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(command, arguments);
    // Counts as done only if the process finished within 10 s with exit code 0; otherwise the
    // output is dropped and `ok` is false.
    const bool done = process.waitForFinished(10000) && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? process.readAllStandardOutput() : QByteArray();
}
} // namespace

QString XDo(const QString &display, const QStringList &arguments)
{
    return QString::fromUtf8(RunOnDisplay(display, QStringLiteral("xdotool"), arguments)).trimmed();
}

bool WindowShown(const QString &display, const QString &title)
{
    // xdotool prints one window id per line; empty output means either no match or a failed
    // command.
    return !XDo(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}).isEmpty();
}

QString WaitForWindow(const QString &display, const QString &title)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QString ids = XDo(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
        if (!ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first();
        QThread::msleep(100);
    }
    return {};
}

QString WaitForFocusAwayFrom(const QString &display, const QString &window)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QString focus = XDo(display, {QStringLiteral("getwindowfocus")});
        // An empty answer means the query failed, not that focus moved.
        if (!focus.isEmpty() && focus != window)
            return focus;
        QThread::msleep(100);
    }
    return {};
}

void TypeInto(const QString &display, const QString &window, const QString &text, const QStringList &keys)
{
    XDo(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // The window's own focus reaches its first field only once it has the keyboard.
    QThread::msleep(500);
    if (!text.isEmpty())
        XDo(display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    for (const QString &key : keys)
        XDo(display, {QStringLiteral("key"), key});
}

bool ClickCloseButton(const QString &display, const QString &window)
{
    // The client's place on the screen (xdotool's own counts the frame twice) and the frame
    // around it (left, right, top, bottom).
    bool ok = false;
    const QString info = QString::fromLatin1(RunOnDisplay(display, QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, &ok));
    static const QRegularExpression place(
        QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)\\s+Absolute upper-left Y:\\s+(-?\\d+).*Width:\\s+(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch client = place.match(info);
    const QString extents = QString::fromLatin1(
        RunOnDisplay(display, QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
    static const QRegularExpression numbers(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const QRegularExpressionMatch frame = numbers.match(extents);
    // `ok` covers only xwininfo; an xprop failure shows up as no frame match.
    if (!ok || !client.hasMatch() || !frame.hasMatch())
        return false;
    // _NET_FRAME_EXTENTS lists left, right, top and bottom, so captures 2 and 3 are the right and
    // top widths.
    const int right = frame.captured(2).toInt();
    const int top = frame.captured(3).toInt();
    // A zero top extent means there is no title bar to click.
    if (top <= 0)
        return false;
    // The close button is the title bar's last one, a little narrower than the bar is high.
    const int x = client.captured(1).toInt() + client.captured(3).toInt() + right - top / 2 - 1;
    const int y = client.captured(2).toInt() - top / 2;
    // Not "--sync": that waits for a move, and the pointer may be there already.
    XDo(display, {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    // Gives the pointer time to arrive before the click.
    QThread::msleep(200);
    XDo(display, {QStringLiteral("click"), QStringLiteral("1")});
    return true;
}
