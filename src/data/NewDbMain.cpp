// tornalbex-newdb PATH: creates an empty league database at PATH through the embedded engine.
#include "EmptyDatabase.h"
#include "NewFileBuild.h"

namespace {
const char kUsage[] = "Aufruf: tornalbex-newdb DATEI\n"
                      "Legt in DATEI eine leere Liga-Datenbank an (eingebettete Firebird-Engine).\n";
} // namespace

int main(int argc, char **argv)
{
    return RunNewFileTool(argc, argv, kUsage, [](const ConnectionParams &params, const ScriptCallbacks &callbacks) {
        CreateEmptyDatabase(params, callbacks);
    });
}
