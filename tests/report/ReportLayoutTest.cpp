/*
 * Checks how Report lays out a template over its datasets: band order, page breaks, group totals,
 * master and detail rows, growing and shrinking text, headings and footers kept with their rows,
 * tables, scaling and error reporting. Most cases build XML with SmallPage, whose 10 mm margins
 * leave a body from y = 10 to y = 110 mm. PrepareXml then sets the template, lets the case
 * register datasets, hooks and variables, and calls prepare. Results are checked by text (pages
 * under '=== Seite n ===' lines, one band per line, items joined by ' | ', as Golden shows) or by
 * band and item geometry in mm.
 */
#include "Errors.h"
#include "Report.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// Expected text of GroupTemplateXml over LeagueTable. The sums follow from the rows: 1500 + 1450 +
// 1400 = 4350 for league A, and the eight B teams from 1380 down to 1310 make 10760, giving a
// total of 15110. Page 1's footer already names the total of 2 pages.
QString Golden()
{
    return QStringLiteral(
        "=== Seite 1 ===\n"
        "Ergebnisliste\n"
        "Kreis Nord\n"
        "Mannschaft | Ringe\n"
        "Liga A\n"
        "1. | SV Adler 1 | 1.500\n"
        "2. | SV Bär 2 | 1.450\n"
        "3. | Schützengilde Cölbe | 1.400\n"
        "Summe A | 4.350\n"
        "Liga B\n"
        "1. | Dorf 1 | 1.380\n"
        "2. | Eiche 1 | 1.370\n"
        "3. | Falke 1 | 1.360\n"
        "4. | Greif 1 | 1.350\n"
        "5. | Hubertus 1 | 1.340\n"
        "Seite 1 von 2\n"
        "=== Seite 2 ===\n"
        "Kreis Nord\n"
        "Mannschaft | Ringe\n"
        "Liga B\n"
        "6. | Igel 1 | 1.330\n"
        "7. | Jäger 1 | 1.320\n"
        "8. | Kranich 1 | 1.310\n"
        "Summe B | 10.760\n"
        "Gesamt: 11 Mannschaften, 15.110 Ringe\n"
        "Seite 2 von 2\n");
}

// A template of one page with the given body, 10 mm margins on a 100 x 120 mm sheet.
QString SmallPage(const QString &body)
{
    // The body goes in as raw XML, so a caller escapes any text that is not meant as markup, as
    // GroupAggregates does. The printable area is 80 mm wide and 100 mm high.
    return QStringLiteral("<report><page paper=\"100x120\" margins=\"10\">%1</page></report>").arg(body);
}

// setUp runs between setTemplate and prepare, which is where datasets, hooks, variables and table
// columns are registered. Datasets are handed over by pointer, so each must live until prepare
// returns. The second argument of ParseReportTemplate names the template in error messages.
PreparedReport PrepareXml(const QString &xml, const std::function<void(Report &)> &setUp = {})
{
    Report report;
    report.setTemplate(ParseReportTemplate(xml.toUtf8(), "test.fr3"));
    if (setUp)
        setUp(report);
    return report.prepare();
}

// Goes through a file: WriteTemplate stores the XML under the temporary home, and load reads it
// back, reporting through errorText on failure. The texts are compared as std::string so a
// mismatch prints both in full.
TEST(ReportLayout, GroupsBreakTotalsAndPageCount)
{
    TempHome home;
    auto table = LeagueTable();
    Report report;
    ASSERT_TRUE(report.load(WriteTemplate(home, "rfTest", GroupTemplateXml()))) << report.errorText().toStdString();
    report.addDataset("tab", table.get()); // names match without regard to case
    const PreparedReport prepared = report.prepare();
    EXPECT_EQ(prepared.text().toStdString(), Golden().toStdString());
    EXPECT_EQ(prepared.title, "Ergebnisliste");
    EXPECT_TRUE(prepared.errors.isEmpty());
}

TEST(ReportLayout, PageFooterSitsAtTheBottomAndBodyStaysAbove)
{
    auto table = LeagueTable();
    const PreparedReport prepared = PrepareXml(GroupTemplateXml(), [&](Report &r) { r.addDataset("Tab", table.get()); });
    ASSERT_EQ(prepared.pageCount(), 2);
    for (const PreparedPage &page : prepared.pages) {
        const PreparedBand &footer = page.bands.back();
        EXPECT_EQ(footer.kind, ReportBandKind::PageFooter);
        // The footer ends at the bottom margin: the 120 mm sheet less the 10 mm margin less 6 mm
        // puts its top at 104.
        EXPECT_DOUBLE_EQ(footer.top, 120 - 10 - 6);
        for (const PreparedBand &band : page.bands) {
            if (band.kind != ReportBandKind::PageFooter) {
                // The 1e-6 allows for rounding when band heights are summed.
                EXPECT_LE(band.top + band.height, footer.top + 1e-6) << band.name.toStdString();
            }
        }
    }
    // Objects are placed from the left margin.
    EXPECT_DOUBLE_EQ(prepared.pages[0].bands[0].items[0].rect.left(), 10);
}

TEST(ReportLayout, DetailsFollowTheirMasterRow)
{
    MemoryDataset leagues({"LIGA_ID", "NAME"});
    leagues.addRow({1, "Kreisliga"});
    leagues.addRow({2, "Kreisklasse"});
    leagues.addRow({3, "Leer"});
    MemoryDataset teams({"NAME", "RINGE"});
    QStringList hooked;
    // The hook receives the name of the dataset that moved to a row. On a Ligen row it refills
    // Teams for that league from leagues.value, which reads the current row. League 3 gets no
    // teams, and the expected text shows that an empty detail prints neither its header nor its
    // footer.
    const auto refill = [&](const QString &dataset) {
        hooked << dataset;
        if (dataset != "Ligen")
            return;
        teams.clear();
        const int id = leagues.value("LIGA_ID").toInt();
        if (id == 1) {
            teams.addRow({"Adler", 300});
            teams.addRow({"Bär", 290});
        } else if (id == 2) {
            teams.addRow({"Cölbe", 280});
        }
    };
    const PreparedReport prepared = PrepareXml(SmallPage(R"(
        <data dataset="Ligen" height="6">
          <text bold="yes">[Ligen."NAME"]</text>
          <data dataset="Teams" height="5">
            <header height="5"><text x="5">Mannschaft</text></header>
            <text x="5" w="40">[Line]. [Teams."NAME"]</text><text x="50" w="20" align="right">[Teams."RINGE"]</text>
            <footer height="5"><text x="5">[COUNT()] Mannschaften, im Schnitt [FORMAT('0.0', AVG(Teams."RINGE"))]</text></footer>
          </data>
        </data>)"),
                                               [&](Report &r) {
                                                   r.addDataset("Ligen", &leagues);
                                                   r.addDataset("Teams", &teams);
                                                   r.setMasterRowHook(refill);
                                               });
    // [Line] restarts at 1 for each league, and COUNT() and AVG in the inner footer see only that
    // league's teams: (300 + 290) / 2 formatted with '0.0' gives '295,0'.
    EXPECT_EQ(prepared.pages[0].text().toStdString(), std::string("Kreisliga\n"
                                                                  "Mannschaft\n"
                                                                  "1. Adler | 300\n"
                                                                  "2. Bär | 290\n"
                                                                  "2 Mannschaften, im Schnitt 295,0\n"
                                                                  "Kreisklasse\n"
                                                                  "Mannschaft\n"
                                                                  "1. Cölbe | 280\n"
                                                                  "1 Mannschaften, im Schnitt 280,0\n"
                                                                  "Leer"));
    // The hook runs once per row of each dataset: three leagues, and 2 + 1 + 0 = 3 team rows.
    EXPECT_EQ(hooked.count("Ligen"), 3);
    EXPECT_EQ(hooked.count("Teams"), 3);
}

