/*
 * Turns the catalogue's definitions into live datasets for one report run. ReportRunDatasets
 * collects query adapters from the data module and from the calling window, plus the check-message
 * dataset and a dataset over a list window's grid. It keeps them by name, with a later name
 * replacing an earlier one regardless of case, and hands non-owning pointers to the Report.
 * ListGridDataset walks the grid's query and prints values as the grid shows them.
 * ListPrintableColumns and FitColumnsToTable derive the printed columns from the grid's header and
 * scale them to the template's table width.
 */
#include "ReportDatasets.h"

#include "BaseChild.h"
#include "DM0.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "Report.h"
#include "ReportCatalogue.h"

#include <QHeaderView>
#include <QLocale>

namespace {
// Assumes 96 pixels per inch: 25.4 / 96 ≈ 0.2646 mm per pixel, so a 100-pixel grid column prints
// 26.46 mm wide.
constexpr double kMmPerPixel = 25.4 / 96.0;

// Age in whole years, counted as sport year minus birth year. It is null when the row has no
// GEBJAHR or when no data module exists.
QVariant AlterInJahren(const EditableQuery &query)
{
    const QVariant gebJahr = query.value(QStringLiteral("GEBJAHR"));
    if (gebJahr.isNull() || !dmH)
        return QVariant();
    return dmH->GetSportjahr() - gebJahr.toInt();
}

// Declared for the templates but filled by nothing.
QVariant AlwaysEmpty(const EditableQuery &)
{
    return QVariant();
}

// qrAktiveSaison is a direct member of the data module; every other name goes through the module's
// report query registry. Returns null when there is no data module or the name is not registered.
EditableQuery *DataModuleQuery(const QString &name)
{
    if (!dmH)
        return nullptr;
    if (name.compare(QLatin1String("qrAktiveSaison"), Qt::CaseInsensitive) == 0)
        return dmH->qrAktiveSaison;
    ReportQueryInfo *info = dmH->reportQuery(name);
    return info ? info->query : nullptr;
}
} // namespace

// ---------------------------------------------------------------- check messages

PruefungsergebnisDataset::PruefungsergebnisDataset(std::vector<TReportCheckMessage> messages)
    : m_messages(std::move(messages))
{
}

// Stops at the message count, so m_current stays within 0..size and eof becomes true exactly one
// step after the last message.
void PruefungsergebnisDataset::next()
{
    if (m_current < int(m_messages.size()))
        ++m_current;
}

// Clamps to the last message: with 3 messages and m_current at 3 (past the end), index 2 is
// returned.
const TReportCheckMessage *PruefungsergebnisDataset::current() const
{
    if (m_messages.empty())
        return nullptr;
    return &m_messages[size_t(std::min(m_current, int(m_messages.size()) - 1))];
}

// ---------------------------------------------------------------- list grid

ListGridDataset::ListGridDataset(DbGrid *grid)
    : m_grid(grid)
{
}

// Resets the end flag first, so a second pass over the grid starts again from the first row.
void ListGridDataset::first()
{
    m_pastLastRow = false;
    if (m_grid && m_grid->query() && !m_grid->query()->isEmpty())
        m_grid->query()->first();
}

// When the query reports atEnd, the query is not moved; the flag is set instead, so eof turns true
// only after the final row has been read.
void ListGridDataset::next()
{
    EditableQuery *q = m_grid ? m_grid->query() : nullptr;
    if (!q || q->atEnd())
        m_pastLastRow = true;
    else
        q->next();
}

// An empty or missing query counts as finished right away, even before next is called.
bool ListGridDataset::eof()
{
    EditableQuery *q = m_grid ? m_grid->query() : nullptr;
    return !q || q->isEmpty() || m_pastLastRow;
}

// Offers the grid's visible columns in the order the user sees them, not the query's full column
// list.
QStringList ListGridDataset::fieldNames()
{
    QStringList names;
    if (m_grid)
        for (const ReportTableColumn &c : ListPrintableColumns(*m_grid))
            names << c.field;
    return names;
}

int ListGridDataset::logicalColumn(const QString &field) const
{
    EditableQuery *q = m_grid ? m_grid->query() : nullptr;
    return q ? q->columnIndex(field) : -1;
}

// A missing query also makes col -1, so q is only dereferenced when a column exists; no current
// row gives null.
QVariant ListGridDataset::value(const QString &field)
{
    const int col = logicalColumn(field);
    EditableQuery *q = m_grid ? m_grid->query() : nullptr;
    if (col < 0 || q->currentRow() < 0)
        return QVariant();
    return q->valueAt(q->currentRow(), col);
}

// Boolean columns store "J" for true. Any other value, including null, prints "Nein".
QString ListGridDataset::displayText(const QString &field)
{
    const int col = logicalColumn(field);
    if (col < 0)
        return QString();
    const QVariant v = value(field);
    const EditableQuery::Column &c = m_grid->query()->column(col);
    if (c.kind == EditableQuery::ColumnKind::Bool)
        return v.toString() == QLatin1String("J") ? QStringLiteral("Ja") : QStringLiteral("Nein");
    // A column of fixed choices prints the text the grid shows for the stored value.
    if (auto *choices = dynamic_cast<const ChoiceDelegate *>(m_grid->itemDelegateForColumn(col)))
        return v.isNull() ? QString() : choices->displayText(v, QLocale());
    return ReportValueText(v);
}

