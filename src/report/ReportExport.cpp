/*
 * Turns a prepared report (pages of bands of positioned items, in millimetres) into a PDF, HTML or
 * XLSX file, and turns a failure into a message for the user. PDF goes through QSaveFile and the
 * shared page painter. HTML is built as one string of absolutely positioned divs, one per item,
 * and handed to WriteFileAtomic. For XLSX, items are grouped into lines per band and into columns
 * by their left edges, written to a temporary file beside the target and renamed over it.
 * WriteReportFile clears errno before calling a writer, so the errno left by the failed step picks
 * the reason shown.
 */
#include "ReportExport.h"

#include "LoadedLibrary.h"
#include "ReportPainter.h"
#include "TextFiles.h"
#include "XlsxLibrary.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <list>
#include <map>

namespace {
// Converts report millimetres to 96-dpi pixels and to 72-per-inch points for row heights.
constexpr double kMmPerInch = 25.4;
} // namespace

// The file is created now, not just named, so the name is taken in the target's own folder. The
// leading dot and the six-character pattern turn "/out/report.xlsx" into something like
// "/out/.report.xlsx.AbCdEf". Because it sits in the same folder, the later rename stays on one
// file system.
QString TemporaryNameBeside(const QString &path)
{
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
    // Without this the QTemporaryFile would delete the file when it goes out of scope at the
    // return, and the caller would get a name that no longer exists.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    // A temporary file is private; the finished file gets the permissions of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(file.fileName()).constData(), 0666 & ~mask);
    // The QTemporaryFile closes its handle on return; only the path is passed on, and the caller's
    // writer reopens the file by that name.
    return file.fileName();
}

bool RenameInto(const QString &temporary, const QString &path)
{
    // On POSIX, std::rename replaces an existing target in one step, so readers see either the old
    // file or the complete new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    // The temporary file is removed while the rename's errno is kept, so WriteReportFile can still
    // report why the rename failed.
    RemoveKeepingErrno(temporary);
    return false;
}

void RemoveKeepingErrno(const QString &file)
{
    // QFile::remove may change errno. Saving and restoring it keeps the code of the step that
    // actually failed.
    const int error = errno;
    QFile::remove(file);
    errno = error;
}

// ---------------------------------------------------------------- PDF

bool ExportPdf(const PreparedReport &report, const QString &path)
{
    // QSaveFile writes elsewhere and only replaces path on commit, so a failed paint leaves any
    // existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The writer lives in its own block, so it is destroyed before the save file is committed
        // below.
        QPdfWriter writer(&file);
        writer.setCreator(report.author);
        writer.setTitle(report.title);
        // An empty report still needs a layout, so A4 portrait without margins is used. Otherwise
        // the first page's layout is set before painting starts.
        writer.setPageLayout(report.pages.empty() ? QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
                                                  : ReportPageLayout(report.pages.front()));
        // Returning CancelSaveFile's result ends the export without replacing the target.
        if (!PaintReportPages(report, writer))
            return CancelSaveFile(file);
    }
    return CommitSaveFile(file);
}

// ---------------------------------------------------------------- HTML

