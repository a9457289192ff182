#pragma once

#include "PreparedReport.h"

#include <QString>

class QWidget;

// Printing a prepared report: the printer, its dialog and print-to-file.

struct PrintOptions {
    QString printerName; // empty, or not installed: the default printer
    bool showDialog = false;
    int copies = 1;
    QString documentName;
    QString outputFile;  // print into this PDF file instead of onto paper (the dialog's "print to file")
};

// The notice when a report is to go onto paper and the system has no printer at all.
extern const QString kNoPrinterNotice;
// True when the system knows at least one printer.
bool PrinterInstalled();

// Prints every page; the first page's bin and duplex setting go to the printer where Qt can set
// them. False when the dialog was cancelled or no printer could be opened. An output file is
// written under a temporary name and renamed into place.
bool PrintReport(const PreparedReport &report, const PrintOptions &options, QWidget *parent = nullptr);