// Walks visual positions, so moved columns print in their on-screen order. Hidden columns and
// header sections beyond the query's columns are skipped. Only plain numeric columns without a
// choice delegate are right-aligned, because choice columns print text.
std::vector<ReportTableColumn> ListPrintableColumns(const DbGrid &grid)
{
    std::vector<ReportTableColumn> columns;
    const EditableQuery *q = grid.query();
    if (!q)
        return columns;
    const QHeaderView *header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (grid.isColumnHidden(logical) || logical >= q->columnCountTotal())
            continue;
        ReportTableColumn c;
        c.caption = q->headerData(logical, Qt::Horizontal).toString();
        c.width = grid.columnWidth(logical) * kMmPerPixel;
        c.field = q->column(logical).name;
        const QMetaType::Type type = q->column(logical).type;
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
        const bool choice = dynamic_cast<const ChoiceDelegate *>(grid.itemDelegateForColumn(logical)) != nullptr;
        c.align = number && !choice && q->column(logical).kind == EditableQuery::ColumnKind::Plain ? Qt::AlignRight
                                                                                                     : Qt::AlignLeft;
        columns.push_back(c);
    }
    return columns;
}

namespace {
// A depth-first search through nested bands; the first Table band reading the dataset, compared
// without regard to case, wins.
const ReportBand *TableReading(const std::vector<ReportBand> &bands, const QString &dataset)
{
    for (const ReportBand &b : bands) {
        if (b.kind == ReportBandKind::Table && b.dataset.compare(dataset, Qt::CaseInsensitive) == 0)
            return &b;
        if (const ReportBand *inner = TableReading(b.children, dataset))
            return inner;
    }
    return nullptr;
}
} // namespace

// Scales every column by the same factor width/total. Columns of 100 and 300 mm (total 400) in a
// 200 mm table become 50 and 150 mm. Only the first page with such a table is used; with no table
// or a zero total, the widths stay unchanged.
void FitColumnsToTable(std::vector<ReportTableColumn> &columns, const ReportTemplate &reportTemplate,
                       const QString &dataset)
{
    double total = 0;
    for (const ReportTableColumn &c : columns)
        total += c.width;
    for (const ReportPage &page : reportTemplate.pages) {
        const ReportBand *table = TableReading(page.bands, dataset);
        if (!table || total <= 0)
            continue;
        // A negative table width means the table runs from its x position to the right edge of the
        // printable area.
        const double width = table->width >= 0 ? table->width : page.printableWidth() - table->x;
        for (ReportTableColumn &c : columns)
            c.width *= width / total;
        return;
    }
}

// ---------------------------------------------------------------- the run's datasets

ReportRunDatasets::ReportRunDatasets(const QString &reportName)
    : m_reportName(reportName)
{
}

// A name already present, compared without regard to case, is replaced and its old dataset
// destroyed. The later call therefore wins, which is why window datasets added after the data
// module's replace them.
void ReportRunDatasets::add(const QString &name, std::unique_ptr<ReportDataset> dataset, TfrxIBODataset *adapter)
{
    std::erase_if(m_entries, [&name](const Entry &e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
    m_entries.push_back({name, std::move(dataset), adapter});
}

// AALTER is computed from the birth year. Any other calculated field, such as HEIM_VEREIN in
// Wettkampfplan2, always reads as null.
std::unique_ptr<TfrxIBODataset> ReportRunDatasets::dataModuleDataset(const ReportDatasetDefinition &definition) const
{
    auto ds = std::make_unique<TfrxIBODataset>(definition.name, DataModuleQuery(definition.query));
    ds->ReportName = m_reportName;
    ds->FieldAliases = definition.fields;
    for (const QString &field : definition.calculated)
        ds->setCalculatedField(field, field == QLatin1String("AALTER") ? AlterInJahren : AlwaysEmpty);
    if (definition.currentRowOnly) {
        ds->RangeBegin = rbCurrent;
        ds->RangeEnd = reCurrent;
    }
    return ds;
}

// Definitions whose query is not available right now are left out, so a template reading them
// finds no dataset.
void ReportRunDatasets::addDataModuleDatasets()
{
    for (const ReportDatasetDefinition &d : ReportDatasetDefinitions()) {
        if (d.owner != ReportDatasetOwner::DataModule || !DataModuleQuery(d.query))
            continue;
        auto ds = dataModuleDataset(d);
        TfrxIBODataset *adapter = ds.get();
        add(d.name, std::move(ds), adapter);
    }
}

// Windows that are not TfrBaseChild add nothing.
void ReportRunDatasets::addWindowDatasets(QWidget *window)
{
    auto *child = qobject_cast<TfrBaseChild *>(window);
    if (!child)
        return;
    for (const WindowReportDataset &w : child->reportDatasets()) {
        auto ds = std::make_unique<TfrxIBODataset>(w.name, w.query);
        ds->ReportName = m_reportName;
        ds->FieldAliases = w.fields;
        TfrxIBODataset *adapter = ds.get();
        add(w.name, std::move(ds), adapter);
    }
}

// The raw pointer stays valid because m_entries owns the dataset. Calling this again replaces both
// the entry and the pointer.
void ReportRunDatasets::addCheckMessages(std::vector<TReportCheckMessage> messages)
{
    auto ds = std::make_unique<PruefungsergebnisDataset>(std::move(messages));
    m_checkMessages = ds.get();
    add(kPruefungsergebnisDataset, std::move(ds), nullptr);
}

// Registered without an adapter, so adapter() returns nullptr for this name.
void ReportRunDatasets::addListGrid(const QString &name, DbGrid *grid)
{
    add(name, std::make_unique<ListGridDataset>(grid), nullptr);
}

// The report receives pointers that m_entries still owns, so this object must outlive the report's
// reading of them.
void ReportRunDatasets::registerWith(Report &report) const
{
    for (const Entry &e : m_entries)
        report.addDataset(e.name, e.dataset.get());
}

// Only the first case-insensitive match is possible, because add never keeps two entries with the
// same name.
TfrxIBODataset *ReportRunDatasets::adapter(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.adapter;
    return nullptr;
}
