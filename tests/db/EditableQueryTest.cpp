/*
 * Exercises EditableQuery, and the DbGrid and bound controls built on it, against real Firebird
 * databases. The EditableQueryTest fixture creates a database of districts (GAUE) and clubs
 * (VEREINE) in a temporary home, and openClubs binds a query to it with key, generator and two
 * orderings. Tests drive edit, insert, post, cancel, search and batched fetching, then check both
 * the model and the stored rows. TwoUsersTest opens two connections through a TCP test server to
 * check conflicts between concurrent edits. Standalone tests check the German reading of server
 * errors and the refusal of input that does not fit a column.
 */
#include "Connection.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "Errors.h"
#include "IniFile.h"
#include "Query.h"
#include "ScriptedUser.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A small database of districts and clubs, enough to show every behaviour of the model.
class EditableQueryTest : public ::testing::Test
{
protected:
    // Each test gets a new database file under the temporary home. AS_BOOL gives a J/N column with
    // default N, AS_50 a 50-character limit, and ANZEIGE a computed column. The generator starts
    // at 100, so the first key drawn is known in advance.
    void SetUp() override
    {
        params.path = home.file(QStringLiteral("test.fdb"));
        Connection::createDatabase(params);
        db.open(params);
        for (const char *sql : {
                 "CREATE DOMAIN AS_BOOL AS CHAR(1) DEFAULT 'N' CHECK (VALUE IN ('J', 'N'))",
                 "CREATE DOMAIN AS_50 AS VARCHAR(50)",
                 "CREATE DOMAIN AN_INT AS INTEGER",
                 "CREATE TABLE GAUE (GAU_ID INTEGER NOT NULL PRIMARY KEY, GAUNR INTEGER, GAU AS_50)",
                 "CREATE TABLE VEREINE (VEREIN_ID INTEGER NOT NULL PRIMARY KEY, GAU_ID INTEGER, VEREINSNR INTEGER,"
                 " VEREIN AS_50 NOT NULL, SPERREN_MD AS_BOOL NOT NULL, MAXDURCHGAENGE AN_INT,"
                 " ANZEIGE COMPUTED BY (VEREIN || ' (' || VEREINSNR || ')'))",
                 "CREATE GENERATOR GEN_VEREINE_ID",
                 "CREATE GENERATOR GEN_GAUE_ID",
                 "INSERT INTO GAUE VALUES (1, 12, 'Süd')",
                 "INSERT INTO GAUE VALUES (2, 13, 'Nord')",
                 "INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, SPERREN_MD, MAXDURCHGAENGE) VALUES (1, 1, 12001, 'Adler', 'N', 2)",
                 "INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, SPERREN_MD, MAXDURCHGAENGE) VALUES (2, 1, 12002, 'Bären', 'J', 12)",
                 "INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, SPERREN_MD, MAXDURCHGAENGE) VALUES (3, 2, 13001, 'Schützenlust', 'N', 3)",
                 "SET GENERATOR GEN_VEREINE_ID TO 100"})
            db.execute(QString::fromUtf8(sql));
    }

    // The join to GAUE brings in the district name as a column that is not the clubs table's own.
    // The key link names the table and key used for edits. Ordering 0 sorts by name ascending and
    // ordering 1 descending; setOrdering(0) comes before open, so the first result is already
    // sorted.
    void openClubs(EditableQuery &q)
    {
        q.setSql(QStringLiteral("SELECT V.VEREIN_ID, V.GAU_ID, V.VEREINSNR, V.VEREIN, V.SPERREN_MD, V.MAXDURCHGAENGE,"
                                " V.ANZEIGE, G.GAU FROM VEREINE V JOIN GAUE G ON G.GAU_ID = V.GAU_ID FOR UPDATES"));
        q.setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
        q.setGeneratorLink(QStringLiteral("GEN_VEREINE_ID"));
        q.addOrdering(QStringLiteral("Verein"), QStringLiteral("V.VEREIN"));
        q.addOrdering(QStringLiteral("Verein absteigend"), QStringLiteral("V.VEREIN DESC"));
        q.setOrdering(0);
        q.open();
    }

    // fetchAll comes first so that rowCount covers every row, not only the first batch. The
    // fixture's rows give "Adler,Bären,Schützenlust".
    QString clubNames(EditableQuery &q)
    {
        q.fetchAll();
        QStringList names;
        for (int r = 0; r < q.rowCount(); ++r)
            names << q.valueAt(r, q.columnIndex(QStringLiteral("VEREIN"))).toString();
        return names.join(QLatin1Char(','));
    }

    TempHome home;
    ConnectionParams params;
    Connection db;
};
} // namespace

TEST_F(EditableQueryTest, ModelStaysConsistentThroughEditing)
{
    EditableQuery q(db);
    // The tester watches every signal the model sends and aborts at the first inconsistency, so
    // each step below also checks the model's structure.
    QAbstractItemModelTester tester(&q, QAbstractItemModelTester::FailureReportingMode::Fatal);
    openClubs(q);
    EXPECT_EQ(clubNames(q), QStringLiteral("Adler,Bären,Schützenlust"));
    EXPECT_EQ(q.value(QStringLiteral("SPERREN_MD")).toString(), QStringLiteral("N")) << "CHAR columns come without padding";
    EXPECT_EQ(q.column(q.columnIndex(QStringLiteral("SPERREN_MD"))).kind, EditableQuery::ColumnKind::Bool);
    EXPECT_FALSE(q.column(q.columnIndex(QStringLiteral("GAU"))).writable) << "joined columns are read-only";
    EXPECT_FALSE(q.column(q.columnIndex(QStringLiteral("ANZEIGE"))).writable) << "computed columns are read-only";

    // Row 1 in name order is Bären (12002). The check box is cleared through CheckStateRole, as a
    // view would do it, and one post writes both changes.
    q.setCurrentRow(1);
    q.edit();
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Bären 1862"));
    q.setData(q.index(1, q.columnIndex(QStringLiteral("SPERREN_MD"))), Qt::Unchecked, Qt::CheckStateRole);
    q.post();
    EXPECT_EQ(q.value(QStringLiteral("ANZEIGE")).toString(), QStringLiteral("Bären 1862 (12002)")) << "row is read back";
    // The stored CHAR(1) is trimmed before comparing.
    EXPECT_EQ(Query(db, QStringLiteral("SELECT SPERREN_MD FROM VEREINE WHERE VEREIN_ID = 2")).scalar().toString().trimmed(),
              QStringLiteral("N"));

    // Cancelling an insert must drop the row from the model again. Row 2 is then Schützenlust, and
    // removing it also deletes it from the table.
    q.insert();
    q.cancel();
    EXPECT_EQ(q.rowCount(), 3);
    q.setCurrentRow(2);
    q.remove();
    EXPECT_EQ(clubNames(q), QStringLiteral("Adler,Bären 1862"));
    EXPECT_EQ(Query(db, QStringLiteral("SELECT COUNT(*) FROM VEREINE")).scalar().toInt(), 2);
}

