/*
 * Looks up a report's printer definition in the DRUCKER table and puts it onto a report template.
 * GetPrinterInfos reads the report's own row or, failing that, the row of rfStandartdrucker
 * through one reused query. ReadRow turns a row into a TPrinterDefinition, with null columns
 * falling back to 0 or -1. ApplyPrinterDefinition then changes only the template's page "Page1".
 */
#include "PrinterDefinition.h"

#include "Query.h"
#include "ReportTemplate.h"
#include "Wexllib.h"

#include <QPrinter>

namespace {
const QString kFallbackFormular = QStringLiteral("rfStandartdrucker");

int IntOr(const QVariant &value, int fallback)
{
    return value.isNull() ? fallback : value.toInt();
}

double MmOf(const QVariant &value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// The row of a report identifier; it counts only when it names a printer.
bool FindRow(Query &cuDrucker, const QString &formular)
{
    // Closing first lets the same query be opened again with the fallback identifier.
    cuDrucker.close();
    cuDrucker.setParam(QStringLiteral("formular"), formular);
    cuDrucker.open();
    // Only DRUCKERNAME decides, also in mode 4, where FAXDRUCKER is the name that is read.
    return cuDrucker.next() && !cuDrucker.value(QStringLiteral("DRUCKERNAME")).isNull();
}

void ReadRow(const Query &cuDrucker, int mode, TPrinterDefinition &d)
{
    d.printerName = cuDrucker.value(mode == 4 ? QStringLiteral("FAXDRUCKER") : QStringLiteral("DRUCKERNAME")).toString();
    d.left = MmOf(cuDrucker.value(QStringLiteral("RAND_LINKS")));
    d.top = MmOf(cuDrucker.value(QStringLiteral("RAND_OBEN")));
    d.copies = IntOr(cuDrucker.value(QStringLiteral("DUPLIKATE")), 0);
    d.right = MmOf(cuDrucker.value(QStringLiteral("RAND_RECHTS")));
    d.bottom = MmOf(cuDrucker.value(QStringLiteral("RAND_UNTEN")));
    d.firstPageBin = IntOr(cuDrucker.value(QStringLiteral("STARTPAPIERFACHINDEX")), -1);
    d.otherPagesBin = IntOr(cuDrucker.value(QStringLiteral("FOLGEPAPIERFACHINDEX")), -1);
    d.duplex = IntOr(cuDrucker.value(QStringLiteral("DUPLEX")), -1);
    d.paper = IntOr(cuDrucker.value(QStringLiteral("PAPIERINDEX")), -1);
    // Relies on fallback being set before this call: a fallback row never sets the orientation, so
    // it stays -1 and the template keeps its own.
    d.orientation = d.fallback ? -1 : IntOr(cuDrucker.value(QStringLiteral("AUSRICHTUNG")), -1);
}

// "Standard" leaves the printer's own setting.
int QtDuplex(int duplex)
{
    switch (duplex) {
    // Stored 1, 2 and 3 map to Qt's duplex modes; 0 and any other number give -1.
    case 1: return QPrinter::DuplexLongSide;
    case 2: return QPrinter::DuplexShortSide;
    case 3: return QPrinter::DuplexNone;
    default: return -1;
    }
}
} // namespace

QString MissingPrinterDefinitionShortNotice(const QString &identifier)
{
    return QStringLiteral("Das Formular ") + identifier + QStringLiteral(" ist in der Druckerdefinition nicht angelegt");
}

QString MissingPrinterDefinitionNotice(const QString &identifier)
{
    return QStringList{MissingPrinterDefinitionShortNotice(identifier), QString(),
                       QStringLiteral("Tip: Wenn Sie für alle Formulare den gleichen Drucken verwenden wollen,"),
                       QStringLiteral("so reicht es nur das Standartformular \"") + kFallbackFormular
                           + QStringLiteral("\" einzurichten."),
                       QStringLiteral("Alle Formulare die nicht angelegt wurden, werden die Druckerdefinitionen"),
                       QStringLiteral("des Standartformulares verwenden, ausser das Attribut \"Aurichtung\"!")}
        .join(QStringLiteral("\r\n"));
}

bool GetPrinterInfos(Connection &connection, const QString &identifier, int mode, bool showNotices,
                     TPrinterDefinition &definition)
{
    // Reset first, so a failed lookup returns the defaults: no printer name, and bins, duplex,
    // paper and orientation at -1.
    definition = TPrinterDefinition();
    Query cuDrucker(connection, QStringLiteral("select * from drucker where formular = :formular"));
    bool found = FindRow(cuDrucker, identifier);
    if (!found) {
        found = FindRow(cuDrucker, kFallbackFormular);
        // Stays true even when the fallback row is missing too.
        definition.fallback = true;
        // When both rows are missing and notices are asked for, the long notice with the tip comes
        // first and the short one follows.
        if (!found && showNotices)
            InfoMessage(MissingPrinterDefinitionNotice(identifier));
    }
    if (found)
        ReadRow(cuDrucker, mode, definition);
    else if (showNotices)
        InfoMessage(MissingPrinterDefinitionShortNotice(identifier));
    cuDrucker.close();
    return found;
}

void ApplyPrinterDefinition(const TPrinterDefinition &definition, ReportTemplate &reportTemplate)
{
    ReportPage *page = reportTemplate.findPage(QStringLiteral("Page1"));
    if (!page)
        return;
    // Added to the template's margins rather than replacing them: a template left margin of 10 mm
    // plus a stored 5 gives 15 mm.
    page->margins += QMarginsF(definition.left, definition.top, definition.right, definition.bottom);
    page->firstPageBin = definition.firstPageBin;
    page->otherPagesBin = definition.otherPagesBin;
    page->duplex = QtDuplex(definition.duplex);
    // The stored number is the Windows number of the paper size; an unknown one leaves the template's.
    if (definition.paper > 0) {
        // QPageSize::id with an int reads it as a Windows paper number and returns Custom for a
        // number Qt does not know.
        const QPageSize::PageSizeId id = QPageSize::id(definition.paper);
        if (id != QPageSize::Custom)
            page->pageSize = QPageSize(id);
    }
    if (definition.orientation == 0)
        page->orientation = QPageLayout::Portrait;
    else if (definition.orientation == 1)
        page->orientation = QPageLayout::Landscape;
}
