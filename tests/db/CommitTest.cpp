// A commit either stores the rows or is an error the caller sees, and a refused one leaves no
// transaction behind. The engine refuses the commits here through a commit trigger, as it
// refuses one on a full disk or with a lost server; embedded and over TCP to the test server.
#include "Connection.h"
#include "FreshDatabase.h"
#include "PreparedStatement.h"
#include "Query.h"
#include "Transaction.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

const QString kReason = QStringLiteral("Festplatte voll");

enum class Engine { Embedded, Server };

void PrintTo(Engine e, std::ostream *os)
{
    *os << (e == Engine::Embedded ? "Embedded" : "Server");
}

// Table A holds the rows; while table REFUSE holds a row, the database refuses the commit of
// every transaction that wrote A.
class CommitTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Server) {
            if (TestServerPort().isEmpty())
                GTEST_SKIP() << kNoTestServer;
            params = TestServerParams(dir.filePath(QStringLiteral("COMMIT.FDB")));
        } else {
            params.path = dir.filePath(QStringLiteral("COMMIT.FDB"));
        }
        Connection::createDatabase(params);
        connection.open(params);
        for (const QString &sql :
             {QStringLiteral("CREATE TABLE A (X INTEGER NOT NULL PRIMARY KEY, T VARCHAR(20))"),
              QStringLiteral("CREATE TABLE REFUSE (X INTEGER)"),
              QStringLiteral("CREATE EXCEPTION E_COMMIT '%1'").arg(kReason),
              QStringLiteral("CREATE TRIGGER A_WRITTEN FOR A AFTER INSERT OR UPDATE OR DELETE AS BEGIN "
                             "IF (EXISTS (SELECT 1 FROM REFUSE)) THEN RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', 1); END"),
              QStringLiteral("CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                             "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') IS NOT NULL) THEN EXCEPTION E_COMMIT; END"),
              QStringLiteral("INSERT INTO A (X, T) VALUES (1, 'alt')")})
            connection.execute(sql);
        attachment = Query(connection, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).scalar().toLongLong();
        observer.open(params);
    }

    void refuseCommits() { observer.execute(QStringLiteral("INSERT INTO REFUSE (X) VALUES (1)")); }
    void allowCommits() { observer.execute(QStringLiteral("DELETE FROM REFUSE")); }

    // What another connection sees of A, committed rows only.
    QString committed()
    {
        QStringList rows;
        Query q(observer, QStringLiteral("SELECT X, T FROM A ORDER BY X"));
        q.open();
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return rows.join(QLatin1Char(' '));
    }

    // Transactions the connection under test still has open on the server.
    int openTransactions()
    {
        Query q(observer, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = :A AND MON$STATE = 1"));
        q.setParam(QStringLiteral("A"), attachment);
        return q.scalar().toInt();
    }

    QTemporaryDir dir;
    ConnectionParams params;
    Connection connection;
    Connection observer;
    qint64 attachment = 0;
};

TEST_P(CommitTest, ACommitWithoutAnOpenTransactionIsAnErrorARollbackIsNot)
{
    EXPECT_THROW(connection.commit(), DbError);
    EXPECT_NO_THROW(connection.rollback());

    Transaction transaction(connection);
    Query(connection, QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")).execute();
    transaction.commit();
    EXPECT_EQ(committed(), QStringLiteral("1=neu"));
    // Committed once: a second commit finds nothing to commit and says so.
    try {
        connection.commit();
        FAIL() << "a second commit passed for a success";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("keine Transaktion"))) << e.message().toStdString();
    }
    EXPECT_NO_THROW(connection.rollback());
}

// Each way the program writes in an explicit transaction.
struct ExplicitWrite {
    const char *name;
    std::function<void(Connection &)> write;
};

TEST_P(CommitTest, ARefusedCommitThrowsTheReasonStoresNothingAndLeavesNoTransactionOpen)
{
    const ExplicitWrite writes[] = {
        {"Query", [](Connection &c) {
             Query(c, QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")).execute();
             Query(c, QStringLiteral("INSERT INTO A (X, T) VALUES (2, 'zwei')")).execute();
         }},
        {"PreparedStatement", [](Connection &c) {
             PreparedStatements statements(c);
             statements.get(QStringLiteral("UPDATE A SET T = :T WHERE X = 1")).setParam(QStringLiteral("T"), QStringLiteral("neu")).execute();
             statements.get(QStringLiteral("INSERT INTO A (X, T) VALUES (2, 'zwei')")).execute();
         }},
        {"Statement", [](Connection &c) {
             c.execute(QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1"));
             c.execute(QStringLiteral("INSERT INTO A (X, T) VALUES (2, 'zwei')"));
         }},
    };
    refuseCommits();
    for (const ExplicitWrite &w : writes) {
        SCOPED_TRACE(w.name);
        Transaction transaction(connection);
        w.write(connection);
        try {
            transaction.commit();
            FAIL() << "a refused commit passed for a success";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(kReason)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("nicht gespeichert"))) << e.message().toStdString();
        }
        EXPECT_FALSE(connection.inTransaction());
        EXPECT_EQ(committed(), QStringLiteral("1=alt"));
        // Rolled back on the server too: the rows it wrote are free for others at once.
        EXPECT_EQ(openTransactions(), 0);
        EXPECT_THROW(connection.commit(), DbError) << "the failed commit ended the transaction";
        EXPECT_NO_THROW(connection.rollback());
    }

    // The connection goes on working once the database takes commits again.
    allowCommits();
    Transaction transaction(connection);
    Query(connection, QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")).execute();
    transaction.commit();
    EXPECT_EQ(committed(), QStringLiteral("1=neu"));
    EXPECT_EQ(openTransactions(), 0);
}

// Each way the program writes outside a transaction, where each statement commits at once.
TEST_P(CommitTest, ARefusedCommitOfAStatementOnItsOwnIsAnError)
{
    // The driver commits a prepared statement outside a transaction on its own and keeps the
    // transaction open when that fails: it comes last, its lock would hold up the others.
    const ExplicitWrite writes[] = {
        {"Query", [](Connection &c) { Query(c, QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")).execute(); }},
        {"Statement", [](Connection &c) { c.execute(QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")); }},
        {"PreparedStatement", [](Connection &c) {
             PreparedStatement(c, QStringLiteral("UPDATE A SET T = 'neu' WHERE X = 1")).execute();
         }},
    };
    refuseCommits();
    for (const ExplicitWrite &w : writes) {
        SCOPED_TRACE(w.name);
        try {
            w.write(connection);
            FAIL() << "a refused commit passed for a success";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(kReason)) << e.message().toStdString();
        }
        EXPECT_FALSE(connection.inTransaction());
        EXPECT_EQ(committed(), QStringLiteral("1=alt"));
        if (std::string(w.name) != "PreparedStatement") {
            EXPECT_EQ(openTransactions(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CommitTest, ::testing::Values(Engine::Embedded, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param == Engine::Embedded ? "Embedded" : "Server");
                         });

} // namespace