TEST_F(EditableQueryTest, KeyIsDrawnFromTheGeneratorWhenTheInsertBegins)
{
    EditableQuery q(db);
    openClubs(q);
    // The generator was set to 100, so the key drawn when the insert begins is 101, before
    // anything is posted.
    q.insert();
    EXPECT_EQ(q.state(), EditableQuery::State::Insert);
    EXPECT_EQ(q.value(QStringLiteral("VEREIN_ID")).toInt(), 101);
    EXPECT_EQ(q.value(QStringLiteral("SPERREN_MD")).toString(), QStringLiteral("N")) << "yes/no columns start as N";
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Neu"));
    // GAU_ID is given as the text "2". After post the row is read back through the join, so GAU
    // shows "Nord", the name of district 2.
    q.setValue(QStringLiteral("GAU_ID"), QStringLiteral("2"));
    q.setValue(QStringLiteral("VEREINSNR"), QStringLiteral("13002"));
    q.post();
    EXPECT_EQ(q.state(), EditableQuery::State::Browse);
    EXPECT_EQ(q.value(QStringLiteral("GAU")).toString(), QStringLiteral("Nord"));
    EXPECT_EQ(Query(db, QStringLiteral("SELECT VEREINSNR FROM VEREINE WHERE VEREIN_ID = 101")).scalar().toInt(), 13002);
}

TEST_F(EditableQueryTest, RefusedPostKeepsTheRowEditing)
{
    EditableQuery q(db);
    openClubs(q);
    int vetoes = 0;
    // The hook vetoes only its first call, while vetoes is still 0; every later call passes.
    // SilentAbort leaves the row in Insert with its input kept.
    q.beforePost = [&](EditableQuery &) {
        if (vetoes++ == 0)
            throw SilentAbort();
    };
    q.insert();
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Veto"));
    EXPECT_THROW(q.post(), SilentAbort);
    EXPECT_EQ(q.state(), EditableQuery::State::Insert);
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Veto"));

    // The database refuses a text its character set cannot hold; the input stays.
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Preis 5 €"));
    try {
        q.post();
        FAIL() << "posted";
    } catch (const DbError &e) {
        // The message starts with the general access text, and the driver's own text, which names
        // the transliteration failure, stays available separately.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Fehler beim Zugriff auf die Datenbank:"))) << e.message().toStdString();
        EXPECT_TRUE(e.driverText().contains(QStringLiteral("transliterate")));
    }
    EXPECT_EQ(q.state(), EditableQuery::State::Insert);
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Preis 5 €"));

    // A NOT NULL column left empty.
    q.setValue(QStringLiteral("VEREIN"), QVariant());
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), EditableQuery::State::Insert);
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Gut"));
    q.post();
    EXPECT_EQ(q.state(), EditableQuery::State::Browse);
}

