#pragma once

#include "FirebirdStatus.h"
#include "Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

// One statement prepared once and run with positional values: the bulk loads of the benchmarks.
class PreparedInsert
{
public:
    PreparedInsert(Connection &connection, const QString &sql)
        : m_query(connection.database())
    {
        if (!m_query.prepare(sql))
            ThrowDbError(m_query.lastError());
    }
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec())
            ThrowDbError(m_query.lastError());
    }

private:
    QSqlQuery m_query;
};
