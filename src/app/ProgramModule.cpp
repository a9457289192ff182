/*
 * Loads the program module from the executable's directory, resolves its exported factory and
 * hands the new module to the caller as the owner; any failure is shown to the user.
 */
#include "ProgramModule.h"

#include "UserInteraction.h"

#include <QCoreApplication>
#include <QLibrary>

std::unique_ptr<ProgramModule> LoadProgramModule()
{
    // Stays loaded until the process ends.
    static QLibrary module;
    module.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/tornalbex-program"));
    const auto create = reinterpret_cast<ProgramModule *(*)()>(module.resolve("TornalbexCreateProgram"));
    // resolve() first loads the library, so a missing file and a missing entry both end here.
    if (!create) {
        Ui().error(QStringLiteral("Das Programm ist unvollständig installiert:\n%1").arg(module.errorString()));
        return nullptr;
    }
    return std::unique_ptr<ProgramModule>(create());
}
