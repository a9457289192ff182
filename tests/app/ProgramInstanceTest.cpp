// The program itself started twice: the second start ends at once, without a window or login.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

TEST(ProgramInstance, SecondStartEndsWithoutLogin)
{
    QTemporaryDir tmp;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("TORNALBEX_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The first instance holds its lock while its login waits for the user.
    const QString lock = tmp.path() + QStringLiteral("/Tornalbex-%1.lock").arg(getuid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lock); }, 10000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TORNALBEX_EXE), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance goes on";
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/Tornalbex.INI"))) << "no login ran in the second";

    first.kill();
    first.waitForFinished(5000);
}
