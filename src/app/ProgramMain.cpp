// The module of the program's windows (see ProgramModule.h).
#include "CheckModule.h"
#include "Connection.h"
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
        // The client library, which installs its own signal handlers at its first attach,
        // leaves the end on signals to the program.
        Connection::leaveSignalsToTheProgram();
        m_dataModule = std::make_unique<TdmH>();
        dmH = m_dataModule.get();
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
    // The main window goes first, then the check module, the data module last.
    std::unique_ptr<TdmH> m_dataModule;
    std::unique_ptr<TdmCheck> m_checkModule;
    std::unique_ptr<TfrMain1> m_mainWindow;
};

} // namespace

extern "C" Q_DECL_EXPORT ProgramModule *TornalbexCreateProgram()
{
    return new Program;
}
