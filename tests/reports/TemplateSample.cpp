/*
 * Loads a template into a Report, fills every dataset the catalogue gives that report with
 * in-memory rows from the caller's value function, answers the report's variables and lays the
 * report out, returning the prepared pages for tests to inspect. The first overload gives every
 * dataset the same number of rows. An optional hook lets the caller act on master rows, finding
 * the other datasets by name.
 */
#include "TemplateSample.h"

#include "PrinterDefinition.h"
#include "Report.h"
#include "ReportCatalogue.h"
#include "ReportFormular.h"

#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

PreparedReport LayOutTemplateSample(const QString &path, const SampleValueFunction &value, int rows,
                                    const QMarginsF &definitionMargins)
{
    return LayOutTemplateSample(path, value, [rows](const QString &) { return rows; }, definitionMargins);
}

PreparedReport LayOutTemplateSample(const QString &path, const SampleValueFunction &value,
                                    const std::function<int(const QString &dataset)> &rows,
                                    const QMarginsF &definitionMargins, const SampleVariableFunction &variable,
                                    const SampleMasterRowFunction &masterRow)
{
    const int report = ReportFormularFromName(QFileInfo(path).completeBaseName());
    Report run;
    // A template that does not load fails the current test and yields an empty result.
    if (!run.load(path)) {
        ADD_FAILURE() << run.errorText().toStdString();
        return {};
    }
    // The margins go into a printer definition that is applied to the template before any data is
    // added.
    TPrinterDefinition definition;
    definition.left = definitionMargins.left();
    definition.top = definitionMargins.top();
    definition.right = definitionMargins.right();
    definition.bottom = definitionMargins.bottom();
    ApplyPrinterDefinition(definition, run.reportTemplate());
    // Owns the in-memory datasets; the Report gets only raw pointers, so they must live until
    // prepare() returns.
    std::vector<std::unique_ptr<MemoryDataset>> datasets;
    for (const QString &name : ReportDatasetsOf(report)) {
        const QStringList fields = FindReportDataset(name)->offeredFields();
        auto ds = std::make_unique<MemoryDataset>(fields);
        // rows is asked once per dataset; each row's values come from value, in field order.
        for (int row = 0, count = rows(name); row < count; ++row) {
            QVariantList values;
            for (const QString &field : fields)
                values << value(name, field, row);
            ds->addRow(values);
        }
        run.addDataset(name, ds.get());
        datasets.push_back(std::move(ds));
    }
    if (masterRow) {
        // Datasets are keyed in lower case in catalogue order, the order they were created in, so
        // the hook finds them by name without case and gets null for a name it does not know.
        std::map<QString, MemoryDataset *> named;
        for (size_t i = 0; i < datasets.size(); ++i)
            named[ReportDatasetsOf(report).at(int(i)).toLower()] = datasets[i].get();
        run.setMasterRowHook([masterRow, named](const QString &dataset) {
            masterRow(dataset, [&named](const QString &name) {
                const auto it = named.find(name.toLower());
                return it == named.end() ? nullptr : it->second;
            });
        });
    }
    // Names the report is not given are refused; the caller's answer is used when valid, else
    // names containing "tag" get a date and all others 1.
    run.setVariableProvider([report, variable](const QString &name, QVariant &answer) {
        if (!ReportVariablesOf(report).contains(name, Qt::CaseInsensitive))
            return false;
        answer = variable ? variable(name) : QVariant();
        if (!answer.isValid())
            answer = name.contains(QLatin1String("tag"), Qt::CaseInsensitive) ? QVariant(QDate(2025, 10, 3)) : QVariant(1);
        return true;
    });
    // The caller's unnamed table gets the first four fields of the cross-tab dataset, or of the
    // active season dataset when there is none, each 30 wide and left-aligned.
    const QString list = ReportCatalogue(report).crossTab.isEmpty() ? kAktiveSaisonDataset : ReportCatalogue(report).crossTab;
    std::vector<ReportTableColumn> table;
    for (const QString &c : FindReportDataset(list)->offeredFields().mid(0, 4))
        table.push_back({c, 30, c, Qt::AlignLeft});
    run.setTableColumns(QString(), table);
    return run.prepare();
}
