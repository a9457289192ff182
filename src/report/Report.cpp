/*
 * Holds a report's template, named datasets, variables and table columns, and lays it out with
 * prepare(). Names of datasets, variables and tables are compared without regard to case.
 * prepare() brackets the layout with beginReport() and endReport() on every dataset and collects
 * the datasets' errors into the result.
 */
#include "Report.h"

#include "Errors.h"
#include "ReportLayout.h"
#include "ReportTemplateReader.h"

namespace {
// Every dataset hears of the run's start and, whatever happens, of its end.
class DatasetRun
{
public:
    explicit DatasetRun(const std::vector<std::pair<QString, ReportDataset *>> &datasets) : m_datasets(datasets)
    {
        for (const auto &d : m_datasets)
            d.second->beginReport();
    }
    // Runs even when the layout throws, so every dataset that was begun is also ended.
    ~DatasetRun()
    {
        for (const auto &d : m_datasets)
            d.second->endReport();
    }
    DatasetRun(const DatasetRun &) = delete;
    DatasetRun &operator=(const DatasetRun &) = delete;

private:
    const std::vector<std::pair<QString, ReportDataset *>> &m_datasets;
};
} // namespace

bool Report::load(const QString &path)
{
    m_error.clear();
    try {
        m_template = ReadReportTemplate(path);
        return true;
    } catch (const AppError &e) {
        m_error = e.message();
        // A failed load leaves an empty template and keeps the message in m_error.
        m_template = ReportTemplate();
        return false;
    }
}

void Report::addDataset(const QString &name, ReportDataset *dataset)
{
    // A dataset with the same name in any case is replaced; passing null only removes it.
    std::erase_if(m_datasets, [&name](const auto &d) { return d.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (dataset)
        m_datasets.emplace_back(name, dataset);
}

ReportDataset *Report::dataset(const QString &name) const
{
    for (const auto &d : m_datasets)
        if (d.first.compare(name, Qt::CaseInsensitive) == 0)
            return d.second;
    return nullptr;
}

QStringList Report::datasetNames() const
{
    QStringList names;
    for (const auto &d : m_datasets)
        names << d.first;
    return names;
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name.toLower(), value);
}

QVariant Report::variable(const QString &name) const
{
    const auto it = m_variables.constFind(name.toLower());
    if (it != m_variables.constEnd())
        return it.value();
    QVariant value;
    // The provider is asked only for names never set with setVariable(); it gets the name as
    // written, and when it has no answer, an invalid QVariant is returned.
    if (m_provider && m_provider(name, value))
        return value;
    return {};
}

void Report::setTableColumns(const QString &table, const std::vector<ReportTableColumn> &columns)
{
    m_tableColumns[table.toLower()] = columns;
}

const std::vector<ReportTableColumn> *Report::tableColumns(const QString &table) const
{
    const auto it = m_tableColumns.find(table.toLower());
    return it == m_tableColumns.end() ? nullptr : &it->second;
}

PreparedReport Report::prepare()
{
    DatasetRun run(m_datasets);
    PreparedReport result = LayOutReport(*this);
    // Dataset errors are collected before the run ends, while the datasets are still between
    // beginReport() and endReport().
    for (const auto &d : m_datasets)
        result.errors << d.second->errors();
    result.title = m_template.title;
    result.author = m_author;
    return result;
}
