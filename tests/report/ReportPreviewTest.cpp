/*
 * Exercises the report preview window through its named child widgets and actions: page
 * navigation, thumbnails, zoom modes, painting, export and printing. Each test builds a fresh
 * two-page prepared report with TwoPages and mostly drives the window by triggering QActions found
 * by object name. A ScriptedUser answers dialogs and message boxes in place of a person; its
 * recorded "open", "error" and "information" texts show which files were opened and which messages
 * appeared. TempHome keeps every written file inside a scratch folder.
 */
#include "Report.h"
#include "ReportExport.h"
#include "ReportPreview.h"
#include "ReportTemplateReader.h"
#include "ReportTestData.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>

namespace {

// The report only borrows the league table through a raw pointer, so prepare runs here while the
// table still lives. The second league overflows the small page, which gives two pages.
PreparedReport TwoPages()
{
    auto table = LeagueTable();
    Report report;
    report.setTemplate(ParseReportTemplate(GroupTemplateXml().toUtf8(), "rfTest.fr3"));
    report.addDataset("Tab", table.get());
    return report.prepare();
}

void Trigger(QWidget &window, const char *action)
{
    // ASSERT_NE in a helper returns only from the helper. The calling test keeps running, but the
    // failure is recorded together with the action's name.
    auto *a = window.findChild<QAction *>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
}

QString PageLabel(QWidget &window)
{
    // Dereferenced without a check, so every preview is expected to carry a label named lblPage.
    return window.findChild<QLabel *>("lblPage")->text();
}

TEST(ReportPreview, PagesThumbnailsAndZoom)
{
    ReportPreview preview(TwoPages());
    preview.show();
    EXPECT_EQ(PageLabel(preview), "Seite 1 von 2");
    EXPECT_EQ(preview.findChild<QListWidget *>("lstThumbnails")->count(), 2);
    Trigger(preview, "actNextPage");
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(PageLabel(preview), "Seite 2 von 2");
    // Next on the last page is ignored, so the index stays at 1 instead of running past the end.
    Trigger(preview, "actNextPage");
    EXPECT_EQ(preview.currentPage(), 1);
    Trigger(preview, "actFirstPage");
    EXPECT_EQ(preview.currentPage(), 0);
    // Selecting a thumbnail row moves the preview to that page, which keeps the list and the page
    // index in step.
    preview.findChild<QListWidget *>("lstThumbnails")->setCurrentRow(1);
    EXPECT_EQ(preview.currentPage(), 1);
    Trigger(preview, "actPriorPage");
    EXPECT_EQ(preview.currentPage(), 0);

    EXPECT_DOUBLE_EQ(preview.zoom(), 1.0);
    // One zoom step from 100 % lands on 125 %.
    Trigger(preview, "actZoomIn");
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    auto *zoom = preview.findChild<QComboBox *>("cbZoom");
    auto *view = preview.findChild<ReportPageView *>();
    auto *scroll = preview.findChild<QScrollArea *>();
    // Setting the index in code does not emit activated, so the lambda emits it by hand to take
    // the same path as a user's choice.
    const auto choose = [zoom](const char *text) {
        zoom->setCurrentIndex(zoom->findText(text));
        emit zoom->activated(zoom->currentIndex());
    };
    choose("Ganze Seite");
    // "Ganze Seite" fits the whole page: the view is no taller than the viewport and at most 10
    // pixels shorter.
    EXPECT_LE(view->height(), scroll->viewport()->height());
    EXPECT_GE(view->height(), scroll->viewport()->height() - 10);
    choose("Seitenbreite");
    // "Seitenbreite" fits the page width in the same way, with the same 10-pixel tolerance.
    EXPECT_LE(view->width(), scroll->viewport()->width());
    EXPECT_GE(view->width(), scroll->viewport()->width() - 10);
    choose("50 %");
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.5);
}

TEST(ReportPreview, PaintsThePage)
{
    ReportPreview preview(TwoPages());
    preview.show();
    const QImage image = preview.findChild<ReportPageView *>()->grab().toImage();
    // Counts the pixels darker than mid-gray (gray value below 128) in a grab of the page view.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 200); // the text of a page, not an empty sheet
}

