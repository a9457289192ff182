/*
 * Tests how TfrxIBODataset presents an EditableQuery to reports: which rows a range walk yields,
 * how field names and aliases are resolved, what a missing field or closed query reads as, how
 * column types map to report field types, and how long texts are copied out. Every test uses the
 * QueryAdapter fixture: a fresh database with three GAUE rows and a query opened over them in
 * GAUNR order. A dataset wraps that query and is driven in a fixed order: beginReport, then
 * first/eof/next, then endReport. Errors met along the way are collected in errors() rather than
 * thrown. The one exception is a missing query, which makes beginReport throw.
 */
#include "frxIBOSet.h"

#include "EditableQuery.h"
#include "Errors.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "Report.h"
#include "ReportTemplateReader.h"

#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Fixture whose open query holds exactly three rows in GAUNR order: row 0 Allgäu, row 1 Augsburg,
// row 2 Donau-Ries.
class QueryAdapter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // nr is bound to :P1, which fills both GAU_ID and GAUNR, so the ORDER BY GAUNR order
        // equals insertion order (1, 2, 3).
        int nr = 1;
        for (const char *gau : {"Allgäu", "Augsburg", "Donau-Ries"})
            data.exec(QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU, DBASEABGLEICH) "
                                     "VALUES (:P1, 3, :P1, :P2, 'N')"),
                      {nr++, QString::fromUtf8(gau)});
        query.setSql(QStringLiteral("SELECT GAU_ID, GAUNR, GAU, DBASEABGLEICH FROM GAUE ORDER BY GAUNR"));
        query.open();
    }

    // Members are built in declaration order, so the database exists before data and query take
    // its connection.
    FreshDatabase db;
    LeagueData data{db.connection()};
    EditableQuery query{db.connection()};
};

// ---------------------------------------------------------------- walking a range

