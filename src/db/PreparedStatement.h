#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

class Connection;

// A statement prepared once and run many times, for work that repeats one statement per
// record. Parameters are ":NAME" placeholders as in Query: bound by name without regard to case,
// one name may stand in several places, never spliced into the text; a value is null until it is
// set and stays bound until it is set again. The statement belongs to the transaction it was
// prepared in: outside an explicit one it reads the data as they were when it was prepared.
//
//     PreparedStatement &ins = statements.get("INSERT INTO GAUE (GAU_ID, GAU) VALUES (:ID, :GAU)");
//     ins.setParam("ID", 7).setParam("GAU", name).execute();
class PreparedStatement
{
public:
    // Throws DbError when the database refuses the text.
    PreparedStatement(Connection &connection, const QString &sql);

    PreparedStatement &setParam(const QString &name, const QVariant &value);
    // Runs the statement; a SELECT then stands before its first row. Throws DbError.
    void execute();
    // Throws DbError when a row cannot be fetched, rather than reading as the end.
    bool next();
    // A column of the current row; CHAR columns lose their padding blanks.
    QVariant value(int index) const;

private:
    QSqlQuery m_query;
    QStringList m_names;
};

// The prepared statements of one run, one per text. A statement belongs to the transaction it
// was prepared in: inside an explicit transaction a text is prepared once and kept until clear(),
// which must come before the transaction ends; outside one every call prepares afresh, and the
// statement it gives lasts until the next call.
class PreparedStatements
{
public:
    explicit PreparedStatements(Connection &connection);
    PreparedStatements(const PreparedStatements &) = delete;
    PreparedStatements &operator=(const PreparedStatements &) = delete;

    // Throws DbError when the database refuses the text.
    PreparedStatement &get(const QString &sql);
    void clear();

private:
    Connection &m_connection;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_prepared;
    std::unique_ptr<PreparedStatement> m_scratch;
};
