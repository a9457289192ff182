// The command-line tools that create a database: their command line, and a signal at a known
// point of their build (the tool holds there until the test has signalled it).
#include "Connection.h"
#include "ProgramProcess.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <signal.h>

namespace {

struct Tool {
    const char *name;
    const char *executable;
    // Answers only on a whole database of the tool's kind.
    const char *check;
    // A statement well inside its build.
    int middle;
};

const Tool kTools[] = {
    {"tornalbex-newdb", TNX_NEWDB_TOOL, "SELECT DBVERSION FROM EINSTELLUNGEN", 60},
    {"tornalbex-companion-template", TNX_COMPANION_TEMPLATE_TOOL,
     "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0", 7},
};

// Every file of the folder, hidden ones too.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

bool IsWholeDatabase(const QString &path, const char *check)
{
    try {
        Connection connection;
        ConnectionParams params;
        params.path = path;
        connection.open(params);
        return Query(connection, QString::fromLatin1(check)).scalar().toInt() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// A folder for the tools' targets. In memory where the system has such a file system: the
// build's commits wait for the disk otherwise, seconds each on a busy machine.
QString TargetFolderBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() + QStringLiteral("/tnx-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/tnx-XXXXXX");
}

// The folder of one run, its target "Neu.FDB".
struct TargetFolder {
    QTemporaryDir dir{TargetFolderBase()};
    QString target() const { return dir.filePath(QStringLiteral("Neu.FDB")); }
    QStringList files() const { return FilesIn(dir.path()); }
};

// The finished run made the whole database, alone in its folder.
void ExpectMadeTheDatabase(QProcess &run, const TargetFolder &folder, const Tool &tool)
{
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(folder.files(), QStringList{QStringLiteral("Neu.FDB")});
    EXPECT_TRUE(IsWholeDatabase(folder.target(), tool.check));
}

// Starts the tool on the target, held at `holdAt` ("Ende", or a statement's number); returns once
// the tool says it holds there, with what it said.
QString StartHeld(QProcess &run, const Tool &tool, const QString &target, const QString &holdAt)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORNALBEX_HOLD_AT"), holdAt);
    run.setProcessEnvironment(env);
    run.start(QString::fromUtf8(tool.executable), {target});
    if (!run.waitForStarted(10000))
        return QString();
    QByteArray said;
    QDeadlineTimer deadline(60000);
    while (!said.contains("Angehalten") && run.state() == QProcess::Running && !deadline.hasExpired()) {
        run.waitForReadyRead(50);
        said += run.readAllStandardError();
    }
    // The whole line.
    while (said.contains("Angehalten") && !said.endsWith('\n') && run.state() == QProcess::Running && !deadline.hasExpired()) {
        run.waitForReadyRead(50);
        said += run.readAllStandardError();
    }
    return QString::fromLocal8Bit(said).trimmed();
}

QString HoldLine(const QString &holdAt)
{
    return holdAt == QLatin1String("Ende") ? QStringLiteral("Angehalten am Ende")
                                           : QStringLiteral("Angehalten vor Anweisung %1").arg(holdAt);
}

// --help and -h answer with the usage; another option, no name or two names are refused; none
// of them creates a file.
TEST(NewDatabaseTools, TheCommandLineCreatesAFileOnlyFromAName)
{
    struct Case {
        QStringList args;
        int exitCode;
        bool usageOnStdout;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, true},
        {{QStringLiteral("-h")}, 0, true},
        {{QStringLiteral("-x")}, 2, false},
        {{QStringLiteral("--neu")}, 2, false},
        {{QStringLiteral("-")}, 2, false},
        {{}, 2, false},
        {{QStringLiteral("a.fdb"), QStringLiteral("b.fdb")}, 2, false},
    };
    for (const Tool &tool : kTools) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(tool.name) + " " + c.args.join(QLatin1Char(' ')).toStdString());
            QTemporaryDir dir;
            QProcess run;
            const auto killed = KillWhenLeft(run);
            run.setWorkingDirectory(dir.path());
            run.start(QString::fromUtf8(tool.executable), c.args);
            ASSERT_TRUE(run.waitForFinished(30000));
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), c.exitCode);
            const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
            const QString errors = QString::fromLocal8Bit(run.readAllStandardError());
            const QString usage = QStringLiteral("Aufruf: %1 DATEI").arg(QString::fromLatin1(tool.name));
            EXPECT_EQ(out.startsWith(usage), c.usageOnStdout) << out.toStdString();
            EXPECT_EQ(errors.contains(usage), !c.usageOnStdout) << errors.toStdString();
            if (c.args.size() == 1 && c.args[0].size() > 2 && !c.usageOnStdout) {
                EXPECT_TRUE(errors.startsWith(QStringLiteral("Unbekannte Option: %1").arg(c.args[0]))) << errors.toStdString();
            }
            EXPECT_EQ(FilesIn(dir.path()), QStringList());
        }
    }
}

