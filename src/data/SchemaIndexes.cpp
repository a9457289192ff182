#include "SchemaIndexes.h"

#include "Connection.h"
#include "Query.h"
#include "ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {
const QString kIndexScript = QStringLiteral(":/sql/schema/025_indexes.sql");
const QString kForeignKeyScript = QStringLiteral(":/sql/schema/080_foreign_keys.sql");

struct SchemaIndex {
    QString name;
    QString statement;
};

// The indexes the embedded index script creates, in its order.
QList<SchemaIndex> SchemaIndexList()
{
    QFile file(kIndexScript);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(\w+)\s)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QList<SchemaIndex> indexes;
    for (const ScriptStatement &statement : SplitScript(QString::fromUtf8(file.readAll()))) {
        const QRegularExpressionMatch match = createIndex.match(statement.text);
        if (match.hasMatch())
            indexes.append({match.captured(1).toUpper(), statement.text});
    }
    return indexes;
}

// A reference by what it joins, whatever its name.
QString ReferenceOf(const QString &table, const QString &column, const QString &referenced)
{
    return table + QLatin1Char('.') + column + QStringLiteral("->") + referenced;
}

// Every foreign key of the database, read at once: a reference is there when a foreign key of
// its table on its column refers to the same table.
QSet<QString> DeclaredReferences(Connection &connection)
{
    Query q(connection, QStringLiteral(
        "SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(S.RDB$FIELD_NAME), TRIM(UQ.RDB$RELATION_NAME) "
        "FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
        "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    q.open();
    QSet<QString> references;
    while (q.next())
        references.insert(ReferenceOf(q.value(0).toString(), q.value(1).toString(), q.value(2).toString()));
    return references;
}

// Rows of the table whose reference names no row.
int OrphanRows(Connection &connection, const SchemaForeignKey &key)
{
    // The names come from the embedded key script, never from outside.
    return Query(connection, QStringLiteral("SELECT COUNT(*) FROM %1 T WHERE T.%2 IS NOT NULL AND NOT EXISTS "
                                            "(SELECT 1 FROM %3 R WHERE R.%4 = T.%2)")
                                 .arg(key.table, key.column, key.referenced, key.key))
        .scalar()
        .toInt();
}
} // namespace

QStringList EnsureSchemaIndexes(Connection &connection)
{
    QSet<QString> present;
    try {
        Query q(connection, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES"));
        q.open();
        while (q.next())
            present.insert(q.value(0).toString());
    } catch (const DbError &) {
        return {};
    }
    QStringList created;
    for (const SchemaIndex &index : SchemaIndexList()) {
        if (present.contains(index.name))
            continue;
        try {
            connection.execute(index.statement);
            created.append(index.name);
        } catch (const DbError &) {
            // Only speed is lost; the next opening tries again.
        }
    }
    return created;
}

QList<SchemaForeignKey> SchemaForeignKeys()
{
    QFile file(kForeignKeyScript);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression addKey(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+CONSTRAINT\s+(\w+)\s+FOREIGN\s+KEY\s*\(\s*(\w+)\s*\)\s*)"
                       R"(REFERENCES\s+(\w+)\s*\(\s*(\w+)\s*\))"),
        QRegularExpression::CaseInsensitiveOption);
    QList<SchemaForeignKey> keys;
    for (const ScriptStatement &statement : SplitScript(QString::fromUtf8(file.readAll()))) {
        const QRegularExpressionMatch m = addKey.match(statement.text);
        if (m.hasMatch())
            keys.append({m.captured(2).toUpper(), m.captured(1).toUpper(), m.captured(3).toUpper(), m.captured(4).toUpper(),
                         m.captured(5).toUpper(), statement.text});
    }
    return keys;
}

ForeignKeyResult EnsureSchemaForeignKeys(Connection &connection)
{
    ForeignKeyResult result;
    QSet<QString> declared;
    try {
        declared = DeclaredReferences(connection);
    } catch (const DbError &) {
        return result;
    }
    for (const SchemaForeignKey &key : SchemaForeignKeys()) {
        if (declared.contains(ReferenceOf(key.table, key.column, key.referenced)))
            continue;
        try {
            // Declaring it would fail on these rows; the database is used as it is.
            const int orphans = OrphanRows(connection, key);
            if (orphans > 0) {
                result.skipped.append({key.table, key.constraint, orphans});
                continue;
            }
            // Another official's uncommitted rows would hold the login until he commits.
            ExecuteDefinitionNoWait(connection, key.statement);
            result.created.append(key.constraint);
        } catch (const DbError &) {
            // Only the backstop is missing; the next opening tries again.
        }
    }
    return result;
}

QString SkippedForeignKeyText(const SkippedForeignKey &skipped)
{
    return QStringLiteral("Tabelle %1: Fremdschlüssel %2 nicht angelegt, %3 Datensätze verweisen auf fehlende Datensätze.")
        .arg(skipped.table, skipped.constraint)
        .arg(skipped.orphans);
}

