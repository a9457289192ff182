/*
 * Turns laid-out pages back into plain text: the top of each text line is computed, and lines
 * sharing a top are gathered into one row.
 */
#include "PreparedReport.h"

#include <algorithm>
#include <cmath>
#include <map>

double PreparedItem::lineTop(int line) const
{
    const double available = rect.height() - 2 * kReportTextPadY;
    const double block = lineHeight * lines.size();
    double offset = 0;
    if (align & Qt::AlignVCenter)
        offset = (available - block) / 2;
    else if (align & Qt::AlignBottom)
        offset = available - block;
    // A negative offset is raised to 0, so a block taller than its space starts at the top.
    return rect.top() + kReportTextPadY + std::max(0.0, offset) + line * lineHeight;
}

QSizeF PreparedPage::sizeMm() const
{
    const QSizeF size = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QString PreparedPage::text() const
{
    // Lines keyed by their top in tenths of a millimetre, pieces ordered by their left edge.
    std::map<long, std::multimap<double, QString>> rows;
    for (const PreparedBand &band : bands)
        for (const PreparedItem &item : band.items) {
            if (item.kind != ReportObjectKind::Text)
                continue;
            for (int i = 0; i < item.lines.size(); ++i) {
                if (item.lines.at(i).trimmed().isEmpty())
                    continue;
                // Tops are rounded to tenths of a millimetre, so lines at 12.31 and 12.34 land in
                // the same row with key 123.
                const long key = std::lround(item.lineTop(i) * 10);
                rows[key].emplace(item.rect.left(), item.lines.at(i).trimmed());
            }
        }
    QStringList out;
    for (const auto &row : rows) {
        QStringList pieces;
        for (const auto &piece : row.second)
            pieces << piece.second;
        out << pieces.join(QStringLiteral(" | "));
    }
    return out.join(QLatin1Char('\n'));
}

QString PreparedReport::text() const
{
    QString out;
    for (int i = 0; i < pageCount(); ++i)
        out += QStringLiteral("=== Seite %1 ===\n").arg(i + 1) + pages[static_cast<size_t>(i)].text() + QLatin1Char('\n');
    return out;
}