TEST(ReportLayout, VariablesComeFromTheProgramOnDemand)
{
    QStringList asked;
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<summary height="30">
        <text>Tag [WettkampfTag]</text>
        <text y="5">Kopie [numcopies]</text>
        <text y="10">Unbekannt: [Nichts].</text>
        <text y="15" visible="BandDrucken = 1">Band sichtbar</text>
        <text y="20" visible="Ergebnis2AbRingeDrucken = 1">Zweite Klasse</text>
      </summary>)"),
                                               [&](Report &r) {
                                                   // The set variable is matched without regard to
                                                   // case, since the template writes [numcopies], and
                                                   // it wins over the provider's 99.
                                                   r.setVariable("NumCopies", 2);
                                                   // The provider writes into value and returns whether
                                                   // it knew the name. It compares wettkampftag without
                                                   // case because the template writes WettkampfTag; the
                                                   // other names must match exactly.
                                                   r.setVariableProvider([&](const QString &name, QVariant &value) {
                                                       asked << name;
                                                       if (name.compare("wettkampftag", Qt::CaseInsensitive) == 0)
                                                           value = QDate(2024, 10, 5);
                                                       else if (name == "BandDrucken")
                                                           value = 1;
                                                       else if (name == "Ergebnis2AbRingeDrucken")
                                                           value = 0;
                                                       else if (name == "NumCopies")
                                                           value = 99;
                                                       else
                                                           return false;
                                                       return true;
                                                   });
                                               });
    // The date prints as dd.mm.yyyy without a format, 'Nichts' prints nothing, and the object for
    // Ergebnis2AbRingeDrucken is left out because its value 0 makes visible false.
    EXPECT_EQ(prepared.pages[0].text(), "Tag 05.10.2024\nKopie 2\nUnbekannt: .\nBand sichtbar");
    EXPECT_FALSE(asked.contains("numcopies", Qt::CaseInsensitive)); // set variables win
    EXPECT_TRUE(asked.contains("Nichts"));
}

TEST(ReportLayout, GrowingTextPushesTheNextBandDown)
{
    const QString note = "Ein recht langer Hinweis, der in einer schmalen Spalte auf mehrere Zeilen umbrochen wird.";
    MemoryDataset notes({"TEXT"});
    notes.addRow({note});
    notes.addRow({"Kurz"});
    // One template with grow set to 'yes' or 'no'. The framed second object has stretch, so its
    // height follows the band's.
    const auto prepare = [&](const char *grow) {
        return PrepareXml(SmallPage(QString(R"(<data dataset="N" height="5">
            <text w="30" grow="%1">[N."TEXT"]</text><text x="35" w="20" frame="all" stretch="yes">Rand</text></data>)")
                                        .arg(grow)),
                          [&](Report &r) { r.addDataset("N", &notes); });
    };
    const PreparedReport grown = prepare("yes");
    const PreparedBand &first = grown.pages[0].bands[0];
    // At 30 mm wide the note needs at least four lines, which makes the band taller than its 5 mm.
    ASSERT_GE(first.items[0].lines.size(), 4);
    EXPECT_GT(first.height, 5.0);
    EXPECT_DOUBLE_EQ(first.items[1].rect.height(), first.height); // stretched to the grown band
    // The second row's band starts right at the grown band's bottom, with no gap or overlap.
    EXPECT_DOUBLE_EQ(grown.pages[0].bands[1].top, first.top + first.height);
    EXPECT_EQ(first.items[0].lines.join(' '), note); // broken at blanks, nothing lost

    const PreparedReport fixed = prepare("no");
    EXPECT_EQ(fixed.pages[0].bands[0].items[0].lines.size(), 1); // only what fits in 5 mm
    EXPECT_DOUBLE_EQ(fixed.pages[0].bands[0].height, 5.0);
}

// A rule under a row stays under it when a long name makes the row grow.
TEST(ReportLayout, AnchoredRuleFollowsTheGrownBandsBottom)
{
    MemoryDataset rows({"NAME"});
    rows.addRow({"Sportschützengesellschaft Lindach 1911 e.V. 3"});
    rows.addRow({"SV Adler 1"});
    // The anchored rule lies 0.1 mm above the 5 mm band's bottom and keeps that distance when the
    // band grows. The unanchored rule at y = 1 keeps its place from the top. The second row does
    // not grow, so its anchored rule stays at 4.9.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<data dataset="R" height="5">
        <text w="30" grow="yes">[R."NAME"]</text><line y="4.9" w="80" h="0" anchor="bottom"/><line y="1" w="80" h="0"/></data>)"),
                                               [&](Report &r) { r.addDataset("R", &rows); });
    const std::vector<PreparedBand> &bands = prepared.pages[0].bands;
    ASSERT_EQ(bands.size(), 2u);
    const PreparedBand &grown = bands[0];
    ASSERT_GT(grown.height, 9.0);
    EXPECT_DOUBLE_EQ(grown.items[1].rect.top(), grown.top + grown.height - 0.1) << "anchored: as far from the bottom as before";
    EXPECT_DOUBLE_EQ(grown.items[2].rect.top(), grown.top + 1) << "not anchored: stays";
    EXPECT_DOUBLE_EQ(bands[1].height, 5.0);
    EXPECT_DOUBLE_EQ(bands[1].items[1].rect.top(), bands[1].top + 4.9);
}

