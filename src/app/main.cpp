#include "Application.h"
#include "CheckModule.h"
#include "DM0.h"
#include "Main1.h"
#include "Openers.h"
#include "Wexllib.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InitModules();
    // A second instance brings the first one forward and ends without a window or login.
    if (ExitIfAlreadyRunning())
        return 0;
    RegisterWindowOpeners();

    TdmH dataModule;
    dmH = &dataModule;
    const auto checkModule = CreateCheckModule(dataModule);
    TfrMain1 mainWindow;
    // A cancelled login ends the program before the message loop runs.
    if (!mainWindow.Startup())
        return 0;
    mainWindow.installQuitSignals();
    mainWindow.showMaximized();
    return app.exec();
}
