#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The parts of a simple SELECT the editable queries need: where criteria and orderings are
// added to it, and a column of the result is traced back to the expression that yields it.
class SelectSql
{
public:
    SelectSql() = default;
    explicit SelectSql(const QString &sql);

    // Without the update clauses ("FOR UPDATE", "FOR UPDATES") some tools put at the end.
    const QString &text() const { return m_text; }

    // The statement with extra conditions ANDed to its WHERE and its ORDER BY replaced
    // (kept when orderBy is empty).
    QString build(const QStringList &extraConditions, const QString &orderBy) const;

    // The expression behind a result column, e.g. "V1.ZWEITNAME" for "HEIM_KURZNAME", or
    // "S.BEZEICHNUNG" for a column of "S.*"; relationOfColumn is the table the driver reports.
    QString expressionOf(const QString &columnName, const QString &relationOfColumn) const;

    // The alias of a table in the FROM clause (the table name itself when it has none);
    // empty when the table is not there or appears more than once.
    QString aliasOf(const QString &table) const;

private:
    QString m_text;
    QString m_selectList;
    QString m_fromAndWhere; // FROM ... up to WHERE
    QString m_where;        // condition without the keyword
    QString m_tail;         // GROUP BY / HAVING / PLAN, before ORDER BY
    QString m_orderBy;      // without the keywords
    QString m_head;         // "SELECT [FIRST n] [DISTINCT]"
    QHash<QString, QString> m_itemExpr; // upper output name -> expression
    QHash<QString, QStringList> m_aliases; // upper table -> aliases
};

// Index of a keyword at the top level (outside brackets, quotes and comments), -1 when missing.
int FindTopLevelKeyword(const QString &sql, const QString &keyword, int from = 0);