namespace {

QString Mm(double value)
{
    // Values always have two decimals and the unit: 12.5 becomes "12.50mm".
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

QString Box(const QRectF &r)
{
    // Position and size come from the item's rectangle in page millimetres. The classes use
    // position:absolute and border-box, so borders sit inside this box.
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;").arg(Mm(r.left()), Mm(r.top()), Mm(r.width()), Mm(r.height()));
}

QString CssColor(const QColor &c)
{
    // HexRgb gives "#rrggbb" and drops alpha, so a translucent colour is written opaque.
    return c.name(QColor::HexRgb);
}

QString FrameCss(const PreparedItem &item)
{
    QString css;
    // One border definition is shared by every side the frame names.
    const QString border = Mm(item.lineWidth) + QStringLiteral(" solid ") + CssColor(item.frameColor) + QLatin1Char(';');
    const char *sides[] = {"left", "top", "right", "bottom"};
    // Each of the characters "ltrb" found in item.frame turns on one side. A frame "lb" gives
    // border-left and border-bottom only; other characters are ignored.
    for (int i = 0; i < 4; ++i)
        if (item.frame.contains(QLatin1Char("ltrb"[i])))
            css += QStringLiteral("border-") + QLatin1String(sides[i]) + QLatin1Char(':') + border;
    return css;
}

QString HtmlText(const PreparedItem &item)
{
    QString css = Box(item.rect) + FrameCss(item);
    // The family is HTML-escaped because it lands inside a quoted style attribute.
    css += QStringLiteral("font-family:'%1';font-size:%2pt;").arg(item.font.family.toHtmlEscaped()).arg(item.font.size);
    if (item.font.bold)
        css += QStringLiteral("font-weight:bold;");
    if (item.font.italic)
        css += QStringLiteral("font-style:italic;");
    if (item.font.underline)
        css += QStringLiteral("text-decoration:underline;");
    // line-height is the item's own line pitch in millimetres, so the browser spaces lines as the
    // prepared layout did.
    css += QStringLiteral("color:%1;line-height:%2;").arg(CssColor(item.color), Mm(item.lineHeight));
    if (item.fill.isValid())
        css += QStringLiteral("background:%1;").arg(CssColor(item.fill));
    // Right wins over centre; anything else stays left-aligned. Vertical placement is handled by
    // the top padding below, not by alignment.
    if (item.align & Qt::AlignRight)
        css += QStringLiteral("text-align:right;");
    else if (item.align & Qt::AlignHCenter)
        css += QStringLiteral("text-align:center;");
    QStringList lines;
    for (const QString &line : item.lines)
        lines << line.toHtmlEscaped();
    // The top padding moves the first line to where the prepared layout put it. A box at top 10
    // whose first line starts at 12.5 gets 2.50mm; an item without lines gets none.
    const double padTop = item.lines.isEmpty() ? 0 : item.lineTop(0) - item.rect.top();
    css += QStringLiteral("padding:%1 %2 0 %2;").arg(Mm(padTop), Mm(item.padX));
    // Lines are joined with <br>. The "t" class keeps white-space:pre, so runs of blanks survive.
    return QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n").arg(css, lines.join(QStringLiteral("<br>")));
}

QString HtmlLine(const PreparedItem &item)
{
    // Horizontal and vertical lines become a div with one border; only a slanted line needs SVG.
    const QRectF r = item.rect;
    const QString stroke = Mm(item.lineWidth) + QStringLiteral(" solid ") + CssColor(item.color);
    if (r.height() == 0)
        return QStringLiteral("<div class=\"g\" style=\"%1border-top:%2;\"></div>\n").arg(Box(QRectF(r.left(), r.top(), r.width(), 0)), stroke);
    if (r.width() == 0)
        return QStringLiteral("<div class=\"g\" style=\"%1border-left:%2;\"></div>\n").arg(Box(QRectF(r.left(), r.top(), 0, r.height())), stroke);
    // A slanted line: an SVG of its own size.
    return QStringLiteral("<svg class=\"g\" style=\"%1\" viewBox=\"0 0 %2 %3\" preserveAspectRatio=\"none\"><line x1=\"0\" y1=\"0\" x2=\"%2\" y2=\"%3\" stroke=\"%4\" stroke-width=\"%5\"/></svg>\n")
        .arg(Box(r.normalized()))
        .arg(r.width())
        .arg(r.height())
        .arg(CssColor(item.color))
        .arg(item.lineWidth);
}

QString HtmlRect(const PreparedItem &item)
{
    // A rectangle is one div with its whole border as the stroke; the fill is optional.
    QString css = Box(item.rect) + QStringLiteral("border:%1 solid %2;").arg(Mm(item.lineWidth), CssColor(item.color));
    if (item.fill.isValid())
        css += QStringLiteral("background:%1;").arg(CssColor(item.fill));
    return QStringLiteral("<div class=\"g\" style=\"%1\"></div>\n").arg(css);
}

QString HtmlPicture(const PreparedItem &item)
{
    // An item without an image writes nothing, not even an empty box.
    if (item.image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded to PNG in memory and embedded as a base64 data URI, so the HTML file
    // needs no files beside it.
    item.image.save(&buffer, "PNG");
    // With keepAspect the image is fitted inside the box (contain); otherwise it is stretched to
    // fill the box.
    const QString fit = item.keepAspect ? QStringLiteral("object-fit:contain;") : QStringLiteral("object-fit:fill;");
    return QStringLiteral("<img class=\"g\" style=\"%1%2\" src=\"data:image/png;base64,%3\" alt=\"\">\n")
        .arg(Box(item.rect), fit, QString::fromLatin1(png.toBase64()));
}

QString HtmlPage(const PreparedPage &page)
{
    // Each page is a relatively positioned div of the page's size in millimetres. Items are placed
    // inside it and clipped by overflow:hidden.
    const QSizeF size = page.sizeMm();
    QString html = QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2;\">\n").arg(Mm(size.width()), Mm(size.height()));
    // Bands are flattened because item rectangles are already in page coordinates; the band order
    // only sets the drawing order.
    for (const PreparedBand &band : page.bands)
        for (const PreparedItem &item : band.items) {
            switch (item.kind) {
            case ReportObjectKind::Text:
                html += HtmlText(item);
                break;
            case ReportObjectKind::Line:
                html += HtmlLine(item);
                break;
            case ReportObjectKind::Rect:
                html += HtmlRect(item);
                break;
            case ReportObjectKind::Picture:
                html += HtmlPicture(item);
                break;
            }
        }
    return html + QStringLiteral("</div>\n");
}

} // namespace

bool ExportHtml(const PreparedReport &report, const QString &path)
{
    // The whole document is built in memory. The print rule removes the grey background and the
    // gaps, and page-break-after puts each page div on its own sheet.
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>\n"
                       "body{background:#808080;margin:0;padding:5mm 0;}\n"
                       ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 5mm auto;page-break-after:always;}\n"
                       ".t{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre;}\n"
                       ".g{position:absolute;box-sizing:border-box;}\n"
                       "@media print{body{background:#fff;padding:0}.page{margin:0}}\n"
                       "</style>\n</head>\n<body>\n")
                       .arg(report.title.toHtmlEscaped());
    for (const PreparedPage &page : report.pages)
        html += HtmlPage(page);
    html += QStringLiteral("</body>\n</html>\n");
    // The text is encoded as UTF-8 to match the meta charset.
    return WriteFileAtomic(path, html.toUtf8());
}

