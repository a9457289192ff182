/*
 * Checks that ParseReportTemplate turns template XML into pages, bands and objects, and that
 * ReportTemplateXml writes the result back unchanged. Broken templates must fail with an AppError
 * whose German text names the file. A parameterised suite lists the broken inputs, each paired
 * with the message fragment it must produce. The last tests cover loading through Report::load,
 * where TempHome sets the program folder and thus the FRReports folder searched for templates, and
 * the limit on nested groups.
 */
#include "Errors.h"
#include "Report.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "TestNames.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportTemplateReader, ReadsPagesBandsAndObjects)
{
    const ReportTemplate t = ParseReportTemplate(GroupTemplateXml().toUtf8(), "rfTest.fr3");
    ASSERT_EQ(t.pages.size(), 1u);
    const ReportPage &page = t.pages.front();
    EXPECT_EQ(t.title, "Ergebnisliste");
    EXPECT_EQ(page.name, "Page1");
    // paper="100x120" gives width and height in millimetres, and margins="10" applies to all four
    // sides.
    EXPECT_EQ(page.sizeMm(), QSizeF(100, 120));
    EXPECT_EQ(page.margins, QMarginsF(10, 10, 10, 10));
    // There are six top-level bands in document order: report title, page header, column header,
    // group, summary and page footer. The group is therefore at index 3.
    ASSERT_EQ(page.bands.size(), 6u);
    const ReportBand &group = page.bands[3];
    EXPECT_EQ(group.kind, ReportBandKind::Group);
    EXPECT_EQ(group.condition, "Tab.\"LIGA\"");
    ASSERT_NE(group.child(ReportBandKind::Header), nullptr);
    EXPECT_TRUE(group.child(ReportBandKind::Header)->repeat);
    const ReportBand *data = group.child(ReportBandKind::Data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->dataset, "Tab");
    ASSERT_EQ(data->objects.size(), 3u);
    // The third object of the data band is the rings column.
    const ReportObject &rings = data->objects[2];
    EXPECT_EQ(rings.x, 60);
    EXPECT_EQ(rings.width, 20);
    // The text element has no height attribute, and that reads as -1.
    EXPECT_EQ(rings.height, -1);
    EXPECT_TRUE(rings.align & Qt::AlignRight);
    EXPECT_EQ(rings.format, "#,##0");
    EXPECT_EQ(rings.text, "[Tab.\"RINGE\"]");
    // bold="yes" on the column header (bands[2]) is merged over the report's default font, so its
    // text comes out bold.
    EXPECT_EQ(ReportFont::from(t.font.merged(page.bands[2].font)).bold, true);
}

TEST(ReportTemplateReader, WritesWhatItReads)
{
    // Each field changed below is one the template leaves unset, so the round trip shows it is
    // both written and read back.
    ReportTemplate t = ParseReportTemplate(GroupTemplateXml().toUtf8(), "rfTest.fr3");
    t.pages[0].orientation = QPageLayout::Landscape;
    t.pages[0].margins = QMarginsF(15, 10, 10, 12);
    t.pages[0].bands[1].objects[0].frame = "lb";
    t.pages[0].bands[2].objects[0].anchorBottom = true;
    ReportBand *rows = t.findBand("Zeilen");
    ASSERT_NE(rows, nullptr);
    rows->continued = "[Tab.\"LIGA\"] (Fortsetzung)";
    const QByteArray xml = ReportTemplateXml(t);
    // Conditions stay readable: single quotes around the double quotes of field names.
    EXPECT_TRUE(xml.contains("condition='Tab.\"LIGA\"'")) << xml.toStdString();
    ReportTemplate again = ParseReportTemplate(xml, "rfTest.fr3");
    // Writing the reparsed template gives the same bytes, so the writer's output survives
    // read-then-write unchanged.
    EXPECT_EQ(ReportTemplateXml(again), xml);
    EXPECT_EQ(again.pages[0].orientation, QPageLayout::Landscape);
    EXPECT_EQ(again.pages[0].margins, QMarginsF(15, 10, 10, 12));
    EXPECT_EQ(again.pages[0].bands[1].objects[0].frame, "lb");
    EXPECT_TRUE(again.pages[0].bands[2].objects[0].anchorBottom);
    // The neighbouring object stays unanchored, which shows the flag belongs only to the object it
    // was set on.
    EXPECT_FALSE(again.pages[0].bands[2].objects[1].anchorBottom);
    EXPECT_EQ(again.findBand("Zeilen")->continued, "[Tab.\"LIGA\"] (Fortsetzung)");
}

