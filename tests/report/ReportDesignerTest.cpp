/*
 * Tests ReportDesigner, the editing window opened for a Report. SetUp writes a small template with
 * one page, a title band and a data band, then loads it. Tests find the designer's child widgets
 * by object name, act on them as a user would, and read the result back from currentTemplate(),
 * the preview, or the saved file reread with ReadReportTemplate. ScriptedUser records the messages
 * and questions the designer shows and gives them queued answers, so tests can check dialogs
 * without a person.
 */
#include "Report.h"
#include "ReportDesigner.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "ScriptedUser.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// One page with a title band holding the text "Titel", and a data band "Zeilen" that prints field
// MANNSCHAFT of dataset "Tab" once per row.
const char *kTemplate = R"(<report title="Vereine">
  <page name="Page1" margins="10">
    <reporttitle height="10"><text name="Titel" size="14">Vereinsliste</text></reporttitle>
    <data name="Zeilen" dataset="Tab" height="5">
      <text name="Name" w="60">[Tab."MANNSCHAFT"]</text>
    </data>
  </page>
</report>
)";

struct ReportDesignerWindow : ::testing::Test {
    TempHome home;
    ScriptedUser user;
    Report report;
    QString path;

    void SetUp() override
    {
        // The path is kept so tests can reread the file the designer saves to.
        path = WriteTemplate(home, "rfVereine", kTemplate);
        ASSERT_TRUE(report.load(path));
    }