TEST_F(EditableQueryTest, DetailFollowsTheMasterAndFillsTheLink)
{
    EditableQuery districts(db);
    districts.setSql(QStringLiteral("SELECT GAU_ID, GAUNR, GAU FROM GAUE ORDER BY GAU_ID"));
    districts.setKeyLink(QStringLiteral("GAUE"), QStringLiteral("GAU_ID"));
    districts.open();

    EditableQuery byColumn(db);
    byColumn.setSql(QStringLiteral("SELECT VEREIN_ID, GAU_ID, VEREIN, VEREINSNR, SPERREN_MD FROM VEREINE ORDER BY VEREIN_ID"));
    byColumn.setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    byColumn.setGeneratorLink(QStringLiteral("GEN_VEREINE_ID"));
    // byColumn follows the master by column: its GAU_ID must equal the master's GAU_ID. The empty
    // first argument means no parameters are bound.
    byColumn.setMaster(&districts, {}, {{QStringLiteral("GAU_ID"), QStringLiteral("GAU_ID")}});
    byColumn.open();

    EditableQuery byParam(db);
    byParam.setSql(QStringLiteral("SELECT VEREIN_ID, VEREIN FROM VEREINE WHERE GAU_ID = :GAU ORDER BY VEREIN_ID"));
    // byParam binds the master's GAU_ID to its :GAU parameter instead.
    byParam.setMaster(&districts, {{QStringLiteral("GAU"), QStringLiteral("GAU_ID")}});
    byParam.open();

    // The master stands on district 1 (Süd), which holds Adler and Bären. After next it stands on
    // district 2, which holds only Schützenlust, and both details follow.
    EXPECT_EQ(byColumn.rowCount(), 2);
    EXPECT_EQ(byParam.rowCount(), 2);
    districts.next();
    EXPECT_EQ(byColumn.rowCount(), 1);
    EXPECT_EQ(byParam.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Schützenlust"));

    // The new detail row takes GAU_ID 2 from the master. Once it is posted, byParam, refreshed,
    // finds two clubs in district 2: Schützenlust and Frei.
    byColumn.insert();
    EXPECT_EQ(byColumn.value(QStringLiteral("GAU_ID")).toInt(), 2) << "new detail rows carry the master's value";
    byColumn.setValue(QStringLiteral("VEREIN"), QStringLiteral("Frei"));
    byColumn.post();
    byParam.refresh();
    EXPECT_EQ(byParam.rowCount(), 2);
}

TEST_F(EditableQueryTest, SearchCriteriaAreBoundNeverSpliced)
{
    EditableQuery q(db);
    openClubs(q);
    struct Case {
        QString column, text;
        QString expected;
    };
    // Text criteria match anywhere in the value ("ä" finds Bären), and % works as a wildcard.
    // Quotes and SQL fragments are matched as plain text and find nothing. VEREINSNR, a plain
    // INTEGER, needs the whole number, so "12" finds nothing. MAXDURCHGAENGE, of the AN_INT
    // domain, matches "2" in both 2 and 12. "j" finds the J of Bären, and the joined GAU can be
    // searched too.
    const Case cases[] = {
        {QStringLiteral("VEREIN"), QStringLiteral("ä"), QStringLiteral("Bären")},
        {QStringLiteral("VEREIN"), QStringLiteral("Sch%lust"), QStringLiteral("Schützenlust")},
        {QStringLiteral("VEREIN"), QStringLiteral("x' OR 1=1 --"), QString()},
        {QStringLiteral("VEREIN"), QStringLiteral("'; DELETE FROM VEREINE; --"), QString()},
        {QStringLiteral("VEREINSNR"), QStringLiteral("12002"), QStringLiteral("Bären")},
        {QStringLiteral("VEREINSNR"), QStringLiteral("12"), QString()},
        {QStringLiteral("VEREINSNR"), QStringLiteral("1 OR 1=1"), QString()},
        {QStringLiteral("MAXDURCHGAENGE"), QStringLiteral("2"), QStringLiteral("Adler,Bären")},
        {QStringLiteral("SPERREN_MD"), QStringLiteral("j"), QStringLiteral("Bären")},
        {QStringLiteral("GAU"), QStringLiteral("Nor"), QStringLiteral("Schützenlust")},
    };
    for (const Case &c : cases) {
        q.enterSearch();
        q.clearCriteria();
        q.setValue(c.column, c.text);
        EXPECT_EQ(q.value(c.column).toString(), c.text);
        // The count taken before the search must agree with the rows the search then brings.
        const int counted = q.countRows();
        q.runSearch();
        EXPECT_EQ(clubNames(q), c.expected) << c.column.toStdString() << " " << c.text.toStdString();
        EXPECT_EQ(counted, q.rowCount());
    }
    // The injection cases deleted nothing, and empty criteria bring back all three rows.
    EXPECT_EQ(Query(db, QStringLiteral("SELECT COUNT(*) FROM VEREINE")).scalar().toInt(), 3);
    q.enterSearch();
    q.clearCriteria();
    q.runSearch();
    EXPECT_EQ(q.rowCount(), 3);
}

// A criterion as long as its field, or one shorter, is no longer than what the field holds:
// it finds the rows that hold it. A longer one finds nothing. Neither is refused as too long.
TEST_F(EditableQueryTest, SearchTextsUpToAndBeyondTheFieldsLengthSearchWithoutError)
{
    // WETTKAMPFNR is a VARCHAR(5) domain that '2.100' fills exactly, ABKUERZUNG a plain
    // VARCHAR(4), ZENTELWERTUNG a J/N flag and ANZAHL an INTEGER.
    for (const char *sql : {"CREATE DOMAIN AS_5 AS VARCHAR(5)",
                            "CREATE TABLE DISZIPLINEN (DISZIPLIN_ID INTEGER NOT NULL PRIMARY KEY, WETTKAMPFNR AS_5,"
                            " ABKUERZUNG VARCHAR(4), ZENTELWERTUNG AS_BOOL, ANZAHL INTEGER)",
                            "INSERT INTO DISZIPLINEN VALUES (1, '2.10', 'LG', 'N', 7)",
                            "INSERT INTO DISZIPLINEN VALUES (2, '2.100', 'LGA', 'J', 8)",
                            "INSERT INTO DISZIPLINEN VALUES (3, '1.10', 'LP', 'N', 9)"})
        db.execute(QString::fromUtf8(sql));
    EditableQuery q(db);
    q.setSql(QStringLiteral("SELECT DISZIPLIN_ID, WETTKAMPFNR, ABKUERZUNG, ZENTELWERTUNG, ANZAHL FROM DISZIPLINEN FOR UPDATES"));
    q.setKeyLink(QStringLiteral("DISZIPLINEN"), QStringLiteral("DISZIPLIN_ID"));
    q.addOrdering(QStringLiteral("Nr"), QStringLiteral("DISZIPLIN_ID"));
    q.setOrdering(0);
    q.open();
    struct Case {
        const char *column, *text;
        QList<int> found;
    };
    // Texts on WETTKAMPFNR match parts of values: "2.10" finds 2.10 and 2.100, and ".10" finds all
    // three. Texts longer than their column, up to the 50-character one, find nothing without an
    // error, and so does the 41-digit number on ANZAHL. "7%" shows a pattern working on an integer
    // column.
    const Case cases[] = {
        {"WETTKAMPFNR", "2.10", {1, 2}},        // one shorter than the field, partial match
        {"WETTKAMPFNR", "2.100", {2}},          // the field's length
        {"WETTKAMPFNR", ".10", {1, 2, 3}},
        {"WETTKAMPFNR", "2.1000", {}},          // longer than the field
        {"WETTKAMPFNR", "2.10%", {1, 2}},       // a pattern of its own as long as the field
        {"WETTKAMPFNR", "2.1000000000000000000000000000000000000000000000000", {}},
        {"ABKUERZUNG", "LGA", {2}},             // a field of exact match
        {"ABKUERZUNG", "LGAX", {}},             // its length
        {"ABKUERZUNG", "LGAXY", {}},            // longer
        {"ABKUERZUNG", "LG%_", {2}},            // a pattern of the field's length
        {"ABKUERZUNG", "LG%__", {}},            // a longer pattern
        {"ZENTELWERTUNG", "j", {2}},
        {"ZENTELWERTUNG", "JA", {}},            // longer than the flag
        {"ANZAHL", "12345678901234567890123456789012345678901", {}},
        {"ANZAHL", "7%", {1}},
        {"ANZAHL", "%00000000000000000000000000000000000000000", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.text);
        q.enterSearch();
        q.clearCriteria();
        q.setValue(QString::fromLatin1(c.column), QString::fromLatin1(c.text));
        // EXPECT_NO_THROW around the count turns a throw into a failed case and lets the loop go
        // on with the next one.
        EXPECT_NO_THROW(EXPECT_EQ(q.countRows(), c.found.size()));
        EXPECT_NO_THROW(q.runSearch());
        q.fetchAll();
        QList<int> found;
        for (int r = 0; r < q.rowCount(); ++r)
            found << q.valueAt(r, q.columnIndex(QStringLiteral("DISZIPLIN_ID"))).toInt();
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(EditableQueryTest, OrderingsAndRefreshKeepTheCurrentRow)
{
    EditableQuery q(db);
    openClubs(q);
    // Bären is current. After the switch to descending order it is still the current row, although
    // the rows have been reordered.
    q.setCurrentRow(1);
    q.setOrdering(1);
    EXPECT_EQ(clubNames(q), QStringLiteral("Schützenlust,Bären,Adler"));
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Bären"));
    // The change is made past the query, on the connection itself; refresh reads it and keeps the
    // same row current.
    db.execute(QStringLiteral("UPDATE VEREINE SET VEREINSNR = 99 WHERE VEREIN_ID = 2"));
    q.refresh();
    EXPECT_EQ(q.value(QStringLiteral("VEREINSNR")).toInt(), 99);
    // There are only two orderings, 0 and 1, so 7 is ignored and the ordering stays 1.
    q.setOrdering(7);
    EXPECT_EQ(q.ordering(), 1) << "only the fixed orderings can be chosen";
}

TEST_F(EditableQueryTest, LargeResultsAreFetchedInSteps)
{
    // One transaction inserts 1000 clubs, keys and numbers 1000 to 1999, named V1000 to V1999, all
    // in district 1 so the join keeps them. With the three fixture clubs that makes 1003 rows.
    db.startTransaction();
    Query ins(db, QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN, SPERREN_MD) VALUES (:ID, 1, :ID, :N, 'N')"));
    for (int i = 1000; i < 2000; ++i) {
        ins.setParam(QStringLiteral("ID"), i);
        ins.setParam(QStringLiteral("N"), QStringLiteral("V%1").arg(i));
        ins.execute();
    }
    db.commit();
    EditableQuery q(db);
    openClubs(q);
    // Opening fetches only the first batch. locateKey(1999) finds a key beyond it by fetching
    // further, and last() fetches to the end: 3 + 1000 = 1003 rows.
    EXPECT_EQ(q.fetchedRows(), EditableQuery::kFetchBatch);
    EXPECT_TRUE(q.canFetchMore());
    EXPECT_TRUE(q.locateKey(1999));
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("V1999"));
    q.last();
    EXPECT_EQ(q.fetchedRows(), 1003);
    EXPECT_TRUE(q.atEnd());
}

// Rows that fail part way (a selectable procedure that breaks off after 300 rows): the grid keeps
// the rows read, and the database error is shown, not taken for the end of the rows.
TEST_F(EditableQueryTest, AFetchThatFailsPartWayIsShownAndKeepsTheRowsRead)
{
    db.execute(QStringLiteral("CREATE EXCEPTION E_ABBRUCH 'Lesefehler nach Zeile 300'"));
    // ZEILEN yields NR 1 to 300 and then raises E_ABBRUCH instead of ending normally.
    db.execute(QStringLiteral("CREATE PROCEDURE ZEILEN RETURNS (NR INTEGER) AS BEGIN NR = 0; WHILE (NR < 300) DO BEGIN "
                              "NR = NR + 1; SUSPEND; END EXCEPTION E_ABBRUCH; END"));
    ScriptedUser user;
    EditableQuery q(db);
    q.setSql(QStringLiteral("SELECT NR, 'Zeile ' || NR AS TEXT FROM ZEILEN"));
    q.open();
    // The open must read one full batch without meeting the error; this holds only while the batch
    // is smaller than the 300 rows the procedure yields.
    ASSERT_EQ(q.fetchedRows(), EditableQuery::kFetchBatch);
    DbGrid grid;
    grid.setQuery(&q);
    grid.setColumns({{QStringLiteral("NR"), 60}, {QStringLiteral("TEXT"), 120}});
    grid.resize(300, 200);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    // Clicking row 0 gives the grid a current cell and the focus, so Ctrl+End has a position to
    // move from.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(q.index(0, q.columnIndex(QStringLiteral("NR")))).center());

    // Ctrl+End to the last row: the grid reads on, and the error is told once the grid is done.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(q.rowCount(), 300) << "the rows before the failure stay";
    EXPECT_FALSE(q.canFetchMore());
    // ScriptedUser records the messages shown to the user; exactly one error must have been shown.
    const QStringList errors = user.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Fehler beim Zugriff auf die Datenbank:\n"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Lesefehler nach Zeile 300"))) << errors[0].toStdString();
    // A second Ctrl+End finds nothing more to fetch. The grid stays on row 299, the last one read,
    // and shows no second error.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 299);
    EXPECT_EQ(q.currentRow(), 299);
    EXPECT_EQ(user.texts(QStringLiteral("error")).size(), 1) << "told once";

    // Moving to the end through the query: it stands on the last row read and raises the error.
    q.open();
    // open runs the procedure again. last() reads on until the error and throws DbError, yet the
    // query stands on row 299, whose TEXT is "Zeile 300" because rows count from 0 and NR from 1.
    EXPECT_THROW(q.last(), DbError);
    EXPECT_EQ(q.currentRow(), 299);
    EXPECT_EQ(q.value(QStringLiteral("TEXT")).toString(), QStringLiteral("Zeile 300"));
    EXPECT_EQ(q.state(), EditableQuery::State::Browse);
}

