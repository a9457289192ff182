#include "Connection.h"

#include <QRegularExpression>
#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstdlib>
#include <set>

#include "DbMessages.h"
#include "ProgramEnd.h"
#include "EditableQuery.h"
#include "FirebirdStatus.h"

namespace {
QAtomicInt g_connectionCounter;

const QString kDefaultMessage = QStringLiteral("Fehler beim Zugriff auf die Datenbank:");
const QString kCommitMessage = QStringLiteral("Die Datenbank hat die Änderungen nicht gespeichert:");

// Every open connection, so that the program's end can close them all. Never destroyed: a
// connection may still close while the process's statics go.
std::set<Connection *> &OpenConnections()
{
    static auto *connections = new std::set<Connection *>;
    return *connections;
}

// The client library (3.0.11) opens its shared lock and monitor files in a loop that repeats
// fstat for as long as errno reads EINTR, even after fstat succeeded. A signal that
// interrupted an earlier system call of this thread leaves exactly that behind, and attaching
// or detaching would then spin forever holding the engine's lock files. Called right before
// each call into the library that may open those files.
void ForgetInterruptedCall()
{
    errno = 0;
}

// Runs at exit() before the client library's own shutdown (registered after the library was
// loaded): a program that ends without closing its connections, as Qt ends it when the
// display is lost, must not leave the detach to that shutdown with a stale errno.
void CloseConnectionsAtExit()
{
    Connection::closeAll();
    ForgetInterruptedCall();
}

// The program ends itself on signals; the library's own shutdown would race it from a thread.
// A callback's answer other than 0 cancels the shutdown it is asked to confirm.
int RefuseShutdownOnSignal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// Generator names come from the program's own code, never from typed text.
bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('$'))
            return false;
    return true;
}
} // namespace

DbError::DbError(const QString &message, const QString &driverText, bool databaseFailure)
    : AppError(driverText.isEmpty() ? message : message + QLatin1Char('\n') + driverText)
    , m_driverText(driverText)
    , m_databaseFailure(databaseFailure)
{
}

void ThrowDbError(const QSqlError &error, const QString &message)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    const QString german = GermanDbMessage(text);
    // SQLCODE -902 is the engine's class of system failures (I/O, network, shutdown); the same
    // failure under a savepoint comes as -901 and names the I/O error or the lost transaction.
    const bool failure = error.nativeErrorCode() == QLatin1String("-902") || error.type() == QSqlError::ConnectionError
        || text.contains(QLatin1String("I/O error"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("transaction invalidated"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("transaction marked invalid"), Qt::CaseInsensitive);
    throw DbError(!german.isEmpty() ? german : message.isEmpty() ? kDefaultMessage : message, text.trimmed(), failure);
}

void ThrowOnFailedExec(const QSqlQuery &query, bool executed)
{
    if (!executed)
        ThrowDbError(query.lastError());
    // Outside a transaction the driver commits each statement itself; a commit that fails
    // shows only in the query's error, exec() still answers true.
    if (query.lastError().isValid())
        ThrowDbError(query.lastError(), kCommitMessage);
}

QString ConnectionParams::databaseName() const
{
    if (protocol == Protocol::Local)
        return path;
    QString host = server;
    if (!port.isEmpty() && port != QLatin1String("3050"))
        host += QLatin1Char('/') + port;
    return host + QLatin1Char(':') + path;
}

Connection::Connection()
    : m_name(QStringLiteral("tnx_connection_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::open(const ConnectionParams &params)
{
    close();
    m_params = params;
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    m_db.setDatabaseName(params.databaseName());
    m_db.setUserName(params.user);
    // The embedded engine takes no password; a server gets the configured one.
    m_db.setPassword(params.protocol == ConnectionParams::Protocol::Local ? QString() : params.password);
    // The client speaks UTF-8; the server turns it into the database's ISO8859_1 and refuses
    // characters that set cannot hold instead of storing something else.
    m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    ForgetInterruptedCall();
    if (!m_db.open())
        ThrowDbError(m_db.lastError(), QStringLiteral("Die Verbindung zur Datenbank ist fehlgeschlagen:"));
    OpenConnections().insert(this);
    // The Qt SQL globals exist now, so this handler runs before they and the library go.
    static const bool closedAtExit = std::atexit(CloseConnectionsAtExit) == 0;
    Q_UNUSED(closedAtExit)
    // What was learnt of the tables' columns may be of another file or an older structure.
    ClearTableColumnCache();
}

void Connection::close()
{
    OpenConnections().erase(this);
    if (m_db.isValid() && m_db.isOpen()) {
        ForgetInterruptedCall();
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
    }
    m_inTransaction = false;
}

void Connection::closeAll()
{
    const std::set<Connection *> open = OpenConnections();
    for (Connection *connection : open)
        connection->close();
}

void Connection::leaveSignalsToTheProgram()
{
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, RefuseShutdownOnSignal, fb_shut_confirmation, nullptr);
}

bool Connection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Connection::requireOpenUntilTheEnd() const
{
    if (ProgramEnding() && !isOpen())
        throw ProgramEnd();
}

void Connection::startTransaction()
{
    if (m_inTransaction)
        throw DbError(kDefaultMessage, QStringLiteral("Es läuft bereits eine Transaktion."));
    if (!m_db.transaction())
        ThrowDbError(m_db.lastError());
    m_inTransaction = true;
}

void Connection::commit()
{
    // Nothing to commit is no success: the transaction was ended by an earlier failure, or
    // the connection closed under it.
    if (!m_inTransaction)
        throw DbError(kCommitMessage, QStringLiteral("Es ist keine Transaktion offen."));
    m_inTransaction = false;
    // The driver's own commit drops the transaction's handle also when the commit fails, and
    // the transaction then stays open on the server with its locks. Run as a statement, a
    // failed COMMIT leaves the handle with the driver, and the rollback below ends it.
    QSqlError error;
    {
        QSqlQuery statement(m_db);
        if (statement.exec(QStringLiteral("COMMIT")) && !statement.lastError().isValid()) {
            statement = QSqlQuery();
            // Forgets the handle of the committed transaction; the server has no such one.
            m_db.rollback();
            return;
        }
        error = statement.lastError();
    }
    m_db.rollback();
    ThrowDbError(error, kCommitMessage);
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!m_db.rollback())
        ThrowDbError(m_db.lastError());
}

qint64 Connection::genId(const QString &generator, int increment)
{
    if (!IsPlainIdentifier(generator))
        throw DbError(kDefaultMessage, QStringLiteral("Ungültiger Generatorname: %1").arg(generator));
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment)) || !q.next())
        ThrowDbError(q.lastError());
    return q.value(0).toLongLong();
}

