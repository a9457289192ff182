// A growing text taller than a sheet goes on over the next sheets, laid out and read back from
// the PDF.
#include "PdfText.h"
#include "Report.h"
#include "ReportExport.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "ReportTextMeasure.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <map>

namespace {

// The sheet: 100 x 120 mm with 10 mm margins, bands of the heights below.
constexpr double kMargin = 10;
constexpr double kSheetBottom = 120 - kMargin;
constexpr double kPageHeader = 8;
constexpr double kPageFooter = 8;
constexpr double kHeading = 6;
constexpr double kTitle = 40; // puts the text in the middle of the first sheet

enum class Size { OneLine, FreshRoom, FreshRoomAndOne, ThreePages, TwentyPages };
enum class Kind { Summary, Data, GroupFooter };

struct LongTextCase {
    std::string name;
    Kind kind;
    Size size;
    bool middle;    // below a title, else at the top of the body
    bool pageBands; // page header and footer
    bool headings;  // a heading repeated on every sheet
};

void PrintTo(const LongTextCase &c, std::ostream *os)
{
    *os << c.name;
}

double LineHeight()
{
    return ReportTextMeasure::instance().lineHeight(ReportFont());
}

double BodyBottom(const LongTextCase &c)
{
    return kSheetBottom - (c.pageBands ? kPageFooter : 0);
}

// Where the body of a new sheet begins, below the page header and the repeated heading.
double FreshTop(const LongTextCase &c)
{
    return kMargin + (c.pageBands ? kPageHeader : 0) + (c.headings ? kHeading : 0);
}

// Lines of a text whose band (the text's inner distance above and below) just fills a new
// sheet's body.
int FreshRoomLines(const LongTextCase &c)
{
    return int(std::floor((BodyBottom(c) - FreshTop(c) - 2 * kReportTextPadY) / LineHeight() + 1e-9));
}

// Lines a new sheet holds of a text going on (the inner distance above its first line).
int LinesPerPage(const LongTextCase &c)
{
    return int(std::floor((BodyBottom(c) - FreshTop(c) - kReportTextPadY) / LineHeight() + 1e-9));
}

int LinesOf(const LongTextCase &c)
{
    const int page = LinesPerPage(c);
    switch (c.size) {
    case Size::OneLine:
        return 1;
    case Size::FreshRoom:
        return FreshRoomLines(c);
    case Size::FreshRoomAndOne:
        return FreshRoomLines(c) + 1;
    case Size::ThreePages:
        return 2 * page + page / 2;
    case Size::TwentyPages:
        return 19 * page + page / 2;
    }
    return 0;
}

QString NumberedLines(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Zeile %1").arg(i, 4, 10, QLatin1Char('0'));
    return text.join(QLatin1Char('\n'));
}

// The text's band with an object beside the text ("Beginn", "Nr 1", "Summe").
QString TemplateXml(const LongTextCase &c)
{
    const QString heading = QStringLiteral(R"(<header height="6" repeat="yes"><text>Überschrift</text></header>)");
    QString body;
    switch (c.kind) {
    case Kind::Summary:
        if (c.headings)
            body += QStringLiteral(R"(<columnheader height="6"><text>Überschrift</text></columnheader>)");
        body += QStringLiteral(R"(<summary height="5"><text w="15" h="5">Beginn</text>
            <text x="15" h="5" grow="yes">[Lang]</text></summary>)");
        break;
    case Kind::Data:
        body += QStringLiteral(R"(<data dataset="D" height="5">%1<text w="15" h="5">Nr [Line]</text>
            <text x="15" h="5" grow="yes">[D."TEXT"]</text></data>)")
                    .arg(c.headings ? heading : QString());
        break;
    case Kind::GroupFooter:
        body += QStringLiteral(R"(<group condition='D."G"'>%1<data dataset="D" height="0"/>
            <footer height="5"><text w="15" h="5">Summe</text><text x="15" h="5" grow="yes">[D."TEXT"]</text></footer></group>)")
                    .arg(c.headings ? heading : QString());
        break;
    }
    QString page;
    if (c.middle)
        page += QStringLiteral(R"(<reporttitle height="40"><text>Titel</text></reporttitle>)");
    if (c.pageBands)
        page += QStringLiteral(R"(<pageheader height="8"><text>Kopf [Page]</text></pageheader>)");
    page += body;
    if (c.pageBands)
        page += QStringLiteral(R"(<pagefooter height="8"><text align="right">Seite [Page] von [TotalPages]</text></pagefooter>)");
    return QStringLiteral(R"(<report font="Arial" size="10"><page paper="100x120" margins="10">%1</page></report>)").arg(page);
}

struct PlacedLine {
    int page;
    int number;
    double top;
};

// The numbered lines as laid out, in page order; every band's foot checked against the footer.
std::vector<PlacedLine> PlacedLines(const PreparedReport &report, double bodyBottom)
{
    static const QRegularExpression numbered(QStringLiteral("^Zeile (\\d{4})$"));
    std::vector<PlacedLine> placed;
    for (int p = 0; p < report.pageCount(); ++p) {
        std::multimap<double, int> onPage;
        for (const PreparedBand &band : report.pages[size_t(p)].bands) {
            if (band.kind == ReportBandKind::PageFooter)
                continue;
            EXPECT_LE(band.top + band.height, bodyBottom + 1e-6) << "page " << p + 1 << ", band " << band.name.toStdString();
            for (const PreparedItem &item : band.items)
                for (int i = 0; i < item.lines.size(); ++i) {
                    EXPECT_LE(item.lineTop(i) + item.lineHeight, bodyBottom + 1e-6)
                        << "page " << p + 1 << ": " << item.lines.at(i).toStdString();
                    if (const auto m = numbered.match(item.lines.at(i)); m.hasMatch())
                        onPage.emplace(item.lineTop(i), m.captured(1).toInt());
                }
        }
        for (const auto &[top, number] : onPage)
            placed.push_back({p + 1, number, top});
    }
    return placed;
}

class LongText : public ::testing::TestWithParam<LongTextCase>
{
};

TEST_P(LongText, GoesOnOverTheNextPagesWithEveryLineOnce)
{
    const LongTextCase &c = GetParam();
    const int lines = LinesOf(c);
    ASSERT_GT(lines, 0);
    MemoryDataset rows({"G", "TEXT"});
    rows.addRow({1, NumberedLines(lines)});
    if (c.kind == Kind::Data)
        rows.addRow({1, QStringLiteral("Ende")});
    Report report;
    report.setTemplate(ParseReportTemplate(TemplateXml(c).toUtf8(), "t.fr3"));
    report.addDataset("D", &rows);
    report.setVariable("Lang", NumberedLines(lines));
    const PreparedReport prepared = report.prepare();

    // Laid out: every line once, in order, none below the top of the page footer.
    const std::vector<PlacedLine> placed = PlacedLines(prepared, BodyBottom(c));
    ASSERT_EQ(int(placed.size()), lines) << prepared.text().toStdString();
    for (int i = 0; i < lines; ++i)
        ASSERT_EQ(placed[size_t(i)].number, i + 1) << prepared.text().toStdString();

    // A band that fits on a new sheet but not below what stands before it goes there whole;
    // one taller than a new sheet starts where it stands.
    const double bandHeight = std::max(5.0, lines * LineHeight() + 2 * kReportTextPadY);
    const double start = FreshTop(c) + (c.middle ? kTitle : 0);
    const bool fitsHere = bandHeight <= BodyBottom(c) - start + 1e-6;
    const bool fitsFresh = bandHeight <= BodyBottom(c) - FreshTop(c) + 1e-6;
    const int firstPage = fitsHere || !fitsFresh ? 1 : 2;
    EXPECT_EQ(placed.front().page, firstPage);
    if (fitsFresh) {
        EXPECT_EQ(placed.back().page, placed.front().page) << "whole";
    }
    if (!c.middle && c.size == Size::ThreePages) {
        EXPECT_EQ(prepared.pageCount(), 3);
    }
    if (!c.middle && c.size == Size::TwentyPages) {
        EXPECT_EQ(prepared.pageCount(), 20);
    }

    for (size_t i = 0; i < placed.size(); ++i) {
        const bool firstOnPage = i == 0 || placed[i - 1].page != placed[i].page;
        const bool lastOnPage = i + 1 == placed.size() || placed[i + 1].page != placed[i].page;
        // It goes on at the top of the next sheet's body, under the page header and heading.
        if (firstOnPage && placed[i].page > 1) {
            EXPECT_NEAR(placed[i].top, FreshTop(c) + kReportTextPadY, 1e-6) << "line " << placed[i].number;
        }
        // The lines that fit stay on the sheet.
        if (lastOnPage && i + 1 < placed.size()) {
            EXPECT_GT(placed[i].top + 2 * LineHeight(), BodyBottom(c) + 1e-6) << "room left below line " << placed[i].number;
        }
    }

    // The band's other object prints once, with its first part.
    const char *beside = c.kind == Kind::Summary ? "Beginn" : c.kind == Kind::Data ? "Nr 1" : "Summe";
    EXPECT_EQ(prepared.text().count(QString::fromUtf8(beside)), 1);
    EXPECT_TRUE(prepared.pages[size_t(placed.front().page - 1)].text().contains(QString::fromUtf8(beside)));

    // Read back from the PDF.
    TempHome home;
    const QString file = home.file("lang.pdf");
    ASSERT_TRUE(ExportPdf(prepared, file));
    const QStringList pages = PdfText(file).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), prepared.pageCount());
    static const QRegularExpression numbered(QStringLiteral("Zeile (\\d{4})"));
    QList<int> read;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages[p];
        for (auto it = numbered.globalMatch(page); it.hasNext();)
            read << it.next().captured(1).toInt();
        if (c.pageBands) {
            EXPECT_TRUE(page.contains(QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages.size()))) << page.toStdString();
            EXPECT_EQ(page.count(QStringLiteral("Seite ")), 1) << page.toStdString();
        }
        // On a sheet it goes on: page header, heading, then the text.
        const int firstLine = page.indexOf(QStringLiteral("Zeile "));
        if (p + 1 > placed.front().page && firstLine >= 0) {
            if (c.pageBands) {
                EXPECT_LT(page.indexOf(QStringLiteral("Kopf %1").arg(p + 1)), firstLine) << page.toStdString();
            }
            if (c.headings) {
                EXPECT_LT(page.indexOf(QStringLiteral("Überschrift")), firstLine) << page.toStdString();
            }
            if (c.headings) {
                EXPECT_GE(page.indexOf(QStringLiteral("Überschrift")), 0) << page.toStdString();
            }
        }
    }
    QList<int> expected;
    for (int i = 1; i <= lines; ++i)
        expected << i;
    EXPECT_EQ(read, expected);
    if (c.kind == Kind::Data) {
        // The next row follows the text's last line.
        const QString last = pages.last();
        EXPECT_GT(last.indexOf(QStringLiteral("Ende")), last.lastIndexOf(QStringLiteral("Zeile "))) << last.toStdString();
    }
}

std::vector<LongTextCase> LongTextCases()
{
    const std::pair<Kind, const char *> kinds[] = {
        {Kind::Summary, "Summary"}, {Kind::Data, "Data"}, {Kind::GroupFooter, "GroupFooter"}};
    const std::pair<Size, const char *> sizes[] = {{Size::OneLine, "OneLine"},
                                                   {Size::FreshRoom, "FreshRoom"},
                                                   {Size::FreshRoomAndOne, "FreshRoomAndOne"},
                                                   {Size::ThreePages, "ThreePages"},
                                                   {Size::TwentyPages, "TwentyPages"}};
    std::vector<LongTextCase> cases;
    for (const auto &[kind, kindName] : kinds)
        for (const auto &[size, sizeName] : sizes)
            for (bool middle : {false, true})
                for (bool pageBands : {false, true})
                    for (bool headings : {false, true}) {
                        const std::string name = std::string(kindName) + "_" + sizeName + (middle ? "_Middle" : "_Top")
                                                 + (pageBands ? "_PageBands" : "") + (headings ? "_Headings" : "");
                        cases.push_back({name, kind, size, middle, pageBands, headings});
                    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Report, LongText, ::testing::ValuesIn(LongTextCases()), CaseName);

} // namespace