// Lines laid out one under the other stay so when the upper one wraps; what stands beside it
// stays where it is.
TEST(ReportLayout, ObjectsBelowAGrownTextMoveDown)
{
    // The wrapped text covers x 0 to 40 and y 0 to 5. The text at x 45 stands beside it and stays,
    // while the text at y 6 and the rule at y 12 lie below it and move down by its growth.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<reporttitle height="16">
        <text w="40" h="5" grow="yes">Saison: Rundenwettkampf des Schützengaus Lindenfels</text>
        <text x="45" w="35" h="5">Stand: heute</text>
        <text y="6" w="80" h="5">Mindeststarts: 3</text>
        <line y="12" w="80" h="0"/></reporttitle>)"));
    const PreparedBand &title = prepared.pages[0].bands[0];
    ASSERT_EQ(title.items.size(), 4u);
    // Worked: if the text grows to 9 mm, grown is 4, the lower text moves from 10 + 6 = 16 to 20,
    // and the band becomes 20 mm high.
    const double grown = title.items[0].rect.height() - 5;
    ASSERT_GT(grown, 3.0);
    EXPECT_DOUBLE_EQ(title.items[1].rect.top(), 10) << "beside: stays";
    EXPECT_DOUBLE_EQ(title.items[2].rect.top(), 10 + 6 + grown);
    EXPECT_DOUBLE_EQ(title.items[3].rect.top(), 10 + 12 + grown);
    EXPECT_DOUBLE_EQ(title.height, 16 + grown);
}

// A number never wraps or loses digits: a box too narrow for it prints it smaller.
TEST(ReportLayout, NumbersShrinkInsteadOfBreaking)
{
    // Each case prints one text right-aligned in a 16 mm box at size 10. number requires one line
    // with every character; shrinks requires a font below 10 but not under 4. '-' and the word
    // texts are not numbers and keep size 10, whether they fit or wrap.
    struct Case {
        const char *text;
        bool number;
        bool shrinks;
    };
    const Case cases[] = {{"1.580,5", true, false},         {"12.", true, false},
                          {"11.580,5 : 11.578,0", true, true}, {"03.10.2025 19:30", true, true},
                          {"-", false, false},              {"Seite 1 von 2 und mehr", false, false},
                          {"SV Adler 12", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        MemoryDataset rows({"T"});
        rows.addRow({QString::fromUtf8(c.text)});
        const PreparedReport prepared = PrepareXml(SmallPage(R"(<data dataset="R" height="5" size="10">
            <text w="16" align="right" grow="yes">[R."T"]</text></data>)"),
                                                   [&](Report &r) { r.addDataset("R", &rows); });
        const PreparedItem &item = prepared.pages[0].bands[0].items[0];
        // Neither clipping nor cutting may hide part of any text.
        EXPECT_FALSE(item.clip || item.cut);
        if (c.number) {
            EXPECT_EQ(item.lines, QStringList{QString::fromUtf8(c.text)}) << "one line, every digit";
        }
        if (c.shrinks) {
            EXPECT_LT(item.font.size, 10.0);
            EXPECT_GE(item.font.size, 4.0);
        } else {
            EXPECT_DOUBLE_EQ(item.font.size, 10.0) << "fits, or words that wrap";
        }
    }
}

// A heading stands at the foot of a page only with two of its rows below it; otherwise it
// goes to the next page with what followed it.
struct HeadingCase {
    const char *name;
    double room;        // mm left on the first page below the title
    int rows;           // rows of the group
    const char *header; // header band of the group (or of the data band with dataHeader)
    bool dataHeader;
    const char *firstPage;
};

void PrintTo(const HeadingCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeadingKeptWithRows : public ::testing::TestWithParam<HeadingCase>
{
};

TEST_P(HeadingKeptWithRows, OnTheFirstPageOnlyWithTwoRows)
{
    const HeadingCase &c = GetParam();
    MemoryDataset rows({"G", "NAME"});
    QStringList all;
    for (int i = 1; i <= c.rows; ++i) {
        rows.addRow({"A", QStringLiteral("A%1").arg(i)});
        all << QStringLiteral("A%1").arg(i);
    }
    rows.addRow({"B", "B1"});
    const QString header = QStringLiteral(R"(<header height="6" %1><text>Gruppe [T."G"]</text></header>)").arg(c.header);
    const QString data = QStringLiteral(R"(<data dataset="T" height="5">%1<text x="10">[T."NAME"]</text></data>)")
                             .arg(c.dataHeader ? header : QString());
    // With dataHeader the header sits inside the data band; otherwise a group on T."G" wraps
    // header and data. A single B row follows, so another group comes after A.
    const QString body = c.dataHeader ? data : QStringLiteral(R"(<group condition='T."G"'>%1%2</group>)").arg(header, data);
    // The title takes 100 - room mm, leaving exactly room mm of the body on the first page.
    const PreparedReport prepared = PrepareXml(
        SmallPage(QStringLiteral(R"(<reporttitle height="%1"><text>Titel</text></reporttitle>%2)").arg(100 - c.room).arg(body)),
        [&](Report &r) { r.addDataset("T", &rows); });

    ASSERT_EQ(prepared.pageCount(), 2) << prepared.text().toStdString();
    EXPECT_EQ(prepared.pages[0].text(), QString::fromUtf8(c.firstPage));
    EXPECT_EQ(prepared.text().count("Gruppe A"), 1) << "a moved heading is printed once";
    QString printed = prepared.text();
    // With page markers, title and headings removed, only the rows remain, and each must appear
    // once and in order across both pages.
    printed.remove(QRegularExpression("=== Seite \\d ===\n|Titel\n|Gruppe .\n"));
    EXPECT_EQ(printed.split('\n', Qt::SkipEmptyParts), all + QStringList{"B1"}) << "every row once, in order";
    for (const PreparedPage &page : prepared.pages)
        for (const PreparedBand &band : page.bands)
            EXPECT_LE(band.top + band.height, 110 + 1e-9) << band.name.toStdString();
    if (!QString::fromUtf8(c.firstPage).contains("Gruppe A")) {
        EXPECT_TRUE(prepared.pages[1].text().startsWith("Gruppe A\nA1\n")) << prepared.pages[1].text().toStdString();
        // A heading that moves starts at the top of the body, 10 mm, with its first row right
        // under it.
        EXPECT_DOUBLE_EQ(prepared.pages[1].bands.front().top, 10) << "at the top of the body";
    }
}

// Worked: 16 mm holds a heading and two rows. 14 mm holds the heading and only one of four rows,
// so the heading goes over, and 7 mm holds only the heading. A group of one row needs only 6 + 5 =
// 11 mm, which 12 mm holds. A repeating heading that moves is still printed once for group A.
INSTANTIATE_TEST_SUITE_P(
    Report, HeadingKeptWithRows,
    ::testing::Values(HeadingCase{"HeadingAndTwoRowsFit", 16, 4, "", false, "Titel\nGruppe A\nA1\nA2"},
                      HeadingCase{"OnlyOneRowFits", 14, 4, "", false, "Titel"},
                      HeadingCase{"OnlyTheHeadingFits", 7, 4, "", false, "Titel"},
                      HeadingCase{"RepeatedHeadingMovesOnce", 14, 4, "repeat=\"yes\"", false, "Titel"},
                      HeadingCase{"AGroupOfOneRowNeedsOnlyThatRow", 12, 1, "", false, "Titel\nGruppe A\nA1"},
                      HeadingCase{"HeaderOfADataBand", 14, 4, "", true, "Titel"},
                      HeadingCase{"HeaderOfADataBandWithTwoRows", 16, 4, "", true, "Titel\nGruppe A\nA1\nA2"}),
    [](const ::testing::TestParamInfo<HeadingCase> &info) { return std::string(info.param.name); });

// A league's heading, the heading of its first group and a master row whose details follow all
// wait for two rows: with room for one they go to the next page together.
TEST(ReportLayout, NestedHeadingsMoveTogether)
{
    MemoryDataset rows({"LIGA", "GRUPPE", "NAME"});
    rows.addRow({"Kreisliga", "Gruppe 1", "SV Adler 1"});
    rows.addRow({"Kreisliga", "Gruppe 1", "SV Bär 1"});
    rows.addRow({"Kreisliga", "Gruppe 1", "SV Cölbe 1"});
    MemoryDataset details({"SCHUETZE"});
    const auto refill = [&](const QString &dataset) {
        if (dataset != "T")
            return;
        details.clear();
        details.addRow({"Huber, Anna"});
        details.addRow({"Meier, Bernd"});
    };
    // The 80 mm title leaves 20 mm. League 6 + group 5 + master row 5 + one detail 4 make exactly
    // 20, so only one detail row would fit, and both headings go to page 2 together with the
    // master row.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<reporttitle height="80"><text>Titel</text></reporttitle>
        <group condition='T."LIGA"'><header height="6"><text>[T."LIGA"]</text></header>
          <group condition='T."GRUPPE"'><header height="5"><text>[T."GRUPPE"]</text></header>
            <data dataset="T" height="5"><text>[T."NAME"]</text>
              <data dataset="D" height="4"><text x="5">[D."SCHUETZE"]</text></data></data></group></group>)"),
                                               [&](Report &r) {
                                                   r.addDataset("T", &rows);
                                                   r.addDataset("D", &details);
                                                   r.setMasterRowHook(refill);
                                               });
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_EQ(prepared.pages[0].text(), "Titel");
    EXPECT_TRUE(prepared.pages[1].text().startsWith("Kreisliga\nGruppe 1\nSV Adler 1\nHuber, Anna\nMeier, Bernd\nSV Bär 1"))
        << prepared.pages[1].text().toStdString();
}

