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
        // From now on a signal discards the unposted edits of every window before the end.
        m_mainWindow->installQuitSignals();
    }

    int Run(bool loggedIn) override
    {
        // A cancelled login, or a signal since, ends the program before the message loop runs.
        if (!m_mainWindow->StartupAfterLogin(loggedIn) || TfrMain1::quitRequested())
            return 0;
        TfrMain1::installExitHandler();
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
