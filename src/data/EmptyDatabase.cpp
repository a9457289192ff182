#include "EmptyDatabase.h"

#include <QDir>
#include <QFile>

namespace {
const QString kSchemaFolder = QStringLiteral(":/sql/schema");
const QString kCreateMessage = QStringLiteral("Die Datenbank konnte nicht angelegt werden:");
} // namespace

QList<SchemaScript> SchemaScripts()
{
    QList<SchemaScript> scripts;
    const QDir folder(kSchemaFolder);
    const QStringList names = folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        scripts.append({name, QString::fromUtf8(file.readAll())});
    }
    return scripts;
}

void CreateEmptyDatabase(const ConnectionParams &params, const ScriptCallbacks &callbacks)
{
    CreateDatabaseFromScripts(params, SchemaScripts(), callbacks);
}

void CreateDatabaseFromScripts(const ConnectionParams &params, const QList<SchemaScript> &scripts,
                               const ScriptCallbacks &callbacks)
{
    if (scripts.isEmpty())
        throw DbError(kCreateMessage, QStringLiteral("Die Scripte der Datenbankstruktur fehlen im Programm."));

    Connection::createDatabase(params);
    try {
        Connection connection;
        connection.open(params);
        for (const SchemaScript &script : scripts) {
            QString failure;
            ScriptCallbacks reporting = callbacks;
            reporting.onError = [&](const QString &statement, const QString &error) {
                if (failure.isEmpty())
                    failure = script.name + QStringLiteral(": ") + statement.section(QLatin1Char('\n'), 0, 0)
                              + QLatin1Char('\n') + error;
                if (callbacks.onError)
                    callbacks.onError(statement, error);
            };
            ScriptRunner runner(connection, reporting);
            if (!runner.run(script.text))
                throw DbError(kCreateMessage, failure);
        }
    } catch (...) {
        // A half-built file would pass for a database; only the file made here goes.
        if (params.protocol == ConnectionParams::Protocol::Local)
            QFile::remove(params.path);
        throw;
    }
}
