/*
 * Checks the report templates of the FRReports directory against the report catalogue: each is
 * read and linted, laid out with generated sample rows, kept inside its printable area, kept from
 * breaking headings inside words and from leaving footers alone at the top of a sheet, and
 * exported to a spreadsheet and a PDF that must agree. TemplateFiles lists the files that the
 * TemplateFile suite runs over; TemplatesWithFooters narrows them for the footer test. SampleValue
 * invents a value from each field name, and LayOutSample feeds it to the layout. Table-driven lint
 * cases and a loop over every catalogued report check the linter and the catalogue.
 */
#include "ReportCatalogue.h"

#include "Errors.h"
#include "QtPrinters.h"
#include "Report.h"
#include "PrinterDefinition.h"
#include "ReportFormular.h"
#include "TempHome.h"
#include "ReportExport.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "TemplateLint.h"
#include "TemplateSample.h"
#include "TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- every template of FRReports

// The protocol templates of the dBase import and the empty-database builder are no reports of
// the catalogue; their own tests read them.
const QStringList kProtocolTemplates = {QStringLiteral("Importbericht.fr3"), QStringLiteral("LeereDatenbankBericht.fr3")};

// File names sorted by name, without the protocol templates, as strings so gtest can use them as
// parameters.
std::vector<std::string> TemplateFiles()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(TNX_FRREPORTS_DIR));
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        if (!kProtocolTemplates.contains(f.fileName()))
            files.push_back(f.fileName().toStdString());
    return files;
}

class TemplateFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TemplateFile, ReadsOnlyWhatTheCatalogueGivesItsReport)
{
    // TNX_FRREPORTS_DIR is a string literal, so the slash joins it at compile time.
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    ReportTemplate tpl;
    // A template that cannot be read throws AppError; catching it fails the test with the reader's
    // message instead of an uncaught exception.
    try {
        tpl = ReadReportTemplate(path);
    } catch (const AppError &e) {
        FAIL() << e.message().toStdString();
    }
    // The template's base name, without extension, must be the name of a catalogued report; a
    // negative index means none matches.
    const int report = ReportFormularFromName(QFileInfo(path).completeBaseName());
    ASSERT_GE(report, 0) << "a template of FRReports is named after its report";
    // The lint returns one text per problem; an empty list means the template reads only what the
    // catalogue gives its report.
    EXPECT_EQ(LintTemplate(tpl, report), QStringList());
    EXPECT_NE(tpl.findPage(QStringLiteral("Page1")), nullptr) << "the printer definition adjusts Page1";
}

INSTANTIATE_TEST_SUITE_P(FRReports, TemplateFile, ::testing::ValuesIn(TemplateFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             // The test name is the file name before its first dot, passed through
                             // TestNameOf.
                             return TestNameOf(info.param.substr(0, info.param.find('.')));
                         });

TEST(TemplateFiles, CoverTheReportsThatReadNoWindowOfTheirOwn)
{
    const std::vector<std::string> files = TemplateFiles();
    // Each of these reports must have a template file of its own name.
    for (const char *report : {"rfGaue", "rfDisziplinen", "rfVereine", "rfFehlendeErgebnismeldungen",
                               "rfPruefungsergebnis", "rfErgebnistabelle1", "rfErgebnistabelle2", "rfAnzahlStarts_ST",
                               "rfMannschaftenDurchschnitt", "rfLigaEinzelrangDurchschnitt",
                               "rfGruppeEinzelrangDurchschnitt", "rfEinzelrangJahrgang", "rfEinzelrangAlle",
                               "rfMannschaftenDurchschnittLigaGrp", "rfEinzelrangDurchschnittAlle",
                               "rfErgebnisseAlterVonBis", "rfMannschaftenOhneErgebnis", "rfBestschuetzen",
                               "rfWettkampfplan2"})
        EXPECT_NE(std::find(files.begin(), files.end(), std::string(report) + ".fr3"), files.end()) << report;
}

// ---------------------------------------------------------------- the lint itself

struct LintCase {
    // Becomes the test name, so it must be unique and a valid gtest name.
    const char *name;
    // The report whose catalogue entry the lint checks the body against.
    int report;
    const char *body; // inside <page>
    const char *problem; // part of the expected problem; empty: none
};

void PrintTo(const LintCase &c, std::ostream *os)
{
    *os << c.name;
}

