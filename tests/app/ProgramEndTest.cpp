// The program itself on an X desktop of its own (tests/support/x-session: Xvfb, the window manager,
// a German keyboard), typed at with xdotool: a signal or the loss of the display ends it within
// 5 s, the unposted edit named on stderr and not stored, and another program opens the database
// afterwards.
#include "AppFixture.h"
#include "ProgramOnX.h"
#include "ProgramProcess.h"
#include "Query.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {
constexpr int kEndWithinMs = 5000;
const QString kDiscarded = QStringLiteral("Nicht gespeicherte Änderung verworfen: HILFE");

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
    ProgramOnX x(program, QStringLiteral(TNX_X_SESSION), QStringLiteral(TORNALBEX_EXE));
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
