// Statements prepared once and run per record, as the imports use them.
#include "Connection.h"
#include "PreparedStatement.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <iterator>

namespace {

// A blank database per test with one table, and a second connection that sees only committed work.
class PreparedStatementTest : public ::testing::Test
{
protected:
    // Each test gets a new database file in its own temporary directory and makes the table
    // through the first connection; the observer is opened last, after the table exists.
    void SetUp() override
    {
        params.path = dir.filePath(QStringLiteral("PREPARED.FDB"));
        Connection::createDatabase(params);
        connection.open(params);
        connection.execute(QStringLiteral("CREATE TABLE A (X INTEGER NOT NULL PRIMARY KEY, T VARCHAR(60), C CHAR(5))"));
        observer.open(params);
    }

    // Counts through the observer, so rows that the first connection has written but not yet
    // committed are left out.
    int committedRows() { return Query(observer, QStringLiteral("SELECT COUNT(*) FROM A")).scalar().toInt(); }

    // The directory is declared before both connections, so it is built first and destroyed last,
    // after they close.
    QTemporaryDir dir;
    ConnectionParams params;
    Connection connection;
    Connection observer;
};

TEST_F(PreparedStatementTest, BindsEachNameInEveryPlaceWithoutRegardToCase)
{
    // :x and :Text are bound through the names X and TEXT, while the quoted ':KEIN' goes into C as
    // plain text.
    PreparedStatement insert(connection, QStringLiteral("INSERT INTO A (X, T, C) VALUES (:x, :Text, ':KEIN')"));
    insert.setParam(QStringLiteral("X"), 1).setParam(QStringLiteral("TEXT"), QStringLiteral("eins")).execute();

    // :N appears twice and one setParam call binds both; with n = 1 the filter is X = 1 OR X = 11,
    // which matches only the row inserted above.
    PreparedStatement select(connection, QStringLiteral("SELECT T, C FROM A WHERE X = :N OR X = :N + 10"));
    select.setParam(QStringLiteral("n"), 1).execute();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0).toString(), QStringLiteral("eins"));
    EXPECT_EQ(select.value(1).toString(), QStringLiteral(":KEIN")) << "a colon in a quoted text is no parameter";
    EXPECT_FALSE(select.next());
}

TEST_F(PreparedStatementTest, TextsAreBoundAsTheyStand)
{
    // A quote, text shaped like SQL, a leading colon, non-ASCII letters and an empty text must
    // each come back unchanged.
    const QString texts[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("x'); DELETE FROM A; --"),
        QStringLiteral(":X steht im Text"),
        QStringLiteral("Müßig, Jörg"),
        QStringLiteral(""),
    };
    // Inside the transaction the select on the same connection reads the insert before it is
    // committed.
    connection.startTransaction();
    {
        PreparedStatement insert(connection, QStringLiteral("INSERT INTO A (X, T) VALUES (:X, :T)"));
        PreparedStatement select(connection, QStringLiteral("SELECT T FROM A WHERE X = :X"));
        int x = 0;
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            insert.setParam(QStringLiteral("X"), ++x).setParam(QStringLiteral("T"), text).execute();
            select.setParam(QStringLiteral("X"), x).execute();
            ASSERT_TRUE(select.next());
            EXPECT_EQ(select.value(0).toString(), text);
            // The empty text is stored as an empty string, not as NULL.
            EXPECT_FALSE(select.value(0).isNull());
        }
    }
    connection.commit();
    // One committed row per text, five in all.
    EXPECT_EQ(committedRows(), int(std::size(texts)));
}

// One statement run again before its rows are read, as a lookup per record does.
TEST_F(PreparedStatementTest, RunsAgainWithNewValuesAndKeepsTheOthers)
{
    connection.execute(QStringLiteral("INSERT INTO A (X, T, C) VALUES (1, 'a', 'ab')"));
    connection.execute(QStringLiteral("INSERT INTO A (X, T, C) VALUES (2, 'a', 'cd')"));
    connection.execute(QStringLiteral("INSERT INTO A (X, T, C) VALUES (3, 'b', NULL)"));
    PreparedStatement select(connection, QStringLiteral("SELECT X, C FROM A WHERE T = :T AND X >= :FROM_X ORDER BY X"));
    select.setParam(QStringLiteral("T"), QStringLiteral("a")).setParam(QStringLiteral("FROM_X"), 1).execute();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0).toInt(), 1);
    // C is CHAR(5), so 'ab' is stored padded to five characters but is read back as "ab".
    EXPECT_EQ(select.value(1), QVariant(QStringLiteral("ab"))) << "CHAR columns lose their padding";

    // Only T is rebound; FROM_X keeps 1, so T = 'b' AND X >= 1 matches row 3 alone.
    select.setParam(QStringLiteral("T"), QStringLiteral("b")).execute();
    ASSERT_TRUE(select.next()) << "FROM_X stays bound";
    EXPECT_EQ(select.value(0).toInt(), 3);
    EXPECT_FALSE(select.next());

    // T = 'a' AND X >= 2 leaves only row 2, because row 1 now fails the lower bound.
    select.setParam(QStringLiteral("T"), QStringLiteral("a")).setParam(QStringLiteral("FROM_X"), 2).execute();
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0).toInt(), 2);
    EXPECT_FALSE(select.next());
}

