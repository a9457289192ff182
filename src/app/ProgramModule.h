#pragma once

#include <memory>

// The part of the program that its start loads while the login dialog waits for the password:
// the check module, every window with the main window, the reports and the exchange, and the
// libraries they use.
class ProgramModule
{
public:
    virtual ~ProgramModule() = default;
    // After the login dialog: the main window takes over until it closes, or the program ends
    // at once when nobody logged in. Returns the program's exit code.
    virtual int Run(bool loggedIn) = 0;
};

// Loads the module beside the program file; it registers the windows and builds the main
// window. Shows an error and gives nothing when it cannot be loaded.
std::unique_ptr<ProgramModule> LoadProgramModule();

// The module's entry, looked up by this name.
extern "C" ProgramModule *TornalbexCreateProgram();