// ---------------------------------------------------------------- spreadsheet

namespace {

constexpr double kColumnStep = 0.5; // left edges closer than this share a column

long ColumnKey(double x)
{
    // Rounds a left edge to half-millimetre steps. 10.1 mm and 10.2 mm both give key 20 and share
    // a column; 10.3 mm gives 21.
    return std::lround(x / kColumnStep);
}

// Excel's format codes use "." and "," like ours; anything with text around it stays text.
bool IsPlainNumberFormat(const QString &format)
{
    // Only the characters #, 0, dot and comma are allowed. "#,##0.00" passes and becomes a native
    // number format; "0.00 kg" fails, so that value is written as text.
    for (QChar c : format)
        if (!QStringLiteral("#0.,").contains(c))
            return false;
    return true;
}

QString SheetName(const QString &title)
{
    QString name;
    // Characters that spreadsheet sheet names may not contain are dropped, and the name is cut to
    // the 31-character limit for sheet names.
    for (QChar c : title)
        if (!QStringLiteral("[]:*?/\\'").contains(c))
            name += c;
    name = name.trimmed().left(31);
    // A title that is empty, or made only of such characters, falls back to "Tabelle1".
    return name.isEmpty() ? QStringLiteral("Tabelle1") : name;
}

// A cell's content: a text or a picture. Empty texts leave their cell empty.
bool WritesCell(const PreparedItem &item)
{
    // Lines and rectangles never produce cells and are left out of the spreadsheet.
    if (item.kind == ReportObjectKind::Picture)
        return !item.image.isNull();
    return item.kind == ReportObjectKind::Text && !item.text().isEmpty();
}

class XlsxWriter
{
public:
    // Only a reference is kept, so the report must outlive write().
    explicit XlsxWriter(const PreparedReport &report) : m_report(report) {}

