/*
 * Builds a database of structure version 0 from the current schema scripts, and turns a database's
 * catalogue into text lines that can be compared. CreateBaselineDatabase first collects every
 * object name that the update scripts of versions 0 to 50 define. It then rewrites a copy of the
 * schema scripts: the tables come from a separate baseline file, the key script is emptied, the
 * settings row gets version 0, and objects an update touches are dropped or reduced to empty
 * bodies. Only then does it hand the list to CreateDatabaseFromScripts. StructureSnapshot runs one
 * catalogue query per kind of object through a shared collector and sorts the lines, so catalogue
 * order does not matter.
 */
#include "StructureVersions.h"

#include "EmptyDatabase.h"
#include "Query.h"
#include "ScriptRunner.h"
#include "UpdateScripts.h"

#include <QFile>
#include <QSet>

#include <ibase.h>

namespace {

// The procedures and the trigger that every database of version 0 has and that the scripts
// only replace.
const QStringList kOnlyReplaced = {
    QStringLiteral("ANZAHL_HEIMKAEMPFE"),       QStringLiteral("CHECKIMPORTMELDUNGEQUALS"),
    QStringLiteral("CHECKINNERHLBLIGA"),        QStringLiteral("CHECKSTAMMHOEHER"),
    QStringLiteral("CHECKSTARTTIEFER"),         QStringLiteral("CHECKSTARTTIEFERALL"),
    QStringLiteral("EINZELERGEBNISSE"),         QStringLiteral("ERGEBNISTABELLE1"),
    QStringLiteral("ERGEBNISTABELLE3"),         QStringLiteral("EXPORTPAESSE"),
    QStringLiteral("EXPORTWETTKAEMPFE"),        QStringLiteral("GETANZAHLKAEMPFE"),
    QStringLiteral("GETMANNSCHAFTRINGEANDPUNKTE"), QStringLiteral("SCHUETZEWERKAMPFINFO"),
    QStringLiteral("UPDATECOUNTIMPORTRINGE"),   QStringLiteral("UPDATECOUNTRINGE"),
    QStringLiteral("UPDATEMELDUNGEQUEL"),       QStringLiteral("ERGEBNISMELDUNGHEADER_AU"),
    // Helpers of the pool comparison that are installed together with UPDATEMELDUNGEQUEL.
    QStringLiteral("UPDATEPOOLTEAMEQUEL"),      QStringLiteral("UPDATEHEADEREQUEL"),
    QStringLiteral("UPDATEPOOLEQUEL"),
    // The group copy takes the short names that version 19 brings, and comes with them.
    QStringLiteral("COPYLIGENGRUPPE"),
};

// Reads the version 0 table definitions, as UTF-8, from the path that the macro
// TNX_BASELINE_TABLES gives. The text replaces the script 020_tables.sql whole and is neither
// split nor filtered.
QString BaselineTables()
{
    QFile file(QStringLiteral(TNX_BASELINE_TABLES));
    // A missing or unreadable file throws DbError with the file's name. This happens inside the
    // script loop, before CreateDatabaseFromScripts runs, so no database is created from a partial
    // schema.
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Tabellen der Version 0 fehlen:"), file.fileName());
    return QString::fromUtf8(file.readAll());
}

} // namespace

