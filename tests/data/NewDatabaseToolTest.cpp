// The command-line tools that create a database, broken off by a signal at points of their run.
#include "Connection.h"
#include "ProgramProcess.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

struct Tool {
    const char *name;
    const char *executable;
    // Answers only on a whole database of the tool's kind.
    const char *check;
};

const Tool kTools[] = {
    {"tornalbex-newdb", TNX_NEWDB_TOOL, "SELECT DBVERSION FROM EINSTELLUNGEN"},
    {"tornalbex-companion-template", TNX_COMPANION_TEMPLATE_TOOL,
     "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"},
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

// Starts the tool on the target and returns once its temporary file beside the target shows that
// the build is under way (or the tool has ended).
void StartBuild(QProcess &run, const Tool &tool, const QString &target)
{
    run.start(QString::fromUtf8(tool.executable), {target});
    ASSERT_TRUE(run.waitForStarted(10000));
    QElapsedTimer started;
    started.start();
    const QString folder = QFileInfo(target).path();
    while (run.state() == QProcess::Running && FilesIn(folder).isEmpty() && started.elapsed() < 10000)
        QThread::msleep(5);
}

// The tool is signalled `delayMs` after its temporary file appeared (or after its start, when
// the file has not appeared within that time). It leaves no file of the target's name and no
// temporary one, or, when it was done before the signal came, the whole database; a second run
// then makes the database.
TEST(NewDatabaseTools, ASignalLeavesNoPartOfTheFileAndASecondRunMakesIt)
{
    struct Case {
        int signal;
        int delayMs;
    };
    const Case cases[] = {{SIGINT, 0}, {SIGTERM, 100}, {SIGHUP, 300}, {SIGTERM, 600}, {SIGINT, 1000}, {SIGTERM, 1500}};
    for (const Tool &tool : kTools) {
        int brokenOff = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(tool.name) + " signal " + std::to_string(c.signal) + " after " + std::to_string(c.delayMs) + " ms");
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("Neu.FDB"));
            QProcess run;
            const auto killed = KillWhenLeft(run);
            ASSERT_NO_FATAL_FAILURE(StartBuild(run, tool, target));
            QThread::msleep(c.delayMs);
            const bool running = run.state() == QProcess::Running;
            if (running)
                ::kill(pid_t(run.processId()), c.signal);
            ASSERT_TRUE(run.waitForFinished(60000));
            const bool completed = run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
            if (completed) {
                EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Neu.FDB")}) << "no temporary file";
                EXPECT_TRUE(IsWholeDatabase(target, tool.check));
                continue;
            }
            ++brokenOff;
            EXPECT_EQ(FilesIn(dir.path()), QStringList()) << run.readAllStandardError().toStdString();

            QProcess again;
            const auto killedAgain = KillWhenLeft(again);
            again.start(QString::fromUtf8(tool.executable), {target});
            ASSERT_TRUE(again.waitForFinished(60000));
            EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
            EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Neu.FDB")});
            EXPECT_TRUE(IsWholeDatabase(target, tool.check));
        }
        EXPECT_GE(brokenOff, 3) << tool.name << ": the signals came too late to test anything";
    }
}

// A file that takes the target's name while the tool builds stays as it is; the tool says why
// and leaves no temporary file.
TEST(NewDatabaseTools, AFileThatAppearedMeanwhileIsNotReplaced)
{
    for (const Tool &tool : kTools) {
        SCOPED_TRACE(tool.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("Neu.FDB"));
        QProcess run;
        const auto killed = KillWhenLeft(run);
        ASSERT_NO_FATAL_FAILURE(StartBuild(run, tool, target));
        ASSERT_EQ(run.state(), QProcess::Running) << "the tool ended before its temporary file was seen";
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("fremd");
        other.close();
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(said.startsWith(QStringLiteral("Die Datenbank konnte nicht angelegt werden:"))) << said.toStdString();
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("Neu.FDB")});
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("fremd"));
    }
}

} // namespace
