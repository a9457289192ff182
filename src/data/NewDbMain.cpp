// tornalbex-newdb PATH: creates an empty league database at PATH through the embedded engine.
#include "EmptyDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "Aufruf: tornalbex-newdb DATEI\n");
        return 2;
    }
    ConnectionParams params;
    params.path = QFileInfo(args[1]).absoluteFilePath();
    try {
        CreateEmptyDatabase(params);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