TEST(ReportLayout, TableColumnsComeFromTheProgram)
{
    MemoryDataset clubs({"VEREINSNR", "NAME", "ORT"});
    for (int i = 1; i <= 40; ++i)
        clubs.addRow({i, QString("Schützenverein %1").arg(i), "Marburg"});
    const std::vector<ReportTableColumn> columns{{"Nr.", 15, "VEREINSNR", Qt::AlignRight},
                                                 {"Verein", 90, "NAME", Qt::AlignLeft},
                                                 {"Ort", 45, "ORT", Qt::AlignLeft}};
    // The table takes its columns from setTableColumns, looked up by the table's name 'Liste'.
    // Forty rows of 5 mm cannot fit in the 100 mm body, which the ASSERT confirms.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<table name="Liste" dataset="Vereine" height="5" size="8"/>
        <pagefooter height="5"><text>Seite [Page]</text></pagefooter>)"),
                                               [&](Report &r) {
                                                   r.addDataset("Vereine", &clubs);
                                                   r.setTableColumns("Liste", columns);
                                               });
    ASSERT_GT(prepared.pageCount(), 1);
    // The caption row repeats at the top of every page.
    for (const PreparedPage &page : prepared.pages)
        EXPECT_TRUE(page.text().startsWith("Nr. | Verein | Ort\n")) << page.text().toStdString();
    EXPECT_TRUE(prepared.pages[0].text().contains("1 | Schützenverein 1 | Marburg"));
    EXPECT_TRUE(prepared.text().contains("40 | Schützenverein 40 | Marburg"));
    // 150 mm of columns shrink to the 80 mm between the margins, in proportion.
    const PreparedBand &header = prepared.pages[0].bands.front();
    ASSERT_EQ(header.items.size(), 3u);
    // The scale is 80 / 150: the 15 mm column becomes 8 mm, and the last column ends at 10 + 80 =
    // 90 mm.
    EXPECT_NEAR(header.items[0].rect.width(), 8, 1e-9);
    EXPECT_NEAR(header.items[2].rect.right(), 90, 1e-9);
    EXPECT_TRUE(header.items[0].font.bold);
    EXPECT_EQ(header.items[0].frame, "ltrb");
}

TEST(ReportLayout, TableWithoutColumnsShowsEveryField)
{
    MemoryDataset gaue({"GAUNR", "NAME"});
    gaue.addRow({7, "Marburg"});
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<table dataset="Gaue"/>)"), [&](Report &r) { r.addDataset("Gaue", &gaue); });
    // Without columns, each field of the dataset becomes a column captioned with its field name.
    EXPECT_EQ(prepared.pages[0].text(), "GAUNR | NAME\n7 | Marburg");
}

struct AggregateCase {
    const char *name;
    const char *text;
    const char *expected;
};

class GroupAggregates : public ::testing::TestWithParam<AggregateCase>
{
};

// The data band is 0 mm high, so only the group footers print, one line per league. The footer
// text is escaped because it becomes XML element text and contains double quotes.
TEST_P(GroupAggregates, CountOnlyTheGroupsRows)
{
    auto table = LeagueTable();
    const PreparedReport prepared = PrepareXml(SmallPage(QString(R"(<group condition='Tab."LIGA"'>
          <data dataset="Tab" height="0"/>
          <footer height="5"><text>%1</text></footer></group>)")
                                                             .arg(QString::fromUtf8(GetParam().text).toHtmlEscaped())),
                                               [&](Report &r) { r.addDataset("Tab", table.get()); });
    EXPECT_EQ(prepared.text().toStdString(), std::string("=== Seite 1 ===\n") + GetParam().expected + "\n");
}

// Each aggregate covers its own group: COUNT gives 3 and 8, AVG gives 4350 / 3 = 1450 and 10760 /
// 8 = 1345, and SUM / COUNT gives the same without a format.
INSTANTIATE_TEST_SUITE_P(
    Report, GroupAggregates,
    ::testing::Values(AggregateCase{"Sum", "[SUM(Tab.\"RINGE\")]", "4350\n10760"},
                      AggregateCase{"Count", "[COUNT()]", "3\n8"},
                      AggregateCase{"MinAndMax", "[MIN(Tab.\"RINGE\")]-[MAX(Tab.\"RINGE\")]", "1400-1500\n1310-1380"},
                      AggregateCase{"FormattedAverage", "[FORMAT('#,##0.00', AVG(Tab.\"RINGE\"))]", "1.450,00\n1.345,00"},
                      AggregateCase{"GroupFieldAndSumPerCount", "[Tab.\"LIGA\"]: [SUM(Tab.\"RINGE\") / COUNT()]",
                                    "A: 1450\nB: 1345"}),
    CaseName);

