#pragma once

#include <QString>

class Connection;
struct ReportTemplate;

// A report's printer definition (a row of DRUCKER) as one print job uses it.
struct TPrinterDefinition {
    QString printerName;
    double left = 0, right = 0, top = 0, bottom = 0; // millimetres added to the template's margins
    int copies = 0;                                  // extra copies
    int firstPageBin = -1, otherPagesBin = -1;       // QPrinter::PaperSource; -1 the printer's choice
    int duplex = -1;                                 // 0 none, 1 vertical, 2 horizontal, 3 simplex
    int paper = -1;                                  // QPageSize::PageSizeId
    int orientation = -1;                            // 0 portrait, 1 landscape, -1 the template's
    bool fallback = false;                           // the row of rfStandartdrucker was used
};

// The notices when neither the report nor rfStandartdrucker has a definition.
QString MissingPrinterDefinitionNotice(const QString &identifier);
QString MissingPrinterDefinitionShortNotice(const QString &identifier);

// Reads the report's definition, else the one of rfStandartdrucker (whose orientation is not
// used: the template keeps its own). A row counts only with a printer name. Mode 4 prints to
// the definition's fax printer. False when neither row exists, after the two notices when asked.
bool GetPrinterInfos(Connection &connection, const QString &identifier, int mode, bool showNotices,
                     TPrinterDefinition &definition);

// Puts the definition onto the template's page "Page1": margins added, bins, duplex, paper size
// and orientation. A template without that page keeps its pages as they are.
void ApplyPrinterDefinition(const TPrinterDefinition &definition, ReportTemplate &reportTemplate);