TEST_F(EditableQueryTest, GridLayoutIsSavedAndRestored)
{
    EditableQuery q(db);
    openClubs(q);
    DbGrid grid;
    grid.setQuery(&q);
    // Only VEREIN (200 wide) and VEREINSNR are made grid columns. saveLayout stores their order
    // and widths under the given key, and save writes the file.
    grid.setColumns({{QStringLiteral("VEREIN"), 200}, {QStringLiteral("VEREINSNR"), 80}});
    IniFile ini(home.file(QStringLiteral("FormDefaults.ini")));
    grid.saveLayout(ini, QStringLiteral("TfrVereine.gr1.GridLinks"));
    ASSERT_TRUE(ini.save());

    DbGrid other;
    other.setQuery(&q);
    // A second grid restores from a fresh read of the file. It gets the order VEREIN then
    // VEREINSNR and the width 200, and GAU, which was not among the saved columns, is hidden. An
    // unknown key returns false.
    EXPECT_TRUE(other.restoreLayout(IniFile(home.file(QStringLiteral("FormDefaults.ini"))),
                                    QStringLiteral("TfrVereine.gr1.GridLinks")));
    const QHeaderView *h = other.horizontalHeader();
    EXPECT_EQ(h->logicalIndex(0), q.columnIndex(QStringLiteral("VEREIN")));
    EXPECT_EQ(h->logicalIndex(1), q.columnIndex(QStringLiteral("VEREINSNR")));
    EXPECT_EQ(other.columnWidth(q.columnIndex(QStringLiteral("VEREIN"))), 200);
    EXPECT_TRUE(other.isColumnHidden(q.columnIndex(QStringLiteral("GAU"))));
    EXPECT_FALSE(other.restoreLayout(IniFile(home.file(QStringLiteral("FormDefaults.ini"))), QStringLiteral("Nix")));
}