TEST(ReportTemplateReader, ContentKeepsLineBreaksWithoutIndentation)
{
    // The shared indentation and the blank lines around the text are dropped, inner line breaks
    // are kept and the entity is decoded.
    const ReportTemplate t = ParseReportTemplate(R"(<report><page><summary>
        <text>
          Erste Zeile
          Zweite &amp; letzte
        </text></summary></page></report>)", "x.fr3");
    EXPECT_EQ(t.pages[0].bands[0].objects[0].text, "Erste Zeile\nZweite & letzte");
}

// One broken template: name becomes the test's name through CaseName, xml is the input, and
// message is a fragment the error must contain.
struct BrokenCase {
    const char *name;
    const char *xml;
    const char *message;
};

class BrokenTemplates : public ::testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenTemplates, GermanErrorNamingTheFile)
{
    const BrokenCase &c = GetParam();
    try {
        ParseReportTemplate(QByteArray(c.xml), "/pfad/rfGaue.fr3");
        // Reached only when parsing did not throw.
        FAIL() << "accepted: " << c.xml;
    } catch (const AppError &e) {
        // Every message must quote the full path it was given.
        EXPECT_TRUE(e.message().contains("\"/pfad/rfGaue.fr3\"")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, BrokenTemplates,
    ::testing::Values(
        BrokenCase{"NotXml", "Dies ist kein XML", "ist keine Berichtsvorlage dieses Programms"},
        BrokenCase{"Binary", "\x01\x02\x03\xff binary", "ist keine Berichtsvorlage dieses Programms"},
        BrokenCase{"ForeignRootElement", "<?xml version=\"1.0\"?><Bericht/>", "Wurzelelement <Bericht> statt <report>"},
        BrokenCase{"DataWithoutDataset", "<report><page><data height=\"5\"/></page></report>",
                   "<data> braucht das Attribut dataset"},
        BrokenCase{"UnknownAttribute", "<report><page>\n<pageheader hight=\"5\"/></page></report>",
                   "Zeile 2: unbekanntes Attribut \"hight\" bei <pageheader>"},
        BrokenCase{"PositionNoNumber", "<report><page><pageheader><text x=\"a\">x</text></pageheader></page></report>",
                   "\"a\" ist keine Zahl"},
        BrokenCase{"BrokenExpressionInText", "<report><page><pageheader><text>[1 +]</text></pageheader></page></report>",
                   "Fehler im Ausdruck \"1 +\""},
        BrokenCase{"BrokenContinuationLine",
                   "<report><page><data dataset=\"a\" continued=\"[a.&quot;X&quot; +] (Fortsetzung)\"/></page></report>",
                   "Fehler im Ausdruck"},
        BrokenCase{"BrokenVisibleCondition", "<report><page><summary visible=\"x = \"/></page></report>",
                   "Fehler im Ausdruck"},
        BrokenCase{"GroupWithTwoBands",
                   "<report><page><group condition=\"1\"><data dataset=\"a\"/><data dataset=\"b\"/></group></page></report>",
                   "genau ein <data> oder <group>"},
        BrokenCase{"TwoPageHeaders", "<report><page><pageheader/><pageheader/></page></report>",
                   "<pageheader> darf nur einmal je Seite stehen"},
        BrokenCase{"HeaderOnAPage", "<report><page><header/></page></report>", "<header> gehört nicht auf eine Seite"},
        BrokenCase{"UnknownElement", "<report><page><summary><kreis/></summary></page></report>",
                   "unbekanntes Element <kreis>"},
        BrokenCase{"UnknownPaperSize", "<report><page paper=\"B99\"/></report>", "unbekanntes Papierformat \"B99\""},
        BrokenCase{"GrowNoTruthValue",
                   "<report><page><summary><text grow=\"vielleicht\">x</text></summary></page></report>",
                   "kein Wahrheitswert"},
        BrokenCase{"UnknownAnchor", "<report><page><summary><line anchor=\"mitte\"/></summary></page></report>",
                   "Verankerung \"mitte\": top oder bottom"},
        BrokenCase{"NoPage", "<report></report>", "keine <page>"},
        BrokenCase{"TextOutsideText", "<report><page><summary>lose</summary></page></report>", "außerhalb von <text>"},
        BrokenCase{"UnclosedElement", "<report><page><summary><text>a</summary></page></report>",
                   "ist keine Berichtsvorlage"},
        BrokenCase{"ElementInsideText", "<report><page><summary><text>a<b/></text></summary></page></report>",
                   "<text> enthält nur Text"}),
    CaseName);

TEST(ReportTemplateReader, MissingFileFailsTheLoad)
{
    TempHome home;
    // TempHome sets the program folder, so the path looked up below lies in the scratch folder,
    // where no such file exists.
    Report report;
    EXPECT_FALSE(report.load(ReportTemplatePath("rfGaue")));
    EXPECT_EQ(report.errorText(), QString("Die Berichtsvorlage \"%1\" wurde nicht gefunden.").arg(home.file("FRReports/rfGaue.fr3")));
}

TEST(ReportTemplateReader, TemplatesLiveInFRReportsBesideTheProgram)
{
    TempHome home;
    // The path is the identifier plus ".fr3", inside the FRReports folder of the program folder.
    EXPECT_EQ(ReportTemplatePath("rfErgebnistabelle1"), home.file("FRReports/rfErgebnistabelle1.fr3"));
    Report report;
    ASSERT_TRUE(report.load(WriteTemplate(home, "rfErgebnistabelle1", GroupTemplateXml())));
    EXPECT_EQ(report.fileName(), home.file("FRReports/rfErgebnistabelle1.fr3"));
    // The XML names the page "Page1", so this lookup is expected to ignore case.
    ASSERT_NE(report.reportTemplate().findPage("page1"), nullptr);
    EXPECT_EQ(report.reportTemplate().findBand("Zeilen")->dataset, "Tab");
}

} // namespace

// Groups nest by recursion: 200,000 of them are refused with a template error, a few are read.
TEST(ReportTemplateReader, GroupNestingIsBounded)
{
    // Builds a page with the given number of nested groups around one data band; for example, 2
    // gives <group><group><data/></group></group>.
    const auto nested = [](int groups) {
        QByteArray xml = "<report><page>";
        xml += QByteArray("<group condition=\"1\">").repeated(groups);
        xml += "<data dataset=\"a\"/>";
        xml += QByteArray("</group>").repeated(groups);
        return xml + "</page></report>";
    };
    try {
        ParseReportTemplate(nested(200000), "tief.fr3");
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith("Fehler in der Berichtsvorlage \"tief.fr3\"")) << e.message().toStdString();
        // 200,000 levels are refused with the 32-level limit, and the message carries the usual
        // prefix naming the file.
        EXPECT_TRUE(e.message().contains("tiefer als 32 Ebenen geschachtelt")) << e.message().toStdString();
    }
    const ReportTemplate t = ParseReportTemplate(nested(5), "flach.fr3");
    // With five levels, bands[0] is the outer group. The loop steps four times into the first
    // child and reaches the innermost group, whose first child must be the data band.
    const ReportBand *band = &t.pages[0].bands[0];
    for (int level = 1; level < 5; ++level)
        band = &band->children.front();
    EXPECT_EQ(band->children.front().kind, ReportBandKind::Data);
}
