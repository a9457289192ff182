#include "Query.h"

#include "Connection.h"

#include <QSqlError>
#include <QSqlField>

QString ToPositionalSql(const QString &sql, QStringList &names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end + 1;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

Query::Query(Connection &connection, const QString &sql)
    : m_connection(connection)
    , m_query(connection.database())
{
    setSql(sql);
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_positional = ToPositionalSql(sql, m_placeholders);
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const QString &p : m_placeholders)
        if (!names.contains(p))
            names.append(p);
    return names;
}

bool Query::hasParam(const QString &name) const
{
    return m_placeholders.contains(name.toUpper());
}

void Query::setParam(const QString &name, const QVariant &value)
{
    m_values.insert(name.toUpper(), value);
}

QVariant Query::param(const QString &name) const
{
    return m_values.value(name.toUpper());
}

void Query::prepare()
{
    // A result keeps the transaction it ran in, and with it that transaction's view of the
    // data: every run takes a fresh one, so a reused query sees what was committed since.
    m_connection.requireOpenUntilTheEnd();
    m_query = QSqlQuery(m_connection.database());
    m_columnsRead = false;
    m_query.setForwardOnly(true);
    if (!m_query.prepare(m_positional))
        ThrowDbError(m_query.lastError());
}

void Query::bindAll()
{
    for (int i = 0; i < m_placeholders.size(); ++i)
        m_query.bindValue(i, m_values.value(m_placeholders[i]));
}

void Query::open()
{
    prepare();
    bindAll();
    const bool executed = m_query.exec();
    ThrowOnFailedExec(m_query, executed);
}

bool Query::next()
{
    if (m_query.next())
        return true;
    // A selectable procedure that fails while its rows are fetched must not read as "no rows".
    if (m_query.lastError().isValid())
        ThrowDbError(m_query.lastError());
    return false;
}

void Query::close()
{
    if (m_query.isActive())
        m_query.finish();
}

void Query::execute()
{
    if (m_connection.inTransaction()) {
        open();
        return;
    }
    // Outside a transaction the statement runs in one of its own rather than in the driver's
    // automatic one: a commit the database refuses is then rolled back, not left open with the
    // locks of the rows it wrote.
    m_connection.startTransaction();
    try {
        open();
        m_connection.commit();
    } catch (...) {
        try {
            m_connection.rollback();
        } catch (const std::exception &) {
            // The statement's failure is the one worth reporting.
        }
        throw;
    }
}

const QSqlRecord &Query::columns() const
{
    if (!m_columnsRead) {
        m_columns = m_query.record();
        m_columnsRead = true;
    }
    return m_columns;
}

QVariant FieldValue(const QSqlQuery &query, int index)
{
    return FieldValue(query, query.record(), index);
}

QVariant FieldValue(const QSqlQuery &query, const QSqlRecord &columns, int index)
{
    QVariant v = query.value(index);
    constexpr int kSqlText = 452;
    if (v.typeId() == QMetaType::QString && (columns.field(index).typeID() & ~1) == kSqlText) {
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    return v;
}

QVariant Query::value(const QString &field) const
{
    const int index = columns().indexOf(field);
    return index < 0 ? QVariant() : FieldValue(m_query, columns(), index);
}

QVariant Query::value(int index) const
{
    return FieldValue(m_query, columns(), index);
}

QVariant Query::scalar()
{
    open();
    QVariant result = next() ? value(0) : QVariant();
    close();
    return result;
}