TEST_F(EditableQueryTest, GridFollowsTheQueryAndEnterMovesToTheNextColumn)
{
    EditableQuery q(db);
    openClubs(q);
    DbGrid grid;
    grid.setQuery(&q);
    grid.setColumns({{QStringLiteral("VEREINSNR"), 80}, {QStringLiteral("VEREIN"), 200}});
    grid.show();
    // The current row is shared both ways: setting it on the query moves the grid, and choosing a
    // cell in the grid moves the query.
    q.setCurrentRow(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(q.index(0, q.columnIndex(QStringLiteral("VEREINSNR"))));
    EXPECT_EQ(q.currentRow(), 0);
    // Return moves one column to the right and stops at the last grid column; Shift+Return moves
    // back.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("VEREIN")));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("VEREIN"))) << "last column: stays";
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("VEREINSNR")));

    // A row being edited is left before the grid goes to another row: untouched, it is given up.
    q.edit();
    grid.setCurrentIndex(q.index(2, q.columnIndex(QStringLiteral("VEREIN"))));
    EXPECT_FALSE(q.isEditing());
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(EditableQueryTest, BoundEditsWriteOnlyWhileEditing)
{
    EditableQuery q(db);
    openClubs(q);
    DbEdit name(&q, QStringLiteral("VEREIN"));
    DbCheckBox locked(&q, QStringLiteral("SPERREN_MD"), QStringLiteral("Sperren"));
    // The edit shows the current row's value and is read-only while the query browses; next()
    // updates it.
    EXPECT_EQ(name.text(), QStringLiteral("Adler"));
    EXPECT_TRUE(name.isReadOnly());
    q.next();
    EXPECT_EQ(name.text(), QStringLiteral("Bären"));
    EXPECT_TRUE(locked.isChecked());
    locked.click();
    EXPECT_TRUE(locked.isChecked()) << "browsing: the box does not change the row";

    q.edit();
    EXPECT_FALSE(name.isReadOnly());
    // selectAll followed by typing replaces "Bären" with "Baer", and the click turns J into N.
    // Both changes reach the query at once, before the post stores them.
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Baer"));
    locked.click();
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Baer"));
    EXPECT_EQ(q.value(QStringLiteral("SPERREN_MD")).toString(), QStringLiteral("N"));
    q.post();

    // Search mode clears the edit, and what is typed becomes the criterion for VEREIN. "lust"
    // finds only Schützenlust, which the edit then shows.
    q.enterSearch();
    EXPECT_EQ(name.text(), QString());
    QTest::keyClicks(&name, QStringLiteral("lust"));
    EXPECT_EQ(q.criterion(QStringLiteral("VEREIN")), QStringLiteral("lust"));
    q.runSearch();
    EXPECT_EQ(name.text(), QStringLiteral("Schützenlust"));
}

namespace {
// Two users on one database through a Firebird server (scripts/test starts one on loopback).
class TwoUsersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The port of the test server comes from the environment; without it every test of this
        // fixture is skipped. The password falls back to a fixed text.
        const QString port = qEnvironmentVariable("TORNALBEX_TEST_FB_PORT");
        if (port.isEmpty())
            GTEST_SKIP() << "TORNALBEX_TEST_FB_PORT is not set: no Firebird test server (scripts/test starts one)";
        ConnectionParams params;
        params.protocol = ConnectionParams::Protocol::Tcp;
        params.server = QStringLiteral("127.0.0.1");
        params.port = port;
        params.path = dir.filePath(QStringLiteral("TWO.FDB"));
        params.password = qEnvironmentVariable("TNX_TEST_FB_PASSWORD", QStringLiteral("plumbtree"));
        // Both connections open the same new database, one for each user. The rows offer a CHAR, a
        // text BLOB and a NULL to edit.
        Connection::createDatabase(params);
        first.open(params);
        second.open(params);
        for (const char *sql : {"CREATE TABLE VEREINE (VEREIN_ID INTEGER NOT NULL PRIMARY KEY, VEREIN VARCHAR(50),"
                                " KUERZEL CHAR(10), NOTIZ BLOB SUB_TYPE TEXT, ORT VARCHAR(50))",
                                "INSERT INTO VEREINE VALUES (1, 'Adler', 'ADL', 'alt', NULL)",
                                "INSERT INTO VEREINE VALUES (2, 'Bären', 'BAE', NULL, 'Nord')"})
            first.execute(QString::fromUtf8(sql));
        // Both queries read the same rows through their own connection and stand on Adler, row 1,
        // before each test.
        for (EditableQuery *q : {&mine, &theirs}) {
            q->setSql(QStringLiteral("SELECT VEREIN_ID, VEREIN, KUERZEL, NOTIZ, ORT FROM VEREINE ORDER BY VEREIN_ID"));
            q->setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
            q->open();
            q->first();
        }
    }

    // Reads a column of row 1 as it is stored, through the first connection.
    QVariant stored(const char *column)
    {
        return Query(first, QStringLiteral("SELECT %1 FROM VEREINE WHERE VEREIN_ID = 1").arg(QLatin1String(column))).scalar();
    }

    QTemporaryDir dir;
    Connection first;
    Connection second;
    EditableQuery mine{first};
    EditableQuery theirs{second};
};
} // namespace

