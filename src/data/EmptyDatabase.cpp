/*
 * Reads the embedded schema scripts, runs them into a newly created database, and checks an open
 * database against what they create. CreateEmptyDatabase passes SchemaScripts to
 * CreateDatabaseFromScripts, which creates the database, opens its own connection to it and runs
 * each script in turn. The first failing statement of a script becomes the text of the DbError,
 * and a local file made here is removed again. MissingSchemaObjects reads the CREATE statements of
 * the same scripts and looks for each name in the engine's system tables.
 */
#include "EmptyDatabase.h"

#include "Query.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {
const QString kSchemaFolder = QStringLiteral(":/sql/schema");
const QString kCreateMessage = QStringLiteral("Die Datenbank konnte nicht angelegt werden:");
} // namespace

QList<SchemaScript> SchemaScripts()
{
    QList<SchemaScript> scripts;
    const QDir folder(kSchemaFolder);
    // Sorting by file name is what gives the scripts their run order. A file that cannot be opened
    // is left out without a word.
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
    // Checked before anything is created, so an empty list leaves no file behind.
    if (scripts.isEmpty())
        throw DbError(kCreateMessage, QStringLiteral("Die Scripte der Datenbankstruktur fehlen im Programm."));

    // This call stands outside the try, so when creation itself fails, the catch below does not
    // remove a file that was already there.
    Connection::createDatabase(params);
    try {
        Connection connection;
        connection.open(params);
        for (const SchemaScript &script : scripts) {
            QString failure;
            // A copy per script, so that `failure` belongs to this script while the caller's other
            // callbacks still see every statement.
            ScriptCallbacks reporting = callbacks;
            reporting.onError = [&](const QString &statement, const QString &error) {
                // Only the first error of a script is kept, as the script name, the statement's
                // first line and the error on a line of its own.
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

QStringList MissingSchemaObjects(Connection &connection)
{
    struct Kind {
        const char *word;
        const char *present;
    };
    static const Kind kinds[] = {
        {"TABLE", "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"},
        {"PROCEDURE", "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"TRIGGER", "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"GENERATOR", "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
    };
    static const QRegularExpression created(QStringLiteral("^CREATE\\s+(TABLE|PROCEDURE|TRIGGER|GENERATOR|SEQUENCE)\\s+([A-Za-z0-9_$]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QMap<QString, QStringList> wanted;
    for (const SchemaScript &script : SchemaScripts()) {
        for (const ScriptStatement &statement : SplitScript(script.text)) {
            const QRegularExpressionMatch m = created.match(statement.text.trimmed());
            if (!m.hasMatch())
                continue;
            QString kind = m.captured(1).toUpper();
            // The engine keeps sequences and generators in RDB$GENERATORS, so both words are
            // looked up there.
            if (kind == QLatin1String("SEQUENCE"))
                kind = QStringLiteral("GENERATOR");
            wanted[kind].append(m.captured(2).toUpper());
        }
    }
    QStringList missing;
    for (const Kind &kind : kinds) {
        QSet<QString> present;
        Query q(connection, QString::fromLatin1(kind.present));
        q.open();
        while (q.next())
            present.insert(q.value(0).toString().toUpper());
        // The result lists tables, then procedures, triggers and generators, each in script order.
        // Both sides are upper-cased so that they compare.
        for (const QString &name : wanted.value(QString::fromLatin1(kind.word)))
            if (!present.contains(name))
                missing.append(QString::fromLatin1(kind.word) + QLatin1Char(' ') + name);
    }
    return missing;
}
