/*
 * Sends a prepared report to a printer or into a PDF file through one QPrinter, taking page
 * layout, duplex and first-page bin from the report's first page. When an output file is given,
 * the pages go to a temporary file beside it, and RenameInto moves that file into place only after
 * painting succeeded. A cancelled dialog or a failed paint removes the temporary file and returns
 * false. PrinterInstalled keeps paper output from starting when the system knows no printer.
 */
#include "ReportPrint.h"

#include "ReportExport.h"
#include "ReportPainter.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

const QString kNoPrinterNotice = QStringLiteral("Es ist kein Drucker installiert. Der Bericht kann nicht gedruckt werden.");

bool PrinterInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PrintReport(const PreparedReport &report, const PrintOptions &options, QWidget *parent)
{
    // Empty reports, and paper output on a system without printers, return false before any
    // QPrinter is built; file output needs no printer.
    if (report.pages.empty() || (options.outputFile.isEmpty() && !PrinterInstalled()))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    QString temporary;
    if (!options.outputFile.isEmpty()) {
        // An empty name means no temporary file could be placed beside the target, so nothing is
        // printed.
        temporary = TemporaryNameBeside(options.outputFile);
        if (temporary.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary);
    } else if (!options.printerName.isEmpty() && !QPrinterInfo::printerInfo(options.printerName).isNull()) {
        printer.setPrinterName(options.printerName);
    }
    const PreparedPage &first = report.pages.front();
    // Full-page mode puts the painter's origin at the paper corner, so page coordinates are not
    // shifted by the printer's unprintable margins.
    printer.setFullPage(true);
    printer.setPageLayout(ReportPageLayout(first));
    // The template's -1 leaves the printer's choice; other values are cast straight to Qt's enums.
    if (first.duplex >= 0)
        printer.setDuplex(static_cast<QPrinter::DuplexMode>(first.duplex));
    if (first.firstPageBin >= 0)
        printer.setPaperSource(static_cast<QPrinter::PaperSource>(first.firstPageBin));
    // A copy count of 0 or below becomes one copy.
    printer.setCopyCount(std::max(1, options.copies));
    printer.setDocName(options.documentName.isEmpty() ? report.title : options.documentName);
    printer.setCreator(report.author);
    // Shared exit for a cancelled dialog and for failure: it removes the temporary PDF if one was
    // named and yields false.
    const auto discard = [&temporary] {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        return false;
    };
    if (options.showDialog) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return discard();
    }
    if (!printer.isValid() || !PaintReportPages(report, printer))
        return discard();
    if (temporary.isEmpty())
        return true;
    // Only when the dialog left PDF output on the temporary name is there a file to move into
    // place.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName() != temporary) {
        QFile::remove(temporary); // the dialog sent the job elsewhere
        return true;
    }
    return RenameInto(temporary, options.outputFile);
}