class TemplateLintCase : public ::testing::TestWithParam<LintCase> {};

// Each body is wrapped in a report with a page named Page1, so only the body decides the outcome.
TEST_P(TemplateLintCase, FindsWhatTheReportIsNotGiven)
{
    const LintCase &c = GetParam();
    const ReportTemplate tpl = ParseReportTemplate(
        QByteArray("<report><page name=\"Page1\">") + c.body + "</page></report>", QStringLiteral("lint.fr3"));
    const QStringList problems = LintTemplate(tpl, c.report);
    // An empty problem text means the body must pass; otherwise exactly one problem must be found
    // and contain the given text.
    if (QByteArray(c.problem).isEmpty()) {
        EXPECT_EQ(problems, QStringList());
    } else {
        ASSERT_EQ(problems.size(), 1) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(problems.first().contains(QString::fromUtf8(c.problem))) << problems.first().toStdString();
    }
}

// Reading AktiveSaison."ZEHNTELWERTUNG" in a visible condition passes, while printing it in a text
// is flagged. COUNT(Zeilen) passes only where a band named Zeilen exists, and a table without list
// columns is reported "ohne Spalten".
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateLintCase,
    ::testing::Values(
        LintCase{"sound", rfFehlendeErgebnismeldungen,
                 R"(<reporttitle><text>[WettkampfTag] [AktiveSaison."SPORTJAHR"] [NumCopies] [Page]</text></reporttitle>
                    <pageheader visible='AktiveSaison."ZEHNTELWERTUNG" = &apos;J&apos;'><text>Zehntel</text></pageheader>
                    <data name="Zeilen" dataset="FehlendeErgebnismeldungen"><text>[FehlendeErgebnismeldungen."LIGA"]</text></data>
                    <summary><text>[COUNT(Zeilen)]</text></summary>)",
                 ""},
        LintCase{"misspelt_field", rfFehlendeErgebnismeldungen,
                 R"(<data dataset="FehlendeErgebnismeldungen"><text>[FehlendeErgebnismeldungen."LIGAX"]</text></data>)",
                 "LIGAX"},
        LintCase{"column_under_its_own_name", rfGaue,
                 R"(<table name="Liste" dataset="Gaue"/><summary><text>[AktiveSaison."ZENTELWERTUNG"]</text></summary>)",
                 "ZENTELWERTUNG"},
        LintCase{"dataset_of_another_report", rfGaue,
                 R"(<table name="Liste" dataset="Gaue"/><data dataset="Ergebnistabelle1"><text>x</text></data>)",
                 "Ergebnistabelle1"},
        LintCase{"variable_of_another_report", rfGaue,
                 R"(<table name="Liste" dataset="Gaue"/><summary><text>[IIF(RangTiefe > 0, 'a', 'b')]</text></summary>)",
                 "RangTiefe"},
        LintCase{"variable_in_a_condition", rfLigaEinzelrangDurchschnitt,
                 R"(<data dataset="fbAvgLigaEinzelrang" visible="Line &lt;= Rangtiefe"><text>x</text></data>)", ""},
        LintCase{"unknown_band", rfGaue, R"(<table name="Liste" dataset="Gaue"/><summary><text>[COUNT(Zeilen)]</text></summary>)",
                 "Zeilen"},
        LintCase{"window_fields_not_catalogued", rfWerHatNichtGesendet,
                 R"(<data dataset="WerHatNichtGesendet"><text>[WerHatNichtGesendet."VEREIN"]</text></data>)", "VEREIN"},
        LintCase{"table_without_list_columns", rfFehlendeErgebnismeldungen,
                 R"(<table dataset="FehlendeErgebnismeldungen"/>)", "ohne Spalten"},
        // Codes print as the windows show them: "Ja"/"Nein", a weekday's name, or nothing.
        LintCase{"yes_no_code", rfSaisonen,
                 R"(<data dataset="Saisonen"><text>Direktvergleich: [Saisonen."DIREKTVERGLEICH"]</text></data>)",
                 "DIREKTVERGLEICH\" druckt den gespeicherten Code"},
        LintCase{"yes_no_under_an_alias", rfSaisonen,
                 R"(<summary><text>[AktiveSaison."ZEHNTELWERTUNG"]</text></summary>)", "ZEHNTELWERTUNG"},
        LintCase{"weekday_code", rfTermindurchgaenge,
                 R"(<data dataset="Termindurchgänge"><text>[Termindurchgänge."NACHWOCHENTAG"]</text></data>)",
                 "NACHWOCHENTAG"},
        LintCase{"weekday_code_in_a_column", rfTermindurchgaenge,
                 R"(<table dataset="Termindurchgänge"><column caption="Tag" field="WOCHENTAG"/></table>)", "WOCHENTAG"},
        LintCase{"codes_as_words", rfSaisonen,
                 R"(<data dataset="Saisonen"><text>[IIF(Saisonen."AUSBLENDEN" = 'J', 'Ja', 'Nein')]</text>
                    <text visible='Saisonen."DIREKTVERGLEICH" = &apos;J&apos;'>Direktvergleich</text></data>)",
                 ""}),
    [](const ::testing::TestParamInfo<LintCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the catalogue's own consistency

TEST(ReportCatalogue, EveryDatasetAReportReadsIsDefined)
{
    // Runs over every report index, and the catalogue entry of each must carry its own index back.
    for (int report = 0; report < kReportFormularCount; ++report) {
        EXPECT_EQ(ReportCatalogue(report).report, report);
        for (const QString &name : ReportDatasetsOf(report))
            EXPECT_NE(FindReportDataset(name), nullptr) << name.toStdString() << " of " << report;
        // A detail link's master and its details must all be among the datasets the report reads.
        for (const ReportDetailLink &link : ReportCatalogue(report).details)
            for (const QString &name : QStringList{link.master} + link.details)
                EXPECT_TRUE(ReportDatasetsOf(report).contains(name)) << name.toStdString();
    }
    // These two reports read no datasets at all.
    EXPECT_TRUE(ReportDatasetsOf(rfNix).isEmpty());
    EXPECT_TRUE(ReportDatasetsOf(rfStandartdrucker).isEmpty());
}

} // namespace

