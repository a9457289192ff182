/*
 * Helpers for season query tests. club() renames a LeagueData club so each name form is distinct,
 * and dayOf() derives round dates. select() runs SQL through the program's Query class into
 * name-to-value maps, which Column and IntColumn then slice.
 */
#include "SeasonQueryTest.h"

#include "Query.h"

#include <QSqlError>

int SeasonQueryTest::club(int nr, const QString &name)
{
    const int id = data.verein(nr, name);
    data.exec("UPDATE VEREINE SET VEREIN = :P1, KURZNAME = :P2 WHERE VEREIN_ID = :P3",
              {"Schützenverein " + name, "SV " + name, id});
    return id;
}

QDate SeasonQueryTest::dayOf(int durchgang)
{
    // Round 3 gives 03.10.2025 plus 14 days, which is 17.10.2025.
    return QDate(2025, 10, 3).addDays(7 * (durchgang - 1));
}

QList<QVariantMap> SeasonQueryTest::select(const QString &sql, const QVariantMap &params)
{
    Query query(db.connection(), sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
    query.open();
    QList<QVariantMap> result;
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < query.record().count(); ++i)
            row.insert(query.record().fieldName(i), query.value(i));
        result.append(row);
    }
    // A statement error is raised through ThrowDbError rather than showing up as fewer rows.
    if (query.raw().lastError().isValid())
        ThrowDbError(query.raw().lastError());
    return result;
}

QStringList Column(const QList<QVariantMap> &rows, const QString &name)
{
    QStringList values;
    for (const QVariantMap &row : rows)
        values << row.value(name).toString();
    return values;
}

QList<int> IntColumn(const QList<QVariantMap> &rows, const QString &name)
{
    QList<int> values;
    for (const QVariantMap &row : rows)
        values << row.value(name).toInt();
    return values;
}
