#pragma once

#include "QtPrinters.h"
#include "Report.h"
#include "TempHome.h"

#include <QString>
#include <QStringList>

#include <memory>

// Writes a template into the program folder's "FRReports" and answers its path.
QString WriteTemplate(const TempHome &home, const QString &identifier, const QString &xml);

// The league table of the tests: two leagues, the second long enough to break a small page.
std::unique_ptr<MemoryDataset> LeagueTable();

// A template with title, page header, column header, a group with repeated header and totals,
// a summary and "Seite x von y", on a small page.
QString GroupTemplateXml();

// That template laid out with the league table (two pages, author "Tornalbex").
PreparedReport GroupReport();

// Runs a reader of written files (pdftotext, python3) and answers what it printed; a failed run
// fails the test.
QString RunTool(const QString &program, const QStringList &arguments);

// The files of a folder, hidden ones included (leftover temporary files show).
QStringList FilesIn(const QString &folder);

