#pragma once

#include "PreparedReport.h"

#include <QString>

// File outputs of a prepared report; they need no widgets (printing is in ReportPrint.h). Files are
// written under a temporary name and renamed into place; each function answers whether it really
// produced its file. Missing folders are not created.

// PDF with the text as text.
bool ExportPdf(const PreparedReport &report, const QString &path);
// One UTF-8 HTML file, fixed sizes in millimetres, pictures embedded as PNG.
bool ExportHtml(const PreparedReport &report, const QString &path);
// A spreadsheet (XLSX): one row per printed line, columns from the left edges of the texts,
// numbers as numbers, a page break where a page ended. Throws LibraryError, naming the library,
// when the spreadsheet library cannot be loaded.
bool ExportXlsx(const PreparedReport &report, const QString &path);

using ReportFileWriter = bool (*)(const PreparedReport &report, const QString &path);
// Writes the file with one of the writers above: empty when it is written, else what the user
// reads, "Die Datei … konnte nicht geschrieben werden." and the library that is missing, or
// "…: kein Speicherplatz frei" / "…: keine Schreibberechtigung" when the system refused it. The
// writers leave errno as the failed step set it.
QString WriteReportFile(ReportFileWriter write, const PreparedReport &report, const QString &path);

// For writers that want a file name rather than a device: a free name beside the target, with
// the permissions of any new file (empty when none could be made), and the rename of the
// finished file onto the target, which removes the temporary file when it fails.
QString TemporaryNameBeside(const QString &path);
bool RenameInto(const QString &temporary, const QString &path);
void RemoveKeepingErrno(const QString &file);
