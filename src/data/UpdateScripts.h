#pragma once

#include "Connection.h"
#include "Errors.h"

#include <QList>
#include <QString>
#include <QStringList>

// A procedure or trigger of the schema in force: where it is defined and its CREATE statement.
struct SchemaObject {
    QString name;
    QString file;
    QString statement;
};

// The name of the procedure or trigger a CREATE statement defines (upper case); empty for
// any other statement.
QString SchemaObjectName(const QString &statement);
// Every procedure and trigger the embedded schema scripts define, in their order.
QList<SchemaObject> SchemaObjects();

// The statement as CREATE OR ALTER with an empty body: the parameter lists stay, so callers
// still compile while the body waits for its structure.
QString EmptyBodyStatement(const QString &createStatement);
// The statement as CREATE OR ALTER.
QString CreateOrAlterStatement(const QString &createStatement);

// Raised when one step of the structure update fails.
class EDBStrukturUpdate : public AppError
{
public:
    using AppError::AppError;
};

// The text of script "UpdateV<n>" as the program carries it; empty when there is none.
QString UpdateScriptSource(int version);

// The script with its schema directives replaced by statements. A directive is a line
//   -- @include NAME[, NAME ...]   the body in force of each procedure or trigger
//   -- @stub NAME[, NAME ...]      an empty body with the parameter lists in force
//   -- @grant NAME[, NAME ...]     the execute grant to SYSDBA
// The bodies come from the schema scripts, so an updated database ends exactly like a new one.
// Throws AppError for a name the schema does not define.
QString ExpandUpdateScript(const QString &source);

// The names the directives of a script refer to (upper case).
QStringList UpdateScriptObjectNames(const QString &source);

// Runs script "UpdateV<n>" on the connection: "[ConnectionString]" becomes the connection's
// database as a quoted SQL string, a copy of the text is written owner-only to script.sql in
// the program folder, and on success DBVERSION becomes n+1. On failure the log receives the
// runner's log and the version stays. Throws DbError when the version cannot be stored.
bool RunUpdateScript(Connection &connection, int version, QString &log);
