#pragma once

#include "ReportData.h"
#include "ReportTemplate.h"
#include "frxIBOSet.h"

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class DbGrid;
class QWidget;
class Report;
struct ReportDatasetDefinition;

// One message of a check run as the check-result report prints it.
struct TReportCheckMessage {
    int MsgTyp = 0; // 2 error, 3 warning
    QString Text;
};

// The executor's dataset "Prüfungsergebnis": one row per check message and no fields; the
// template reads the message through the variables "Nr", "Typ" and "Meldung".
class PruefungsergebnisDataset : public ReportDataset
{
public:
    explicit PruefungsergebnisDataset(std::vector<TReportCheckMessage> messages);

    void first() override { m_current = 0; }
    void next() override;
    bool eof() override { return m_current >= int(m_messages.size()); }
    QStringList fieldNames() override { return {}; }
    QVariant value(const QString &) override { return {}; }

    int recNo() const { return m_current; }
    // The message the dataset stands on; past the end the last one.
    const TReportCheckMessage *current() const;

private:
    std::vector<TReportCheckMessage> m_messages;
    int m_current = 0;
};

// The rows of a list window's grid with its visible columns, as the grid shows them.
class ListGridDataset : public ReportDataset
{
public:
    explicit ListGridDataset(DbGrid *grid);

    void first() override;
    void next() override;
    bool eof() override;
    QStringList fieldNames() override;
    QVariant value(const QString &field) override;
    QString displayText(const QString &field) override;

private:
    int logicalColumn(const QString &field) const;

    QPointer<DbGrid> m_grid;
    bool m_pastLastRow = false;
};

// The printable columns of a list: the grid's visible columns in their order, with their
// captions and widths.
std::vector<ReportTableColumn> ListPrintableColumns(const DbGrid &grid);
// Widens or narrows the columns alike so that together they are as wide as the table that
// reads the dataset (the list spans the page in the grid's proportions).
void FitColumnsToTable(std::vector<ReportTableColumn> &columns, const ReportTemplate &reportTemplate,
                       const QString &dataset);

// The datasets of one report run and who owns them.
class ReportRunDatasets
{
public:
    explicit ReportRunDatasets(const QString &reportName);

    // Every dataset of the data module.
    void addDataModuleDatasets();
    // The datasets a window offers to its reports (a window's dataset wins over the data module's).
    void addWindowDatasets(QWidget *window);
    void addCheckMessages(std::vector<TReportCheckMessage> messages);
    // The rows of the list's grid under the dataset name the template's table reads.
    void addListGrid(const QString &name, DbGrid *grid);

    void registerWith(Report &report) const;
    // The query adapter of a dataset name; nullptr when another kind of dataset has the name.
    TfrxIBODataset *adapter(const QString &name) const;
    PruefungsergebnisDataset *checkMessages() const { return m_checkMessages; }

private:
    void add(const QString &name, std::unique_ptr<ReportDataset> dataset, TfrxIBODataset *adapter);
    std::unique_ptr<TfrxIBODataset> dataModuleDataset(const ReportDatasetDefinition &definition) const;

    struct Entry {
        QString name;
        std::unique_ptr<ReportDataset> dataset;
        TfrxIBODataset *adapter = nullptr;
    };
    QString m_reportName;
    std::vector<Entry> m_entries;
    PruefungsergebnisDataset *m_checkMessages = nullptr;
};