TEST_F(TwoUsersTest, SecondPostOfTheSameFieldIsRefusedAndShowsTheStoredRow)
{
    // Both users change VEREIN, starting from the same value, and the first post wins.
    mine.edit();
    mine.setValue(QStringLiteral("VEREIN"), QStringLiteral("Adler 1"));
    theirs.edit();
    theirs.setValue(QStringLiteral("VEREIN"), QStringLiteral("Adler 2"));
    mine.post();
    try {
        // The second post is refused with the message for a concurrent change. Its query returns
        // to Browse showing the stored row, so a new edit starts from "Adler 1" and goes through.
        theirs.post();
        FAIL() << "the second post overwrote the first";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder gelöscht"));
    }
    EXPECT_EQ(stored("VEREIN").toString(), QStringLiteral("Adler 1"));
    EXPECT_EQ(theirs.state(), EditableQuery::State::Browse);
    EXPECT_EQ(theirs.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Adler 1")) << "the row was read again";
    // Now that it shows the stored row, the edit goes through.
    theirs.edit();
    theirs.setValue(QStringLiteral("VEREIN"), QStringLiteral("Adler 2"));
    theirs.post();
    EXPECT_EQ(stored("VEREIN").toString(), QStringLiteral("Adler 2"));
}

TEST_F(TwoUsersTest, EditsOfOtherFieldsMeetWithoutConflict)
{
    // Table of the edits the two users make on row 1: columns apart, so both stand.
    mine.edit();
    // One user changes KUERZEL and NOTIZ, the other ORT. Both posts succeed, and each column keeps
    // its own user's value.
    mine.setValue(QStringLiteral("KUERZEL"), QStringLiteral("ADL2"));
    mine.setValue(QStringLiteral("NOTIZ"), QStringLiteral("neu"));
    theirs.edit();
    theirs.setValue(QStringLiteral("ORT"), QStringLiteral("Süd"));
    mine.post();
    theirs.post();
    EXPECT_EQ(stored("KUERZEL").toString().trimmed(), QStringLiteral("ADL2"));
    EXPECT_EQ(stored("NOTIZ").toString(), QStringLiteral("neu"));
    EXPECT_EQ(stored("ORT").toString(), QStringLiteral("Süd"));
    EXPECT_EQ(theirs.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("ADL2")) << "the post read the row again";

    // A NULL that another user filled is a change too.
    theirs.edit();
    // Now both change ORT. West is posted first, so Ost is refused and West stays.
    theirs.setValue(QStringLiteral("ORT"), QStringLiteral("West"));
    mine.edit();
    mine.setValue(QStringLiteral("ORT"), QStringLiteral("Ost"));
    theirs.post();
    EXPECT_THROW(mine.post(), AppError);
    EXPECT_EQ(stored("ORT").toString(), QStringLiteral("West"));
}

TEST_F(TwoUsersTest, EditOfARowDeletedMeanwhileIsRefusedAndTheRowLeaves)
{
    theirs.edit();
    theirs.setValue(QStringLiteral("VEREIN"), QStringLiteral("Geister"));
    // One user deletes the row while the other edits it. That post is refused, and after fetchAll
    // the second query shows only Bären and stands in Browse.
    mine.remove();
    EXPECT_THROW(theirs.post(), AppError);
    EXPECT_EQ(Query(first, QStringLiteral("SELECT COUNT(*) FROM VEREINE")).scalar().toInt(), 1);
    theirs.fetchAll();
    EXPECT_EQ(theirs.rowCount(), 1) << "the deleted row is no longer shown";
    EXPECT_EQ(theirs.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Bären"));
    EXPECT_EQ(theirs.state(), EditableQuery::State::Browse);
}

// ---------------------------------------------------------------- input checks and messages

TEST(DbMessages, CommonServerErrorsReadInGermanWithTheFieldsLabel)
{
    // Labels VEREIN; every other column gets an empty label, and messages then use the column name
    // as it is, as the SPERREN_MD case shows.
    const ColumnLabel label = [](const QString &column) {
        return column == QLatin1String("VEREIN") ? QStringLiteral("Vereinsname") : QString();
    };
    const struct {
        const char *server;
        const char *german; // empty: not one of the common errors
    } cases[] = {
        {"validation error for column \"VEREINE\".\"VEREIN\", value \"*** null ***\"",
         "Das Feld „Vereinsname“ muss ausgefüllt werden."},
        {"validation error for column \"VEREINE\".\"SPERREN_MD\", value \"X\"",
         "Der Wert ist für das Feld „SPERREN_MD“ nicht zulässig."},
        {"violation of PRIMARY or UNIQUE KEY constraint \"UQ_GAUNR\" on table \"GAUE\"\n"
         "Problematic key value is (\"GAUNR\" = 12)",
         "Den Wert 12 für „GAUNR“ gibt es schon in einem anderen Datensatz."},
        {"arithmetic exception, numeric overflow, or string truncation\nstring right truncation\n"
         "expected length 5, actual 7",
         "Ein Text ist zu lang für sein Feld (höchstens 5 Zeichen)."},
        {"arithmetic exception, numeric overflow, or string truncation\nstring right truncation\n"
         "expected length 50, actual 60\ncolumn \"VEREINE\".\"VEREIN\"",
         "Der Text für das Feld „Vereinsname“ ist zu lang (höchstens 50 Zeichen)."},
        {"violation of FOREIGN KEY constraint \"FK_PASS\" on table \"PASS\"\n"
         "Foreign key references are present for the record",
         "Der Datensatz kann nicht gelöscht oder geändert werden: Datensätze der Tabelle PASS verweisen noch darauf."},
        {"deadlock\nupdate conflicts with concurrent update\nconcurrent transaction number is 12",
         "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder gelöscht"},
        {"arithmetic exception, numeric overflow, or string truncation\nnumeric value is out of range",
         "Eine Zahl ist zu groß für ihr Feld."},
        {"conversion error from string \"abc\"", "„abc“ ist keine gültige Zahl und kein gültiges Datum."},
        {"Dynamic SQL Error\nSQL error code = -104\nToken unknown", ""},
    };
    // The translations take their details from the server text: key value 12 and column GAUNR from
    // the "Problematic key value" line, and the limit from "expected length 5". When a column line
    // follows, the field's label is named.
    for (const auto &c : cases)
        EXPECT_EQ(GermanDbMessage(QString::fromUtf8(c.server), label), QString::fromUtf8(c.german)) << c.server;
}

TEST_F(EditableQueryTest, TextThatIsNoNumberIsRefusedNamingTheField)
{
    // Adds a DATE and a DOUBLE column, so dates and decimals are checked too.
    db.execute(QStringLiteral("ALTER TABLE VEREINE ADD GEGRUENDET DATE"));
    db.execute(QStringLiteral("ALTER TABLE VEREINE ADD BEITRAG DOUBLE PRECISION"));
    EditableQuery q(db);
    q.setSql(QStringLiteral("SELECT VEREIN_ID, VEREINSNR, VEREIN, SPERREN_MD, MAXDURCHGAENGE, GEGRUENDET, BEITRAG "
                            "FROM VEREINE FOR UPDATES"));
    q.setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    // The caption ends in a colon; the refusal names "Durchgänge" without it. Columns without a
    // caption are named by their column name.
    q.setFieldCaption(QStringLiteral("MAXDURCHGAENGE"), QStringLiteral("Durchgänge:"));
    q.open();
    const struct {
        const char *column;
        const char *typed;
        const char *refusal; // empty: stored
        QVariant stored;
    } cases[] = {
        {"MAXDURCHGAENGE", "zwölf", "„zwölf“ ist keine gültige Zahl für das Feld „Durchgänge“.", {}},
        {"MAXDURCHGAENGE", " 12 ", "", 12},
        {"MAXDURCHGAENGE", "", "", QVariant()},
        {"VEREINSNR", "abc", "„abc“ ist keine gültige Zahl für das Feld „VEREINSNR“.", {}},
        {"VEREINSNR", "-7", "", -7},
        {"BEITRAG", "1,5", "", 1.5},
        {"BEITRAG", "1,5x", "„1,5x“ ist keine gültige Zahl für das Feld „BEITRAG“.", {}},
        {"GEGRUENDET", "31.02.2020", "„31.02.2020“ ist kein gültiges Datum für das Feld „GEGRUENDET“.", {}},
        {"GEGRUENDET", "1.5.2020", "", QDate(2020, 5, 1)},
    };
    // German locale, so that "1,5" reads as 1.5 and "1.5.2020" as 1 May 2020; it is set back to C
    // after the loop.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        // Each case starts again on the first row in Edit and changes one column.
        q.first();
        q.edit();
        q.setValue(column, QString::fromUtf8(c.typed));
        // A refusal is an AppError raised at post. The row stays in Edit and is then cancelled, so
        // the next case starts clean. Accepted cases are read back from VEREIN_ID 1: " 12 " gives
        // 12, an empty text NULL, and "-7" gives -7.
        if (*c.refusal) {
            try {
                q.post();
                ADD_FAILURE() << "stored: " << c.typed;
            } catch (const AppError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
            }
            EXPECT_EQ(q.state(), EditableQuery::State::Edit) << "the input stays for correction";
            q.cancel();
        } else {
            q.post();
            Query read(db, QStringLiteral("SELECT %1 FROM VEREINE WHERE VEREIN_ID = 1").arg(column));
            read.open();
            ASSERT_TRUE(read.next());
            if (c.stored.isNull())
                EXPECT_TRUE(read.value(0).isNull()) << c.column << " " << c.typed;
            else
                EXPECT_EQ(read.value(0), c.stored) << c.column << " " << c.typed;
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(EditableQueryTest, EditsTakeOnlyWhatTheColumnHolds)
{
    EditableQuery q(db);
    openClubs(q);
    DbEdit number(&q, QStringLiteral("VEREINSNR"));
    DbEdit name(&q, QStringLiteral("VEREIN"));
    q.edit();
    number.selectAll();
    // The number edit filters keys, so "1a2b3" becomes "123". The name edit takes its limit of 50
    // from the AS_50 domain, and 60 typed characters leave 50 in the query.
    QTest::keyClicks(&number, QStringLiteral("1a2b3"));
    EXPECT_EQ(number.text(), QStringLiteral("123")) << "letters do not reach a number field";
    EXPECT_EQ(name.maxLength(), 50);
    name.selectAll();
    QTest::keyClicks(&name, QString(60, QLatin1Char('x')));
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString().size(), 50);
    q.post();

    // Search criteria stay free text.
    q.enterSearch();
    // In search mode the number edit takes any text, so "12*" stays whole as the criterion.
    QTest::keyClicks(&number, QStringLiteral("12*"));
    EXPECT_EQ(q.criterion(QStringLiteral("VEREINSNR")), QStringLiteral("12*"));
    q.cancel();

    // What a program sets past the edits is refused before the server sees it.
    q.edit();
    // setValue goes past the edit's limits. 51 characters are refused at post with an AppError
    // that names the caption "Verein", so the server never sees them.
    q.setFieldCaption(QStringLiteral("VEREIN"), QStringLiteral("Verein"));
    q.setValue(QStringLiteral("VEREIN"), QString(51, QLatin1Char('y')));
    try {
        q.post();
        FAIL() << "posted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Text für das Feld „Verein“ ist zu lang (höchstens 50 Zeichen)."));
    }
    q.cancel();
}

TEST_F(EditableQueryTest, ServerRefusalsNameTheField)
{
    // A unique constraint on MAXDURCHGAENGE, so a second 12 clashes with Bären.
    db.execute(QStringLiteral("ALTER TABLE VEREINE ADD CONSTRAINT UQ_VEREINE_KURZ UNIQUE (MAXDURCHGAENGE)"));
    EditableQuery q(db);
    openClubs(q);
    q.setFieldCaption(QStringLiteral("VEREIN"), QStringLiteral("Verein:"));
    q.setFieldCaption(QStringLiteral("MAXDURCHGAENGE"), QStringLiteral("Durchgänge"));
    q.insert();
    // With only GAU_ID set, VEREIN is NULL. The server's validation error is translated naming
    // "Verein", the caption without its colon, and the server's text is kept inside the message.
    q.setValue(QStringLiteral("GAU_ID"), 1);
    try {
        q.post();
        FAIL() << "posted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Das Feld „Verein“ muss ausgefüllt werden."))) << e.message().toStdString();
        EXPECT_TRUE(e.driverText().contains(QStringLiteral("validation error"))) << "the server's text stays as detail";
        EXPECT_TRUE(e.message().contains(e.driverText()));
    }
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Neu"));
    // 12 is already Bären's value, so the unique violation is read naming the caption
    // "Durchgänge".
    q.setValue(QStringLiteral("MAXDURCHGAENGE"), 12);
    try {
        q.post();
        FAIL() << "posted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Den Wert 12 für „Durchgänge“ gibt es schon in einem anderen Datensatz.")))
            << e.message().toStdString();
    }
    q.cancel();
}

