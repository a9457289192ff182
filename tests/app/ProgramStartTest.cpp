// The program itself from its start: the login dialog comes first and the main window follows
// the login; a cancelled login ends the program without a main window.
#include "FreshDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct StartCase {
    const char *name;
    // Handed to the driver through TNX_DRIVE_LOGIN.
    const char *answer;
    int exitCode;
    const char *output; // what the driver saw, from the login on
};

// gtest prints a parameter by its name instead of its bytes.
void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(ProgramStart, LoginFirstThenTheMainWindow)
{
    // A separate temporary directory for temporary files and runtime files, apart from the
    // program's home.
    QTemporaryDir tmp;
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Datenbank")));
    // Each run gets a fresh copy of the empty database in its own home.
    ASSERT_TRUE(QFile::copy(EmptyDatabaseTemplate(), home.filePath(QStringLiteral("Datenbank/TORNALBEX.FDB"))));
    QFile ini(home.filePath(QStringLiteral("Tornalbex.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The INI lines end with CRLF, and the database path points into the temporary home.
    ini.write(QStringLiteral("[Database]\r\nDataBaseServer=localhost\r\nDataBasePort=3050\r\nDataBaseProtocol=cpLocal\r\n"
                             "DataBasePath=%1/Datenbank/\r\n")
                  .arg(home.path())
                  .toLocal8Bit());
    ini.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("TORNALBEX_HOME"), home.path());
    // The offscreen platform lets the program run without an X display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The driver library is preloaded into the program started here.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TNX_PROGRAM_DRIVER));
    env.insert(QStringLiteral("TNX_DRIVE_LOGIN"), QString::fromLatin1(GetParam().answer));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TORNALBEX_EXE), {});
    // Allows 60 s; if the program hangs, its stderr goes into the failure message.
    ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode) << program.readAllStandardError().toStdString();
    // The driver's report is compared as a whole.
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), GetParam().output);
}

// The third argument turns each case's name into its test name, e.g.
// Answers/ProgramStart.LoginFirstThenTheMainWindow/Cancelled.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProgramStart,
    ::testing::Values(StartCase{"AccessCode", "zuna", 0,
                                "Anmeldung\n"
                                "Hauptfenster: Angemeldete Datenbank: TORNALBEX.FDB | Angemeldet: Admin\n"},
                      StartCase{"Cancelled", "Abbrechen", 0, "Anmeldung\n"}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

} // namespace
