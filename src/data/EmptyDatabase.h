#pragma once

#include "Connection.h"
#include "ScriptRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

// One embedded schema script: its file name and its text.
struct SchemaScript {
    QString name;
    QString text;
};

// The embedded scripts that build the schema in force, in the order they run (by file name).
QList<SchemaScript> SchemaScripts();

// Creates a new database and builds in it the schema in force with its settings row, so that
// it needs no structure update. Throws DbError naming the script and statement that failed;
// a local file it created is removed again then. The callbacks see every statement.
void CreateEmptyDatabase(const ConnectionParams &params, const ScriptCallbacks &callbacks = {});
// The same with the given scripts.
void CreateDatabaseFromScripts(const ConnectionParams &params, const QList<SchemaScript> &scripts,
                               const ScriptCallbacks &callbacks = {});

// What the database lacks of the schema in force: every table, procedure, trigger and generator
// the embedded scripts create, as "TABLE PASS", "PROCEDURE ..."; empty when it is whole.
QStringList MissingSchemaObjects(Connection &connection);
