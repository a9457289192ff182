#pragma once

#include "PreparedReport.h"

#include <QString>

class QWidget;

// Outputs of a prepared report. Files are written under a temporary name and renamed into place;
// each function answers whether it really produced its file. Missing folders are not created.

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
// them. False when the dialog was cancelled or no printer could be opened.
bool PrintReport(const PreparedReport &report, const PrintOptions &options, QWidget *parent = nullptr);

// PDF with the text as text.
bool ExportPdf(const PreparedReport &report, const QString &path);
// One UTF-8 HTML file, fixed sizes in millimetres, pictures embedded as PNG.
bool ExportHtml(const PreparedReport &report, const QString &path);
// A spreadsheet (XLSX): one row per printed line, columns from the left edges of the texts,
// numbers as numbers, a page break where a page ended.
bool ExportXlsx(const PreparedReport &report, const QString &path);
