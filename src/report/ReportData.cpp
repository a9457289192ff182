/*
 * Supplies the default display text of dataset fields and an in-memory dataset whose rows hold raw
 * values plus optional per-column texts. MemoryDataset keeps a cursor that first() resets and
 * next() advances up to one past the last row. value() and displayText() read the row under the
 * cursor, or the last row once past the end, and find columns by case-insensitive field name.
 * ReportValueText turns raw values into printed text according to their type.
 */
#include "ReportData.h"

#include "WexlDateUtil.h"

#include <cmath>

QString ReportDataset::displayText(const QString &field)
{
    return ReportValueText(value(field));
}

MemoryDataset::MemoryDataset(const QStringList &fields)
    : m_fields(fields)
{
}

void MemoryDataset::addRow(const QVariantList &values, const QStringList &texts)
{
    m_rows.push_back(Row{values, texts});
}

void MemoryDataset::clear()
{
    m_rows.clear();
    m_current = 0;
}

void MemoryDataset::first()
{
    m_current = 0;
}

// Stops at rowCount(), so eof() stays true however often next() is called.
void MemoryDataset::next()
{
    if (m_current < rowCount())
        ++m_current;
}

bool MemoryDataset::eof()
{
    return m_current >= rowCount();
}

QStringList MemoryDataset::fieldNames()
{
    return m_fields;
}

int MemoryDataset::column(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Past the end the last row stays readable for footers.
const MemoryDataset::Row *MemoryDataset::readableRow() const
{
    if (m_rows.empty())
        return nullptr;
    // With 3 rows and the cursor at 3 (past the end), min(3, 2) reads row 2.
    return &m_rows[static_cast<size_t>(std::min(m_current, rowCount() - 1))];
}

QVariant MemoryDataset::value(const QString &field)
{
    const Row *row = readableRow();
    const int col = column(field);
    // Unknown fields, an empty dataset and rows with fewer values than fields all give an invalid
    // QVariant, which prints as nothing.
    if (!row || col < 0 || col >= row->values.size())
        return {};
    return row->values.at(col);
}

QString MemoryDataset::displayText(const QString &field)
{
    const Row *row = readableRow();
    const int col = column(field);
    // A given text wins; a missing or shorter texts list falls back to formatting the raw value.
    if (row && col >= 0 && col < row->texts.size())
        return row->texts.at(col);
    return ReportDataset::displayText(field);
}

namespace {
QString NumberText(double value)
{
    // NaN and infinity print as nothing.
    if (std::isnan(value) || std::isinf(value))
        return QString();
    // Fixed notation with 10 decimals, then trailing zeros and a bare point are chopped: 2.5 gives
    // "2.5000000000", then "2.5", printed "2,5"; 3.0 ends as "3". A value that rounds to "-0"
    // prints as "0".
    QString text = QString::number(value, 'f', 10);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}
} // namespace

QString ReportValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateToStr(value.toDate());
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime());
    case QMetaType::QTime:
        return TimeToStr(value.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    default:
        return value.toString();
    }
}