TEST(ReportPreview, ExportButtonsUseThePresetNamesAndOpenTheFile)
{
    TempHome home;
    ScriptedUser user;
    ReportPreview preview(TwoPages());
    // With preset names no save dialog opens, and each of the three actions writes to its own
    // name.
    const QString pdf = home.file("Export/PDF/Liste.pdf");
    const QString html = home.file("Export/HTML/Liste.htm");
    const QString xlsx = home.file("Export/Excel/Liste.xlsx");
    preview.setExportFileNames(pdf, html, xlsx);
    Trigger(preview, "actExportPdf");
    Trigger(preview, "actExportHtml");
    Trigger(preview, "actExportXlsx");
    // The outputs are recognised by their content: a PDF starts with "%PDF", an XLSX is a zip
    // archive starting with "PK", and the HTML contains a team name from the league table.
    EXPECT_TRUE(ReadBytes(pdf).startsWith("%PDF"));
    EXPECT_TRUE(ReadBytes(html).contains("Schützengilde Cölbe"));
    EXPECT_TRUE(ReadBytes(xlsx).startsWith("PK"));
    EXPECT_EQ(user.texts("open"), (QStringList{pdf, html, xlsx}));
    EXPECT_TRUE(user.texts("error").isEmpty());
}

TEST(ReportPreview, ExportWithoutPresetAsksForAName)
{
    TempHome home;
    ScriptedUser user;
    ReportPreview preview(TwoPages());
    // There is one scripted file answer. The first export uses it; the second finds none left and
    // is treated as a cancelled dialog.
    user.fileAnswers = {home.file("gewählt.pdf")};
    EXPECT_TRUE(preview.exportPdf());
    EXPECT_TRUE(QFile::exists(home.file("gewählt.pdf")));
    EXPECT_FALSE(preview.exportPdf()); // the dialog was cancelled
    EXPECT_EQ(user.texts("open"), QStringList{home.file("gewählt.pdf")});
}

TEST(ReportPreview, FailedExportIsReported)
{
    TempHome home;
    ScriptedUser user;
    QDir(home.path()).mkdir("ordner");
    ReportPreview preview(TwoPages());
    // The PDF target is an existing folder, so writing it must fail; the other formats get no
    // preset.
    preview.setExportFileNames(home.file("ordner"), QString(), QString());
    EXPECT_FALSE(preview.exportPdf());
    EXPECT_EQ(user.texts("error"), QStringList{QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(home.file("ordner"))});
    EXPECT_TRUE(user.texts("open").isEmpty());
}

TEST(ReportPreview, PrintsWithTheCallersOptions)
{
    TempHome home;
    ScriptedUser user;
    ReportPreview preview(TwoPages());
    PrintOptions options;
    options.outputFile = home.file("gedruckt.pdf");
    preview.setPrintOptions(options);
    // printed() stays false until a print has gone through.
    EXPECT_FALSE(preview.printed());
    Trigger(preview, "actPrint");
    EXPECT_TRUE(preview.printed());
    EXPECT_TRUE(ReadBytes(options.outputFile).startsWith("%PDF"));

    // A file inside a folder that does not exist cannot be written, so printing reports the
    // general print error.
    options.outputFile = home.file("fehlt/gedruckt.pdf");
    ReportPreview failing(TwoPages());
    failing.setPrintOptions(options);
    EXPECT_FALSE(failing.printReport());
    EXPECT_EQ(user.texts("error"), QStringList{"Der Bericht konnte nicht gedruckt werden."});
}

TEST(ReportPreview, PrintingWithoutAnyPrinterSaysSo)
{
    // The test only means something on a machine without printers; elsewhere it is skipped.
    if (PrinterInstalled())
        GTEST_SKIP() << "this computer has a printer";
    ScriptedUser user;
    ReportPreview preview(TwoPages());
    Trigger(preview, "actPrint");
    EXPECT_FALSE(preview.printed());
    EXPECT_EQ(user.texts("information"), QStringList{kNoPrinterNotice});
    EXPECT_TRUE(user.texts("error").isEmpty());
}

} // namespace
