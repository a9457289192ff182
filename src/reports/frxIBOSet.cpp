/*
 * Presents an EditableQuery to the report engine as a named dataset, with fields found by alias,
 * values and display text, long-text and binary reads, and walking over a configured row range.
 * beginReport must run first: it throws when no query is attached and clears the collected errors.
 * The first read or move opens lazily through openIfNeeded, which opens the query only if it is
 * closed, remembers the current row when the range starts or ends there, and builds the field
 * list. Unknown fields are recorded once each in m_errors instead of throwing. endReport and close
 * put the query back on the remembered row.
 */
#include "frxIBOSet.h"

#include "EditableQuery.h"
#include "Errors.h"

#include <QIODevice>

namespace {
const QString kNotConnected = QStringLiteral("Die Datenmenge %1 ist mit keiner Abfrage verbunden.");
const QString kFieldNotFound = QStringLiteral("Feld nicht gefunden:");

// Takes the part after the first '='; a line without '=' is its own alias, so "KUNDE = Name" gives
// "Name" and "KUNDE" gives "KUNDE".
QString AliasOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.mid(eq + 1)).trimmed();
}

// Counterpart of AliasOf: "KUNDE = Name" gives "KUNDE".
QString ColumnOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}
} // namespace

TfrxIBODataset::TfrxIBODataset(const QString &userName, EditableQuery *query)
    : UserName(userName)
    , m_query(query)
{
}

void TfrxIBODataset::setCalculatedField(const QString &name, CalculatedField compute)
{
    m_calculated.emplace_back(name, std::move(compute));
}

QString TfrxIBODataset::NotFoundText(const QString &userName, const QString &field)
{
    // With user name Kunden and field Name the text ends in Kunden."Name".
    return kFieldNotFound + QLatin1Char(' ') + userName + QStringLiteral(".\"") + field + QLatin1Char('"');
}

// ---------------------------------------------------------------- opening and closing

void TfrxIBODataset::beginReport()
{
    if (!m_query)
        throw AppError(kNotConnected.arg(UserName));
    m_endReached = false;
    m_opened = false;
    m_errors.clear();
}

void TfrxIBODataset::endReport()
{
    returnToRememberedRow();
    if (CloseDataSource)
        close();
    m_opened = false;
}

void TfrxIBODataset::open()
{
    if (m_opened || !m_query)
        return;
    // A query the caller opened keeps its parameters, order and search result.
    if (!m_query->isOpen())
        m_query->open();
    // -1 unless a range depends on the current row, so returnToRememberedRow then leaves the
    // position alone.
    m_remembered = RangeBegin == rbCurrent || RangeEnd == reCurrent ? m_query->currentRow() : -1;
    buildFieldList();
    m_opened = true;
    m_recNo = 0;
}

void TfrxIBODataset::close()
{
    // Puts the query back on the caller's row before closing it.
    returnToRememberedRow();
    m_opened = false;
    if (m_query)
        m_query->close();
}

void TfrxIBODataset::openIfNeeded()
{
    if (!m_opened)
        open();
}

void TfrxIBODataset::returnToRememberedRow()
{
    if (m_remembered >= 0 && m_query && m_query->isOpen())
        m_query->setCurrentRow(m_remembered);
    // Cleared so that a second call, as from endReport followed by close, does not move the query
    // again.
    m_remembered = -1;
}

// ---------------------------------------------------------------- fields

QStringList TfrxIBODataset::fieldNames()
{
    QStringList names;
    // With aliases given, only the aliases are listed; calculated fields are not added here.
    if (!FieldAliases.isEmpty()) {
        for (const QString &line : FieldAliases)
            names << AliasOf(line);
        return names;
    }
    if (m_query)
        names = m_query->columnNames();
    for (const auto &c : m_calculated)
        if (!names.contains(c.first, Qt::CaseInsensitive))
            names << c.first;
    return names;
}

void TfrxIBODataset::buildFieldList()
{
    m_fields.clear();
    // Without aliases each name is used both as alias and column.
    const QStringList lines = FieldAliases.isEmpty() ? fieldNames() : FieldAliases;
    for (const QString &line : lines) {
        Field f{AliasOf(line), ColumnOf(line), {}};
        // A calculated field whose name matches a column replaces that column's value; with
        // several matches the last one is used.
        for (const auto &c : m_calculated)
            if (c.first.compare(f.column, Qt::CaseInsensitive) == 0)
                f.calculated = c.second;
        m_fields.push_back(std::move(f));
    }
}