TEST(ReportLayout, HiddenRowsNeitherPrintNorCount)
{
    auto table = LeagueTable();
    const PreparedReport prepared = PrepareXml(SmallPage(R"(
        <data dataset="Tab" height="5" visible='Tab."RINGE" >= 1450'><text>[Line] [Tab."MANNSCHAFT"]</text></data>
        <summary><text>[COUNT()] Zeilen, [SUM(Tab."RINGE")] Ringe</text></summary>)"),
                                               [&](Report &r) { r.addDataset("Tab", table.get()); });
    // The visible expression keeps only the rows with at least 1450 rings, 1500 and 1450. [Line]
    // numbers only printed rows, and COUNT and SUM in the summary see only them: 2 rows, 1500 +
    // 1450 = 2950.
    EXPECT_EQ(prepared.pages[0].text(), "1 SV Adler 1\n2 SV Bär 2\n2 Zeilen, 2950 Ringe");
}

TEST(ReportLayout, HeaderRepeatsAndNeverStaysAloneAtThePageEnd)
{
    MemoryDataset rows({"NR"});
    for (int i = 1; i <= 30; ++i)
        rows.addRow({i});
    // The 92 mm title leaves 8 mm, too little for the 6 mm header and a 5 mm row, so the header
    // goes to page 2 with the first row instead of standing alone. Page 2 then holds the header
    // and 18 rows (6 + 18 × 5 = 96 mm), and page 3 holds the rest under the repeated header.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<reporttitle height="92"><text>Titel</text></reporttitle>
        <data dataset="Z" height="5"><header height="6" repeat="yes"><text>Kopf</text></header><text>Zeile [Z."NR"]</text></data>)"),
                                               [&](Report &r) { r.addDataset("Z", &rows); });
    ASSERT_EQ(prepared.pageCount(), 3);
    EXPECT_EQ(prepared.pages[0].text(), "Titel");
    EXPECT_TRUE(prepared.pages[1].text().startsWith("Kopf\nZeile 1\n")) << prepared.pages[1].text().toStdString();
    EXPECT_TRUE(prepared.pages[2].text().startsWith("Kopf\nZeile ")) << prepared.pages[2].text().toStdString();
    EXPECT_TRUE(prepared.pages[2].text().endsWith("Zeile 30"));
    EXPECT_EQ(prepared.text().count("Kopf"), 2);
}

// The counterpart of a heading: a footer that does not fit below the last row of what it closes
// takes that row along to the next sheet (a repeating group header comes along above it).
TEST(ReportLayout, FooterTakesTheLastRowAlong)
{
    MemoryDataset rows({"VEREIN", "NR"});
    for (int i = 1; i <= 5; ++i)
        rows.addRow({"A", i});
    struct Case {
        const char *name;
        const char *body;
        const char *first;
        const char *second;
    };
    // In all three cases, title 69 + heading 6 + five rows of 5 mm fill the 100 mm body exactly.
    // Only the repeating group header is printed again above row 5; neither the plain group header
    // nor the data band's header is.
    const Case cases[] = {
        {"group with a repeating header",
         R"(<group condition='Z."VEREIN"'><header height="6" repeat="yes"><text>Verein [Z."VEREIN"]</text></header>
            <data dataset="Z" height="5"><text>Zeile [Z."NR"]</text></data>
            <footer height="6"><text>[COUNT()] Zeilen</text></footer></group>)",
         "Titel\nVerein A\nZeile 1\nZeile 2\nZeile 3\nZeile 4", "Verein A\nZeile 5\n5 Zeilen"},
        {"group", R"(<group condition='Z."VEREIN"'><header height="6"><text>Verein [Z."VEREIN"]</text></header>
            <data dataset="Z" height="5"><text>Zeile [Z."NR"]</text></data>
            <footer height="6"><text>[COUNT()] Zeilen</text></footer></group>)",
         "Titel\nVerein A\nZeile 1\nZeile 2\nZeile 3\nZeile 4", "Zeile 5\n5 Zeilen"},
        {"list", R"(<data dataset="Z" height="5"><header height="6"><text>Kopf</text></header><text>Zeile [Z."NR"]</text>
            <footer height="6"><text>[COUNT()] Zeilen</text></footer></data>)",
         "Titel\nKopf\nZeile 1\nZeile 2\nZeile 3\nZeile 4", "Zeile 5\n5 Zeilen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Title, heading and five rows fill the 100 mm of the sheet; the footer has no room.
        const PreparedReport prepared = PrepareXml(
            SmallPage(QStringLiteral(R"(<reporttitle height="69"><text>Titel</text></reporttitle>)") + QString::fromUtf8(c.body)),
            [&](Report &r) { r.addDataset("Z", &rows); });
        ASSERT_EQ(prepared.pageCount(), 2);
        EXPECT_EQ(prepared.pages[0].text(), QString::fromUtf8(c.first));
        EXPECT_EQ(prepared.pages[1].text(), QString::fromUtf8(c.second));
    }
}

