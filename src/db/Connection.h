#pragma once

#include "Errors.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;
class QSqlQuery;

// A database error: the German message, then the driver's own text.
class DbError : public AppError
{
public:
    DbError(const QString &message, const QString &driverText, bool databaseFailure = false);
    QString driverText() const { return m_driverText; }
    // The database itself failed (a full disk, a lost server, a closed connection), not the
    // statement: no later statement of the job can be expected to succeed.
    bool databaseFailure() const { return m_databaseFailure; }

private:
    QString m_driverText;
    bool m_databaseFailure = false;
};

// Where a database lives: a local file through the embedded engine, or a server over TCP.
struct ConnectionParams {
    enum class Protocol { Local, Tcp };
    Protocol protocol = Protocol::Local;
    QString server = QStringLiteral("localhost");
    QString port = QStringLiteral("3050");
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;

    // "path" for the embedded engine, "server/port:path" over TCP (the port only when not 3050).
    QString databaseName() const;
};

// One connection to a Firebird database (dialect 3). Statements outside an explicit
// transaction commit at once.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws DbError when the database cannot be opened.
    void open(const ConnectionParams &params);
    void close();
    bool isOpen() const;
    const ConnectionParams &params() const { return m_params; }

    void startTransaction();
    // Throws DbError when no transaction is open and when the database refuses the commit (a
    // full disk, a lost server); the transaction is rolled back then. Whoever moves, deletes or
    // uploads files for the rows written does so only after this returned.
    void commit();
    // Without an open transaction it does nothing: clean-up after a failed commit calls it.
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Next value of a generator (increment 1).
    qint64 genId(const QString &generator, int increment = 1);

    // Executes one statement without result rows, outside a transaction in one of its own;
    // throws DbError, also when the commit fails.
    void execute(const QString &sql);

    QSqlDatabase &database() { return m_db; }
    // Before a statement is prepared: once the program's end has closed the connection, nothing
    // touches the database any more, and the work stops there as a job stops at the end
    // (ProgramEnd).
    void requireOpenUntilTheEnd() const;

    // Creates a new empty database file (dialect 3, ISO8859_1, page size 8192). Throws DbError.
    static void createDatabase(const ConnectionParams &params);
    // Removes a database through the engine, on a server too; no one may be attached to it.
    // Throws DbError.
    static void dropDatabase(const ConnectionParams &params);

    // Closes every open connection of the process (the program's end on a signal or a lost
    // display); each one's transaction is rolled back.
    static void closeAll();

    // The client library shuts its engine down by itself on SIGINT and SIGTERM, from a thread
    // of its own and behind the program's back. From this call on it leaves that to the
    // program, which closes its connections itself. Call before the first connection opens.
    static void leaveSignalsToTheProgram();

private:
    QString m_name;
    QSqlDatabase m_db;
    ConnectionParams m_params;
    bool m_inTransaction = false;
};

// Throws a DbError for a failed driver call.
[[noreturn]] void ThrowDbError(const QSqlError &error, const QString &message = QString());
// Throws a DbError when a statement failed (`executed` is what exec() answered), also when only
// the commit the driver makes of a statement outside a transaction failed.
void ThrowOnFailedExec(const QSqlQuery &query, bool executed);