void Connection::execute(const QString &sql)
{
    // In a transaction of its own when none is open, as Query::execute does.
    const bool own = !m_inTransaction;
    if (own)
        startTransaction();
    try {
        {
            QSqlQuery q(m_db);
            const bool executed = q.exec(sql);
            ThrowOnFailedExec(q, executed);
        }
        if (own)
            commit();
    } catch (...) {
        if (own) {
            try {
                rollback();
            } catch (const std::exception &) {
                // The statement's failure is the one worth reporting.
            }
        }
        throw;
    }
}

void Connection::createDatabase(const ConnectionParams &params)
{
    QString sql = QStringLiteral("CREATE DATABASE '%1' USER '%2'")
                      .arg(QString(params.databaseName()).replace(QLatin1Char('\''), QLatin1String("''")),
                           QString(params.user).replace(QLatin1Char('\''), QLatin1String("''")));
    if (params.protocol == ConnectionParams::Protocol::Tcp)
        sql += QStringLiteral(" PASSWORD '%1'").arg(QString(params.password).replace(QLatin1Char('\''), QLatin1String("''")));
    sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1");
    const QByteArray statement = sql.toUtf8();

    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    ForgetInterruptedCall();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, statement.constData(), SQL_DIALECT_V6, nullptr))
        throw DbError(QStringLiteral("Die Datenbank konnte nicht angelegt werden:"), FirebirdStatusText(status));
    ForgetInterruptedCall();
    isc_detach_database(status, &db);
}

void Connection::dropDatabase(const ConnectionParams &params)
{
    QByteArray dpb(1, char(isc_dpb_version1));
    const auto add = [&dpb](char item, const QByteArray &value) {
        dpb += item;
        dpb += char(qMin(value.size(), 255));
        dpb += value.left(255);
    };
    add(isc_dpb_user_name, params.user.toUtf8());
    if (!params.password.isEmpty())
        add(isc_dpb_password, params.password.toUtf8());
    const QByteArray name = params.databaseName().toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    ForgetInterruptedCall();
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw DbError(QStringLiteral("Die Datenbank konnte nicht entfernt werden:"), FirebirdStatusText(status));
    ForgetInterruptedCall();
    if (isc_drop_database(status, &db)) {
        const QString reason = FirebirdStatusText(status);
        isc_detach_database(status, &db);
        throw DbError(QStringLiteral("Die Datenbank konnte nicht entfernt werden:"), reason);
    }
}
