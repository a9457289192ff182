/*
 * Takes a SELECT apart at its top-level keywords into head, select list, FROM part, WHERE
 * condition, GROUP/PLAN tail and ORDER BY, and puts it back together with added conditions and
 * another ordering. The constructor parses once; build, expressionOf and aliasOf only read the
 * parts and the two lookup tables it fills. FindTopLevelKeyword skips quotes, line comments and
 * brackets, so a WHERE inside a subquery never cuts the outer statement. A statement with no
 * top-level FROM, or with a UNION, is kept whole.
 */
#include "SelectSql.h"

#include <QRegularExpression>

namespace {
// Characters that may continue a name; a keyword hit with one of these beside it is part of a
// longer name, so FROM is not found in FROM_DATE.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Splits at top-level commas.
QStringList SplitTopLevel(const QString &text)
{
    // A quote runs to the next identical quote character, so a doubled '' closes and reopens it
    // and no comma inside is split on. Brackets raise the depth, so "A, COALESCE(B, C)" gives the
    // two parts "A" and "COALESCE(B, C)".
    QStringList parts;
    int depth = 0;
    int start = 0;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    parts.append(text.mid(start).trimmed());
    return parts;
}
} // namespace

// A quote jumps to its closing twin and a "--" comment to its line end; an unclosed quote, or a
// comment with no newline after it, returns -1 since the rest of the text lies inside them.
int FindTopLevelKeyword(const QString &sql, const QString &keyword, int from)
{
    int depth = 0;
    const int n = int(sql.size());
    const int k = int(keyword.size());
    for (int i = from; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                return -1;
            i = end;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            continue;
        }
        if (depth != 0 || i + k > n)
            continue;
        // The keyword must stand between non-name characters and match case-insensitively: in
        // "SELECT X FROM T", FROM is found at 9.
        if ((i == 0 || !IsWordChar(sql[i - 1])) && (i + k == n || !IsWordChar(sql[i + k]))
            && sql.mid(i, k).compare(keyword, Qt::CaseInsensitive) == 0) {
            // "ORDER BY" and the like may carry any blanks between their words.
            return i;
        }
    }
    return -1;
}