TEST_F(EditableQueryTest, DuplicateNumbersAreRefusedNamingTheRowThatHoldsThem)
{
    EditableQuery q(db);
    openClubs(q);
    // VEREINSNR is checked for duplicates, and a holder is named by its VEREIN: 12002 belongs to
    // Bären, so it is refused, while 12003 is free.
    q.setUniqueColumn(QStringLiteral("VEREINSNR"), QStringLiteral("VEREIN"));
    q.setFieldCaption(QStringLiteral("VEREINSNR"), QStringLiteral("VereinNr"));
    q.insert();
    q.setValue(QStringLiteral("GAU_ID"), 1);
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Falke"));
    q.setValue(QStringLiteral("VEREINSNR"), QStringLiteral("12002"));
    try {
        q.post();
        FAIL() << "posted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("„VereinNr“ 12002 ist schon vergeben an „Bären“."));
    }
    q.setValue(QStringLiteral("VEREINSNR"), QStringLiteral("12003"));
    q.post();

    // A row keeps its own number; taking another's is refused.
    ASSERT_TRUE(q.locateKey(1));
    q.edit();
    q.setValue(QStringLiteral("VEREIN"), QStringLiteral("Adler 1900"));
    q.post();
    q.edit();
    q.setValue(QStringLiteral("VEREINSNR"), 13001);
    EXPECT_THROW(q.post(), AppError);
    q.cancel();
}