// A header repeated on a new sheet names the group of the rows beneath it: also when a footer
// takes a group's last row along while the data already stands on the next group's first row.
TEST(ReportLayout, ARepeatedHeaderNamesTheGroupOfTheRowsBelowIt)
{
    struct Case {
        const char *name;
        int title;        // height of the report title: where the first sheet ends
        const char *rows; // a row per character: its club
        const char *body;
        const char *first;
        const char *second;
    };
    // Clubs with a repeating header and a footer that names the club; in the first case the footer
    // of club A, printed next to club B's first row, must still say 'A'.
    const char *clubs = R"(<group condition='Z."VEREIN"'><header height="6" repeat="yes"><text>Verein [Z."VEREIN"]</text></header>
            <data dataset="Z" height="5"><text>Zeile [Z."NR"]</text></data>
            <footer height="6"><text>[COUNT()] Zeilen [Z."VEREIN"]</text></footer></group>)";
    // Leagues around clubs, the clubs' heading repeating or not.
    const auto leagues = [](bool clubRepeats) {
        return QStringLiteral(R"(<group condition='Z."LIGA"'><header height="6" repeat="yes"><text>Liga [Z."LIGA"]</text></header>
              <group condition='Z."VEREIN"'><header height="6"%1><text>Verein [Z."VEREIN"]</text></header>
                <data dataset="Z" height="5"><text>Zeile [Z."NR"]</text></data>
                <footer height="6"><text>[COUNT()] Zeilen</text></footer></group>
              <footer height="5"><text>Ende [Z."LIGA"]</text></footer></group>)")
            .arg(clubRepeats ? QStringLiteral(" repeat=\"yes\"") : QString())
            .toStdString();
    };
    const std::string repeating = leagues(true);
    const std::string once = leagues(false);
    // Worked: with title 69, the 6 mm header and five rows fill 100 mm, so row 5 goes along with
    // the footer in the first case, and rows 6 and 7 of club A go over in the second. With title
    // 63, league 6 + club 6 + four rows end at 95 mm, but the inner footer would end at 101, so
    // row 4 goes over. With title 60, row 4 and the inner footer end at 98 mm, but the outer
    // footer would end at 103.
    const Case cases[] = {
        {"footer takes the last row along", 69, "AAAAABB", clubs, "Titel\nVerein A\nZeile 1\nZeile 2\nZeile 3\nZeile 4",
         "Verein A\nZeile 5\n5 Zeilen A\nVerein B\nZeile 6\nZeile 7\n2 Zeilen B"},
        {"sheet ends inside the group", 69, "AAAAAAABB", clubs,
         "Titel\nVerein A\nZeile 1\nZeile 2\nZeile 3\nZeile 4\nZeile 5",
         "Verein A\nZeile 6\nZeile 7\n7 Zeilen A\nVerein B\nZeile 8\nZeile 9\n2 Zeilen B"},
        // The inner footer goes over with the last row while both groups change.
        {"nested groups", 63, "AAAABB",
         repeating.c_str(),
         "Titel\nLiga L-A\nVerein A\nZeile 1\nZeile 2\nZeile 3",
         "Liga L-A\nVerein A\nZeile 4\n4 Zeilen\nEnde L-A\nLiga L-B\nVerein B\nZeile 5\nZeile 6\n2 Zeilen\nEnde L-B"},
        // The inner footer still fits, the outer one takes the last row along: the inner heading,
        // closed by then, repeats above that row as well.
        {"nested groups, the outer footer takes the row", 60, "AAAABB",
         repeating.c_str(),
         "Titel\nLiga L-A\nVerein A\nZeile 1\nZeile 2\nZeile 3",
         "Liga L-A\nVerein A\nZeile 4\n4 Zeilen\nEnde L-A\nLiga L-B\nVerein B\nZeile 5\nZeile 6\n2 Zeilen\nEnde L-B"},
        // Only the heading that asks to repeat does.
        {"nested groups, the inner heading does not repeat", 60, "AAAABB",
         once.c_str(),
         "Titel\nLiga L-A\nVerein A\nZeile 1\nZeile 2\nZeile 3",
         "Liga L-A\nZeile 4\n4 Zeilen\nEnde L-A\nLiga L-B\nVerein B\nZeile 5\nZeile 6\n2 Zeilen\nEnde L-B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDataset rows({"LIGA", "VEREIN", "NR"});
        const QString clubsOfRows = QString::fromUtf8(c.rows);
        // Each character gives one row: league 'L-' plus the character, club the character, and NR
        // counting from 1.
        for (int i = 0; i < clubsOfRows.size(); ++i)
            rows.addRow({QStringLiteral("L-") + clubsOfRows[i], QString(clubsOfRows[i]), i + 1});
        const PreparedReport prepared = PrepareXml(
            SmallPage(QStringLiteral(R"(<reporttitle height="%1"><text>Titel</text></reporttitle>)").arg(c.title)
                      + QString::fromUtf8(c.body)),
            [&](Report &r) { r.addDataset("Z", &rows); });
        ASSERT_EQ(prepared.pageCount(), 2);
        EXPECT_EQ(prepared.pages[0].text(), QString::fromUtf8(c.first));
        EXPECT_EQ(prepared.pages[1].text(), QString::fromUtf8(c.second));
    }
}