void CreateBaselineDatabase(const ConnectionParams &params)
{
    // Union of the object names over all update scripts. A name that several versions define is
    // kept once, and every name in the set counts as touched by some update.
    QSet<QString> touched;
    // Versions 0 through 50 inclusive are read, 51 scripts in all.
    for (int version = 0; version <= 50; ++version)
        for (const QString &name : UpdateScriptObjectNames(UpdateScriptSource(version)))
            touched.insert(name);

    // A copy of the schema scripts, edited in place; the order of the scripts is kept for the
    // creation.
    QList<SchemaScript> scripts = SchemaScripts();
    for (SchemaScript &script : scripts) {
        // The current table definitions are swapped for the stored version 0 ones, and the object
        // filtering below is skipped for this script.
        if (script.name == QLatin1String("020_tables.sql")) {
            script.text = BaselineTables();
            continue;
        }
        // Databases of older installations declare none of these references; the opening adds them.
        if (script.name == QLatin1String("080_foreign_keys.sql")) {
            // The script stays in the list but runs no statement.
            script.text.clear();
            continue;
        }
        if (script.name == QLatin1String("090_settings_row.sql")) {
            // Only the exact text "(DBVERSION) VALUES (51)" is rewritten. A settings script that
            // wrote the row any other way would keep version 51.
            script.text.replace(QLatin1String("(DBVERSION) VALUES (51)"), QLatin1String("(DBVERSION) VALUES (0)"));
            continue;
        }
        // SchemaObjectName returns an empty name for a statement that defines no object. A script
        // in which no statement names an object is left alone.
        const QList<ScriptStatement> statements = SplitScript(script.text);
        bool definesObjects = false;
        for (const ScriptStatement &statement : statements)
            definesObjects = definesObjects || !SchemaObjectName(statement.text).isEmpty();
        // Such scripts keep their text and their own terminators unchanged.
        if (!definesObjects)
            continue;
        // The alternate terminator lets procedure and trigger bodies keep their inner semicolons
        // when the rebuilt script is split again. Each kept statement is closed with ^, and the
        // terminator is set back to ; at the end.
        QString text = QStringLiteral("SET TERM ^ ;\n");
        for (const ScriptStatement &statement : statements) {
            const QString name = SchemaObjectName(statement.text);
            // Each statement has three outcomes. It is kept as it is when it names nothing or no
            // update touches it. It is cut down by EmptyBodyStatement when it is touched and
            // listed in kOnlyReplaced. It is dropped when it is touched and not listed. Example:
            // UPDATEPOOLEQUEL, if an update names it, comes out with an empty body.
            if (name.isEmpty() || !touched.contains(name))
                text += statement.text + QStringLiteral("^\n");
            else if (kOnlyReplaced.contains(name))
                text += EmptyBodyStatement(statement.text) + QStringLiteral("^\n");
        }
        script.text = text + QStringLiteral("SET TERM ; ^\n");
    }
    CreateDatabaseFromScripts(params, scripts);
    // Tests need no flush to disk after every commit; the update commits once per definition.
    const QByteArray path = params.path.toLocal8Bit();
    // Firebird parameter block: the version tag, then the force-write item with a length of one
    // byte and the value 0. This switches forced writes off for the database file.
    const char dpb[] = {isc_dpb_version1, isc_dpb_force_write, 1, 0};
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    // The attachment only stores that setting, so it is detached at once. If the attach fails, the
    // database keeps the setting it was created with.
    if (!isc_attach_database(status, 0, path.constData(), &db, short(sizeof dpb), dpb))
        isc_detach_database(status, &db);
}

QStringList StructureSnapshot(Connection &connection)
{
    QStringList lines;
    // Runs sql and adds one line per row: the prefix, a space, then every column as text with CR
    // removed and trimmed, joined by '|'. A NULL reads as empty text, so NULL and an empty string
    // give the same line. Example: a generator G gives the line "generator G".
    auto collect = [&](const QString &sql, const QString &prefix) {
        Query q(connection, sql);
        q.open();
        while (q.next()) {
            QStringList values;
            // Scripts join their lines with CR LF; the line ends of a body do not matter.
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString().remove(QLatin1Char('\r')).trimmed();
            lines << prefix + QLatin1Char(' ') + values.join(QLatin1Char('|'));
        }
    };
    // Generated domain names (RDB$...) differ between databases; their types are compared.
    const QString type = QStringLiteral(
        "IIF(F.RDB$FIELD_NAME STARTING WITH 'RDB$', '', TRIM(F.RDB$FIELD_NAME)), F.RDB$FIELD_TYPE, "
        "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), F.RDB$FIELD_LENGTH, COALESCE(F.RDB$FIELD_SCALE, 0), "
        "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(F.RDB$CHARACTER_SET_ID, -1)");
    // Columns of user relations (system flag 0), joined with their domain. The column's own null
    // flag, collation and default win over the domain's through COALESCE. The default and computed
    // sources are cast to VARCHAR so they come back as plain strings.
    collect(QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), %1, "
                           "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                           "COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0), "
                           "CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(200)), "
                           "CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(500)) "
                           "FROM RDB$RELATION_FIELDS RF "
                           "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")
                .arg(type),
            QStringLiteral("column"));
    // User generators, by name only.
    collect(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("generator"));
    // User procedures with their type and full source text, so a changed body gives a different
    // line.
    collect(QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_TYPE, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("procedure"));
    // Procedure parameters with direction, position and the same type fields as columns, so a
    // changed signature shows as well.
    collect(QStringLiteral("SELECT TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
                           "P.RDB$PARAMETER_NUMBER, %1, COALESCE(P.RDB$NULL_FLAG, 0) "
                           "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                           "WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0")
                .arg(type),
            QStringLiteral("parameter"));
    // User triggers with their table, type, firing sequence, inactive flag and source.
    collect(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                           "COALESCE(RDB$TRIGGER_INACTIVE, 0), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
            QStringLiteral("trigger"));
    // Indexes with uniqueness and their columns as one list. Names starting with RDB$ are
    // generated by the engine and are left out, as domain names are above.
    collect(QStringLiteral("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                           "(SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                           "FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"),
            QStringLiteral("index"));
    // References with their column, the table they refer to and what a delete or update does.
    collect(QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$RELATION_NAME), "
                           "(SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME), "
                           "TRIM(UQ.RDB$RELATION_NAME), TRIM(R.RDB$DELETE_RULE), TRIM(R.RDB$UPDATE_RULE) "
                           "FROM RDB$RELATION_CONSTRAINTS RC "
                           "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                           "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                           "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
            QStringLiteral("reference"));
    // Sorting makes the result independent of the order in which the catalogue returns rows, so
    // two snapshots can be compared line by line.
    lines.sort();
    return lines;
}
