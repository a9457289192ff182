#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The indexes of the schema in force that the database lacks (all read in one query) are
// created, each by the statement of the embedded index script; the structure version stays. A database made by an
// older installation of the same version gets its lookup indexes this way. An index that
// cannot be created (no rights, table in use by another connection) is left for the next
// opening. Returns the names of the indexes created.
QStringList EnsureSchemaIndexes(Connection &connection);

// One reference of the schema in force, as its key script declares it.
struct SchemaForeignKey {
    QString constraint;
    QString table;      // the referring table
    QString column;     // its referring column
    QString referenced; // the table referred to
    QString key;        // its key column
    QString statement;  // the ALTER TABLE that declares it
};

// The references the embedded key script declares, in its order.
QList<SchemaForeignKey> SchemaForeignKeys();

// A reference left undeclared because rows of its table refer to rows that do not exist.
struct SkippedForeignKey {
    QString table;
    QString constraint;
    int orphans = 0;
};

struct ForeignKeyResult {
    QStringList created;
    QList<SkippedForeignKey> skipped;
};

// The references of the schema in force that the database lacks are declared, each by the
// statement of the embedded key script, while the structure version stays. A reference is
// present when a foreign key of its table on its column refers to the same table, whatever its
// name; the database's foreign keys are read in one query. Before a missing reference is
// declared its rows are counted: one whose rows already point at missing rows is skipped and
// returned with their number; one that cannot be declared for another reason (no rights, table
// in use by another connection) is left for the next opening.
ForeignKeyResult EnsureSchemaForeignKeys(Connection &connection);

// The text the login writes to its log for a skipped reference.
QString SkippedForeignKeyText(const SkippedForeignKey &skipped);

// A stored procedure of the schema in force, as the embedded schema scripts create it.
struct SchemaProcedure {
    QString name;
    QString body;      // what follows its "AS", as the database keeps it
    QString statement; // the CREATE OR ALTER PROCEDURE that makes it
};

// The procedures of the embedded schema scripts, in the order the scripts create them.
QList<SchemaProcedure> SchemaProcedures();

struct ProcedureResult {
    QStringList replaced; // created or given the program's body
    QStringList failed;   // left as they are for now (in use by another connection, dependencies)
};

// What the engine's HASH() gives for these bytes (a text blob hashes its UTF-8 bytes).
quint64 EngineHash(const QByteArray &bytes);

// A database of this version made by an older installation keeps the procedures of that
// installation, corrections of the program's arithmetic missing: every procedure of the schema
// in force that the database lacks, or keeps with another body, is created or altered by the
// embedded statement, while the structure version stays. One that cannot be replaced now is
// tried again at the next opening.
ProcedureResult EnsureSchemaProcedures(Connection &connection);

// Recomputes the selectivity of every index of the program's tables. The engine keeps the
// figure of the moment an index was made, so indexes made in a new, empty database would look
// perfectly selective for good and lead the optimizer astray once the seasons fill up. Run after
// the jobs that write many rows (the imports, the structure update, the copy into a new
// database), not at every opening: it reads every index whole. Indexes the user may not touch
// are skipped.
void RefreshIndexStatistics(Connection &connection);
