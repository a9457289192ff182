/*
 * Checks the three exporters by writing files into a temporary home and reading them back with
 * outside tools: pdftotext, pdfinfo and pdfimages for PDF, openpyxl and zipfile through Python for
 * the spreadsheet, and Python's HTMLParser for HTML. Most tests export GroupReport(), a prepared
 * two-page report from the shared test data, whose page measures 100 by 120 mm. Others build a
 * Report from inline template XML, add datasets or variables, and export the result of prepare().
 * Each exporter returns a bool. The tests expect exactly the named file on success, and nothing
 * left behind on failure.
 */
#include "Report.h"
#include "ReportExport.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Falls back to whatever python3 is found in PATH.
QString Python()
{
    // Debian's interpreter carries python3-openpyxl; another one earlier in PATH may not.
    return QFile::exists("/usr/bin/python3") ? QString("/usr/bin/python3") : QString("python3");
}

TEST(ReportExport, PdfKeepsTheTextAndThePaper)
{
    TempHome home;
    const QString file = home.file("Ergebnisliste.pdf");
    ASSERT_TRUE(ExportPdf(GroupReport(), file));
    EXPECT_EQ(FilesIn(home.path()), QStringList{"Ergebnisliste.pdf"});
    // -layout keeps the printed columns apart, and "-" writes the text to stdout.
    const QString text = RunTool("pdftotext", {"-layout", file, "-"});
    // Group totals, the grand total and the page counters from both pages must all appear in the
    // text.
    for (const char *expected : {"Ergebnisliste", "Schützengilde Cölbe", "Summe A", "4.350", "Seite 1 von 2", "Liga B",
                                 "Summe B", "10.760", "Gesamt: 11 Mannschaften, 15.110 Ringe", "Seite 2 von 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Page two starts with the repeated headers.
    const QString second = text.section('\f', 1, 1);
    // The order of the page header, group heading and first row shows the headers are repeated
    // before the data goes on.
    EXPECT_LT(second.indexOf("Kreis Nord"), second.indexOf("Liga B"));
    EXPECT_LT(second.indexOf("Liga B"), second.indexOf("Igel 1"));
    const QString info = RunTool("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    // 100 mm × 120 mm at 72 pt per 25.4 mm gives 283.46 × 340.16 pt, which is why fractions are
    // allowed.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+283(\\.\\d+)? x 340(\\.\\d+)? pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Tornalbex"))) << info.toStdString();
}

TEST(ReportExport, PdfPagesKeepTheirOwnPaper)
{
    TempHome home;
    Report report;
    report.setTemplate(ParseReportTemplate(R"(<report>
        <page><summary><text>Hochformat</text></summary></page>
        <page paper="A5" orientation="landscape"><summary><text>Querformat</text></summary></page></report>)",
                                           "t.fr3"));
    const QString file = home.file("seiten.pdf");
    ASSERT_TRUE(ExportPdf(report.prepare(), file));
    // -f and -l ask pdfinfo for each page's own size line.
    const QString info = RunTool("pdfinfo", {"-f", "1", "-l", "2", file});
    // The first page sets no paper, so it gets A4 portrait: 595 × 842 pt.
    EXPECT_TRUE(info.contains(QRegularExpression("Page +1 size: +595 x 842 pts \\(A4\\)"))) << info.toStdString();
    // A5 turned to landscape gives 595 × 420 pt.
    EXPECT_TRUE(info.contains(QRegularExpression("Page +2 size: +595 x 420 pts \\(A5\\)"))) << info.toStdString();
    const QString text = RunTool("pdftotext", {file, "-"});
    EXPECT_EQ(text.split('\f', Qt::SkipEmptyParts).size(), 2);
}

TEST(ReportExport, PdfOverwritesWithoutAsking)
{
    TempHome home;
    const QString file = home.file("a.pdf");
    WriteBytes(file, "alt");
    ASSERT_TRUE(ExportPdf(GroupReport(), file));
    ASSERT_TRUE(ExportPdf(GroupReport(), file));
    // The second export replaces the file, and no extra files are left beside it.
    EXPECT_TRUE(ReadBytes(file).startsWith("%PDF"));
    EXPECT_EQ(FilesIn(home.path()), QStringList{"a.pdf"});
}

TEST(ReportExport, SpreadsheetHasOneRowPerPrintedLine)
{
    TempHome home;
    const QString file = home.file("Ergebnisliste.xlsx");
    ASSERT_TRUE(ExportXlsx(GroupReport(), file));
    EXPECT_EQ(FilesIn(home.path()), QStringList{"Ergebnisliste.xlsx"});
    // The script prints the sheet title, then the row indices of page breaks, then one
    // "row|column|type|value" line per filled cell.
    const QString cells = RunTool(Python(), {"-c", R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print("SHEET", ws.title)
print("BREAKS", [b.id for b in ws.row_breaks.brk])
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print(c.row, c.column, type(c.value).__name__, c.value, sep="|")
)", file});
    const QStringList lines = cells.split('\n', Qt::SkipEmptyParts);
    // Ranks stay text such as "1.", while ring counts become numbers. Column 2 of the header row
    // is empty.
    const QStringList expected{
        "SHEET Ergebnisliste",
        "BREAKS [15]",
        "1|1|str|Ergebnisliste",
        "2|1|str|Kreis Nord",
        "3|1|str|Mannschaft",
        "3|3|str|Ringe",
        "4|1|str|Liga A",
        "5|1|str|1.",
        "5|2|str|SV Adler 1",
        "5|3|int|1500",
        "6|1|str|2.",
        "6|2|str|SV Bär 2",
        "6|3|int|1450",
    };
    // This checks the length first, so mid() below compares all expected lines.
    ASSERT_GE(lines.size(), expected.size()) << cells.toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected) << cells.toStdString();
    EXPECT_TRUE(lines.contains("8|2|str|Summe A")) << cells.toStdString();
    EXPECT_TRUE(lines.contains("8|3|int|4350")) << cells.toStdString();
    EXPECT_TRUE(lines.contains("15|1|str|Seite 1 von 2")) << cells.toStdString();
    EXPECT_TRUE(lines.contains("16|1|str|Kreis Nord")) << cells.toStdString();
    // The last filled cell is page two's footer, in row 24.
    EXPECT_EQ(lines.last(), "24|1|str|Seite 2 von 2");
}

// The sheet's columns are those of the printed table: an edge the title or the page footer has
// half a millimetre beside a column of the table joins it instead of leaving an empty column
// through the table, and a text set a little lower in its row stays in that row.
TEST(ReportExport, SpreadsheetColumnsAreThoseThePageShows)
{
    TempHome home;
    // Two rows of four fields each, with numbers in A and B.
    MemoryDataset rows({"NAME", "A", "B", "FARBE"});
    rows.addRow({"Huber", 380, 371, "rot"});
    rows.addRow({"Meier", 377, 369, "blau"});
    Report report;
    // "Stand" and "Ende" start at 99.5, half a millimetre from the column at 100. FARBE sits 0.3
    // mm lower than its row.
    report.setTemplate(ParseReportTemplate(R"(<report><page paper="A4" margins="10">
        <reporttitle height="12"><text w="60">Rangliste</text><text x="99.5" w="30" align="right">Stand</text></reporttitle>
        <columnheader height="6"><text w="60">Name</text><text x="90" w="10" align="right">1.</text>
          <text x="100" w="10" align="right">2.</text><text x="112" w="20">Farbe</text></columnheader>
        <data dataset="Z" height="6"><text w="60">[Z."NAME"]</text><text x="90" w="10" align="right">[Z."A"]</text>
          <text x="100" w="10" align="right">[Z."B"]</text><text x="112" y="0.3" w="20" h="5">[Z."FARBE"]</text></data>
        <pagefooter height="6"><text w="60">Seite [Page]</text><text x="99.5" w="30">Ende</text></pagefooter>
        </page></report>)",
                                           "t.fr3"));
    report.addDataset("Z", &rows);
    const QString file = home.file("Rang.xlsx");
    ASSERT_TRUE(ExportXlsx(report.prepare(), file));
    const QString cells = RunTool(Python(), {"-c", R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(max_col=ws.max_column, values_only=True):
    print("|".join("" if v is None else str(v) for v in row))
)", file});
    // Four columns in all. The title and footer texts at 99.5 share column 3 with "2.", and column
    // 2, under "1.", stays empty on those rows.
    EXPECT_EQ(cells.split('\n', Qt::SkipEmptyParts),
              (QStringList{"Rangliste||Stand|", "Name|1.|2.|Farbe", "Huber|380|371|rot", "Meier|377|369|blau", "Seite 1||Ende|"}))
        << cells.toStdString();
}

TEST(ReportExport, HtmlReadsBackPageByPage)
{
    TempHome home;
    const QString file = home.file("Ergebnisliste.htm");
    ASSERT_TRUE(ExportHtml(GroupReport(), file));
    // The script prints one marker per page div, "/" for each line break, and every text that is
    // not blank.
    const QString text = RunTool(Python(), {"-c", R"(
import sys
from html.parser import HTMLParser
class Texts(HTMLParser):
    def __init__(self):
        super().__init__()
        self.out = []
    def handle_starttag(self, tag, attrs):
        if tag == "div" and ("class", "page") in attrs:
            self.out.append("=== Seite ===")
        if tag == "br":
            self.out.append("/")
    def handle_data(self, data):
        if data.strip():
            self.out.append(data)
p = Texts()
p.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join(p.out))
)", file});
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.count("=== Seite ==="), 2);
    // The first text comes from the title element.
    EXPECT_EQ(lines.first(), "Ergebnisliste"); // the title element
    EXPECT_TRUE(lines.contains("Schützengilde Cölbe"));
    EXPECT_TRUE(lines.contains("10.760"));
    EXPECT_EQ(lines.last(), "Seite 2 von 2");
    const QByteArray html = ReadBytes(file);
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    // The page size is written in millimetres with two decimals: 100 by 120 for this report.
    EXPECT_TRUE(html.contains("width:100.00mm;height:120.00mm;"));
}

// A text going on over several sheets: the files without sheets hold it whole as well, each line
// once and in order.
TEST(ReportExport, HtmlAndSpreadsheetKeepATextGoingOnOverSheets)
{
    TempHome home;
    QStringList lines;
    // Four-digit zero padding, for example "Zeile 0007", lets the pattern below match each line
    // exactly once.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Zeile %1").arg(i, 4, 10, QLatin1Char('0'));
    Report report;
    report.setTemplate(ParseReportTemplate(R"(<report><page paper="100x120" margins="10">
        <reporttitle height="10"><text>Protokoll</text></reporttitle>
        <summary height="5"><text h="5" grow="yes">[file]</text></summary>
        <pagefooter height="6"><text>Seite [Page] von [TotalPages]</text></pagefooter></page></report>)",
                                           "t.fr3"));
    // 150 lines in one text that is allowed to grow, so it runs over several pages.
    report.setVariable("file", lines.join('\n'));
    const PreparedReport prepared = report.prepare();
    // At least three pages, so the text is split at least twice.
    ASSERT_GE(prepared.pageCount(), 3);
    ASSERT_TRUE(ExportHtml(prepared, home.file("p.htm")));
    ASSERT_TRUE(ExportXlsx(prepared, home.file("p.xlsx")));
    // Here every piece of text is printed, blank or not, so nothing is lost between pages.
    const QString html = RunTool(Python(), {"-c", R"(
import sys
from html.parser import HTMLParser
class Texts(HTMLParser):
    def __init__(self):
        super().__init__()
        self.out = []
    def handle_data(self, data):
        self.out.append(data)
p = Texts()
p.feed(open(sys.argv[1], encoding="utf-8").read())
print("\n".join(p.out))
)", home.file("p.htm")});
    const QString cells = RunTool(Python(), {"-c", R"(
import sys, openpyxl
for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):
    for v in row:
        if v is not None:
            print(v)
)", home.file("p.xlsx")});
    static const QRegularExpression numbered("Zeile \\d{4}");
    // The lines found must equal the input exactly, so a repeated or missing line at a page break
    // fails.
    for (const QString &read : {html, cells}) {
        QStringList found;
        for (auto it = numbered.globalMatch(read); it.hasNext();)
            found << it.next().captured();
        EXPECT_EQ(found, lines) << read.toStdString();
    }
}

TEST(ReportExport, PicturesReachEveryOutput)
{
    TempHome home;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The template's picture files are looked up in FRReports under the home, as the expected
    // error text shows.
    QDir().mkpath(home.file("FRReports"));
    ASSERT_TRUE(logo.save(home.file("FRReports/logo.png")));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A 16×16 PNG held as bytes, which the data band reads from the dataset field.
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "PNG");
    MemoryDataset pictures({"BILD"});
    pictures.addRow({png});
    Report report;
    ASSERT_TRUE(report.load(WriteTemplate(home, "rfBilder", R"(<report><page>
        <reporttitle height="12"><picture file="logo.png" w="20" h="10"/><picture file="fehlt.png" x="30" w="20" h="10"/></reporttitle>
        <data dataset="Bilder" height="12"><picture field='Bilder."BILD"' w="10" h="10"/><text x="15">Bild</text></data>
      </page></report>)")));
    report.addDataset("Bilder", &pictures);
    const PreparedReport prepared = report.prepare();
    // The missing file gives one error naming its full path. The other pictures still print.
    EXPECT_EQ(prepared.errors, QStringList{QString("Das Bild \"%1\" kann nicht gelesen werden.").arg(home.file("FRReports/fehlt.png"))});
    // The first band's first item is the logo at its own size of 40×20 pixels.
    EXPECT_EQ(prepared.pages[0].bands[0].items[0].image.size(), QSize(40, 20));
    EXPECT_EQ(prepared.pages[0].bands[1].items[0].image.size(), QSize(16, 16));

    ASSERT_TRUE(ExportPdf(prepared, home.file("b.pdf")));
    const QStringList images = RunTool("pdfimages", {"-list", home.file("b.pdf")}).split('\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two heading lines and then one line per image: the logo and the
    // dataset picture.
    EXPECT_EQ(images.size(), 2 + 2) << images.join('\n').toStdString(); // two heading lines
    ASSERT_TRUE(ExportHtml(prepared, home.file("b.htm")));
    // The HTML embeds both pictures as PNG data URIs.
    EXPECT_EQ(ReadBytes(home.file("b.htm")).count("src=\"data:image/png;base64,"), 2);
    ASSERT_TRUE(ExportXlsx(prepared, home.file("b.xlsx")));
    // openpyxl skips pictures without PIL; the package itself shows them.
    const QString count = RunTool(Python(), {"-c", "import sys, zipfile; print(sum(n.startswith('xl/media/') for n in zipfile.ZipFile(sys.argv[1]).namelist()))",
                                             home.file("b.xlsx")});
    // The spreadsheet package must hold two files under xl/media/.
    EXPECT_EQ(count.trimmed(), "2");
}

TEST(ReportExport, FailedWritesLeaveNothingBehind)
{
    TempHome home;
    const PreparedReport report = GroupReport();
    QDir(home.path()).mkdir("ordner");
    using Writer = bool (*)(const PreparedReport &, const QString &);
    // Each exporter gets two targets it cannot write: one inside a folder that does not exist, and
    // one that is itself a folder.
    for (Writer write : {&ExportPdf, &ExportHtml, &ExportXlsx}) {
        EXPECT_FALSE(write(report, home.file("fehlt/bericht")));
        EXPECT_FALSE(write(report, home.file("ordner")));
    }
    EXPECT_TRUE(FilesIn(home.path()).isEmpty()) << FilesIn(home.path()).join(' ').toStdString();
    EXPECT_TRUE(FilesIn(home.file("ordner")).isEmpty());
    // A failed export must not create the missing folder either.
    EXPECT_FALSE(QDir(home.file("fehlt")).exists());
}

// Every output is made in a process that has no widgets at all: no QApplication, and neither
// the widget nor the print-support library loaded.
TEST(ReportExport, NeedsNoWidgets)
{
    TempHome home;
    const PreparedReport report = GroupReport();
    ASSERT_TRUE(ExportPdf(report, home.file("a.pdf")));
    ASSERT_TRUE(ExportHtml(report, home.file("a.htm")));
    ASSERT_TRUE(ExportXlsx(report, home.file("a.xlsx")));
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
    // /proc/self/maps lists every file mapped into this process, including loaded libraries.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray loaded = maps.readAll();
    // Qt GUI must show up, which proves the list was read at all.
    ASSERT_TRUE(loaded.contains("libQt6Gui")) << "the list of loaded libraries was not read";
    EXPECT_FALSE(loaded.contains("libQt6Widgets"));
    EXPECT_FALSE(loaded.contains("libQt6PrintSupport"));
}

} // namespace