SelectSql::SelectSql(const QString &sql)
{
    QString text = sql.trimmed();
    static const QRegularExpression forUpdate(QStringLiteral(R"(\s+FOR\s+UPDATES?\s*;?\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    text.remove(forUpdate);
    m_text = text;

    const int from = FindTopLevelKeyword(text, QStringLiteral("FROM"));
    // A union is taken as it stands: nothing is added to it.
    if (from < 0 || FindTopLevelKeyword(text, QStringLiteral("UNION")) >= 0) {
        m_head = text;
        return;
    }
    QString head = text.left(from);
    // FIRST and SKIP take one token each, so "SELECT FIRST 10 SKIP 5 DISTINCT A, B" gives head
    // "SELECT FIRST 10 SKIP 5 DISTINCT" and list "A, B"; without a match the head stays empty and
    // all before FROM is the list.
    static const QRegularExpression headRe(QStringLiteral(R"(^\s*SELECT\s+((FIRST\s+\S+\s+)?(SKIP\s+\S+\s+)?(DISTINCT\s+)?))"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch hm = headRe.match(head);
    const int listStart = hm.hasMatch() ? int(hm.capturedEnd(0)) : 0;
    m_head = head.left(listStart).trimmed();
    m_selectList = head.mid(listStart).trimmed();

    // Clauses after FROM, found in the order they may stand.
    const int where = FindTopLevelKeyword(text, QStringLiteral("WHERE"), from);
    // The tail starts at whichever of GROUP and PLAN comes first; HAVING is not searched and stays
    // in the tail after GROUP BY.
    int group = FindTopLevelKeyword(text, QStringLiteral("GROUP"), from);
    int plan = FindTopLevelKeyword(text, QStringLiteral("PLAN"), from);
    int order = FindTopLevelKeyword(text, QStringLiteral("ORDER"), from);
    int tailStart = -1;
    for (int pos : {group, plan})
        if (pos >= 0 && (tailStart < 0 || pos < tailStart))
            tailStart = pos;
    const int fromEnd = where >= 0 ? where : (tailStart >= 0 ? tailStart : (order >= 0 ? order : int(text.size())));
    m_fromAndWhere = text.mid(from, fromEnd - from).trimmed();
    if (where >= 0) {
        const int whereEnd = tailStart >= 0 ? tailStart : (order >= 0 ? order : int(text.size()));
        // 5 is the length of "WHERE": "FROM T WHERE A = 1 ORDER BY B" gives the condition "A = 1".
        m_where = text.mid(where + 5, whereEnd - where - 5).trimmed();
    }
    if (tailStart >= 0)
        m_tail = text.mid(tailStart, (order >= 0 ? order : int(text.size())) - tailStart).trimmed();
    if (order >= 0) {
        static const QRegularExpression orderRe(QStringLiteral(R"(^ORDER\s+BY\s+)"), QRegularExpression::CaseInsensitiveOption);
        m_orderBy = text.mid(order).remove(orderRe).trimmed();
    }

    // Maps each output name to its expression: "V1.ZWEITNAME HEIM_KURZNAME" (or with AS) maps
    // HEIM_KURZNAME to V1.ZWEITNAME; "S.BEZEICHNUNG", with no blank, fails the regex and maps
    // BEZEICHNUNG to itself; star items are left to aliasOf. Keys are upper-cased without quotes.
    for (const QString &item : SplitTopLevel(m_selectList)) {
        static const QRegularExpression aliasRe(QStringLiteral(R"(^(.*?)\s+(?:AS\s+)?("?[\w$]+"?)$)"),
                                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = aliasRe.match(item);
        if (m.hasMatch() && !m.captured(1).trimmed().isEmpty()) {
            QString name = m.captured(2);
            name.remove(QLatin1Char('"'));
            m_itemExpr.insert(name.toUpper(), m.captured(1).trimmed());
        } else if (!item.endsWith(QLatin1Char('*'))) {
            const QString bare = item.section(QLatin1Char('.'), -1).remove(QLatin1Char('"'));
            m_itemExpr.insert(bare.toUpper(), item);
        }
    }

    // The word after each FROM or JOIN table is its alias unless it is a keyword, as in "FROM T
    // WHERE", when the table name serves; "JOIN VEREINE V ... JOIN VEREINE V2" leaves two aliases,
    // so aliasOf gives none.
    static const QRegularExpression tableRe(QStringLiteral(R"(\b(?:FROM|JOIN)\s+([\w$]+)(?:\s+(?:AS\s+)?([\w$]+))?)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QStringList notAliases = {QStringLiteral("ON"), QStringLiteral("JOIN"), QStringLiteral("LEFT"),
                                           QStringLiteral("RIGHT"), QStringLiteral("INNER"), QStringLiteral("OUTER"),
                                           QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("WHERE")};
    auto it = tableRe.globalMatch(m_fromAndWhere);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString table = m.captured(1).toUpper();
        QString alias = m.captured(2);
        if (alias.isEmpty() || notAliases.contains(alias.toUpper()))
            alias = m.captured(1);
        m_aliases[table].append(alias);
    }
}

QString SelectSql::aliasOf(const QString &table) const
{
    const QStringList aliases = m_aliases.value(table.toUpper());
    return aliases.size() == 1 ? aliases.first() : QString();
}

QString SelectSql::expressionOf(const QString &columnName, const QString &relationOfColumn) const
{
    const QString upper = columnName.toUpper();
    if (m_itemExpr.contains(upper))
        return m_itemExpr.value(upper);
    const QString alias = aliasOf(relationOfColumn);
    if (alias.isEmpty())
        return QString();
    return alias + QLatin1Char('.') + columnName;
}

QString SelectSql::build(const QStringList &extraConditions, const QString &orderBy) const
{
    // An empty FROM part means the statement was kept whole, so the extra conditions and ordering
    // are ignored.
    if (m_fromAndWhere.isEmpty())
        return m_text;
    QStringList conditions;
    if (!m_where.isEmpty())
        conditions.append(QLatin1Char('(') + m_where + QLatin1Char(')'));
    for (const QString &c : extraConditions)
        conditions.append(QLatin1Char('(') + c + QLatin1Char(')'));
    QString sql = m_head + QLatin1Char(' ') + m_selectList + QLatin1Char(' ') + m_fromAndWhere;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!m_tail.isEmpty())
        sql += QLatin1Char(' ') + m_tail;
    const QString order = orderBy.isEmpty() ? m_orderBy : orderBy;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}
