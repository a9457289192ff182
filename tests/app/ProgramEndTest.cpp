// The program itself on an X desktop of its own (tests/support/x-session: Xvfb, the window manager,
// a German keyboard), typed at with xdotool: a signal or the loss of the display ends it within
// 5 s, the unposted edit named on stderr and not stored, and another program opens the database
// afterwards.
#include "AppFixture.h"
#include "ProgramProcess.h"
#include "Query.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace {
constexpr int kEndWithinMs = 5000;
const QString kDiscarded = QStringLiteral("Nicht gespeicherte Änderung verworfen: HILFE");

// The program on the project's X desktop: x-session starts the server and the window manager and
// then the program, which first says where it runs. The test itself needs no display.
class ProgramOnX
{
public:
    explicit ProgramOnX(QProcess &program)
        : m_program(program)
    {
        const QString start = QStringLiteral("echo \"DESKTOP $DISPLAY $TNX_X_SERVER_PID $$\"; exec \"$0\"");
        m_program.start(QStringLiteral(TNX_X_SESSION), {QStringLiteral("bash"), QStringLiteral("-c"), start, QStringLiteral(TORNALBEX_EXE)});
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !m_program.canReadLine() && m_program.state() != QProcess::NotRunning)
            m_program.waitForReadyRead(100);
        const QList<QByteArray> words = m_program.readLine().trimmed().split(' ');
        if (words.size() == 4 && words[0] == "DESKTOP") {
            m_display = QString::fromLatin1(words[1]);
            m_server = pid_t(words[2].toInt());
            m_pid = pid_t(words[3].toInt());
        }
    }

    bool started() const { return !m_display.isEmpty() && m_server > 0 && m_pid > 0; }
    QString display() const { return m_display; }
    void signal(int number) const { ::kill(m_pid, number); }
    // Taken away as a crashed X server would.
    void killDisplay() const { ::kill(m_server, SIGKILL); }
    // The program's own end (x-session reaps it at once), not that of the desktop around it.
    bool waitForEnd(int ms) const
    {
        QDeadlineTimer deadline(ms);
        while (::kill(m_pid, 0) == 0) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    // x-session hands on the program's exit code once it has tidied up.
    int exitCode() const
    {
        m_program.waitForFinished(10000);
        return m_program.exitCode();
    }

private:
    QProcess &m_program;
    QString m_display;
    pid_t m_server = 0;
    pid_t m_pid = 0;
};

// One xdotool command on the display; its output, or nothing when it failed.
QString XDo(const QString &display, const QStringList &arguments)
{
    QProcess xdo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdo.setProcessEnvironment(env);
    xdo.start(QStringLiteral("xdotool"), arguments);
    if (!xdo.waitForFinished(10000) || xdo.exitCode() != 0)
        return {};
    return QString::fromUtf8(xdo.readAllStandardOutput()).trimmed();
}

// The id of a visible window whose title contains `title`, waited for up to 30 s.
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

// The window that took the keyboard from `window`, waited for up to 30 s.
QString WaitForFocusAwayFrom(const QString &display, const QString &window)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QString focus = XDo(display, {QStringLiteral("getwindowfocus")});
        if (!focus.isEmpty() && focus != window)
            return focus;
        QThread::msleep(100);
    }
    return {};
}

// Gives a window the keyboard focus and types into it; `keys` are xdotool key names.
void TypeInto(const QString &display, const QString &window, const QString &text, const QStringList &keys = {})
{
    XDo(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // The window's own focus reaches its first field only once it has the keyboard.
    QThread::msleep(500);
    if (!text.isEmpty())
        XDo(display, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    for (const QString &key : keys)
        XDo(display, {QStringLiteral("key"), key});
}

enum class Ending { Signal, LostDisplay };

struct EndCase {
    const char *name;
    Ending ending;
    int signal;
    bool atTheLogin;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class ProgramEnd : public testing::TestWithParam<EndCase>
{
};

TEST_P(ProgramEnd, EndsWithinFiveSecondsNamingTheUnpostedEditAndReleasesTheDatabase)
{
    const EndCase &c = GetParam();
    AppFixture app;
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) << "xdotool is missing";

    // The program reads the INI named after itself.
    QFile::copy(app.home.file(ExeBaseName() + QStringLiteral(".INI")), app.home.file(QStringLiteral("Tornalbex.INI")));
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORNALBEX_HOME"), app.home.path());
    // The single-instance lock of this run only.
    env.insert(QStringLiteral("TMPDIR"), runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(env);
    ProgramOnX x(program);
    const auto killLeftOver = KillWhenLeft(program);
    ASSERT_TRUE(x.started()) << "no X desktop: " << program.readAllStandardError().toStdString();

    const QString login = WaitForWindow(x.display(), QStringLiteral("Programm-Anmeldung"));
    ASSERT_FALSE(login.isEmpty()) << program.readAllStandardError().toStdString();
    bool editTyped = false;
    if (!c.atTheLogin) {
        TypeInto(x.display(), login, QStringLiteral("zuna"), {QStringLiteral("Return")});
        const QString main = WaitForWindow(x.display(), QStringLiteral("Angemeldete Datenbank: LIGA.FDB"));
        ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
        // Ctrl+F1 opens the modal help-text editor on a new, unposted row; its first memo takes
        // the text.
        TypeInto(x.display(), main, QString(), {QStringLiteral("ctrl+F1")});
        const QString editor = WaitForFocusAwayFrom(x.display(), main);
        ASSERT_FALSE(editor.isEmpty()) << program.readAllStandardError().toStdString();
        TypeInto(x.display(), editor, QStringLiteral("Notiz"));
        editTyped = true;
    }

    QElapsedTimer sinceTheEnd;
    sinceTheEnd.start();
    if (c.ending == Ending::Signal)
        x.signal(c.signal);
    else
        x.killDisplay();
    const bool ended = x.waitForEnd(kEndWithinMs);
    const qint64 took = sinceTheEnd.elapsed();
    ASSERT_TRUE(ended) << "still running after " << kEndWithinMs << " ms\n" << program.readAllStandardError().toStdString();
    EXPECT_LT(took, kEndWithinMs);
    const int exitCode = x.exitCode();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Ended by itself, not killed: a shell reports a program killed by signal n as 128 + n.
    EXPECT_LT(exitCode, 128) << errors.toStdString();
    if (c.ending == Ending::Signal) {
        EXPECT_EQ(exitCode, 0) << errors.toStdString();
    }
    EXPECT_EQ(errors.contains(kDiscarded), editTyped) << errors.toStdString();

    // Another program opens the database at once: the engine's locks went with the program.
    app.connect();
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT COUNT(*) FROM HILFE")).scalar().toInt(), 0) << "nothing stored";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEnd,
    testing::Values(EndCase{"SigtermAtTheMainWindow", Ending::Signal, SIGTERM, false},
                    EndCase{"SigintAtTheMainWindow", Ending::Signal, SIGINT, false},
                    EndCase{"SighupAtTheMainWindow", Ending::Signal, SIGHUP, false},
                    EndCase{"SigtermAtTheLogin", Ending::Signal, SIGTERM, true},
                    EndCase{"LostDisplayAtTheMainWindow", Ending::LostDisplay, 0, false}),
    [](const testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });
} // namespace
