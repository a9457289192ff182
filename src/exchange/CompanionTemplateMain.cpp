// tornalbex-companion-template PATH: creates the empty companion database at PATH through the
// embedded engine.
#include "CompanionExport.h"
#include "NewFileBuild.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "Aufruf: tornalbex-companion-template DATEI\n");
        return 2;
    }
    try {
        BuildNewDatabaseFile(QFileInfo(args[1]).absoluteFilePath(), [](const QString &path) {
            ConnectionParams params;
            params.path = path;
            CreateCompanionTemplate(params);
        });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
