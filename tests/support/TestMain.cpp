// Test main: a real QApplication (a QGuiApplication for tests without widgets), headless, German
// formats as the program sets them.
#include "TestNames.h"
#include "XDesktop.h"

#include <gtest/gtest.h>

#ifdef TNX_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#include <QFile>
#include <QTemporaryDir>
#include <QLocale>

#include <iostream>

int main(int argc, char **argv)
{
    // A run on a private X server (tests/support/x-session) keeps it: there keys and focus go as
    // on a user's desktop. A binary marked for it runs nowhere else.
    const bool listing = XDesktop::Listing(argc, argv);
    if (!XDesktop::PlatformReady(listing))
        return 1;
    const bool onX = qgetenv("QT_QPA_PLATFORM") == "xcb";
    if (!onX)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // TNX_TEST_SCREEN=<width>x<height> gives the headless screen that size (default 800x600).
    QTemporaryDir screenDir;
    const QStringList screen = qEnvironmentVariable("TNX_TEST_SCREEN").split(QLatin1Char('x'));
    if (!onX && screen.size() == 2 && screenDir.isValid()) {
        QFile config(screenDir.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                                        "\"width\": %1, \"height\": %2}]}")
                             .arg(screen[0].toInt())
                             .arg(screen[1].toInt())
                             .toUtf8());
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    TestApplication app(argc, argv);
    if (!XDesktop::DesktopReady(listing))
        return 1;
    TestApplication::setOrganizationName(QStringLiteral("Velkarin"));
    TestApplication::setApplicationName(QStringLiteral("Tornalbex"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ::testing::InitGoogleTest(&argc, argv);
    // A case known by its index alone cannot be asked for by what it tests (`ctest -R`), and its
    // number moves with the table: such a binary lists its tests but runs none until named.
    if (!GTEST_FLAG_GET(list_tests)) {
        const std::vector<std::string> unnamed = ParameterisedTestsWithoutNames(*::testing::UnitTest::GetInstance());
        for (const std::string &test : unnamed)
            std::cerr << test << ": the parameterised suite needs a name generator (see TestNames.h)\n";
        if (!unnamed.empty())
            return 1;
    }
    return RUN_ALL_TESTS();
}
