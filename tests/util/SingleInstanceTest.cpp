/*
 * Starts the probe program named by INSTANCE_PROBE as child processes and reads the lines it
 * prints ("ready", "second", "activated") to follow what happens to the instance lock. Each test
 * runs its processes in the fixture's own temporary folder.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {
// Each run gets its own temporary folder, so the lock is private to the test.
class SingleInstance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from the full system environment, so the child keeps everything else and only the
        // two folder variables are redirected.
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    }

    void start(QProcess &p)
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(INSTANCE_PROBE), {});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // Polls up to 100 times, waiting up to 100 ms each time, for about 10 s in all. Output is
    // collected across reads because a line can arrive split. The final check covers output read
    // in the last round.
    static bool waitForLine(QProcess &p, const QByteArray &line)
    {
        QByteArray seen;
        for (int i = 0; i < 100; ++i) {
            if (seen.contains(line))
                return true;
            p.waitForReadyRead(100);
            seen += p.readAllStandardOutput();
        }
        return seen.contains(line);
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
};
} // namespace

TEST_F(SingleInstance, SecondStartActivatesTheFirstAndEnds)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(waitForLine(first, "ready"));

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    // trimmed() drops the trailing newline, and the output must be exactly this one line.
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("second"));
    EXPECT_TRUE(waitForLine(first, "activated"));

    // The first instance stays in its event loop, so it has to be killed.
    first.kill();
    first.waitForFinished(5000);
}

TEST_F(SingleInstance, LockOfAKilledInstanceDoesNotBlock)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(waitForLine(first, "ready"));
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(5000);

    QProcess next;
    start(next);
    // Reaching "ready" rather than exiting means the next start became the first instance.
    EXPECT_TRUE(waitForLine(next, "ready")) << "a stale lock must not make the next start a second instance";
    next.kill();
    next.waitForFinished(5000);
}