    // Looks a widget up by object name. EXPECT rather than ASSERT, so a missing name is reported
    // with that name.
    template<typename T>
    static T *child(QWidget &w, const char *name)
    {
        auto *c = w.findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

TEST_F(ReportDesignerWindow, ShowsBandsAndObjectsAsATree)
{
    ReportDesigner designer(report);
    auto *tree = child<QTreeWidget>(designer, "tvTemplate");
    // A single top-level node: the page, with its bands below it in template order and their
    // objects below those.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *page = tree->topLevelItem(0);
    EXPECT_EQ(page->text(0), "Seite Page1");
    ASSERT_EQ(page->childCount(), 2);
    EXPECT_EQ(page->child(0)->text(0), "Berichtskopf");
    // An object's node shows its kind, its name and its text.
    EXPECT_EQ(page->child(0)->child(0)->text(0), "Text Titel: Vereinsliste");
    EXPECT_EQ(page->child(1)->text(0), "Daten: Zeilen");
}

TEST_F(ReportDesignerWindow, EditedPropertiesAreSavedAndReload)
{
    ReportDesigner designer(report);
    ASSERT_TRUE(designer.selectByName("Titel"));
    child<QPlainTextEdit>(designer, "edText")->setPlainText("Liste der Vereine");
    child<QDoubleSpinBox>(designer, "sbX")->setValue(20);
    child<QCheckBox>(designer, "cbBold")->setChecked(true);
    auto *visible = child<QLineEdit>(designer, "edVisible");
    visible->setText("Page = 1");
    // setText does not emit editingFinished, so the test emits it as a user leaving the field
    // would.
    emit visible->editingFinished();
    EXPECT_TRUE(designer.isModified());
    child<QAction>(designer, "actSave")->trigger();
    // Saving clears the modified flag.
    EXPECT_FALSE(designer.isModified());

    ReportTemplate saved = ReadReportTemplate(path);
    const ReportObject *title = saved.findObject("Titel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Liste der Vereine");
    EXPECT_EQ(title->x, 20);
    EXPECT_EQ(title->font.bold, true);
    // Untouched properties keep their loaded values: the size stays 14.
    EXPECT_EQ(title->font.size, 14);
    EXPECT_EQ(title->visible, "Page = 1");
    // The report that opened the designer prints the saved template from now on.
    EXPECT_EQ(report.reportTemplate().findObject("Titel")->text, "Liste der Vereine");
}

TEST_F(ReportDesignerWindow, LivePreviewUsesRealOrSampleData)
{
    {
        ReportDesigner designer(report);
        // Without a "Tab" dataset, the preview fills three sample rows from the field name and a
        // row number.
        EXPECT_EQ(designer.preview().pages[0].text(), "Vereinsliste\nMANNSCHAFT 1\nMANNSCHAFT 2\nMANNSCHAFT 3");
    }
    auto table = LeagueTable();
    // Once real data is added, a new designer previews the league table's rows instead.
    report.addDataset("Tab", table.get());
    ReportDesigner designer(report);
    EXPECT_TRUE(designer.preview().pages[0].text().startsWith("Vereinsliste\nSV Adler 1\nSV Bär 2"));
    ASSERT_TRUE(designer.selectByName("Name"));
    child<QPlainTextEdit>(designer, "edText")->setPlainText("[Tab.\"MANNSCHAFT\"] ([Tab.\"LIGA\"])");
    // The preview is refreshed explicitly after the text changes.
    designer.updatePreview();
    EXPECT_TRUE(designer.preview().pages[0].text().startsWith("Vereinsliste\nSV Adler 1 (A)"));
    child<QPlainTextEdit>(designer, "edText")->setPlainText("[Tab.\"MANNSCHAFT\"");
    designer.updatePreview();
    // The unclosed field reference shows as an error text, not as a preview.
    EXPECT_TRUE(designer.previewError().contains("\"]\" fehlt")) << designer.previewError().toStdString();
}

TEST_F(ReportDesignerWindow, XmlTabEditsTheWholeTemplate)
{
    ReportDesigner designer(report);
    auto *tabs = child<QTabWidget>(designer, "tabDesigner");
    // Index 1 is the XML tab; its text is the whole template.
    tabs->setCurrentIndex(1);
    auto *xml = child<QPlainTextEdit>(designer, "edXml");
    EXPECT_TRUE(xml->toPlainText().contains("<text name=\"Titel\" size=\"14\">Vereinsliste</text>"));
    xml->setPlainText(xml->toPlainText().replace("Vereinsliste", "Alle Vereine"));
    // Here the XML is valid, so the switch succeeds and the edited title reaches both
    // currentTemplate() and the preview.
    tabs->setCurrentIndex(0); // leaving the tab takes the text over
    EXPECT_EQ(designer.currentTemplate().pages[0].bands[0].objects[0].text, "Alle Vereine");
    EXPECT_TRUE(designer.preview().pages[0].text().startsWith("Alle Vereine"));

    tabs->setCurrentIndex(1);
    // <kaputt> is not allowed on a page, so this text cannot be applied.
    xml->setPlainText("<report><page><kaputt/></page></report>");
    child<QPushButton>(designer, "btnApplyXml")->click();
    // Exactly one error message is expected, naming the element that is not allowed.
    ASSERT_EQ(user.texts("error").size(), 1);
    EXPECT_TRUE(user.texts("error").front().contains("<kaputt> gehört nicht auf eine Seite"));
    EXPECT_FALSE(designer.save()); // nothing broken reaches the file
    tabs->setCurrentIndex(0);
    // The switch back is refused while the XML text is invalid.
    EXPECT_EQ(tabs->currentIndex(), 1); // stays until the text is valid
    // The file still holds the loaded text, because no save succeeded.
    EXPECT_EQ(ReadReportTemplate(path).pages[0].bands[0].objects[0].text, "Vereinsliste");
}

TEST_F(ReportDesignerWindow, NewPagesAreA4PortraitWithArial)
{
    ReportDesigner designer(report);
    child<QAction>(designer, "actNewPage")->trigger();
    ASSERT_EQ(designer.currentTemplate().pages.size(), 2u);
    const ReportPage &page = designer.currentTemplate().pages[1];
    // The new page is named after its position, here the second page.
    EXPECT_EQ(page.name, "Page2");
    EXPECT_EQ(page.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(page.margins, QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(page.font.family.value_or(""), "Arial");
}

TEST_F(ReportDesignerWindow, AddsAndDeletesObjects)
{
    ReportDesigner designer(report);
    ASSERT_TRUE(designer.selectByName("Zeilen"));
    child<QAction>(designer, "actNewText")->trigger();
    // With the data band selected, the new text goes into that band, which then holds two objects.
    EXPECT_EQ(designer.currentTemplate().pages[0].bands[1].objects.size(), 2u);
    ASSERT_TRUE(designer.selectByName("Titel"));
    child<QAction>(designer, "actDelete")->trigger();
    // Deleting the title band's only object leaves that band empty.
    EXPECT_TRUE(designer.currentTemplate().pages[0].bands[0].objects.empty());
}

// name labels the instance, answer is queued for the question, closes tells whether the window
// should be gone, and savedTitle is the text the file should hold afterwards.
struct CloseCase {
    const char *name;
    UserInteraction::Answer answer;
    bool closes;
    const char *savedTitle;
};

class DesignerClose : public ReportDesignerWindow, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(DesignerClose, AsksBeforeDroppingChanges)
{
    ReportDesigner designer(report);
    // The window is shown so that isVisible() tells whether closing happened.
    designer.show();
    ASSERT_TRUE(designer.selectByName("Titel"));
    child<QPlainTextEdit>(designer, "edText")->setPlainText("Geändert");
    // One answer is queued for the yes/no/cancel question the close is expected to ask.
    user.yesNoCancelAnswers = {GetParam().answer};
    child<QAction>(designer, "actClose")->trigger();
    EXPECT_EQ(user.texts("question"), QStringList{"Die Vorlage wurde geändert. Sollen die Änderungen gespeichert werden?"});
    EXPECT_EQ(designer.isVisible(), !GetParam().closes);
    // Yes saves before closing; No and Cancel leave the file as loaded.
    EXPECT_EQ(ReadReportTemplate(path).findObject("Titel")->text, GetParam().savedTitle);
}

INSTANTIATE_TEST_SUITE_P(Report, DesignerClose,
                         ::testing::Values(CloseCase{"YesSavesAndCloses", UserInteraction::Answer::Yes, true, "Geändert"},
                                           CloseCase{"NoDropsAndCloses", UserInteraction::Answer::No, true, "Vereinsliste"},
                                           CloseCase{"CancelKeepsTheWindowOpen", UserInteraction::Answer::Cancel, false,
                                                     "Vereinsliste"}),
                         CaseName);

TEST_F(ReportDesignerWindow, UnchangedTemplateClosesWithoutQuestion)
{
    ReportDesigner designer(report);
    designer.show();
    child<QAction>(designer, "actClose")->trigger();
    EXPECT_FALSE(designer.isVisible());
    // With no changes, not a single dialog may be shown.
    EXPECT_TRUE(user.shown.empty());
}

} // namespace