    bool write(const QString &file)
    {
        lxw_workbook_options options = {};
        // The workbook is only bound to the file name here; nothing is written until
        // workbook_close.
        m_book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        if (!m_book)
            return false;
        // The byte arrays must stay alive while the library holds the property pointers; they live
        // until write() ends.
        QByteArray title = m_report.title.toUtf8();
        QByteArray author = m_report.author.toUtf8();
        lxw_doc_properties properties = {};
        properties.title = title.data();
        properties.author = author.data();
        workbook_set_properties(m_book, &properties);
        const QByteArray sheetName = SheetName(m_report.title).toUtf8();
        m_sheet = workbook_add_worksheet(m_book, sheetName.constData());
        // Order matters. Lines come first because columns are merged according to which lines
        // their edges appear in, and rows need both.
        collectLines();
        collectColumns();
        writeRows();
        // Errors from the actual writing surface at close, so its result decides the export's
        // result.
        return workbook_close(m_book) == LXW_NO_ERROR;
    }

private:
    struct Line {
        // Height in millimetres of the tallest item in the line; it becomes the row height.
        double height = 0;
        std::vector<const PreparedItem *> items;
        // Marks the first line of a page, where writeRows puts a page break.
        bool pageStart = false;
    };

    // Left edges next to each other that never hold cells of one line share a column: edges a
    // title or a footer happens to have beside the table's own would leave empty columns
    // through the table.
    struct Column {
        // firstKey and lastKey bound the range of ColumnKey values merged into this column; before
        // any merge both hold the column's own key.
        long firstKey = 0;
        long lastKey = 0;
        // Indexes into m_lines that have an item in this column. They stay ascending and free of
        // duplicates because lines are visited in order.
        std::vector<size_t> lines; // sorted
        // The furthest right edge of the column's items, used for the width of the last column.
        double right = 0;
    };

    // Walks both sorted lists together and answers true as soon as they hold the same line:
    // {1,4,7} and {2,4} meet at 4. The cost is linear in their total length.
    static bool ShareALine(const Column &a, const Column &b)
    {
        auto i = a.lines.begin(), j = b.lines.begin();
        while (i != a.lines.end() && j != b.lines.end()) {
            if (*i == *j)
                return true;
            if (*i < *j)
                ++i;
            else
                ++j;
        }
        return false;
    }

    void collectLines()
    {
        for (const PreparedPage &page : m_report.pages) {
            // first is reset for each page, so only the first line of a page's first band marks
            // pageStart. A band without cells still yields a line, so it can carry the mark.
            bool first = true;
            for (const PreparedBand &band : page.bands)
                for (Line &line : LinesOf(band)) {
                    line.pageStart = first;
                    first = false;
                    m_lines.push_back(std::move(line));
                }
        }
    }

