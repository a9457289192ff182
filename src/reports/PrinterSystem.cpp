/*
 * Gives the report code a replaceable view of the installed printers. Printers() returns the
 * system set by SetPrinterSystem, or, when none is set, a function-static QtPrinterSystem built on
 * first use. QtPrinterSystem answers from QPrinterInfo and offers a single automatic paper source.
 * It lists paper names and Windows paper numbers from the same size list, so index i of both lists
 * names the same size.
 */
#include "PrinterSystem.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
PrinterSystem *g_system = nullptr;

// Qt chooses paper sources on Windows only: elsewhere every printer feeds from its own default.
const QList<int> kPaperSources{QPrinter::Auto};

// A computer without printers still writes PDF files: it is offered the common paper sizes.
QList<QPageSize> PageSizes(const QString &printer)
{
    // An unknown or empty printer name also yields no sizes, so it gets the five common ones.
    QList<QPageSize> sizes = QPrinterInfo::printerInfo(printer).supportedPageSizes();
    if (sizes.isEmpty())
        for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter, QPageSize::Legal})
            sizes << QPageSize(id);
    return sizes;
}
} // namespace

PrinterSystem &Printers()
{
    static QtPrinterSystem qt;
    // A null g_system falls back to the Qt system.
    return g_system ? *g_system : qt;
}

void SetPrinterSystem(PrinterSystem *system)
{
    g_system = system;
}

QStringList QtPrinterSystem::printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinterSystem::defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList QtPrinterSystem::binNames(const QString &)
{
    QStringList names;
    // With only QPrinter::Auto listed, every printer gets the single bin name "Automatisch".
    for (int source : kPaperSources)
        names << PaperSourceName(source);
    return names;
}

QList<int> QtPrinterSystem::bins(const QString &)
{
    return kPaperSources;
}

QStringList QtPrinterSystem::paperNames(const QString &printer)
{
    QStringList names;
    for (const QPageSize &size : PageSizes(printer))
        names << size.name();
    return names;
}

QList<int> QtPrinterSystem::papers(const QString &printer)
{
    QList<int> ids;
    // Paper sizes are stored by their Windows numbers, as existing databases hold them.
    for (const QPageSize &size : PageSizes(printer))
        ids << size.windowsId();
    return ids;
}

QString PaperSourceName(int source)
{
    switch (source) {
    case QPrinter::OnlyOne: return QStringLiteral("Oberer Schacht");
    case QPrinter::Lower: return QStringLiteral("Unterer Schacht");
    case QPrinter::Middle: return QStringLiteral("Mittlerer Schacht");
    case QPrinter::Manual: return QStringLiteral("Manuelle Zufuhr");
    case QPrinter::Envelope: return QStringLiteral("Umschlag");
    case QPrinter::EnvelopeManual: return QStringLiteral("Umschlag manuell");
    case QPrinter::Auto: return QStringLiteral("Automatisch");
    case QPrinter::Tractor: return QStringLiteral("Traktor");
    case QPrinter::SmallFormat: return QStringLiteral("Kleinformat");
    case QPrinter::LargeFormat: return QStringLiteral("Großformat");
    case QPrinter::LargeCapacity: return QStringLiteral("Großraumfach");
    case QPrinter::Cassette: return QStringLiteral("Kassette");
    case QPrinter::FormSource: return QStringLiteral("Formularzufuhr");
    // Any number not listed is shown as "Schacht" followed by the number, so any stored value
    // still gets a name.
    default: return QStringLiteral("Schacht %1").arg(source);
    }
}
