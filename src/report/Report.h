#pragma once

#include "PreparedReport.h"
#include "ReportData.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

// A report: a template, the datasets and variables it reads, and the preparation of its pages.
// Typical use:
//   Report report;
//   if (!report.load(ReportTemplatePath("rfGaue"))) { show report.errorText(); return; }
//   report.addDataset("Gaue", &gaue);
//   report.setVariableProvider([](const QString &name, QVariant &value) { ... return true; });
//   const PreparedReport pages = report.prepare();
//   ExportPdf(pages, file);   // or PrintReport, ReportPreview, ExportHtml, ExportXlsx
class Report
{
public:
    // Answers a variable by name (compared as written in the template); false leaves it unset.
    using VariableProvider = std::function<bool(const QString &name, QVariant &value)>;
    // Called each time a data band has moved its dataset onto a new row, before that row prints
    // and before its details run: the program re-reads the detail datasets here.
    using MasterRowHook = std::function<void(const QString &dataset)>;

    // Reads a template file; false with errorText() (German, naming the file) when that failed.
    bool load(const QString &path);
    QString errorText() const { return m_error; }
    QString fileName() const { return m_template.fileName; }

    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    void setTemplate(const ReportTemplate &reportTemplate) { m_template = reportTemplate; }

    // Datasets are not owned; names are compared without regard to case.
    void addDataset(const QString &name, ReportDataset *dataset);
    ReportDataset *dataset(const QString &name) const;
    QStringList datasetNames() const;

    // A variable set here wins over the provider.
    void setVariable(const QString &name, const QVariant &value);
    void setVariableProvider(VariableProvider provider) { m_provider = std::move(provider); }
    void setMasterRowHook(MasterRowHook hook) { m_masterRowHook = std::move(hook); }
    // Columns for the named table (empty name: every table without columns of its own).
    void setTableColumns(const QString &table, const std::vector<ReportTableColumn> &columns);
    void setAuthor(const QString &author) { m_author = author; }

    // Lays the report out; two passes when a text asks for TotalPages.
    PreparedReport prepare();

    // Used by the layout.
    QVariant variable(const QString &name) const;
    const std::vector<ReportTableColumn> *tableColumns(const QString &table) const;
    const MasterRowHook &masterRowHook() const { return m_masterRowHook; }

private:
    ReportTemplate m_template;
    QString m_error;
    QString m_author;
    std::vector<std::pair<QString, ReportDataset *>> m_datasets;
    QHash<QString, QVariant> m_variables; // by lower-case name
    VariableProvider m_provider;
    MasterRowHook m_masterRowHook;
    std::map<QString, std::vector<ReportTableColumn>> m_tableColumns; // by lower-case name
};
