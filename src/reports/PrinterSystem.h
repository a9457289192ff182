#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The printers installed on the computer with the names and numbers of their paper bins and
// paper sizes. A bin number is a QPrinter::PaperSource, a paper number a QPageSize::PageSizeId:
// the executor hands both to the printer as they are stored.
class PrinterSystem
{
public:
    virtual ~PrinterSystem() = default;

    virtual QStringList printerNames() = 0;
    virtual QString defaultPrinterName() = 0;
    // Names and numbers are asked for separately, as printer drivers report them.
    virtual QStringList binNames(const QString &printer) = 0;
    virtual QList<int> bins(const QString &printer) = 0;
    virtual QStringList paperNames(const QString &printer) = 0;
    virtual QList<int> papers(const QString &printer) = 0;
};

// The system in force: Qt's printer list unless a test installed another one.
PrinterSystem &Printers();
// Installs another system (tests); nullptr restores Qt's. Not owned.
void SetPrinterSystem(PrinterSystem *system);

// Qt's view of the printers (CUPS on Linux).
class QtPrinterSystem : public PrinterSystem
{
public:
    QStringList printerNames() override;
    QString defaultPrinterName() override;
    QStringList binNames(const QString &printer) override;
    QList<int> bins(const QString &printer) override;
    QStringList paperNames(const QString &printer) override;
    QList<int> papers(const QString &printer) override;
};

// The German name of a paper source (QPrinter::PaperSource).
QString PaperSourceName(int source);