// ---------------------------------------------------------------- every template lays out

namespace {
// Invents a value of a plausible type from the field name alone; the tests ignore the dataset
// name. The tests are checked in order, so a name containing TAG becomes a date even if it also
// contains ANZAHL.
QVariant SampleValue(const QString &field, int row)
{
    const QString f = field.toUpper();
    // Rows alternate between M and W: row 0 gives M, row 1 gives W.
    if (f == QLatin1String("GESCHLECHT"))
        return row % 2 ? QStringLiteral("W") : QStringLiteral("M");
    // row / 2 + 1 gives pairs: rows 0 and 1 give "Kurz 1", rows 2 and 3 give "Kurz 2".
    if (f.endsWith(QLatin1String("KURZNAME")))
        return QStringLiteral("Kurz %1").arg(row / 2 + 1);
    // Each row is one day later than the one before it.
    if (f.contains(QLatin1String("TAG")) || f.contains(QLatin1String("DATUM")))
        return QDate(2025, 10, 3 + row);
    // Scores fall by one per row: row 0 gives 390.5, row 3 gives 387.5.
    if (f.contains(QLatin1String("RINGE")) || f.contains(QLatin1String("DURCHSCHNITT")) || f == QLatin1String("MAX")
        || f == QLatin1String("BEST"))
        return 390.5 - row;
    // Identifiers, numbers and counts use the same pairing: rows 0 and 1 give 1, rows 2 and 3 give
    // 2.
    if (f.endsWith(QLatin1String("ID")) || f.endsWith(QLatin1String("NR")) || f.contains(QLatin1String("ANZAHL"))
        || f.contains(QLatin1String("STARTS")) || f.contains(QLatin1String("PUNKTE")) || f.contains(QLatin1String("REIHENFOLGE"))
        || f == QLatin1String("GEBJAHR") || f == QLatin1String("AALTER") || f.contains(QLatin1String("DURCHG"))
        || f.startsWith(QLatin1String("STAENDE")) || f.contains(QLatin1String("PROZENT")))
        return row / 2 + 1;
    // Any other field gives its lower-case name and the pair number, so field BEZEICHNUNG in row 0
    // gives "bezeichnung 1".
    return QStringLiteral("%1 %2").arg(field.toLower()).arg(row / 2 + 1);
}
} // namespace

