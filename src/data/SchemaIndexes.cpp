#include "SchemaIndexes.h"

#include "Connection.h"
#include "Query.h"
#include "ScriptRunner.h"

#include <QFile>
#include <QRegularExpression>

namespace {
const QString kIndexScript = QStringLiteral(":/sql/schema/025_indexes.sql");
}

QStringList EnsureSchemaIndexes(Connection &connection)
{
    QFile file(kIndexScript);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(\w+)\s)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList created;
    for (const ScriptStatement &statement : SplitScript(QString::fromUtf8(file.readAll()))) {
        const QRegularExpressionMatch match = createIndex.match(statement.text);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1).toUpper();
        try {
            Query exists(connection, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"));
            exists.setParam(QStringLiteral("NAME"), name);
            if (exists.scalar().toInt() > 0)
                continue;
            connection.execute(statement.text);
            created.append(name);
        } catch (const DbError &) {
            // Only speed is lost; the next opening tries again.
        }
    }
    return created;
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