TEST_F(EditableQueryTest, EnterInACellEditorMovesToTheNextColumnAndTypingARowNeedsNoMouse)
{
    EditableQuery q(db);
    openClubs(q);
    // New rows get GAU_ID 1, so they join a district although the grid shows no column for it.
    q.setDefaultValue(QStringLiteral("GAU_ID"), 1);
    DbGrid grid;
    grid.setQuery(&q);
    grid.setColumns({{QStringLiteral("VEREINSNR"), 80}, {QStringLiteral("VEREIN"), 200}, {QStringLiteral("MAXDURCHGAENGE"), 80}});
    grid.show();
    q.insert();
    grid.setCurrentIndex(q.index(q.currentRow(), q.columnIndex(QStringLiteral("VEREINSNR"))));
    grid.edit(grid.currentIndex());
    // Types into the open cell editor and presses Return. The deferred deletes are delivered so a
    // closed editor is destroyed, and the next findChild sees only an editor opened since then.
    const auto typeIntoEditor = [&](const QString &text) {
        auto *editor = grid.viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr) << "an editor is open";
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A letter in a number is refused naming the field, not dropped; the cursor stays in the cell.
    ScriptedUser user;
    // A letter in the number is refused with one message naming the field, and the cell stays on
    // VEREINSNR.
    typeIntoEditor(QStringLiteral("x14001"));
    EXPECT_EQ(user.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("„x14001“ ist keine gültige Zahl für das Feld „VEREINSNR“.")});
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("VEREINSNR")));
    // Each accepted value moves one column on: 14001 to VEREIN, Falke to MAXDURCHGAENGE. The 4 in
    // the last column leaves the cell there and opens no editor, and the post stores all three
    // values.
    typeIntoEditor(QStringLiteral("14001"));
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("VEREIN")));
    typeIntoEditor(QStringLiteral("Falke"));
    typeIntoEditor(QStringLiteral("4"));
    EXPECT_EQ(grid.currentIndex().column(), q.columnIndex(QStringLiteral("MAXDURCHGAENGE"))) << "last column: nothing more";
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit *>(), nullptr) << "no editor opens after the last column";
    q.post();
    EXPECT_EQ(q.value(QStringLiteral("VEREINSNR")).toInt(), 14001);
    EXPECT_EQ(q.value(QStringLiteral("VEREIN")).toString(), QStringLiteral("Falke"));
    EXPECT_EQ(q.value(QStringLiteral("MAXDURCHGAENGE")).toInt(), 4);
}
