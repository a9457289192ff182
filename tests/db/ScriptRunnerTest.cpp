// Scripts in the format of an interactive SQL tool, split and run on a connection.
#include "Connection.h"
#include "Query.h"
#include "ScriptRunner.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// One row of the parameterised split check: a name that becomes the instance's suffix and appears
// in failure output, the raw script, and the statements expected in order once terminators and
// leading comments are gone.
struct SplitCase {
    const char *name;
    const char *script;
    std::vector<std::string> statements;
};

// gtest finds this overload by argument-dependent lookup in the same anonymous namespace, so a
// failing case is printed by its name instead of as a byte dump of the struct.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty on purpose: it only binds TEST_P to SplitCase parameters.
class SplitScriptCases : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitScriptCases, GivesTheStatementsWithoutTerminatorsAndLeadingComments)
{
    // Each ScriptStatement's text is converted to std::string so the whole result compares with
    // one EXPECT_EQ, and a mismatch prints both lists side by side.
    std::vector<std::string> statements;
    for (const ScriptStatement &s : SplitScript(QString::fromUtf8(GetParam().script)))
        statements.push_back(s.text.toStdString());
    EXPECT_EQ(statements, GetParam().statements);
}

// Each case pins one splitter rule: terminators inside quoted texts and quoted names do not split,
// SET TERM lines produce no statement themselves, and inside a changed terminator a plain
// semicolon (as after EXIT) stays in the body. A word terminator matches in any case ("go" ends
// "GO" and "Go"), and empty statements from ";;" or comment-only rests yield nothing. The lambda
// names each instance after its name field, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScriptCases,
    ::testing::Values(
        SplitCase{"TwoStatements", "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);",
                  {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
        SplitCase{"RestWithoutTerminator", "SELECT 1 FROM RDB$DATABASE;\n  COMMIT  \n",
                  {"SELECT 1 FROM RDB$DATABASE", "COMMIT"}},
        SplitCase{"TerminatorInTexts", "INSERT INTO A VALUES ('a;b', 'it''s; fine');",
                  {"INSERT INTO A VALUES ('a;b', 'it''s; fine')"}},
        SplitCase{"TerminatorInQuotedName", "CREATE TABLE \"X;Y\" (A INTEGER);", {"CREATE TABLE \"X;Y\" (A INTEGER)"}},
        SplitCase{"Comments", "-- heading; with a semicolon\n/* block; */ SELECT 1 /* inner; */ FROM RDB$DATABASE; -- end;\n",
                  {"SELECT 1 /* inner; */ FROM RDB$DATABASE"}},
        SplitCase{"SetTerm",
                  "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\ncommit work;",
                  {"CREATE PROCEDURE P AS BEGIN EXIT; END", "commit work"}},
        SplitCase{"LongerTerminatorInLowerCase", "set term !! ;\nselect 1 from rdb$database!!\nset term ; !!\nSELECT 2;",
                  {"select 1 from rdb$database", "SELECT 2"}},
        SplitCase{"WordTerminatorInAnyCase", "set term go ;\nselect 1 from rdb$database GO\nset term ; Go\nSELECT 2;",
                  {"select 1 from rdb$database", "SELECT 2"}},
        SplitCase{"UmlautTerminatorInAnyCase", "SET TERM Ö ;\nSELECT 'x' FROM RDB$DATABASE ö\nSET TERM ; Ö\nSELECT 3;",
                  {"SELECT 'x' FROM RDB$DATABASE", "SELECT 3"}},
        SplitCase{"UmlautsStayAsTheyAre", "INSERT INTO A VALUES ('Müßig; Jürgen');", {"INSERT INTO A VALUES ('Müßig; Jürgen')"}},
        SplitCase{"NothingToDo", "  \n-- nothing\n;;/* still nothing */", {}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(SplitScript, GivesTheLineEachStatementStartsOn)
{
    const QList<ScriptStatement> statements = SplitScript("\n\nSELECT 1\nFROM RDB$DATABASE;\n-- note\n\n  SELECT 2;");
    // ASSERT rather than EXPECT, so the indexing below never runs past a shorter list.
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0].line, 3);
    EXPECT_EQ(statements[1].line, 7);
}

// A blank database per test, and a second connection that sees only committed work.
class ScriptRunnerTest : public ::testing::Test
{
protected:
    // Each test gets a fresh database in its own temporary directory. connection is the one
    // scripts run on. observer is a second attachment, so it sees only work that connection has
    // committed.
    void SetUp() override
    {
        params = blankDatabase("RUNNER.FDB");
        connection.open(params);
        observer.open(params);
    }

    // The file goes under dir, so it is removed with the fixture. The returned params open a
    // database that has no user tables yet.
    ConnectionParams blankDatabase(const QString &name)
    {
        ConnectionParams p;
        p.path = dir.filePath(name);
        Connection::createDatabase(p);
        return p;
    }

    // Rows of A that another connection sees, -1 while the table is unknown to it.
    int committedRows()
    {
        try {
            return Query(observer, "SELECT COUNT(*) FROM A").scalar().toInt();
        } catch (const DbError &) {
            // Any DbError from the observer maps to -1, including the case where connection has
            // moved to another database. This keeps "no table" apart from "empty table" (0) in the
            // sequences checked below.
            return -1;
        }
    }

    // Declared first, so by the language's rules it is destroyed after both connections, which
    // still have files inside it open.
    QTemporaryDir dir;
    ConnectionParams params;
    Connection connection;
    Connection observer;
    // These three vectors hold, in call order, what the callbacks below receive: statement text
    // before each run, the success flag after it, and statement/database-message pairs for
    // failures.
    std::vector<std::string> before;
    std::vector<bool> after;
    std::vector<std::pair<std::string, std::string>> errors;
    // The lambdas capture this, so a runner given these callbacks must not outlive the fixture.
    ScriptCallbacks recording{
        [this](const QString &s) { before.push_back(s.toStdString()); },
        [this](const QString &, bool ok) { after.push_back(ok); },
        [this](const QString &s, const QString &e) { errors.emplace_back(s.toStdString(), e.toStdString()); },
    };
};

// Seven statements count: SET NAMES, SET SQL DIALECT, CREATE TABLE, the procedure, EXECUTE
// PROCEDURE, INSERT and commit work. The SET lines are reported like any other statement; the two
// SET TERM lines are not.
TEST_F(ScriptRunnerTest, RunsTablesProceduresAndDataInOrderAndReportsEachStatement)
{
    ScriptRunner runner(connection, recording);
    const bool ok = runner.run("SET NAMES ISO8859_1;\nSET SQL DIALECT 3;\nCREATE TABLE A (X INTEGER, T VARCHAR(20));\n"
                               "SET TERM ^ ;\n"
                               "CREATE PROCEDURE FILL (N INTEGER) AS\nBEGIN\n  INSERT INTO A (X) VALUES (:N);\nEND^\n"
                               "SET TERM ; ^\n"
                               "EXECUTE PROCEDURE FILL(7);\nINSERT INTO A (X, T) VALUES (8, 'Größe');\ncommit work;\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(runner.errorCount(), 0);
    EXPECT_EQ(runner.successCount(), 7);
    EXPECT_EQ(before.size(), 7u);
    // Index 3 is the procedure. It is passed whole, with its inner semicolon and line breaks, and
    // without the ^ terminator.
    EXPECT_EQ(before[3], "CREATE PROCEDURE FILL (N INTEGER) AS\nBEGIN\n  INSERT INTO A (X) VALUES (:N);\nEND");
    EXPECT_EQ(after, std::vector<bool>(7, true));
    // Read through observer, so "7,8" proves both the procedure's insert and the plain insert were
    // committed. LIST over an ordered subquery fixes the order of the values.
    EXPECT_EQ(Query(observer, "SELECT LIST(X) FROM (SELECT X FROM A ORDER BY X)").scalar().toString().toStdString(), "7,8");
    // The non-ASCII text written after SET NAMES in the script must read back unchanged through
    // another connection.
    EXPECT_EQ(Query(observer, "SELECT T FROM A WHERE X = 8").scalar().toString().toStdString(), "Größe");
    // The closing commit work leaves no transaction open on the runner's connection.
    EXPECT_FALSE(connection.inTransaction());
}

// An EXECUTE PROCEDURE with outputs, an EXECUTE BLOCK and a SELECT all produce results. They must
// run without failing, and their rows are discarded. The streamed text shows the first database
// error when run fails.
TEST_F(ScriptRunnerTest, StatementsWithResultsRunAndTheirRowsAreDropped)
{
    ScriptRunner runner(connection, recording);
    EXPECT_TRUE(runner.run("CREATE TABLE A (X INTEGER);\n"
                           "SET TERM ^ ;\n"
                           "CREATE PROCEDURE ADD_ROW RETURNS (N INTEGER, T VARCHAR(10)) AS\n"
                           "BEGIN INSERT INTO A VALUES (5); N = 1; T = 'eins'; END^\n"
                           "EXECUTE BLOCK AS BEGIN INSERT INTO A VALUES (6); END^\n"
                           "SET TERM ; ^\n"
                           "EXECUTE PROCEDURE ADD_ROW;\n"
                           "SELECT X FROM A;\n"))
        << (errors.empty() ? std::string() : errors[0].second);
    // Two rows: one from the procedure's insert (5) and one from the block (6). The SELECT adds
    // none, and the end of the run commits both.
    EXPECT_EQ(committedRows(), 2);
}

TEST_F(ScriptRunnerTest, AFailingStatementIsReportedWithTheDatabasesTextAndTheRunGoesOn)
{
    ScriptRunner runner(connection, recording);
    // run returns false as soon as any statement failed, but it still executes the statements
    // after that failure.
    EXPECT_FALSE(runner.run("CREATE TABLE A (X INTEGER);\nINSERT INTO NOSUCH VALUES (1);\nINSERT INTO A VALUES (2);"));
    EXPECT_EQ(runner.errorCount(), 1);
    EXPECT_EQ(runner.successCount(), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "INSERT INTO NOSUCH VALUES (1)");
    // The database's own message is passed on; only the missing table's name in it is checked, not
    // the exact wording.
    EXPECT_NE(errors[0].second.find("NOSUCH"), std::string::npos) << errors[0].second;
    EXPECT_EQ(after, (std::vector<bool>{true, false, true}));
    // One row: the INSERT after the failing statement was executed and committed at the end.
    EXPECT_EQ(committedRows(), 1);
}

// Dependencies are checked when a definition commits; the failed definition must not keep
// the table locked for the next one.
TEST_F(ScriptRunnerTest, ADefinitionThatFailsOnCommitIsReportedAndTheRunGoesOn)
{
    ScriptRunner runner(connection, recording);
    // Procedure P reads column A, so dropping A fails only when that definition commits. Dropping
    // B, which nothing depends on, must still succeed afterwards, and the INSERT into A must still
    // work.
    EXPECT_FALSE(runner.run("CREATE TABLE T (A INTEGER, B INTEGER);\n"
                            "SET TERM ^ ;\n"
                            "CREATE PROCEDURE P AS DECLARE X INTEGER; BEGIN SELECT A FROM T INTO :X; END^\n"
                            "SET TERM ; ^\n"
                            "ALTER TABLE T DROP A;\n"
                            "ALTER TABLE T DROP B;\n"
                            "INSERT INTO T (A) VALUES (1);\n"));
    EXPECT_EQ(runner.errorCount(), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "ALTER TABLE T DROP A");
    EXPECT_NE(errors[0].second.find("dependencies"), std::string::npos) << errors[0].second;
    // One field left in T: A kept and B dropped, so the second ALTER committed despite the first
    // one's failure.
    EXPECT_EQ(Query(observer, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T'").scalar().toInt(), 1);
    // The row inserted into A after both ALTERs was committed at the end of the run.
    EXPECT_EQ(Query(observer, "SELECT A FROM T").scalar().toInt(), 1);
}

TEST_F(ScriptRunnerTest, WorkIsCommittedByCommitByEachDefinitionAndAtTheEnd)
{
    std::vector<int> visible;
    ScriptCallbacks watching;
    // Only beforeStatement is set. Each entry is what observer sees just before the next statement
    // runs.
    watching.beforeStatement = [&](const QString &) { visible.push_back(committedRows()); };
    ScriptRunner runner(connection, watching);
    EXPECT_TRUE(runner.run("CREATE TABLE A (X INTEGER);\n"
                           "INSERT INTO A VALUES (1);\n"
                           "COMMIT;\n"
                           "INSERT INTO A VALUES (2);\n"
                           "CREATE TABLE B (Y INTEGER);\n"
                           "INSERT INTO A VALUES (3);\n"));
    // Worked through: before CREATE A the table is unknown (-1). Before INSERT 1 it is 0, because
    // the definition committed. Before COMMIT it is still 0. Before INSERT 2 it is 1. Before
    // CREATE B it is still 1, because INSERT 2 is pending. Before INSERT 3 it is 2, because
    // creating B committed INSERT 2. The run's final commit then makes 3.
    EXPECT_EQ(visible, (std::vector<int>{-1, 0, 0, 1, 1, 2}));
    EXPECT_EQ(committedRows(), 3);
}

// CONNECT naming the database already open must not attach again: CURRENT_CONNECTION is the same
// value before and after the run.
TEST_F(ScriptRunnerTest, ConnectToTheOpenDatabaseKeepsTheConnection)
{
    const QVariant attachment = Query(connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").scalar();
    ScriptRunner runner(connection, recording);
    EXPECT_TRUE(runner.run(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'geheim';\nCREATE TABLE A (X INTEGER);")
                               .arg(params.path)));
    EXPECT_EQ(Query(connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").scalar(), attachment);
    // 0 rather than -1: the table created after CONNECT went into the same database and was
    // committed.
    EXPECT_EQ(committedRows(), 0);
}

// After CONNECT to another file, the runner's connection points there. The observer, still on the
// first database, never sees table A, hence -1.
TEST_F(ScriptRunnerTest, ConnectToAnotherDatabaseRunsTheRestThereAndNeverShowsThePassword)
{
    const ConnectionParams other = blankDatabase("OTHER.FDB");
    ScriptRunner runner(connection, recording);
    EXPECT_TRUE(runner.run(QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'geheim';\nCREATE TABLE A (X INTEGER);")
                               .arg(other.path)));
    EXPECT_EQ(connection.params().path, other.path);
    EXPECT_EQ(committedRows(), -1);
    ASSERT_FALSE(before.empty());
    // The reported text of the CONNECT statement must not contain the password. Instead it carries
    // five asterisks in its place inside the quotes.
    EXPECT_EQ(before[0].find("geheim"), std::string::npos) << before[0];
    EXPECT_NE(before[0].find("PASSWORD '*****'"), std::string::npos) << before[0];

    // A separate attachment to the other file confirms that table A exists there and was
    // committed.
    Connection check;
    check.open(other);
    EXPECT_EQ(Query(check, "SELECT COUNT(*) FROM A").scalar().toInt(), 0);
}

// A comment-only script yields no statement: no callbacks, no successes, and run still returns
// true. ExecuteScript refuses the same situation below.
TEST_F(ScriptRunnerTest, AnEmptyScriptDoesNothing)
{
    ScriptRunner runner(connection, recording);
    EXPECT_TRUE(runner.run("  -- only a comment\n"));
    EXPECT_TRUE(before.empty());
    EXPECT_EQ(runner.successCount(), 0);
}

TEST_F(ScriptRunnerTest, ConnectWithoutCredentialsTakesTheConfiguredOnes)
{
    const ConnectionParams other = blankDatabase("OTHER.FDB");
    ConnectionParams configured = params;
    // Only the password differs from the fixture's params, so it shows whether CONNECT without
    // credentials carries over the ones the connection was opened with.
    configured.password = QStringLiteral("konfiguriert");
    Connection own;
    own.open(configured);
    ScriptRunner runner(own, recording);
    // Single quotes in the path are doubled, as an SQL string literal needs, so any path can be
    // written inside CONNECT '...'.
    EXPECT_TRUE(runner.run(QStringLiteral("CONNECT '%1';\nCREATE TABLE A (X INTEGER);").arg(QString(other.path).replace("'", "''"))));
    EXPECT_EQ(own.params().path, other.path);
    EXPECT_EQ(own.params().user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(own.params().password, QStringLiteral("konfiguriert"));
}

// ExecuteScript takes statements that still carry their terminators and logs each one's text
// without the terminator. For a failure it adds a block: STATEMENT header, the statement again,
// ERROR header, and the database message. Three statements with one failure therefore give 1 + 1 +
// 4 + 1 = 7 lines.
TEST_F(ScriptRunnerTest, ExecuteScriptLogsEveryStatementAndEachErrorWithItsStatement)
{
    QStringList log;
    EXPECT_FALSE(ExecuteScript(connection, {"CREATE TABLE A (X INTEGER);", "INSERT INTO NOSUCH VALUES (1);", "INSERT INTO A VALUES (2);"},
                               log));
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0], QStringLiteral("CREATE TABLE A (X INTEGER)"));
    EXPECT_EQ(log[1], QStringLiteral("INSERT INTO NOSUCH VALUES (1)"));
    EXPECT_EQ(log[2], QStringLiteral("------- STATEMENT --------"));
    EXPECT_EQ(log[3], QStringLiteral("INSERT INTO NOSUCH VALUES (1)"));
    EXPECT_EQ(log[4], QStringLiteral("-------   ERROR   --------"));
    EXPECT_TRUE(log[5].contains(QStringLiteral("NOSUCH"))) << log[5].toStdString();
    EXPECT_EQ(log[6], QStringLiteral("INSERT INTO A VALUES (2)"));
    EXPECT_EQ(committedRows(), 1) << "the statements around the failing one stay done";

    // RunScript leaves output untouched when every statement succeeds.
    QString output = QStringLiteral("unverändert");
    EXPECT_TRUE(RunScript(connection, {"INSERT INTO A VALUES (3);"}, output));
    EXPECT_EQ(output, QStringLiteral("unverändert")) << "the log is handed out only on failure";
    // Inserting the text 'x' into the INTEGER column fails. The output then begins with the
    // statement and its block, joined by newlines.
    EXPECT_FALSE(RunScript(connection, {"INSERT INTO A VALUES ('x');"}, output));
    EXPECT_TRUE(output.startsWith(QStringLiteral("INSERT INTO A VALUES ('x')\n------- STATEMENT --------\n"))) << output.toStdString();
}

// Only blank statements: ExecuteScript returns false, shows one information message through user,
// and logs nothing.
TEST_F(ScriptRunnerTest, ExecuteScriptRefusesAnEmptyScript)
{
    ScriptedUser user;
    QStringList log;
    EXPECT_FALSE(ExecuteScript(connection, {"  ", ""}, log));
    EXPECT_EQ(user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Nichts zu tun, Script ist leer!")});
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
