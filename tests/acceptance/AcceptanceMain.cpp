// The acceptance run uses the program's own application object, so an exception in a
// handler ends like in the program (a silent abort is swallowed, an error is shown).
#include "Application.h"
#include "XDesktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

// The headless screen has the size of a small notebook's: 1366x768.
// A run on a real X server (QT_QPA_PLATFORM=xcb, e.g. under xvfb-run) keeps its screen.
QString UseSmallOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        return {};
    const QString config = QDir::temp().filePath(QStringLiteral("tnx-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    return config;
}

#ifndef TNX_NO_TEST_MAIN
int main(int argc, char **argv)
{
    const bool listing = XDesktop::Listing(argc, argv);
    if (!XDesktop::PlatformReady(listing))
        return 1;
    const QString screen = UseSmallOffscreenScreen();
    TApplication app(argc, argv);
    if (!screen.isEmpty())
        QFile::remove(screen); // read when the application started
    if (!XDesktop::DesktopReady(listing))
        return 1;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InstallQtTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
#endif
