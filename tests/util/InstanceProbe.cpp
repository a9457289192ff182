// Holds the instance lock like the program does and reports on stdout what happens to it.
#include "Wexllib.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AlreadyRunning();
    if (ExitIfAlreadyRunning()) {
        std::printf("second\n");
        std::fflush(stdout);
        return 0;
    }
    SetActivationHandler([] {
        std::printf("activated\n");
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
