#include "Application.h"
#include "Paswort.h"
#include "ProgramModule.h"
#include "QuitSignals.h"
#include "Wexllib.h"

#include <memory>
#include <utility>

int main(int argc, char *argv[])
{
    FontConfigWarmUp fonts;
    TApplication app(argc, argv);
    InitModules();
    // A second instance brings the first one forward and ends without a window or login.
    if (ExitIfAlreadyRunning())
        return 0;
    // The program ends itself on signals from the login on.
    InstallQuitSignals();

    // The login dialog comes first. The rest of the program is loaded, with the data module and
    // the database client, and its main window built, while the dialog waits for the password;
    // the backup window it opens comes with it.
    std::unique_ptr<ProgramModule> program;
    bool loaded = false;
    auto load = [&program, &loaded] {
        if (!std::exchange(loaded, true))
            program = LoadProgramModule();
    };
    TfrPaswort::setBackupOpener([] {});
    fonts.wait();
    const bool loggedIn = ShowLogin(load);
    // A signal during the login ends the program, before the rest is loaded or a loop runs.
    if (QuitRequested())
        return 0;
    load();
    if (!program)
        return 1;
    return program->Run(loggedIn);
}
