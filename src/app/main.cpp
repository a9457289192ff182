#include "Application.h"
#include "CheckModule.h"
#include "Connection.h"
#include "DM0.h"
#include "Main1.h"
#include "Openers.h"
#include "Wexllib.h"

int main(int argc, char *argv[])
{
    FontConfigWarmUp fonts;
    TApplication app(argc, argv);
    InitModules();
    // A second instance brings the first one forward and ends without a window or login.
    if (ExitIfAlreadyRunning())
        return 0;
    // The client library, which installs its own signal handlers at its first attach, leaves
    // the end on signals to the program.
    Connection::leaveSignalsToTheProgram();
    RegisterWindowOpeners();

    TdmH dataModule;
    dmH = &dataModule;
    const auto checkModule = CreateCheckModule(dataModule);
    fonts.wait();
    TfrMain1 mainWindow;
    // From the login on, a signal discards the unposted edits of every window and ends the
    // program.
    mainWindow.installQuitSignals();
    // A cancelled login, or a signal during it, ends the program before the message loop runs.
    if (!mainWindow.Startup() || TfrMain1::quitRequested())
        return 0;
    TfrMain1::installExitHandler();
    mainWindow.showMaximized();
    EndWithTheMainWindow(&mainWindow);
    const int code = app.exec();
    // A job that saw the signal before the event loop did, and whose window then ended the loop,
    // still ends the program the way the signal does.
    if (TfrMain1::quitRequested())
        mainWindow.quitOnSignal();
    return code;
}