    void collectColumns()
    {
        // std::map keeps keys ascending, so the columns come out from left to right.
        std::map<long, Column> byKey;
        for (size_t l = 0; l < m_lines.size(); ++l)
            for (const PreparedItem *item : m_lines[l].items) {
                const long key = ColumnKey(item->rect.left());
                Column &c = byKey[key];
                c.firstKey = c.lastKey = key;
                // Lines arrive in ascending order, so checking the last entry is enough to avoid a
                // duplicate when one line has several items at one edge.
                if (c.lines.empty() || c.lines.back() != l)
                    c.lines.push_back(l);
                c.right = std::max(c.right, item->rect.right());
            }
        std::vector<Column> columns;
        for (auto &entry : byKey)
            columns.push_back(std::move(entry.second));
        // The closest neighbours first, so that an edge joins the column it nearly shares.
        for (;;) {
            size_t best = columns.size();
            for (size_t i = 0; i + 1 < columns.size(); ++i)
                if (!ShareALine(columns[i], columns[i + 1])
                    && (best == columns.size()
                        || columns[i + 1].firstKey - columns[i].lastKey < columns[best + 1].firstKey - columns[best].lastKey))
                    best = i;
            if (best == columns.size())
                break;
            Column &into = columns[best];
            Column &from = columns[best + 1];
            std::vector<size_t> lines;
            // The merged line list stays sorted and free of duplicates, as ShareALine needs.
            std::set_union(into.lines.begin(), into.lines.end(), from.lines.begin(), from.lines.end(), std::back_inserter(lines));
            into.lines = std::move(lines);
            into.lastKey = from.lastKey;
            into.right = std::max(into.right, from.right);
            // The absorbed column is removed, so next round the merged column is compared with its
            // new right neighbour.
            columns.erase(columns.begin() + long(best) + 1);
        }
        for (size_t col = 0; col < columns.size(); ++col) {
            // Every original key within the merged range maps to this column's index; writeRows
            // looks items up by their own key.
            for (const auto &entry : byKey)
                if (entry.first >= columns[col].firstKey && entry.first <= columns[col].lastKey)
                    m_columns[entry.first] = lxw_col_t(col);
            // Width runs from this column's left edge to the next column's left edge; the last
            // column ends at its furthest right edge. Keys 20 and 60 give 10 mm to 30 mm, that is
            // 20 mm.
            const double left = columns[col].firstKey * kColumnStep;
            const double right = col + 1 < columns.size() ? columns[col + 1].firstKey * kColumnStep : columns[col].right;
            worksheet_set_column(m_sheet, lxw_col_t(col), lxw_col_t(col), ExcelWidth(right - left), nullptr);
        }
    }

    // Column width in characters of the default font (7 pixels each at 96 dpi, plus padding).
    static double ExcelWidth(double mm)
    {
        // At 96 dpi, 20 mm is about 75.6 pixels, which gives (75.6 − 5) / 7 ≈ 10.1 characters.
        // Very narrow columns are held at 1.
        const double pixels = mm * 96 / kMmPerInch;
        return std::max(1.0, (pixels - 5) / 7);
    }

    // One line per printed line of a band: cells whose first lines stand level with each other
    // (within half a line) share a row, whatever their boxes' tops. A band without cells stays
    // an empty line.
    static std::vector<Line> LinesOf(const PreparedBand &band)
    {
        // top is the first printed line's top for a text and the box top for a picture. half is
        // half a line height, or half the picture's height, and serves as the tolerance.
        struct Placed {
            double top;
            double half;
            const PreparedItem *item;
        };
        std::vector<Placed> placed;
        for (const PreparedItem &item : band.items) {
            if (!WritesCell(item))
                continue;
            if (item.kind == ReportObjectKind::Text)
                placed.push_back({item.lineTop(0), item.lineHeight / 2, &item});
            else
                placed.push_back({item.rect.top(), item.rect.height() / 2, &item});
        }
        // The sort is stable, so items with equal tops keep their band order within a line.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.top < b.top; });
        std::vector<Line> lines;
        double lineTop = 0, lineHalf = 0;
        for (const Placed &p : placed) {
            // A new line starts when an item's top is at least the smaller half-height below the
            // line's first top. With 5 mm lines, tops 10.0 and 12.0 share a line and 12.5 starts a
            // new one. The measure is taken from the line's first item, not the last one added.
            if (lines.empty() || p.top - lineTop >= std::min(lineHalf, p.half)) {
                lines.push_back(Line{});
                lineTop = p.top;
                lineHalf = p.half;
            }
            lines.back().items.push_back(p.item);
            lines.back().height = std::max(lines.back().height, p.item->rect.height());
        }
        if (lines.empty())
            lines.push_back(Line{band.height, {}});
        return lines;
    }