// Details going on over a sheet's end: the new sheet opens with the continuation line of the
// innermost row they belong to (naming its outer rows itself), then the column headers that
// repeat; a master row never stays alone at the foot of a sheet.
TEST(ReportLayout, DetailsGoingOnRepeatTheirMastersAsOneLine)
{
    // Two leagues of two groups, the groups with `teams` teams each.
    struct Case {
        const char *name;
        int title;
        int teams;
        const char *second; // the second sheet's first lines
    };
    // The 45 mm title leaves 55 mm: league 6 + group 6 + column header 5 = 17 mm, and the
    // remaining 38 mm take 7 teams of 5 mm. With 12 or 8 teams the eighth opens page 2 under the
    // group's continuation line. With 5 teams the first group ends at 42 mm, and the second
    // group's heading, header and first team (16 mm) would pass 55, so the league's continuation
    // line opens page 2.
    const Case cases[] = {
        {"inside a group's teams", 45, 12, "Liga L1, Gruppe G1.1 (Fortsetzung)\nNr Mannschaft\nT1.1.8\nT1.1.9\n"},
        {"between two groups", 45, 5, "Liga L1 (Fortsetzung)\nGruppe G1.2\nNr Mannschaft\nT1.2.1\n"},
        {"at a group's last team", 45, 8, "Liga L1, Gruppe G1.1 (Fortsetzung)\nNr Mannschaft\nT1.1.8\nGruppe G1.2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDataset leagues({"LIGA"});
        leagues.addRow({"L1"});
        leagues.addRow({"L2"});
        MemoryDataset groups({"GRUPPE"});
        MemoryDataset teams({"TEAM"});
        // Ligen rows get two groups numbered after the league, and Gruppen rows get teams numbered
        // after league and group; currentRow() counts from 0, hence the + 1 that gives G1.1 for
        // the first rows.
        const auto refill = [&](const QString &dataset) {
            if (dataset == "Ligen") {
                groups.clear();
                for (int g = 1; g <= 2; ++g)
                    groups.addRow({QStringLiteral("G%1.%2").arg(leagues.currentRow() + 1).arg(g)});
            } else if (dataset == "Gruppen") {
                teams.clear();
                for (int t = 1; t <= c.teams; ++t)
                    teams.addRow({QStringLiteral("T%1.%2.%3").arg(leagues.currentRow() + 1).arg(groups.currentRow() + 1).arg(t)});
            }
        };
        const PreparedReport prepared = PrepareXml(
            SmallPage(QStringLiteral(R"x(<reporttitle height="%1"><text>Titel</text></reporttitle>
                <data dataset="Ligen" height="6" continued='Liga [Ligen."LIGA"] (Fortsetzung)'><text>Liga [Ligen."LIGA"]</text>
                  <data dataset="Gruppen" height="6" continued='Liga [Ligen."LIGA"], Gruppe [Gruppen."GRUPPE"] (Fortsetzung)'>
                    <text>Gruppe [Gruppen."GRUPPE"]</text>
                    <data dataset="Teams" height="5"><header height="5" repeat="yes"><text>Nr Mannschaft</text></header>
                      <text>[Teams."TEAM"]</text></data>
                  </data>
                </data>)x")
                          .arg(c.title)),
            [&](Report &r) {
                r.addDataset("Ligen", &leagues);
                r.addDataset("Gruppen", &groups);
                r.addDataset("Teams", &teams);
                r.setMasterRowHook(refill);
            });
        ASSERT_GE(prepared.pageCount(), 2);
        EXPECT_TRUE(prepared.pages[1].text().startsWith(QString::fromUtf8(c.second))) << prepared.text().toStdString();
        // One bold line, only where something goes on.
        EXPECT_TRUE(prepared.pages[1].bands.front().items.front().font.bold);
        // Page 1 gets no continuation line, and no page gets more than one.
        EXPECT_FALSE(prepared.pages[0].text().contains("Fortsetzung"));
        for (const PreparedPage &page : prepared.pages)
            EXPECT_LE(page.text().count("Fortsetzung"), 1) << page.text().toStdString();
    }
}

// A heading wraps between its words; a word wider than its box gets a smaller font. Names in
// the rows still break where they must.
TEST(ReportLayout, HeadingsWrapBetweenWordsOnly)
{
    MemoryDataset rows({"NR"});
    rows.addRow({1});
    // The same word, wider than 14 mm, appears as a column header text, as a data row text and as
    // a table caption. Four bands come out: column header, data row, table header and table row.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(
        <columnheader height="12" size="10">
          <text w="14" grow="yes">WettkampfNr</text><text x="20" w="28" grow="yes">Mindeststarts der Liga</text></columnheader>
        <data dataset="Z" height="5" size="10"><text w="14" grow="yes">WettkampfNr</text></data>
        <table dataset="Z" x="50" height="5" size="10"><column caption="WettkampfNr" width="14" field="NR"/></table>)"),
                                               [&](Report &r) { r.addDataset("Z", &rows); });
    ASSERT_EQ(prepared.pageCount(), 1);
    const std::vector<PreparedBand> &bands = prepared.pages[0].bands;
    ASSERT_EQ(bands.size(), 4u);
    const PreparedItem &word = bands[0].items[0];
    EXPECT_EQ(word.lines, QStringList{"WettkampfNr"});
    // The single heading word keeps one line and shrinks instead, but not below 4.
    EXPECT_LT(word.font.size, 10.0);
    EXPECT_GE(word.font.size, 4.0);
    const PreparedItem &words = bands[0].items[1];
    EXPECT_EQ(words.lines, (QStringList{"Mindeststarts", "der Liga"}));
    EXPECT_DOUBLE_EQ(words.font.size, 10.0) << "every word fits";
    // In a data row the same word breaks inside itself over two lines and keeps size 10.
    EXPECT_EQ(bands[1].items[0].lines.size(), 2) << "a row's text breaks inside the word";
    EXPECT_DOUBLE_EQ(bands[1].items[0].font.size, 10.0);
    const PreparedItem &caption = bands[2].items[0];
    EXPECT_EQ(bands[2].kind, ReportBandKind::Header);
    EXPECT_EQ(caption.lines, QStringList{"WettkampfNr"});
    EXPECT_LT(caption.font.size, 10.0);
    EXPECT_EQ(bands[3].items[0].lines, QStringList{"1"});
}

TEST(ReportLayout, AGroupCanStartANewPage)
{
    auto table = LeagueTable();
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<group condition='Tab."LIGA"' newpage="yes">
          <header height="5"><text>Liga [Tab."LIGA"]</text></header>
          <data dataset="Tab" height="5"><text>[Tab."MANNSCHAFT"]</text></data></group>)"),
                                               [&](Report &r) { r.addDataset("Tab", table.get()); });
    // newpage starts each group on a new page, yet no empty page precedes the first group: page 1
    // begins with Liga A.
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_TRUE(prepared.pages[0].text().startsWith("Liga A\nSV Adler 1"));
    EXPECT_TRUE(prepared.pages[1].text().startsWith("Liga B\nDorf 1"));
}

TEST(ReportLayout, PagesOfTheTemplateFollowEachOtherAndCountOn)
{
    // Each template page lays out its own bands in turn, and [Page] and [TotalPages] count across
    // both. Without a paper attribute the landscape page measures 297 x 210 mm.
    const PreparedReport prepared = PrepareXml(R"(<report>
        <page name="Page1"><reporttitle><text>Erste</text></reporttitle>
          <pagefooter><text>[Page]/[TotalPages]</text></pagefooter></page>
        <page name="Anhang" orientation="landscape"><reporttitle><text>Zweite</text></reporttitle>
          <pagefooter><text>[Page]/[TotalPages]</text></pagefooter></page></report>)");
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_EQ(prepared.pages[0].text(), "Erste\n1/2");
    EXPECT_EQ(prepared.pages[1].text(), "Zweite\n2/2");
    EXPECT_EQ(prepared.pages[1].sizeMm(), QSizeF(297, 210));
}

TEST(ReportLayout, PrinterDefinitionAdjustsPage1)
{
    auto table = LeagueTable();
    Report report;
    report.setTemplate(ParseReportTemplate(GroupTemplateXml().toUtf8(), "t.fr3"));
    report.addDataset("Tab", table.get());
    // findPage gives a pointer into the template held by report, so changes made through it reach
    // the following prepare.
    ReportPage *page = report.reportTemplate().findPage("Page1");
    ASSERT_NE(page, nullptr);
    page->margins += QMarginsF(5, 5, 0, 0);
    page->orientation = QPageLayout::Landscape;
    page->pageSize = QPageSize(QPageSize::id(9)); // the system's paper number of A4
    page->duplex = 2;
    page->firstPageBin = 1;
    const PreparedReport prepared = report.prepare();
    ASSERT_EQ(prepared.pageCount(), 1); // a landscape A4 sheet holds all rows
    // The extra 5 mm of margin moves the first band and its first object from 10 to 15 mm, and
    // duplex and firstPageBin pass unchanged to the prepared page.
    EXPECT_EQ(prepared.pages[0].sizeMm(), QSizeF(297, 210));
    EXPECT_EQ(prepared.pages[0].duplex, 2);
    EXPECT_EQ(prepared.pages[0].firstPageBin, 1);
    EXPECT_DOUBLE_EQ(prepared.pages[0].bands[0].items[0].rect.left(), 15);
    EXPECT_DOUBLE_EQ(prepared.pages[0].bands[0].top, 15);
}

