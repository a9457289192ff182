// tornalbex-companion-template PATH: creates the empty companion database at PATH through the
// embedded engine.
#include "CompanionExport.h"
#include "NewFileBuild.h"

namespace {
const char kUsage[] = "Aufruf: tornalbex-companion-template DATEI\n"
                      "Legt in DATEI die leere Vandrello-Datenbank an (eingebettete Firebird-Engine).\n";
} // namespace

int main(int argc, char **argv)
{
    return RunNewFileTool(argc, argv, kUsage, [](const ConnectionParams &params, const ScriptCallbacks &callbacks) {
        CreateCompanionTemplate(params, callbacks);
    });
}