    void writeRows()
    {
        lxw_row_t row = 0;
        for (const Line &line : m_lines) {
            // Row 0 never gets a break. The list holds at most 1023 breaks plus the closing 0
            // added below.
            if (line.pageStart && row > 0 && m_breaks.size() < 1023)
                m_breaks.push_back(row);
            // Millimetres to points: 5 mm gives about 14.2 points; at least 1 point.
            worksheet_set_row(m_sheet, row, std::max(1.0, line.height * 72 / kMmPerInch), nullptr);
            for (const PreparedItem *item : line.items)
                writeCell(row, m_columns.at(ColumnKey(item->rect.left())), *item);
            ++row;
        }
        // worksheet_set_h_pagebreaks reads the array up to a 0 entry, so that terminator is always
        // appended. When there are no breaks, only the terminator is present and nothing is set.
        m_breaks.push_back(0);
        if (m_breaks.size() > 1)
            worksheet_set_h_pagebreaks(m_sheet, m_breaks.data());
    }

    void writeCell(lxw_row_t row, lxw_col_t col, const PreparedItem &item)
    {
        if (item.kind == ReportObjectKind::Picture) {
            writePicture(row, col, item);
            return;
        }
        // Only a single-line item with a numeric value and a plain format becomes a number cell;
        // anything else is written as its text.
        const bool number = item.number.isValid() && item.lines.size() == 1 && IsPlainNumberFormat(item.format);
        // The format is picked before branching. A text cell gets the same styling without a
        // number format.
        lxw_format *format = formatFor(item, number ? item.format : QString());
        if (number) {
            worksheet_write_number(m_sheet, row, col, item.number.toDouble(), format);
            return;
        }
        const QByteArray text = item.text().toUtf8();
        if (!text.isEmpty())
            worksheet_write_string(m_sheet, row, col, text.constData(), format);
    }

    void writePicture(lxw_row_t row, lxw_col_t col, const PreparedItem &item)
    {
        if (item.image.isNull())
            return;
        // The PNG bytes are kept in m_pictures, a list whose elements stay in place as more are
        // added, because the library reads the buffer only when the workbook is closed.
        QBuffer buffer(&m_pictures.emplace_back());
        buffer.open(QIODevice::WriteOnly);
        QImage image = item.image;
        // 96 dpi expressed per metre (about 3780), so the image's nominal size matches the 96-dpi
        // scales computed below.
        const int dotsPerMeter = qRound(96 / kMmPerInch * 1000);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.save(&buffer, "PNG");
        lxw_image_options options = {};
        // Scales the image from its pixel size to the item's box in 96-dpi pixels: a 50 mm box
        // (≈189 px) holding a 378-pixel image gives 0.5. max(1, …) keeps the divisor non-zero.
        options.x_scale = item.rect.width() * 96 / kMmPerInch / std::max(1, item.image.width());
        options.y_scale = item.rect.height() * 96 / kMmPerInch / std::max(1, item.image.height());
        worksheet_insert_image_buffer_opt(m_sheet, row, col, reinterpret_cast<const unsigned char *>(m_pictures.back().constData()),
                                          static_cast<size_t>(m_pictures.back().size()), &options);
    }