namespace {
// Bodies compare by their words: the database keeps the text as it was sent, line ends and
// indentation of another editor included.
QString Words(const QString &text)
{
    return text.simplified();
}
} // namespace

namespace {
// Where a procedure's body starts: after the first line from `from` on that holds only "AS"
// (blanks and tabs aside); -1 when there is none.
qsizetype BodyStart(const QString &text, qsizetype from)
{
    const auto blank = [&](qsizetype i) { return i < text.size() && (text[i] == u' ' || text[i] == u'\t'); };
    for (qsizetype line = text.indexOf(u'\n', from); line >= 0; line = text.indexOf(u'\n', line + 1)) {
        qsizetype i = line + 1;
        while (blank(i))
            ++i;
        if (QStringView(text).mid(i, 2).compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
            continue;
        i += 2;
        while (blank(i))
            ++i;
        if (i < text.size() && text[i] == u'\r')
            ++i;
        if (i < text.size() && text[i] == u'\n')
            return i + 1;
    }
    return -1;
}
} // namespace

QList<SchemaProcedure> SchemaProcedures()
{
    static const QRegularExpression create(QStringLiteral(R"(^\s*CREATE\s+(?:OR\s+ALTER\s+)?PROCEDURE\s+(\w+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<SchemaProcedure> procedures;
    const QDir folder(QStringLiteral(":/sql/schema"));
    for (const QString &name : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString script = QString::fromUtf8(file.readAll());
        // Most files hold none; splitting them is most of the work.
        if (!script.contains(QLatin1String("PROCEDURE"), Qt::CaseInsensitive))
            continue;
        for (const ScriptStatement &statement : SplitScript(script)) {
            if (!statement.text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive))
                continue;
            const QRegularExpressionMatch head = create.match(statement.text);
            const qsizetype body = head.hasMatch() ? BodyStart(statement.text, head.capturedEnd()) : -1;
            if (body < 0)
                continue;
            QString text = statement.text;
            text.replace(head.capturedStart(), head.capturedLength(), QStringLiteral("CREATE OR ALTER PROCEDURE ") + head.captured(1));
            procedures.append({head.captured(1).toUpper(), statement.text.mid(body), text});
        }
    }
    return procedures;
}

quint64 EngineHash(const QByteArray &bytes)
{
    // The engine's HASH(): four bits in per byte, the top four folded back in with the sign of
    // a 64-bit integer.
    qint64 hash = 0;
    for (const char c : bytes) {
        hash = qint64(quint64(hash) << 4) + qint64(uchar(c));
        const qint64 top = hash & qint64(0xF000000000000000ULL);
        if (top)
            hash ^= top >> 56;
        hash &= ~top;
    }
    return quint64(hash);
}

namespace {
// The bodies the database keeps, by procedure name.
QHash<QString, QString> StoredBodies(Connection &connection)
{
    QHash<QString, QString> stored;
    Query q(connection, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    while (q.next())
        stored.insert(q.value(0).toString(), q.value(1).toString());
    return stored;
}
} // namespace

ProcedureResult EnsureSchemaProcedures(Connection &connection)
{
    ProcedureResult result;
    // A body the program wrote comes back byte for byte, so the engine's hash of it tells it
    // apart without the text; only the others are read and compared by their words.
    QHash<QString, quint64> storedHashes;
    try {
        Query q(connection, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), HASH(RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES "
                                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        q.open();
        while (q.next())
            storedHashes.insert(q.value(0).toString(), q.value(1).isNull() ? 0 : quint64(q.value(1).toLongLong()));
    } catch (const DbError &) {
        return result;
    }
    QList<SchemaProcedure> differing;
    for (SchemaProcedure &procedure : SchemaProcedures()) {
        const auto found = storedHashes.constFind(procedure.name);
        if (found == storedHashes.constEnd() || *found != EngineHash(procedure.body.toUtf8()))
            differing.append(std::move(procedure));
    }
    QHash<QString, QString> stored;
    if (!differing.isEmpty()) {
        try {
            stored = StoredBodies(connection);
        } catch (const DbError &) {
            return result;
        }
    }
    for (const SchemaProcedure &procedure : differing) {
        const auto found = stored.constFind(procedure.name);
        if (found != stored.constEnd() && Words(*found) == Words(procedure.body))
            continue;
        try {
            // Another official running a report on it would otherwise hold the login.
            ExecuteDefinitionNoWait(connection, procedure.statement);
            result.replaced.append(procedure.name);
        } catch (const DbError &) {
            result.failed.append(procedure.name);
        }
    }
    return result;
}

void RefreshIndexStatistics(Connection &connection)
{
    QStringList names;
    try {
        Query indexes(connection, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        indexes.open();
        while (indexes.next())
            names.append(indexes.value(0).toString());
    } catch (const DbError &) {
        return;
    }
    for (const QString &name : names) {
        try {
            const QString quoted = QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""));
            connection.execute(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(quoted));
        } catch (const DbError &) {
            // Not the owner: the figure stays as it is.
        }
    }
}
