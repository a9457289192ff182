// The program itself on a real X server (Xvfb), typed at with xdotool: a signal or the loss of
// the display ends it within 5 s, the unposted edit named on stderr and not stored, and another
// program opens the database afterwards.
#include "AppFixture.h"
#include "ProgramProcess.h"
#include "Query.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace {
constexpr int kEndWithinMs = 5000;
const QString kDiscarded = QStringLiteral("Nicht gespeicherte Änderung verworfen: HILFE");

// A private X server on a display number it picks itself.
class XServer
{
public:
    XServer()
    {
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !m_process.canReadLine() && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        const QByteArray number = m_process.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~XServer() { kill(); }

    QString display() const { return m_display; }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QString m_display;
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
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    ASSERT_FALSE(XDo(x.display(), {QStringLiteral("version")}).isEmpty()) << "xdotool is missing";

    // The program reads the INI named after itself.
    QFile::copy(app.home.file(ExeBaseName() + QStringLiteral(".INI")), app.home.file(QStringLiteral("Tornalbex.INI")));
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORNALBEX_HOME"), app.home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // The single-instance lock of this run only.
    env.insert(QStringLiteral("TMPDIR"), runtime.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto killLeftOver = KillWhenLeft(program);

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
        ::kill(pid_t(program.processId()), c.signal);
    else
        x.kill();
    const bool ended = program.waitForFinished(kEndWithinMs);
    const qint64 took = sinceTheEnd.elapsed();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(ended) << "still running after " << kEndWithinMs << " ms\n" << errors.toStdString();
    EXPECT_LT(took, kEndWithinMs);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    if (c.ending == Ending::Signal) {
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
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
