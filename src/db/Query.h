#pragma once

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// SQL with named ":PARAM" parameters, always bound, never spliced into the text.
// Parameter names compare without regard to case; one name may stand in several places.
class Query
{
public:
    Query(Connection &connection, const QString &sql = QString());

    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    // Parameter names in the order of their first appearance.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    // Runs a SELECT and stands before the first row. Throws DbError.
    void open();
    bool next();
    bool isActive() const { return m_query.isActive(); }
    void close();
    // Runs a statement without rows; outside a transaction in one of its own. Throws DbError,
    // also when the commit fails.
    void execute();
    int numRowsAffected() const { return m_query.numRowsAffected(); }

    QVariant value(const QString &field) const;
    QVariant value(int index) const;
    QSqlRecord record() const { return m_query.record(); }

    // Runs the query and gives the first column of the first row (invalid without rows).
    QVariant scalar();

    QSqlQuery &raw() { return m_query; }

private:
    void prepare();
    void bindAll();
    // The description of the result's columns, read once per run: the driver builds it anew
    // on each request.
    const QSqlRecord &columns() const;

    Connection &m_connection;
    QString m_sql;
    QString m_positional;
    QStringList m_placeholders; // upper-case names, one per "?" in m_positional
    QHash<QString, QVariant> m_values;
    QSqlQuery m_query;
    mutable QSqlRecord m_columns;
    mutable bool m_columnsRead = false;
};

// A column value of the current row; CHAR columns lose the blanks the client pads them with.
QVariant FieldValue(const QSqlQuery &query, int index);
// The same with the result's column description at hand.
QVariant FieldValue(const QSqlQuery &query, const QSqlRecord &columns, int index);

// Turns ":NAME" placeholders into "?" and lists the names, skipping quoted texts and comments.
QString ToPositionalSql(const QString &sql, QStringList &names);
