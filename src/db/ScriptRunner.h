#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Connection;

// One statement of a script: its text without terminator and leading comments, and the
// line (from 1) on which it starts.
struct ScriptStatement {
    QString text;
    int line = 0;
};

// Splits a script in the format of an interactive SQL script into statements. The terminator
// is ";" until "SET TERM" changes it; "SET TERM" itself is consumed. Quoted texts, quoted
// names and comments never end a statement; a rest without terminator is a last statement.
QList<ScriptStatement> SplitScript(const QString &script);

// Runs one definition (an ALTER TABLE, a CREATE INDEX) in a transaction of its own that does
// not wait for other connections: where their uncommitted work stands in the way it fails at
// once instead of holding the caller. Throws DbError.
void ExecuteDefinitionNoWait(Connection &connection, const QString &statement);

// Each callback may stay empty.
struct ScriptCallbacks {
    std::function<void(const QString &statement)> beforeStatement;
    std::function<void(const QString &statement, bool ok)> afterStatement;
    // The statement and the database's own error text.
    std::function<void(const QString &statement, const QString &error)> onError;
};

// Runs scripts on a connection the way an interactive SQL tool does:
// - definitions (CREATE, ALTER, DROP, ...) commit at once, together with the work before them,
//   while "SET AUTODDL" is on (the default);
// - other statements run in one transaction until "COMMIT [WORK]" or the end of the script,
//   which commits too;
// - a commit that fails (definitions are checked against their dependencies then) rolls that
//   work back, and the run goes on;
// - "CONNECT 'database' [USER 'name'] [PASSWORD 'text']" commits and opens that database on
//   the connection unless it is the one already open; a missing user or password is the
//   connection's configured one;
// - "SET NAMES" and "SET SQL DIALECT" are accepted; the connection's own settings stay;
// - a failing statement is reported and the run goes on with the next one.
// The work runs in a transaction of the runner's own on the connection's attachment; the
// connection should have no explicit transaction open meanwhile.
// Statement texts reach the callbacks with the password of a CONNECT blanked out.
class ScriptRunner
{
public:
    explicit ScriptRunner(Connection &connection, ScriptCallbacks callbacks = {});
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner &) = delete;
    ScriptRunner &operator=(const ScriptRunner &) = delete;

    // True when no statement failed.
    bool run(const QString &script);

    int errorCount() const { return m_errors; }
    int successCount() const { return m_successes; }

private:
    struct Transaction;

    void execute(const QString &statement);
    void executeSql(const QString &sql);
    void connectTo(const QString &statement);
    void commitWork();

    Connection &m_connection;
    ScriptCallbacks m_callbacks;
    std::unique_ptr<Transaction> m_transaction;
    bool m_autoDdl = true;
    int m_errors = 0;
    int m_successes = 0;
};

// Runs the lines (joined with CR LF) on the connection. The log receives each statement's text
// and, for a failing one, the lines "------- STATEMENT --------", the statement,
// "-------   ERROR   --------" and the database's error text. An empty script is refused with
// a notice. True when no statement failed.
bool ExecuteScript(Connection &connection, const QStringList &lines, QStringList &log);
// ExecuteScript; on failure the output receives the log.
bool RunScript(Connection &connection, const QStringList &lines, QString &output);