struct WalkCase {
    // Used by PrintTo and as the generated test name, so it must be a valid gtest name without
    // spaces.
    const char *name;
    TfrxRangeBegin begin;
    TfrxRangeEnd end;
    // Copied into RangeEndCount; it is nonzero only in the reCount case.
    int count;
    // The query row set before the dataset is built, so rbCurrent and reCurrent have a row to
    // refer to.
    int startRow;
    QStringList rows;
    QString readAfterEnd; // what the last row's field reads once the walk ended
    int rowAfterRun;      // where the query stands once the run is over
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class RangeWalk : public QueryAdapter, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(RangeWalk, YieldsTheRowsOfItsRange)
{
    const WalkCase &c = GetParam();
    // Must come before the dataset is constructed and begun, because the walk's current-row bounds
    // are taken from where the query stands.
    query.setCurrentRow(c.startRow);
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    gaue.RangeBegin = c.begin;
    gaue.RangeEnd = c.end;
    gaue.RangeEndCount = c.count;

    // beginReport must precede first(); the walk and the read after it happen between beginReport
    // and endReport.
    gaue.beginReport();
    QStringList rows;
    for (gaue.first(); !gaue.eof(); gaue.next())
        rows << gaue.displayText(QStringLiteral("GAU"));
    EXPECT_EQ(rows, c.rows);
    // Checked before endReport, while the dataset still stands where the walk left it.
    EXPECT_EQ(gaue.displayText(QStringLiteral("GAU")), c.readAfterEnd);
    gaue.endReport();
    // Checked after endReport: e.g. current_to_last walks rows 1 and 2 but expects the query back
    // on row 1, while all_rows_end_on_the_last expects it left on row 2.
    EXPECT_EQ(query.currentRow(), c.rowAfterRun);
    EXPECT_TRUE(gaue.errors().isEmpty());
}

const QString kAllgaeu = QStringLiteral("Allgäu");
const QString kAugsburg = QStringLiteral("Augsburg");
const QString kDonau = QStringLiteral("Donau-Ries");

// Traced example for counted: rbFirst with count 2 yields Allgäu, Augsburg even though the query
// started on row 2; afterwards the field reads Donau-Ries and the query is still on row 2.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeWalk,
    ::testing::Values(WalkCase{"all_rows_end_on_the_last", rbFirst, reLast, 0, 0, {kAllgaeu, kAugsburg, kDonau}, kDonau, 2},
                      WalkCase{"current_row_only", rbCurrent, reCurrent, 0, 1, {kAugsburg}, kAugsburg, 1},
                      WalkCase{"first_to_current", rbFirst, reCurrent, 0, 1, {kAllgaeu, kAugsburg}, kAugsburg, 1},
                      WalkCase{"current_to_last", rbCurrent, reLast, 0, 1, {kAugsburg, kDonau}, kDonau, 1},
                      WalkCase{"counted", rbFirst, reCount, 2, 2, {kAllgaeu, kAugsburg}, kDonau, 2}),
    [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- fields

TEST_F(QueryAdapter, MissingFieldPrintsTheNoticeAndListsOneError)
{
    // ReportName supplies the "rfGaue: " prefix that the error list entry carries.
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    gaue.ReportName = QStringLiteral("rfGaue");
    Report report;
    report.setTemplate(ParseReportTemplate(R"(<report><page name="Page1">
        <data dataset="Gaue" height="6"><text w="60">[Gaue."GAU"]</text><text x="60">[Gaue."GAUX"]</text></data>
        </page></report>)",
                                           QStringLiteral("rfGaue.fr3")));
    report.addDataset(QStringLiteral("Gaue"), &gaue);

    // Each of the three data rows prints a GAU cell and a GAUX cell, so the notice appears three
    // times in the text. The error list still holds it only once.
    const PreparedReport pages = report.prepare();

    const QString notFound = QStringLiteral("Feld nicht gefunden: Gaue.\"GAUX\"");
    EXPECT_EQ(pages.text().count(notFound), 3) << pages.text().toStdString();
    EXPECT_TRUE(pages.text().contains(kDonau + QStringLiteral(" | ") + notFound));
    EXPECT_EQ(pages.errors, QStringList{QStringLiteral("rfGaue: ") + notFound});
    // A failed lookup through value() yields a null QVariant rather than the notice text.
    EXPECT_TRUE(gaue.value(QStringLiteral("GAUX")).isNull());
}

TEST_F(QueryAdapter, AliasesNameTheOfferedFields)
{
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    // An entry is either a plain column name or COLUMN=ALIAS. The alias replaces the column's own
    // name, so only GAUNR and NAME are offered.
    gaue.FieldAliases = {QStringLiteral("GAUNR"), QStringLiteral("GAU=NAME")};
    gaue.beginReport();
    gaue.first();
    EXPECT_EQ(gaue.fieldNames(), (QStringList{QStringLiteral("GAUNR"), QStringLiteral("NAME")}));
    // Lookup of "name" finds NAME, so field names match regardless of case.
    EXPECT_EQ(gaue.value(QStringLiteral("name")).toString(), kAllgaeu);
    // The aliased column is no longer reachable under its own name; this failed lookup is the one
    // error counted below.
    EXPECT_TRUE(gaue.value(QStringLiteral("GAU")).isNull());
    EXPECT_EQ(gaue.errors().size(), 1);
}

TEST_F(QueryAdapter, ClosedQueryAnswersWithTheQuotedFieldName)
{
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    gaue.beginReport();
    gaue.first();
    // Closing the query after first() makes the dataset answer with the quoted dataset.field text
    // instead of a value.
    query.close();
    EXPECT_EQ(gaue.displayText(QStringLiteral("GAU")), QStringLiteral("Gaue.\"GAU\""));
}

TEST_F(QueryAdapter, WithoutQueryTheRunStopsNamingTheDataset)
{
    // Built without a query; beginReport must throw an AppError instead of starting an empty walk.
    TfrxIBODataset gaue(QStringLiteral("Gaue"));
    try {
        gaue.beginReport();
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Gaue"))) << e.message().toStdString();
    }
}

TEST_F(QueryAdapter, FieldTypesFollowTheColumns)
{
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    gaue.beginReport();
    EXPECT_EQ(gaue.fieldType(QStringLiteral("GAU")), TfrxFieldType::String);
    EXPECT_EQ(gaue.fieldType(QStringLiteral("GAUNR")), TfrxFieldType::Numeric);
    EXPECT_EQ(gaue.fieldType(QStringLiteral("DBASEABGLEICH")), TfrxFieldType::Boolean);
    // An unknown field reports Numeric, not an error type.
    EXPECT_EQ(gaue.fieldType(QStringLiteral("NICHTDA")), TfrxFieldType::Numeric);
    EXPECT_FALSE(gaue.isBlobField(QStringLiteral("GAU")));
}

TEST_F(QueryAdapter, LongTextsGoIntoLinesOrAStream)
{
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    // The calculated field is computed from the query by the lambda. It returns bytes with CRLF
    // line ends and must be listed in FieldAliases to be offered.
    gaue.setCalculatedField(QStringLiteral("TEXT"), [](const EditableQuery &) {
        return QVariant(QByteArray("Erste Zeile\r\nZweite Zeile\r\n"));
    });
    gaue.FieldAliases = {QStringLiteral("GAU"), QStringLiteral("TEXT")};
    gaue.beginReport();
    gaue.first();
    QStringList lines;
    // Into a string list the text is split at CRLF, and the trailing empty piece is dropped.
    gaue.assignBlobTo(QStringLiteral("TEXT"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Erste Zeile"), QStringLiteral("Zweite Zeile")}));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    gaue.assignBlobTo(QStringLiteral("TEXT"), buffer);
    // Into a device the raw bytes are written and the device is rewound to position 0, so it can
    // be read at once.
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(buffer.readAll(), QByteArray("Erste Zeile\r\nZweite Zeile\r\n"));
}

// Details linked to a query re-read their parameters when the walk starts, also when the query
// already stands on its first row.
TEST_F(QueryAdapter, StartingTheWalkTellsTheQueryListeners)
{
    // Moving to the first row before the spy is attached means the single expected signal comes
    // from gaue.first() even though the row does not change.
    query.first();
    QSignalSpy moved(&query, &EditableQuery::currentRowChanged);
    TfrxIBODataset gaue(QStringLiteral("Gaue"), &query);
    gaue.beginReport();
    gaue.first();
    EXPECT_EQ(moved.count(), 1);
}

} // namespace
