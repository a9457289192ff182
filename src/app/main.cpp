#include "Application.h"
#include "DM0.h"
#include "Paswort.h"
#include "ProgramModule.h"
#include "Wexllib.h"

#include <memory>

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    InitModules();
    // A second instance brings the first one forward and ends without a window or login.
    if (ExitIfAlreadyRunning())
        return 0;

    TdmH dataModule;
    dmH = &dataModule;
    // The login dialog comes first. The rest of the program is loaded, and its main window
    // built, while the dialog waits for the password; the backup window it opens comes with it.
    std::unique_ptr<ProgramModule> program;
    bool loaded = false;
    auto load = [&program, &loaded] {
        if (!std::exchange(loaded, true))
            program = LoadProgramModule();
    };
    TfrPaswort::setBackupOpener([] {});
    const bool loggedIn = ShowLogin(load);
    load();
    if (!program)
        return 1;
    return program->Run(loggedIn);
}