// A template laid out for more width than the margins leave (a printer definition added its own
// margins) shrinks as a whole; one that fits keeps its sizes.
TEST(ReportLayout, ContentWiderThanThePrintableWidthShrinksIntoIt)
{
    // The left text spans x 0 to 60. At x = 60 the right one ends at 100 mm, past the 80 mm
    // printable width, so everything scales by 80 / 100: 60 mm becomes 48, size 10 becomes 8, and
    // the right edge lands at 10 + 80 = 90. At x = 40 it ends exactly at 80 and nothing changes.
    const QString body = QStringLiteral(R"(<reporttitle height="10" size="10">
        <text w="60" h="5">Links</text><text x="%1" w="40" h="5" align="right">Rechts</text><line y="6" h="0"/>
        </reporttitle>)");
    const PreparedReport wide = PrepareXml(SmallPage(body.arg(60)));
    ASSERT_EQ(wide.pageCount(), 1);
    const std::vector<PreparedItem> &items = wide.pages[0].bands[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_DOUBLE_EQ(items[0].rect.left(), 10);
    EXPECT_DOUBLE_EQ(items[0].rect.width(), 48);
    EXPECT_DOUBLE_EQ(items[1].rect.right(), 90);
    EXPECT_DOUBLE_EQ(items[1].font.size, 8);
    EXPECT_DOUBLE_EQ(items[2].rect.right(), 90) << "the rule spans the printable width";
    EXPECT_DOUBLE_EQ(items[0].rect.height(), 5) << "heights stay";

    const PreparedReport fitting = PrepareXml(SmallPage(body.arg(40)));
    EXPECT_DOUBLE_EQ(fitting.pages[0].bands[0].items[1].rect.right(), 90);
    EXPECT_DOUBLE_EQ(fitting.pages[0].bands[0].items[1].font.size, 10);
}

// fillexpr colours each print: numbers of the report engine are blue-green-red.
TEST(ReportLayout, FillExpressionColoursEachRow)
{
    MemoryDataset cells({"CELLE"});
    // Each cell holds a colour number before the first '/' and a text after it; the empty cell
    // gives no colour.
    for (const char *celle : {"32768/1/0", "65535/2/0", "255/3/0", "", "#336699/1/1"})
        cells.addRow({QString::fromLatin1(celle)});
    // The fill expression sits in a single-quoted attribute, so its quotes are written &apos;.
    const PreparedReport prepared = PrepareXml(
        SmallPage(R"(<data dataset="Zellen" height="5">
            <text w="20" fillexpr='COPY(Zellen."CELLE", 1, POS(&apos;/&apos;, Zellen."CELLE") - 1)'>[COPY(Zellen."CELLE", POS('/', Zellen."CELLE") + 1)]</text>
          </data>)"),
        [&](Report &r) { r.addDataset("Zellen", &cells); });
    QList<QColor> fills;
    QStringList texts;
    for (const PreparedBand &band : prepared.pages[0].bands) {
        fills << band.items.at(0).fill;
        texts << band.items.at(0).text();
    }
    EXPECT_EQ(texts, (QStringList{"1/0", "2/0", "3/0", "", "1/1"}));
    // Read as blue-green-red: 32768 is 0x008000, green 128; 65535 is 0x00FFFF, red and green 255;
    // 255 alone is red. For the empty cell COPY('', 1, -1) gives '' and no fill, and '#336699' is
    // taken as a hex colour.
    EXPECT_EQ(fills, (QList<QColor>{QColor(0, 128, 0), QColor(255, 255, 0), QColor(255, 0, 0), QColor(), QColor(0x33, 0x66, 0x99)}));
}

TEST(ReportLayout, DatasetsAddTheirOwnProblemsToTheErrorList)
{
    // displayText is what a bare field placeholder prints. This dataset returns a message for any
    // field but A and keeps it for errors(), whose entries end up in the prepared report's error
    // list.
    struct Complaining : MemoryDataset {
        Complaining() : MemoryDataset({"A"}) { addRow({1}); }
        QString displayText(const QString &field) override
        {
            if (field != "A") {
                m_errors << "rfTest: Feld nicht gefunden: K.\"" + field + "\"";
                return "Feld nicht gefunden: K.\"" + field + "\"";
            }
            return MemoryDataset::displayText(field);
        }
        QStringList errors() const override { return m_errors; }
        QStringList m_errors;
    } complaining;
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<data dataset="K"><text>[K."A"] [K."B"]</text></data>)"),
                                               [&](Report &r) { r.addDataset("K", &complaining); });
    EXPECT_EQ(prepared.pages[0].text(), "1 Feld nicht gefunden: K.\"B\"");
    EXPECT_EQ(prepared.errors, QStringList{"rfTest: Feld nicht gefunden: K.\"B\""});
}

TEST(ReportLayout, MissingDatasetIsReportedAndTheRestPrints)
{
    // A field of a missing dataset prints nothing and a data band over it prints no rows, yet the
    // report still prepares; the missing dataset is reported once, though it is named twice.
    const PreparedReport prepared = PrepareXml(SmallPage(R"(<reporttitle><text>Titel [Fehlt."X"]</text></reporttitle>
        <data dataset="Fehlt"><text>Zeile</text></data>)"));
    EXPECT_EQ(prepared.pages[0].text(), "Titel");
    EXPECT_EQ(prepared.errors, QStringList{"Die Datenmenge \"Fehlt\" ist nicht vorhanden."});
}

TEST(ReportLayout, TemplateErrorsStopThePreparation)
{
    // The template itself parses; the broken expression is put into the parsed object afterwards,
    // so the error surfaces only in prepare.
    ReportTemplate t = ParseReportTemplate(SmallPage("<summary><text>x</text></summary>").toUtf8(), "/x/rfGaue.fr3");
    t.pages[0].bands[0].objects[0].text = "[1 +]"; // as the designer may leave it
    Report report;
    report.setTemplate(t);
    try {
        report.prepare();
        FAIL();
    } catch (const AppError &e) {
        // Unlike dataset problems, an expression error stops prepare with an AppError that names
        // the template's file before the expression error.
        EXPECT_TRUE(e.message().startsWith("Fehler in der Berichtsvorlage \"/x/rfGaue.fr3\": Fehler im Ausdruck")) << e.message().toStdString();
    }
}

TEST(ReportLayout, DatasetsHearOfTheRunsStartAndEnd)
{
    struct Counting : MemoryDataset {
        Counting() : MemoryDataset({"A"}) { addRow({1}); }
        int begun = 0, ended = 0;
        void beginReport() override { ++begun; }
        void endReport() override { ++ended; }
    } counting;
    // beginReport and endReport each run once per prepare, even with [TotalPages] in the text.
    PrepareXml(SmallPage(R"(<data dataset="C"><text>[C."A"] von [TotalPages]</text></data>)"), [&](Report &r) { r.addDataset("C", &counting); });
    EXPECT_EQ(counting.begun, 1);
    EXPECT_EQ(counting.ended, 1);
}

} // namespace
