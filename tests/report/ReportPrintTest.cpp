/*
 * Prints the shared group report with PrintReport into a file: once straight through, and once
 * with a printer dialog that a timer closes. Each time it checks which files the scratch folder
 * holds afterwards.
 */
#include "ReportPrint.h"
#include "ReportTestData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

TEST(ReportPrint, PrintingIntoAFile)
{
    TempHome home;
    PrintOptions options;
    options.outputFile = home.file("druck.pdf");
    options.copies = 1;
    ASSERT_TRUE(PrintReport(GroupReport(), options));
    // FilesIn also lists hidden files, so the single PDF must be the only thing left, with no
    // temporary files beside it.
    EXPECT_EQ(FilesIn(home.path()), QStringList{"druck.pdf"});
    const QString text = RunTool("pdftotext", {"-layout", options.outputFile, "-"});
    EXPECT_TRUE(text.contains("Seite 2 von 2")) << text.toStdString();
}

TEST(ReportPrint, CancelledPrinterDialogPrintsNothing)
{
    TempHome home;
    PrintOptions options;
    options.outputFile = home.file("druck.pdf");
    options.showDialog = true;
    // Owned by this test: unfired, it must not close a later test's dialog.
    QObject scope;
    // The zero-delay timer fires once the print dialog's own event loop runs, and it closes
    // whichever modal widget is active at that moment.
    QTimer::singleShot(0, &scope, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    EXPECT_FALSE(PrintReport(GroupReport(), options));
    EXPECT_TRUE(FilesIn(home.path()).isEmpty()) << FilesIn(home.path()).join(' ').toStdString();
}

} // namespace