    lxw_format *formatFor(const PreparedItem &item, const QString &numberFormat)
    {
        // The key joins every property that goes into the format, so cells that look the same
        // share one lxw_format.
        const QString key = QStringList{item.font.family, QString::number(item.font.size), QString::number(item.font.bold),
                                        QString::number(item.font.italic), QString::number(item.font.underline),
                                        QString::number(int(item.align)), QString::number(item.lines.size() > 1), numberFormat,
                                        item.color.name()}
                                .join(QLatin1Char('|'));
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        // The workbook creates and owns each format; the map only keeps the pointers for reuse.
        lxw_format *f = workbook_add_format(m_book);
        const QByteArray family = item.font.family.toUtf8();
        format_set_font_name(f, family.constData());
        format_set_font_size(f, item.font.size);
        if (item.font.bold)
            format_set_bold(f);
        if (item.font.italic)
            format_set_italic(f);
        if (item.font.underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        // Black is left as the default; any other colour is passed as 0xRRGGBB without alpha.
        if (item.color != Qt::black)
            format_set_font_color(f, static_cast<lxw_color_t>(item.color.rgb() & 0xFFFFFF));
        format_set_align(f, (item.align & Qt::AlignRight) ? LXW_ALIGN_RIGHT : (item.align & Qt::AlignHCenter) ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT);
        // This second call sets the vertical alignment; the horizontal one set above stays in
        // place.
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        // Texts of several lines wrap, so their line breaks show inside the cell.
        if (item.lines.size() > 1)
            format_set_text_wrap(f);
        if (!numberFormat.isEmpty()) {
            const QByteArray nf = numberFormat.toUtf8();
            format_set_num_format(f, nf.constData());
        }
        m_formats.emplace(key, f);
        return f;
    }

    const PreparedReport &m_report;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::vector<Line> m_lines;
    std::map<long, lxw_col_t> m_columns;
    std::map<QString, lxw_format *> m_formats;
    std::vector<lxw_row_t> m_breaks;
    std::list<QByteArray> m_pictures; // must live until the workbook is closed
};

} // namespace

bool ExportXlsx(const PreparedReport &report, const QString &path)
{
    // A missing spreadsheet library is thrown, and WriteReportFile turns it into a message naming
    // the library.
    if (const QString missing = LoadXlsxWriter(); !missing.isEmpty())
        throw LibraryError(missing);
    // The spreadsheet library writes to a file name, so a temporary name beside the target is used
    // instead of QSaveFile.
    const QString temporary = TemporaryNameBeside(path);
    if (temporary.isEmpty())
        return false;
    if (!XlsxWriter(report).write(temporary)) {
        // A failed write removes the partial file and keeps errno for the message.
        RemoveKeepingErrno(temporary);
        return false;
    }
    // RenameInto also removes the temporary file if the rename fails.
    return RenameInto(temporary, path);
}

namespace {

// The system's reason a file could not be written, in the user's words; empty where the
// system gives none the user could act on.
QString WriteFailureReason(int error)
{
    // Full disk or quota, and missing permission or a read-only file system, get a reason. Other
    // codes get none, and the general sentence stands alone.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("kein Speicherplatz frei");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("keine Schreibberechtigung");
    default:
        return {};
    }
}

} // namespace

QString WriteReportFile(ReportFileWriter write, const PreparedReport &report, const QString &path)
{
    QString why;
    try {
        // Clearing errno means a writer that fails without setting it gets the general message,
        // not a reason left over from an earlier call.
        errno = 0;
        if (write(report, path))
            return {};
        // A recognised system reason replaces the general sentence with a more specific one.
        if (const QString reason = WriteFailureReason(errno); !reason.isEmpty())
            return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(path, reason);
    } catch (const LibraryError &e) {
        // The library's message goes on its own line after the general sentence.
        why = QStringLiteral("\r\n") + e.message();
    }
    // Reached for a failure without a recognised errno, and for a missing library, where why is
    // filled in.
    return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(path) + why;
}
