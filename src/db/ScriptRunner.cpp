/*
 * Splits a Firebird SQL script into statements and runs them through the Firebird client API, in a
 * transaction the runner starts and ends itself. SplitScript cuts at the current terminator
 * outside quotes and comments and obeys SET TERM. ScriptRunner::run classifies each statement: it
 * handles COMMIT, CONNECT and SET AUTODDL itself, skips client settings, and sends the rest to
 * executeSql. executeSql opens a Transaction when none is open, and commitWork ends it. A failed
 * statement is counted and reported through the callbacks without stopping the run, and a final
 * commit closes the work. ExecuteScript and RunScript apply this to a list of lines and collect
 * statements and errors into a log.
 */
#include "ScriptRunner.h"

#include "Connection.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include "FirebirdStatus.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <cstring>
#include <vector>

namespace {

// Heading of each DbError the runner raises itself, paired with the status or explanation text.
const QString kScriptMessage = QStringLiteral("Fehler beim Ausführen des Scripts:");

// Index of the first character that is neither white space nor part of a comment.
int SkipSpaceAndComments(const QString &text, int from)
{
    const int n = int(text.size());
    int i = from;
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text[i] == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            // A line comment is skipped up to and including its newline; without a newline it
            // reaches the end of the text.
            i = end < 0 ? n : end + 1;
        } else if (text[i] == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// Position after a quoted text that starts at `from`; a doubled quote stays inside.
int SkipQuoted(const QString &text, int from)
{
    const QChar quote = text[from];
    const int n = int(text.size());
    int i = from + 1;
    while (i < n) {
        if (text[i] == quote) {
            // A doubled quote, as in 'it''s', is an escaped quote character and does not close the
            // text.
            if (i + 1 < n && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unterminated quote runs to the end, so the rest of the script belongs to it.
    return n;
}

const QRegularExpression &SetTermPattern()
{
    // Matched against a finished, trimmed statement: "set term ^ ;" ends at ";", leaving "set term
    // ^", and captures "^" as the new terminator.
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A quoted value or a bare word.
const QString kValue = QStringLiteral("('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|\\S+)");

const QRegularExpression &ConnectPattern()
{
    // Capture 1 is the database, captures 2 to 4 the optional USER, PASSWORD and ROLE values,
    // which must come in this order.
    static const QRegularExpression re(
        QStringLiteral("^CONNECT\\s+%1(?:\\s+USER\\s+%1)?(?:\\s+PASSWORD\\s+%1)?(?:\\s+ROLE\\s+%1)?$").arg(kValue),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &PasswordPattern()
{
    // Capture 1 keeps the keyword and its spaces so the replacement can put the mask after them;
    // \b stops a match inside a longer word.
    static const QRegularExpression re(QStringLiteral("(\\bPASSWORD\\s+)%1").arg(kValue),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString Unquoted(const QString &value)
{
    // Only a value that begins and ends with the same quote is stripped; inner doubled quotes
    // collapse, so 'a''b' becomes a'b.
    if (value.size() >= 2 && (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"'))
        && value.back() == value.front()) {
        const QString quote(value.front());
        return value.mid(1, value.size() - 2).replace(quote + quote, quote);
    }
    return value;
}

// "server[/port]:path" reaches a server over TCP; anything else is a local file. A one-letter
// name before the colon is a drive, not a server.
ConnectionParams ParamsFromDatabaseString(const QString &database)
{
    // Two or more characters that are no slash, backslash or colon must precede the colon, so
    // "C:\db.fdb" stays local while "host/3050:/data/x.fdb" gives server "host", port "3050" and
    // path "/data/x.fdb".
    static const QRegularExpression tcp(QStringLiteral("^([^/\\\\:]{2,})(?:/([^:]+))?:(.+)$"));
    ConnectionParams params;
    const QRegularExpressionMatch m = tcp.match(database);
    if (m.hasMatch()) {
        params.protocol = ConnectionParams::Protocol::Tcp;
        params.server = m.captured(1);
        // Without a port part the port stays as ConnectionParams sets it.
        if (!m.captured(2).isEmpty())
            params.port = m.captured(2);
        params.path = m.captured(3);
    } else {
        params.path = database;
    }
    return params;
}

// The first words of a statement in upper case; missing ones are empty.
QString Word(const QString &statement, int index)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Only the first 64 characters are split, which covers the leading keywords classification
    // reads; a word past them reads as empty.
    const QStringList words = statement.left(64).split(space, Qt::SkipEmptyParts);
    return index < words.size() ? words[index].toUpper() : QString();
}

enum class Kind { Definition, Commit, Connect, AutoDdl, ClientSetting, Other };

// Classifies by the first one or two words. SET GENERATOR and SET STATISTICS count as definitions,
// so AUTODDL commits after them. Other SET statements run as ordinary SQL.
Kind KindOf(const QString &statement)
{
    const QString first = Word(statement, 0);
    if (first == QLatin1String("COMMIT"))
        return Kind::Commit;
    if (first == QLatin1String("CONNECT"))
        return Kind::Connect;
    if (first == QLatin1String("SET")) {
        const QString second = Word(statement, 1);
        if (second == QLatin1String("AUTODDL"))
            return Kind::AutoDdl;
        if (second == QLatin1String("NAMES") || second == QLatin1String("SQL"))
            return Kind::ClientSetting;
        if (second == QLatin1String("GENERATOR") || second == QLatin1String("STATISTICS"))
            return Kind::Definition;
        return Kind::Other;
    }
    // A statement that starts with one of these keywords is a definition, committed straight after
    // it runs when AUTODDL is on.
    static const QStringList definitions = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("DROP"),
        QStringLiteral("RECREATE"), QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),
    };
    return definitions.contains(first) ? Kind::Definition : Kind::Other;
}

// The text the callbacks see: a password in a CONNECT statement is never shown.
QString Shown(const QString &statement)
{
    // Only CONNECT statements are rewritten; each PASSWORD value becomes '*****' in the text the
    // callbacks receive.
    if (KindOf(statement) != Kind::Connect)
        return statement;
    QString shown = statement;
    return shown.replace(PasswordPattern(), QStringLiteral("\\1'*****'"));
}


[[noreturn]] void ThrowStatus(const ISC_STATUS *status)
{
    throw DbError(kScriptMessage, FirebirdStatusText(status));
}

// The attachment behind the connection's driver.
isc_db_handle AttachmentOf(Connection &connection)
{
    // A closed connection is refused before its driver handle is read.
    if (!connection.isOpen())
        throw DbError(kScriptMessage, QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    const QVariant handle = connection.database().driver()->handle();
    isc_db_handle db = 0;
    // The native attachment handle is copied byte for byte out of the driver's variant; a variant
    // of another size is refused rather than reinterpreted.
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof db))
        throw DbError(kScriptMessage, QStringLiteral("Die Verbindung bietet keinen Firebird-Zugang."));
    std::memcpy(&db, handle.constData(), sizeof db);
    return db;
}

int StatementType(isc_stmt_handle &statement)
{
    // The reply holds the item code, a two-byte length and then the value, each read with
    // isc_vax_integer. Any failure gives 0, which the caller treats as a statement other than
    // EXECUTE PROCEDURE.
    ISC_STATUS_ARRAY status = {};
    const char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    if (isc_dsql_sql_info(status, &statement, 1, &item, sizeof buffer, buffer) || buffer[0] != isc_info_sql_stmt_type)
        return 0;
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return int(isc_vax_integer(buffer + 3, length));
}

} // namespace

// The Qt driver forgets a transaction whose commit failed without ending it, and the next
// definition then waits for it forever; so scripts run in a transaction the runner ends itself.
struct ScriptRunner::Transaction {
    // The attachment the transaction was started on, taken from the connection at construction.
    isc_db_handle db = 0;
    // Zero once committed, so the destructor rolls back only a transaction that is still open.
    isc_tr_handle handle = 0;

    explicit Transaction(Connection &connection)
        : db(AttachmentOf(connection))
    {
        ISC_STATUS_ARRAY status = {};
        // No parameter block: the transaction starts with the server's default options.
        if (isc_start_transaction(status, &handle, 1, &db, 0, nullptr))
            ThrowStatus(status);
    }

    ~Transaction()
    {
        if (handle) {
            ISC_STATUS_ARRAY status = {};
            // The rollback's own errors are ignored, since the destructor also runs while an error
            // is being thrown.
            isc_rollback_transaction(status, &handle);
        }
    }

    void commit()
    {
        ISC_STATUS_ARRAY status = {};
        if (isc_commit_transaction(status, &handle))
            ThrowStatus(status); // the destructor rolls the work back
        handle = 0;
    }
};

void ExecuteDefinitionNoWait(Connection &connection, const QString &statement)
{
    // Runs one statement in a short transaction of its own, committed at once and apart from any
    // ScriptRunner's transaction.
    isc_db_handle db = AttachmentOf(connection);
    // Concurrency, no wait: rows another connection has not committed end the attempt at once.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &db, short(sizeof tpb), tpb))
        ThrowStatus(status);
    const QByteArray text = statement.toUtf8();
    // A failed execute and a failed commit both end in a rollback; the failure's text is kept
    // first, and the rollback's own status is discarded.
    if (isc_dsql_execute_immediate(status, &db, &transaction, 0, text.constData(), SQL_DIALECT_V6, nullptr)
        || isc_commit_transaction(status, &transaction)) {
        const QString error = FirebirdStatusText(status);
        ISC_STATUS_ARRAY ignored = {};
        isc_rollback_transaction(ignored, &transaction);
        throw DbError(kScriptMessage, error);
    }
}

// Each piece is trimmed and freed of leading comments, then paired with the line it starts on; SET
// TERM pieces change the terminator and are dropped.
QList<ScriptStatement> SplitScript(const QString &script)
{
    QList<ScriptStatement> statements;
    QString terminator = QStringLiteral(";");
    // Only a terminator that starts with a letter ("SET TERM GO") needs the case of each letter
    // compared; folding every letter of a script is most of the work otherwise.
    QChar front = terminator.front();
    // The initial ";" has no case, so single characters are compared directly until SET TERM
    // brings a letter terminator.
    bool frontIsLetter = false;
    const int n = int(script.size());
    // Newlines are counted only over the stretch since the last position asked, which keeps the
    // whole pass linear. Positions must come in increasing order, and they do, since each
    // statement begins after the previous one.
    int lineCountedTo = 0;
    int line = 1;
    auto lineAt = [&](int pos) {
        line += int(QStringView(script).mid(lineCountedTo, pos - lineCountedTo).count(QLatin1Char('\n')));
        lineCountedTo = pos;
        return line;
    };
    auto finish = [&](int from, int to) {
        // A piece holding only blanks and comments, such as the text after the last terminator,
        // yields no statement.
        const int begin = SkipSpaceAndComments(script, from);
        if (begin >= to)
            return;
        const QString text = script.mid(begin, to - begin).trimmed();
        // Most statements are no "SET TERM"; the pattern is tried only on those that may be.
        const QRegularExpressionMatch term = text.startsWith(QLatin1String("SET"), Qt::CaseInsensitive)
            ? SetTermPattern().match(text)
            : QRegularExpressionMatch();
        if (term.hasMatch()) {
            terminator = term.captured(1);
            frontIsLetter = terminator.front().isLetter();
            // The first character is folded once, so "SET TERM GO" lets "go", "Go" and "GO" end
            // later statements.
            front = frontIsLetter ? terminator.front().toCaseFolded() : terminator.front();
            return;
        }
        // Line numbers count from 1 and point at the statement's first character after any leading
        // comments.
        statements.append({text, lineAt(begin)});
    };

    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A terminator inside a quoted text does not end a statement.
            i = SkipQuoted(script, i);
        } else if ((c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-'))
                   || (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*'))) {
            // A comment ends where SkipSpaceAndComments stops after it.
            const int end = c == QLatin1Char('-') ? script.indexOf(QLatin1Char('\n'), i)
                                                  : script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + (c == QLatin1Char('-') ? 1 : 2);
        } else if ((c == terminator.front() || (frontIsLetter && c.isLetter() && c.toCaseFolded() == front))
                   && QStringView(script).mid(i, terminator.size()).compare(terminator, Qt::CaseInsensitive) == 0) {
            // "SET TERM" changes the terminator; the one that ended this statement is skipped.
            const int length = int(terminator.size());
            // The statement ends just before the terminator. finish may install a new terminator,
            // so the old one's length was taken beforehand to step over it.
            finish(start, i);
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // The text after the last terminator is a statement too, so a script need not end with one.
    finish(start, n);
    return statements;
}

ScriptRunner::ScriptRunner(Connection &connection, ScriptCallbacks callbacks)
    : m_connection(connection)
    , m_callbacks(std::move(callbacks))
{
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::run(const QString &script)
{
    // Both counters restart on each run; each statement runs even after earlier failures.
    m_errors = 0;
    m_successes = 0;
    for (const ScriptStatement &statement : SplitScript(script))
        execute(statement.text);
    try {
        // A failed final commit is counted and reported under "COMMIT"; the Transaction's
        // destructor has already rolled that work back.
        commitWork();
    } catch (const DbError &e) {
        ++m_errors;
        // The driver's text is preferred; the general message is used when the error carries none.
        if (m_callbacks.onError)
            m_callbacks.onError(QStringLiteral("COMMIT"), e.driverText().isEmpty() ? e.message() : e.driverText());
    }
    return m_errors == 0;
}

void ScriptRunner::execute(const QString &statement)
{
    // The masked text is built once and given to every callback for this statement.
    const QString shown = Shown(statement);
    if (m_callbacks.beforeStatement)
        m_callbacks.beforeStatement(shown);
    bool ok = true;
    try {
        switch (KindOf(statement)) {
        case Kind::Commit:
            // A script's COMMIT ends the runner's own transaction through the client API rather
            // than being sent as SQL.
            commitWork();
            break;
        case Kind::Connect:
            connectTo(statement);
            break;
        case Kind::AutoDdl: {
            // "SET AUTODDL" alone toggles the setting; any third word other than OFF, such as ON,
            // turns it on.
            const QString value = Word(statement, 2);
            m_autoDdl = value.isEmpty() ? !m_autoDdl : value != QLatin1String("OFF");
            break;
        }
        case Kind::ClientSetting:
            // SET NAMES and SET SQL settings are skipped and still count as successes.
            break;
        case Kind::Definition:
            executeSql(statement);
            // With AUTODDL on, the definition is committed before the next statement runs.
            if (m_autoDdl)
                commitWork();
            break;
        case Kind::Other:
            executeSql(statement);
            break;
        }
    } catch (const DbError &e) {
        ok = false;
        ++m_errors;
        if (m_callbacks.onError)
            m_callbacks.onError(shown, e.driverText().isEmpty() ? e.message() : e.driverText());
    }
    // A statement counts as a success only when no DbError came out of it.
    if (ok)
        ++m_successes;
    if (m_callbacks.afterStatement)
        m_callbacks.afterStatement(shown, ok);
}

void ScriptRunner::connectTo(const QString &statement)
{
    // A CONNECT that does not fit the pattern, for example with PASSWORD before USER, is refused.
    const QRegularExpressionMatch m = ConnectPattern().match(statement);
    if (!m.hasMatch())
        throw DbError(kScriptMessage, QStringLiteral("Ungültige CONNECT-Anweisung."));
    ConnectionParams params = ParamsFromDatabaseString(Unquoted(m.captured(1)));
    // Scripts name the database only; the credentials are the configured ones of the connection.
    params.user = m.captured(2).isEmpty() ? m_connection.params().user : Unquoted(m.captured(2));
    params.password = m.captured(3).isEmpty() ? m_connection.params().password : Unquoted(m.captured(3));

    // Open work is committed before any switch; if the commit fails, it throws and the connection
    // stays as it was.
    commitWork();
    // Naming the database already open keeps the current attachment, even when other credentials
    // were given.
    if (m_connection.isOpen() && m_connection.params().databaseName() == params.databaseName())
        return;
    m_connection.open(params);
}

void ScriptRunner::executeSql(const QString &sql)
{
    // The runner's transaction starts with the first statement that needs it and lasts until
    // commitWork.
    if (!m_transaction)
        m_transaction = std::make_unique<Transaction>(m_connection);
    isc_tr_handle &transaction = m_transaction->handle;

    ISC_STATUS_ARRAY status = {};
    isc_stmt_handle statement = 0;
    if (isc_dsql_allocate_statement(status, &m_transaction->db, &statement))
        ThrowStatus(status);
    // Frees the statement handle on every way out, including the throws below; the free's own
    // errors are ignored.
    struct Release {
        isc_stmt_handle &statement;
        ~Release()
        {
            ISC_STATUS_ARRAY ignored = {};
            isc_dsql_free_statement(ignored, &statement, DSQL_drop);
        }
    } release{statement};

    // The connection speaks UTF-8.
    const QByteArray text = sql.toUtf8();
    // Prepared first with room for one output column.
    std::vector<char> outputArea(XSQLDA_LENGTH(1));
    auto *outputs = reinterpret_cast<XSQLDA *>(outputArea.data());
    outputs->version = SQLDA_VERSION1;
    outputs->sqln = 1;
    if (isc_dsql_prepare(status, &transaction, &statement, 0, text.constData(), SQL_DIALECT_V6, outputs))
        ThrowStatus(status);
    // When the statement has more columns, the area is rebuilt and described again: three output
    // columns report sqld 3 against sqln 1, so a three-entry area is built.
    if (outputs->sqld > outputs->sqln) {
        const short count = outputs->sqld;
        outputArea.assign(XSQLDA_LENGTH(count), 0);
        outputs = reinterpret_cast<XSQLDA *>(outputArea.data());
        outputs->version = SQLDA_VERSION1;
        outputs->sqln = count;
        if (isc_dsql_describe(status, &statement, SQLDA_VERSION1, outputs))
            ThrowStatus(status);
    }

    // EXECUTE PROCEDURE hands its one row over at once; it is read and dropped.
    if (StatementType(statement) == isc_info_sql_stmt_exec_procedure && outputs->sqld > 0) {
        // Each output column gets its own buffer of sqllen bytes plus the size of a short, and its
        // own null indicator, for isc_dsql_execute2 to write the returned row into.
        std::vector<std::vector<char>> values(outputs->sqld);
        std::vector<short> nulls(outputs->sqld);
        for (int i = 0; i < outputs->sqld; ++i) {
            XSQLVAR &column = outputs->sqlvar[i];
            values[i].resize(column.sqllen + sizeof(short));
            column.sqldata = values[i].data();
            column.sqlind = &nulls[i];
        }
        if (isc_dsql_execute2(status, &transaction, &statement, SQLDA_VERSION1, nullptr, outputs))
            ThrowStatus(status);
        return;
    }
    // Any other statement runs without input or output areas; rows of a SELECT are never fetched.
    if (isc_dsql_execute(status, &transaction, &statement, SQLDA_VERSION1, nullptr))
        ThrowStatus(status);
}

void ScriptRunner::commitWork()
{
    if (!m_transaction)
        return;
    // The transaction leaves m_transaction before committing. After a failed commit the next
    // statement therefore starts a fresh transaction, while this local pointer's destructor rolls
    // the failed one back.
    std::unique_ptr<Transaction> transaction = std::move(m_transaction);
    transaction->commit();
}

bool ExecuteScript(Connection &connection, const QStringList &lines, QStringList &log)
{
    // Marks the interface busy for the whole call and clears the mark on every exit, including by
    // exception.
    struct Busy {
        Busy() { Ui().setBusy(true); }
        ~Busy() { Ui().setBusy(false); }
    } busy;
    log.clear();
    // Lines are joined with CRLF; the splitter counts only '\n', so the line numbers still match.
    const QString text = lines.join(QStringLiteral("\r\n"));
    if (text.trimmed().isEmpty()) {
        InfoMessage(QStringLiteral("Nichts zu tun, Script ist leer!"));
        return false;
    }
    int errors = 0;
    ScriptCallbacks callbacks;
    // The log gets each statement as it starts and each failure as a marked block of statement and
    // error text.
    callbacks.onError = [&](const QString &statement, const QString &error) {
        ++errors;
        log << QStringLiteral("------- STATEMENT --------") << statement << QStringLiteral("-------   ERROR   --------")
            << error;
    };
    callbacks.beforeStatement = [&](const QString &statement) { log << statement; };
    // Exceptions other than DbError leave the runner and are logged here as one more error.
    try {
        ScriptRunner runner(connection, callbacks);
        runner.run(text);
    } catch (const std::exception &e) {
        ++errors;
        log << QStringLiteral("-------   ERROR   --------") << ExceptionText(e);
    }
    // Success means no error reached the log. onError already counts the same failures run
    // reports, so run's result is not needed.
    return errors == 0;
}

bool RunScript(Connection &connection, const QStringList &lines, QString &output)
{
    QStringList log;
    const bool ok = ExecuteScript(connection, lines, log);
    // The log is handed out only on failure; on success the caller's output is left as it was.
    if (!ok)
        output = log.join(QLatin1Char('\n'));
    return ok;
}