TEST_F(PreparedStatementTest, ErrorsThrowAndLeaveTheTransactionUsable)
{
    // An unknown column is reported when the statement is constructed, before any execute.
    EXPECT_THROW(PreparedStatement(connection, QStringLiteral("SELECT NOSUCH FROM A")), DbError);

    connection.startTransaction();
    PreparedStatement insert(connection, QStringLiteral("INSERT INTO A (X) VALUES (:X)"));
    insert.setParam(QStringLiteral("X"), 1).execute();
    try {
        // X is still bound to 1, so running again breaks the primary key.
        insert.execute();
        ADD_FAILURE() << "a second row with the same key";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.driverText().isEmpty());
    }
    // After the failure the same statement and transaction keep working with a new key.
    insert.setParam(QStringLiteral("X"), 2).execute();
    connection.commit();
    EXPECT_EQ(committedRows(), 2) << "the database undid the failed statement only";

    // A failure while the rows are fetched must not read as the end of the rows.
    connection.execute(QStringLiteral("INSERT INTO A (X, T) VALUES (3, 'drei')"));
    // Only the row with 'drei' has a non-NULL T, and it cannot be cast; the throw may come from
    // execute or from next, so the check covers both.
    PreparedStatement cast(connection, QStringLiteral("SELECT CAST(T AS INTEGER) FROM A WHERE T IS NOT NULL"));
    EXPECT_THROW(
        {
            cast.execute();
            while (cast.next()) {
            }
        },
        DbError);
}

TEST_F(PreparedStatementTest, InATransactionEachTextIsPreparedOnceUntilCleared)
{
    // Hands out statements keyed by their SQL text, on one connection.
    PreparedStatements statements(connection);
    const QString insert = QStringLiteral("INSERT INTO A (X) VALUES (:X)");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        connection.startTransaction();
        PreparedStatement &first = statements.get(insert);
        // The same text gives back the same object, and a different text gives another.
        EXPECT_EQ(&statements.get(insert), &first);
        EXPECT_NE(&statements.get(QStringLiteral("SELECT COUNT(*) FROM A")), &first);
        for (int x = 1; x <= 3; ++x)
            statements.get(insert).setParam(QStringLiteral("X"), round * 10 + x).execute();
        EXPECT_EQ(committedRows(), round * 3) << "nothing is seen before the commit";
        // The cached statements are dropped before the commit ends the transaction they were
        // prepared in.
        statements.clear();
        connection.commit();
        EXPECT_EQ(committedRows(), round * 3 + 3);
    }
}

TEST_F(PreparedStatementTest, AParameterNeverSetIsNull)
{
    PreparedStatement insert(connection, QStringLiteral("INSERT INTO A (X, T) VALUES (:X, :T)"));
    // T is never set, so it is NULL; the observer sees the row at once because no transaction is
    // open.
    insert.setParam(QStringLiteral("X"), 1).execute();
    EXPECT_TRUE(Query(observer, QStringLiteral("SELECT T FROM A WHERE X = 1")).scalar().isNull());
    // Binding the texts of a row leaves none of them to the next row.
    PreparedStatement update(connection, QStringLiteral("UPDATE A SET T = :T, C = :C WHERE X = :X"));
    // Only X and C are set here, so T is written as NULL.
    update.setParam(QStringLiteral("X"), 1).setParam(QStringLiteral("C"), QStringLiteral("c")).execute();
    EXPECT_TRUE(Query(observer, QStringLiteral("SELECT T FROM A WHERE X = 1")).scalar().isNull());
}

// Outside a transaction a read prepared earlier would not see what was written since; the
// statements of one run therefore come fresh there, and a write commits at once.
TEST_F(PreparedStatementTest, OutsideATransactionEachCallPreparesAfresh)
{
    PreparedStatements statements(connection);
    const QString insert = QStringLiteral("INSERT INTO A (X) VALUES (:X)");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM A");
    for (int x = 1; x <= 2; ++x) {
        SCOPED_TRACE(x);
        // With no transaction open, the insert is committed as soon as it runs.
        statements.get(insert).setParam(QStringLiteral("X"), x).execute();
        EXPECT_EQ(committedRows(), x) << "written at once";
        // The count is prepared again on this call, so it sees the x rows written so far.
        PreparedStatement &read = statements.get(count);
        read.execute();
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.value(0).toInt(), x);
    }

    connection.startTransaction();
    statements.get(insert).setParam(QStringLiteral("X"), 3).execute();
    // The cache is cleared while the transaction is still open, and the rollback then undoes the
    // third row.
    statements.clear();
    connection.rollback();
    EXPECT_EQ(committedRows(), 2) << "the write belonged to the transaction";
}

} // namespace
