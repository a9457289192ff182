// The module of the program's windows (see ProgramModule.h).
#include "CheckModule.h"
#include "DM0.h"
#include "Main1.h"
#include "Openers.h"
#include "ProgramModule.h"

#include <QApplication>

namespace {

class Program final : public ProgramModule
{
public:
    Program()
    {
        RegisterWindowOpeners();
        m_checkModule = CreateCheckModule(*dmH);
        m_mainWindow = std::make_unique<TfrMain1>();
    }

    int Run(bool loggedIn) override
    {
        // A cancelled login ends the program before the message loop runs.
        if (!m_mainWindow->StartupAfterLogin(loggedIn))
            return 0;
        m_mainWindow->installQuitSignals();
        m_mainWindow->showMaximized();
        return QApplication::exec();
    }

private:
    // The main window goes before the check module, as it did when both lived in main().
    std::unique_ptr<TdmCheck> m_checkModule;
    std::unique_ptr<TfrMain1> m_mainWindow;
};

} // namespace

extern "C" Q_DECL_EXPORT ProgramModule *TornalbexCreateProgram()
{
    return new Program;
}