// The template laid out with four sample rows in every dataset it is given; extra margins as a
// printer definition adds them.
PreparedReport LayOutSample(const QString &path, const QMarginsF &definitionMargins = {})
{
    // Four rows for every dataset, each value from SampleValue.
    return LayOutTemplateSample(
        path, [](const QString &, const QString &field, int row) { return SampleValue(field, row); }, 4, definitionMargins);
}

TEST_P(TemplateFile, LaysOutSampleRowsWithoutErrors)
{
    const PreparedReport pages = LayOutSample(QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam()));

    // The layout reports its expression and data problems in errors; none are allowed.
    EXPECT_EQ(pages.errors, QStringList());
    ASSERT_GE(pages.pageCount(), 1);
    // The page footer must show the real total, e.g. "Seite 1 von 3" for a three-page layout.
    EXPECT_TRUE(pages.text().contains(QStringLiteral("Seite 1 von %1").arg(pages.pageCount()))) << pages.text().toStdString();
    // The season's name comes from SampleValue's fallback for its first row.
    EXPECT_TRUE(pages.text().contains(QStringLiteral("bezeichnung 1"))) << "the season";
}

// Without a printer definition, with the one a new database carries and with wide margins:
// every item stays between the margins, and the rules reach as far as the widest text.
TEST_P(TemplateFile, KeepsEveryItemInsideThePrintableArea)
{
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    // Allowed overhang in millimetres, as the page size is read in mm, so rounding does not fail
    // an item.
    constexpr double tolerance = 0.05;
    // No extra margins, even ones of 10 mm, and uneven ones wider on the left than on the right.
    for (const QMarginsF &extra : {QMarginsF(), QMarginsF(10, 10, 10, 10), QMarginsF(25, 20, 5, 15)}) {
        SCOPED_TRACE(QStringLiteral("extra margins %1 %2 %3 %4").arg(extra.left()).arg(extra.top()).arg(extra.right()).arg(extra.bottom()).toStdString());
        const PreparedReport pages = LayOutSample(path, extra);
        ASSERT_GE(pages.pageCount(), 1);
        for (const PreparedPage &page : pages.pages) {
            const QSizeF size = page.sizeMm();
            // The printable area is the page less its own margins, which include the extra ones
            // given to the layout.
            const QRectF area(page.margins.left(), page.margins.top(), size.width() - page.margins.left() - page.margins.right(),
                              size.height() - page.margins.top() - page.margins.bottom());
            double textRight = 0, ruleRight = 0;
            for (const PreparedBand &band : page.bands)
                for (const PreparedItem &item : band.items) {
                    const QRectF r = item.rect;
                    EXPECT_TRUE(r.left() >= area.left() - tolerance && r.right() <= area.right() + tolerance
                                && r.top() >= area.top() - tolerance && r.bottom() <= area.bottom() + tolerance)
                        << "item \"" << item.text().toStdString() << "\" at " << r.left() << "," << r.top() << " "
                        << r.width() << "x" << r.height() << " leaves " << area.left() << "," << area.top() << " "
                        << area.width() << "x" << area.height();
                    // A cut or clipped item did not fit its rectangle, which the message reports
                    // with the width.
                    EXPECT_FALSE(item.cut || item.clip) << "\"" << item.text().toStdString() << "\" does not fit its "
                                                        << r.width() << " mm";
                    // Only non-empty texts count toward the right edge the rules must reach.
                    if (item.kind == ReportObjectKind::Text && !item.text().isEmpty())
                        textRight = std::max(textRight, r.right());
                    // A line of zero height is a horizontal rule; its right end is compared with
                    // the texts.
                    if (item.kind == ReportObjectKind::Line && r.height() == 0)
                        ruleRight = std::max(ruleRight, r.right());
                }
            // A page without rules has nothing to compare.
            if (ruleRight > 0) {
                EXPECT_GE(ruleRight + tolerance, textRight) << "the rules end before the text";
            }
        }
    }
}

// ---------------------------------------------------------------- footers and headings