// Signalled at its first statement, in the middle of its build and after its last statement,
// the tool stops at the next one, leaves no file of the target's name and no temporary one, and
// ends by that signal; a second run then makes the database.
TEST(NewDatabaseTools, ASignalLeavesNoPartOfTheFileAndASecondRunMakesIt)
{
    for (const Tool &tool : kTools) {
        struct Case {
            QString holdAt;
            int signal;
        };
        const Case cases[] = {{QStringLiteral("1"), SIGINT},
                              {QString::number(tool.middle), SIGTERM},
                              {QStringLiteral("Ende"), SIGHUP}};
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(tool.name) + " signal " + std::to_string(c.signal) + " held at " + c.holdAt.toStdString());
            const TargetFolder folder;
            QProcess run;
            const auto killed = KillWhenLeft(run);
            ASSERT_EQ(StartHeld(run, tool, folder.target(), c.holdAt), HoldLine(c.holdAt));
            EXPECT_EQ(folder.files().size(), 1) << "the temporary file while it builds";
            ::kill(pid_t(run.processId()), c.signal);
            ASSERT_TRUE(run.waitForFinished(60000));
            EXPECT_EQ(run.exitStatus(), QProcess::CrashExit) << "ended by the signal";
            EXPECT_EQ(folder.files(), QStringList()) << run.readAllStandardError().toStdString();
        }
        SCOPED_TRACE(std::string(tool.name) + " again");
        const TargetFolder folder;
        QProcess again;
        const auto killedAgain = KillWhenLeft(again);
        again.start(QString::fromUtf8(tool.executable), {folder.target()});
        ASSERT_TRUE(again.waitForFinished(60000));
        ExpectMadeTheDatabase(again, folder, tool);
    }
}

// Started to ignore SIGINT (as a script's background job is), the tool goes on through it and
// makes the database.
TEST(NewDatabaseTools, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (const Tool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        const TargetFolder folder;
        QProcess run;
        const auto killed = KillWhenLeft(run);
        run.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
        ASSERT_EQ(StartHeld(run, tool, folder.target(), QStringLiteral("1")), HoldLine(QStringLiteral("1")));
        ::kill(pid_t(run.processId()), SIGINT);
        // Released by the line the hold also waits for.
        run.write("\n");
        ASSERT_TRUE(run.waitForFinished(60000));
        ExpectMadeTheDatabase(run, folder, tool);
    }
}

// A file that takes the target's name while the tool builds stays as it is; the tool says why
// and leaves no temporary file.
TEST(NewDatabaseTools, AFileThatAppearedMeanwhileIsNotReplaced)
{
    for (const Tool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        const TargetFolder folder;
        QProcess run;
        const auto killed = KillWhenLeft(run);
        ASSERT_EQ(StartHeld(run, tool, folder.target(), QStringLiteral("Ende")), HoldLine(QStringLiteral("Ende")));
        QFile other(folder.target());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("fremd");
        other.close();
        run.write("\n");
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(said.startsWith(QStringLiteral("Die Datenbank konnte nicht angelegt werden:"))) << said.toStdString();
        EXPECT_EQ(folder.files(), QStringList{QStringLiteral("Neu.FDB")});
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("fremd"));
    }
}

} // namespace