const TfrxIBODataset::Field *TfrxIBODataset::findField(const QString &name) const
{
    for (const Field &f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int TfrxIBODataset::columnOf(const QString &column) const
{
    return m_query ? m_query->columnIndex(column) : -1;
}

QVariant TfrxIBODataset::columnValue(const Field &field) const
{
    if (field.calculated)
        return field.calculated(*m_query);
    const int col = columnOf(field.column);
    const int row = m_query->currentRow();
    // A missing column or a query with no current row reads as a null value.
    if (col < 0 || row < 0)
        return QVariant();
    return m_query->valueAt(row, col);
}

void TfrxIBODataset::notFound(const QString &field)
{
    const QString line = ReportName + QStringLiteral(": ") + NotFoundText(UserName, field);
    // The layout may ask for the same field on every row and in both passes: one line says it.
    if (!m_errors.contains(line))
        m_errors << line;
}

QVariant TfrxIBODataset::value(const QString &field)
{
    openIfNeeded();
    const Field *f = findField(field);
    if (!f) {
        notFound(field);
        return QVariant();
    }
    return columnValue(*f);
}

QString TfrxIBODataset::displayText(const QString &field)
{
    openIfNeeded();
    // Before any data is there, as at design time, the placeholder User."field" is shown.
    if (!m_query || !m_query->isOpen())
        return UserName + QStringLiteral(".\"") + field + QLatin1Char('"');
    // With no field list the name is taken as a column name directly and no error is recorded.
    if (m_fields.empty()) {
        const int col = columnOf(field);
        return col < 0 || m_query->currentRow() < 0 ? QString() : ReportValueText(m_query->valueAt(m_query->currentRow(), col));
    }
    const Field *f = findField(field);
    if (!f) {
        notFound(field);
        return NotFoundText(UserName, field);
    }
    return ReportValueText(columnValue(*f));
}

TfrxFieldType TfrxIBODataset::fieldType(const QString &field) const
{
    const Field *f = findField(field);
    const int col = columnOf(f ? f->column : field);
    // Unknown fields count as numeric.
    if (col < 0)
        return TfrxFieldType::Numeric;
    const EditableQuery::Column &c = m_query->column(col);
    if (c.kind == EditableQuery::ColumnKind::Bool || c.kind == EditableQuery::ColumnKind::HomeGuest)
        return TfrxFieldType::Boolean;
    if (c.isChar || c.type == QMetaType::QString)
        return TfrxFieldType::String;
    return TfrxFieldType::Numeric;
}

bool TfrxIBODataset::isBlobField(const QString &field)
{
    openIfNeeded();
    const Field *f = findField(field);
    const int col = f ? columnOf(f->column) : -1;
    // True only for listed fields whose column holds bytes.
    return col >= 0 && m_query->column(col).type == QMetaType::QByteArray;
}

QByteArray TfrxIBODataset::blobBytes(const QString &field)
{
    openIfNeeded();
    const Field *f = findField(field);
    if (!f)
        return QByteArray();
    const QVariant v = columnValue(*f);
    // Non-binary values are turned into text and then into single bytes.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toLatin1();
}

void TfrxIBODataset::assignBlobTo(const QString &field, QStringList &lines)
{
    // Long texts are stored in the database's single-byte character set.
    QString text = QString::fromLatin1(blobBytes(field));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines = text.split(QLatin1Char('\n'));
    // A final line break would leave an empty last element: "a\r\nb\r\n" becomes ["a", "b"], not
    // ["a", "b", ""].
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

void TfrxIBODataset::assignBlobTo(const QString &field, QIODevice &device)
{
    device.write(blobBytes(field));
    // Rewound so the reader starts at the first written byte.
    device.seek(0);
}

// ---------------------------------------------------------------- walking

// Stepping onto the row it already stands on still tells the query's listeners, so that details
// linked to it re-read their parameters, as a move would.
void TfrxIBODataset::moveTo(int row)
{
    if (m_query->currentRow() == row)
        emit m_query->currentRowChanged(row);
    else
        m_query->setCurrentRow(row);
}

void TfrxIBODataset::advance()
{
    // At the last row the query does not move; the flag alone marks the end, so that eof turns
    // true.
    if (m_query->atEnd())
        m_pastLastRow = true;
    else
        m_query->next();
}

void TfrxIBODataset::first()
{
    openIfNeeded();
    if (!m_query)
        return;
    m_pastLastRow = false;
    // An empty query is not moved; with RangeBegin rbCurrent the run starts on the remembered row,
    // otherwise on row 0.
    if (!m_query->isEmpty())
        moveTo(RangeBegin == rbCurrent && m_remembered >= 0 ? m_remembered : 0);
    m_endReached = false;
    m_recNo = 0;
}

void TfrxIBODataset::next()
{
    openIfNeeded();
    if (!m_query)
        return;
    m_endReached = false;
    if (RangeEnd == reCurrent) {
        // The range ends with the row that was current when the run opened the query.
        if (m_query->currentRow() == m_remembered)
            m_endReached = true;
        else
            advance();
    } else if (!eof()) {
        advance();
    }
    // Counted even when no move happened, so the rows read match what reCount compares against.
    ++m_recNo;
}

void TfrxIBODataset::prior()
{
    openIfNeeded();
    if (!m_query)
        return;
    m_pastLastRow = false;
    m_query->prior();
    // Kept at zero or above when stepping back from the first row.
    m_recNo = std::max(0, m_recNo - 1);
}

bool TfrxIBODataset::eof()
{
    openIfNeeded();
    if (!m_query)
        return true;
    // With RangeEndCount 3 the run reads rows at m_recNo 0, 1 and 2, and eof turns true after the
    // third next.
    const bool countReached = RangeEnd == reCount && m_recNo >= RangeEndCount;
    // The query stays on its last row past the end, so footers still read its values.
    if (m_pastLastRow && !m_query->isEmpty())
        m_endReached = true;
    return countReached || m_query->isEmpty() || m_pastLastRow || m_endReached;
}
