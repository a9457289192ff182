// tornalbex-newdb PATH: creates an empty league database at PATH through the embedded engine.
#include "EmptyDatabase.h"
#include "NewFileBuild.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {
const char kUsage[] = "Aufruf: tornalbex-newdb DATEI\n"
                      "Legt in DATEI eine leere Liga-Datenbank an (eingebettete Firebird-Engine).\n";
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && (args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option this tool does not know must not become the name of a new file; a file whose
    // name begins with "-" is given with its folder ("./-Liga.FDB").
    if (args.size() == 2 && args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "Unbekannte Option: %s\n", args[1].toLocal8Bit().constData());
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        BuildNewDatabaseFile(QFileInfo(args[1]).absoluteFilePath(), [](const QString &path) {
            ConnectionParams params;
            params.path = path;
            ScriptCallbacks callbacks;
            callbacks.beforeStatement = [](const QString &) { StopIfSignalled(); };
            CreateEmptyDatabase(params, callbacks);
        });
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
