/*
 * Wraps one forward-only QSqlQuery prepared with positional placeholders, binding a named value to
 * each position that carries the name. PreparedStatements keeps one such statement per SQL text
 * while a transaction is open; otherwise it builds one statement that the next call replaces.
 */
#include "PreparedStatement.h"

#include "Connection.h"
#include "Query.h"

#include <QSqlError>

PreparedStatement::PreparedStatement(Connection &connection, const QString &sql)
    : m_query(connection.database())
{
    connection.requireOpenUntilTheEnd();
    m_query.setForwardOnly(true);
    if (!m_query.prepare(ToPositionalSql(sql, m_names)))
        ThrowDbError(m_query.lastError());
    // A value never set is null, as in Query, not whatever the driver's buffer holds.
    for (int i = 0; i < m_names.size(); ++i)
        m_query.bindValue(i, QVariant());
}

PreparedStatement &PreparedStatement::setParam(const QString &name, const QVariant &value)
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            m_query.bindValue(i, value);
    return *this;
}

void PreparedStatement::execute()
{
    // The rows of the last run are dropped, so a statement can run again before they are read.
    m_query.finish();
    const bool executed = m_query.exec();
    ThrowOnFailedExec(m_query, executed);
}

bool PreparedStatement::next()
{
    if (m_query.next())
        return true;
    if (m_query.lastError().isValid())
        ThrowDbError(m_query.lastError());
    return false;
}

QVariant PreparedStatement::value(int index) const
{
    return FieldValue(m_query, index);
}

PreparedStatements::PreparedStatements(Connection &connection)
    : m_connection(connection)
{
}

PreparedStatement &PreparedStatements::get(const QString &sql)
{
    // Outside a transaction the statement handed out by the previous call ends here.
    if (!m_connection.inTransaction()) {
        m_scratch = std::make_unique<PreparedStatement>(m_connection, sql);
        return *m_scratch;
    }
    // operator[] adds an empty slot on the first use of a text, which the next line fills.
    std::unique_ptr<PreparedStatement> &prepared = m_prepared[sql];
    if (!prepared)
        prepared = std::make_unique<PreparedStatement>(m_connection, sql);
    return *prepared;
}

void PreparedStatements::clear()
{
    m_prepared.clear();
    m_scratch.reset();
}