namespace {
// Searches depth first, so a footer nested in any child band counts.
bool HasFooter(const std::vector<ReportBand> &bands)
{
    for (const ReportBand &b : bands)
        if (b.kind == ReportBandKind::Footer || HasFooter(b.children))
            return true;
    return false;
}

// The literal texts of a template's headings: column headers, band headers, table captions.
void HeadingLiterals(const std::vector<ReportBand> &bands, bool heading, QStringList &out)
{
    for (const ReportBand &b : bands) {
        // A heading band passes its state down, so texts in the children of a header are headings
        // too.
        const bool inHeading = heading || b.kind == ReportBandKind::ColumnHeader || b.kind == ReportBandKind::Header;
        // A text holding '[' contains an expression and is not a literal; literals are simplified
        // so runs of blanks become one space.
        if (inHeading)
            for (const ReportObject &o : b.objects)
                if (o.kind == ReportObjectKind::Text && !o.text.contains(QLatin1Char('[')))
                    out << o.text.simplified();
        // Table column captions count as headings wherever their band stands.
        for (const ReportTableColumn &c : b.columns)
            out << c.caption.simplified();
        HeadingLiterals(b.children, inHeading, out);
    }
}

QString WithoutBlanks(QString text)
{
    // Removes every whitespace character, so texts can be matched however their lines were broken.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}
} // namespace

// Reads every template at instantiation and keeps those with a footer band at any depth.
std::vector<std::string> TemplatesWithFooters()
{
    std::vector<std::string> files;
    for (const std::string &file : TemplateFiles()) {
        bool footers = false;
        for (const ReportPage &page : ReadReportTemplate(QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(file)).pages)
            footers = footers || HasFooter(page.bands);
        if (footers)
            files.push_back(file);
    }
    return files;
}

class TemplateWithFooters : public ::testing::TestWithParam<std::string> {};

// A group's or a list's footer never stands alone at the top of a sheet: at least one row of
// what it closes stands above it there. The rows run on until every footer met every place on
// the sheet.
TEST_P(TemplateWithFooters, FootersStandBelowARowOnTheirSheet)
{
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    // Details read their rows again for every master row: a few of them keep the sheets few.
    const int report = ReportFormularFromName(QFileInfo(path).completeBaseName());
    // Detail datasets are laid out again for each master row, so they get 3 rows instead of the
    // full count.
    QStringList details;
    for (const ReportDetailLink &link : ReportCatalogue(report).details)
        details << link.details;
    // Each count from 20 to 90 rows moves the page breaks by one row, so each footer meets many
    // places on the sheet.
    for (int rows = 20; rows <= 90; ++rows) {
        const PreparedReport pages = LayOutTemplateSample(
            path, [](const QString &, const QString &field, int row) { return SampleValue(field, row); },
            [&](const QString &dataset) { return details.contains(dataset) ? 3 : rows; });
        // Bands are checked in their order on the sheet: a Data band met sets rowAbove, and a
        // Footer before any Data band fails.
        for (size_t p = 0; p < pages.pages.size(); ++p) {
            bool rowAbove = false;
            for (const PreparedBand &band : pages.pages[p].bands) {
                rowAbove = rowAbove || band.kind == ReportBandKind::Data;
                EXPECT_TRUE(band.kind != ReportBandKind::Footer || rowAbove)
                    << rows << " rows: a footer \"" << (band.items.empty() ? std::string() : band.items.front().text().toStdString())
                    << "\" stands alone at the top of sheet " << p + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FRReports, TemplateWithFooters, ::testing::ValuesIn(TemplatesWithFooters()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return TestNameOf(info.param.substr(0, info.param.find('.')));
                         });

// Headings wrap between words only; a word wider than its column gets a smaller font.
TEST_P(TemplateFile, HeadingsWrapOnlyBetweenWords)
{
    // Collects the literal heading texts of all pages first, then looks for them in the laid-out
    // headers.
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    QStringList literals;
    for (const ReportPage &page : ReadReportTemplate(path).pages)
        HeadingLiterals(page.bands, false, literals);
    for (const QMarginsF &extra : {QMarginsF(), QMarginsF(10, 10, 10, 10), QMarginsF(25, 20, 5, 15)}) {
        const PreparedReport pages = LayOutSample(path, extra);
        for (const PreparedPage &page : pages.pages)
            for (const PreparedBand &band : page.bands) {
                if (band.kind != ReportBandKind::ColumnHeader && band.kind != ReportBandKind::Header)
                    continue;
                for (const PreparedItem &item : band.items) {
                    if (item.kind != ReportObjectKind::Text)
                        continue;
                    // An item matches a literal when both are equal without blanks, whatever line
                    // breaks the layout put in.
                    for (const QString &literal : std::as_const(literals)) {
                        if (WithoutBlanks(literal) == WithoutBlanks(item.text())) {
                            // Joining the lines with one space must restore the literal:
                            // "Durchschnitt" broken as "Durch" and "schnitt" joins to "Durch
                            // schnitt" and fails.
                            EXPECT_EQ(item.lines.join(QLatin1Char(' ')), literal)
                                << "\"" << literal.toStdString() << "\" is broken inside a word at "
                                << item.font.size << " pt in " << item.rect.width() << " mm";
                        }
                    }
                }
            }
    }
}

// ---------------------------------------------------------------- spreadsheets

// Every template written as a spreadsheet and read back by openpyxl, beside its PDF read back by
// pdftotext: each column holds a value, two neighbouring columns share a row somewhere (else the
// layout's grid leaked a column into the sheet that the page does not show), and the printed
// lines of text are the rows with values, one for one, each row's texts on its line.
TEST_P(TemplateFile, SpreadsheetHasNoColumnOrRowThePageDoesNotShow)
{
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    // A temporary home directory for the two exported files, so runs leave nothing behind.
    TempHome home;
    const PreparedReport prepared = LayOutSample(path);
    const QString xlsx = home.file(QStringLiteral("Liste.xlsx"));
    const QString pdf = home.file(QStringLiteral("Liste.pdf"));
    ASSERT_TRUE(ExportXlsx(prepared, xlsx));
    ASSERT_TRUE(ExportPdf(prepared, pdf));
    // One line per row: its cells separated by "|", texts marked "T" and numbers "N".
    const QStringList sheet = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:
    for row in ws.iter_rows(max_col=ws.max_column):
        print("|".join("" if c.value is None else ("T" if isinstance(c.value, str) else "N") + str(c.value) for c in row))
)"), xlsx}).split(QLatin1Char('\n'));
    // Each row's cells split at "|"; an empty cell stays an empty string, and empty output lines
    // are dropped.
    QList<QStringList> rows;
    for (const QString &line : sheet)
        if (!line.isEmpty())
            rows << line.split(QLatin1Char('|'));
    ASSERT_FALSE(rows.isEmpty());
    // openpyxl pads every row to max_column, so the first row's width holds for all rows.
    const qsizetype columns = rows.first().size();
    // value() returns an empty string past the end, so column c + 1 of the last column counts as
    // empty.
    const auto filled = [&](qsizetype row, qsizetype column) { return !rows[row].value(column).isEmpty(); };
    for (qsizetype c = 0; c < columns; ++c) {
        // The last column has no right neighbour, so its sharing check starts as passed.
        bool value = false, shared = c + 1 == columns;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            value = value || filled(r, c);
            shared = shared || (filled(r, c) && filled(r, c + 1));
        }
        EXPECT_TRUE(value) << "column " << c + 1 << " is empty";
        EXPECT_TRUE(shared) << "columns " << c + 1 << " and " << c + 2 << " never share a row";
    }

    QStringList printed;
    // pdftotext separates pages with form feeds, so both split lines; blank lines are dropped and
    // blanks simplified.
    for (const QString &line : RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                   .split(QRegularExpression(QStringLiteral("[\\n\\f]"))))
        if (!line.trimmed().isEmpty())
            printed << line.simplified();
    // Rows with only empty cells print no line and are left out before the one-for-one comparison.
    QList<QStringList> withValues;
    for (const QStringList &row : std::as_const(rows))
        if (!row.join(QString()).isEmpty())
            withValues << row;
    // The i-th printed line belongs to the i-th row with values; a count mismatch makes that
    // pairing meaningless.
    ASSERT_EQ(withValues.size(), printed.size()) << printed.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < printed.size(); ++i)
        for (const QString &cell : std::as_const(withValues[i]))
            if (cell.startsWith(QLatin1Char('T'))) {
                // Only text cells are checked against their line, with all blanks removed from
                // both sides.
                EXPECT_TRUE(WithoutBlanks(printed[i]).contains(WithoutBlanks(cell.mid(1))))
                    << "\"" << cell.mid(1).toStdString() << "\" is not on the printed line \"" << printed[i].toStdString() << "\"";
            }
}
