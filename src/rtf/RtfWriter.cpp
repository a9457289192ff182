/*
 * Serialises a QTextDocument to rich text. RtfWriter walks the frames and writes paragraphs and
 * tables into m_body; meanwhile fontIndex and colorIndex number each font family and colour the
 * first time a run uses it. The tables are only complete after the walk, so write puts the header,
 * tables and body together at the end. Every run is its own group and every paragraph starts with
 * \pard\plain, so no property leaks into the next run or paragraph. AppendRtfLines and LinesToRtf
 * build a document from lines and pass it through the same writer.
 */
#include "RtfWriter.h"

#include "TextFiles.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Width of the text area of an A4 page with 2 cm margins, for tables without fixed widths.
constexpr int kTextWidthTwips = 9638;
// Lower bound in twips for every column width, including the share given to columns without a
// width.
constexpr int kMinColumnTwips = 300;

// Centre wins if several bits are set, trailing is written as right, and everything else, leading
// included, as left.
void AppendAlignment(Qt::Alignment alignment, QByteArray &out)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        out += "\\qc";
    else if (h & (Qt::AlignRight | Qt::AlignTrailing))
        out += "\\qr";
    else if (h & Qt::AlignJustify)
        out += "\\qj";
    else
        out += "\\ql";
}

// Writes \' and two lowercase hex digits, e.g. 233 as \'e9.
void AppendHex(QByteArray &out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// One character as RTF: ASCII raw, Windows-1252 as \'hh, everything else as \uN with '?' for
// readers without Unicode. Characters of the document's own structure are dropped.
void AppendChar(QByteArray &out, QChar ch)
{
    const char16_t c = ch.unicode();
    switch (c) {
    case u'\\':
    case u'{':
    case u'}':
        out += '\\';
        out += char(c);
        return;
    case u'\t':
        // The space ends the control word, so a following letter is not read as part of it.
        out += "\\tab ";
        return;
    case 0x2028: // soft line break inside a paragraph
        out += "\\line ";
        return;
    case QChar::ObjectReplacementCharacter:
    case 0xFDD0: // start and end of a frame
    case 0xFDD1:
        return;
    default:
        break;
    }
    // Other control characters are dropped.
    if (c < 0x20)
        return;
    if (c < 0x80) {
        out += char(c);
        return;
    }
    const QString one(ch);
    // The character is converted on its own, so exactly one Windows-1252 byte comes out.
    if (FitsCp1252(one)) {
        AppendHex(out, static_cast<unsigned char>(ToCp1252(one).at(0)));
        return;
    }
    out += "\\u";
    out += QByteArray::number(static_cast<int16_t>(c));
    out += '?';
}

void AppendText(QByteArray &out, QStringView text)
{
    for (QChar ch : text)
        AppendChar(out, ch);
}

int HalfPoints(const QFont &font)
{
    qreal points = font.pointSizeF();
    // A pixel-sized font has no point size, so each pixel counts as 0.75 points: 16 px gives 12 pt
    // and 24 half points. Without either size, 12 pt is used. The result is clamped to 2..3276, as
    // the reader does.
    if (points <= 0)
        points = font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 12.0;
    return qBound(2, qRound(points * 2), 3276);
}

class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &document) : m_document(document) {}

    QByteArray write()
    {
        // Writes the whole body first; the font and colour tables fill as a side effect.
        writeFrame(m_document.rootFrame());
        if (m_fontOrder.isEmpty())
            fontIndex(m_document.defaultFont().family()); // \deff0 must name a font
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
        out += fontTable();
        out += colorTable();
        out += m_body;
        out += "}\r\n";
        return out;
    }

private:
    QFont resolvedFont(const QTextCharFormat &format) const
    {
        // Properties that the format leaves unset are taken from the document's default font.
        return format.font().resolve(m_document.defaultFont());
    }

    int fontIndex(QString family)
    {
        // A semicolon ends a name in the font table, so it is removed before the name is stored;
        // families differing only by semicolons share one entry.
        family.remove(QLatin1Char(';'));
        const auto it = m_fonts.constFind(family);
        if (it != m_fonts.constEnd())
            return it.value();
        const int index = int(m_fontOrder.size());
        m_fonts.insert(family, index);
        m_fontOrder.append(family);
        return index;
    }

    // 0 is the automatic colour; the table's entries start at 1.
    int colorIndex(const QTextCharFormat &format)
    {
        const QBrush brush = format.foreground();
        if (brush.style() == Qt::NoBrush)
            return 0;
        // Alpha is dropped, so colours that differ only in opacity share one entry.
        const QRgb rgb = brush.color().rgb() & 0xFFFFFF;
        const auto it = m_colors.constFind(rgb);
        if (it != m_colors.constEnd())
            return it.value();
        // Entries are numbered from 1 in order of first use, the order colorTable writes them in.
        const int index = int(m_colorOrder.size()) + 1;
        m_colors.insert(rgb, index);
        m_colorOrder.append(rgb);
        return index;
    }

    QByteArray fontTable() const
    {
        QByteArray out = "{\\fonttbl";
        for (int i = 0; i < m_fontOrder.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            AppendText(out, m_fontOrder.at(i));
            out += ";}";
        }
        out += "}\r\n";
        return out;
    }

    QByteArray colorTable() const
    {
        // The leading semicolon is the empty entry for index 0.
        QByteArray out = "{\\colortbl;";
        for (QRgb rgb : m_colorOrder) {
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb))
                + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
        }
        out += "}\r\n";
        return out;
    }

    void writeFontAndSize(const QFont &font)
    {
        m_body += "\\f" + QByteArray::number(fontIndex(font.family()));
        m_body += "\\fs" + QByteArray::number(HalfPoints(font));
    }

    void writeRun(const QString &text, const QTextCharFormat &format)
    {
        const QFont font = resolvedFont(format);
        // The braces end the run's bold, italic, underline and colour with it, so the next run
        // starts from the paragraph's \plain state.
        m_body += '{';
        writeFontAndSize(font);
        if (font.bold())
            m_body += "\\b";
        if (font.italic())
            m_body += "\\i";
        if (font.underline())
            m_body += "\\ul";
        if (const int color = colorIndex(format))
            m_body += "\\cf" + QByteArray::number(color);
        // Ends the last control word before the text.
        m_body += ' ';
        AppendText(m_body, text);
        m_body += '}';
    }

    void writeBlock(const QTextBlock &block, bool inTable, const char *end)
    {
        // Resets paragraph and character properties so nothing carries over from the previous
        // paragraph; the block's char format then sets the font and size of its mark.
        m_body += "\\pard\\plain";
        if (inTable)
            m_body += "\\intbl";
        AppendAlignment(block.blockFormat().alignment(), m_body);
        writeFontAndSize(resolvedFont(block.charFormat()));
        m_body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                writeRun(fragment.text(), fragment.charFormat());
        }
        m_body += end;
        m_body += "\r\n";
    }

    void writeFrame(const QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            // Tables become RTF tables; any other frame is written as its paragraphs.
            if (const QTextFrame *child = it.currentFrame()) {
                if (const auto *table = qobject_cast<const QTextTable *>(child))
                    writeTable(table);
                else
                    writeFrame(child);
            } else if (it.currentBlock().isValid()) {
                writeBlock(it.currentBlock(), false, "\\par");
            }
        }
    }

    // Right edges of the columns in twips.
    QList<int> columnEdges(const QTextTable *table) const
    {
        const int columns = table->columns();
        const QList<QTextLength> constraints = table->format().columnWidthConstraints();
        QList<int> widths(columns, 0);
        int fixed = 0;
        int variable = 0;
        for (int c = 0; c < columns; ++c) {
            // Constraints are used only when there is exactly one per column; otherwise every
            // column shares the free width.
            const QTextLength length = constraints.size() == columns ? constraints.at(c) : QTextLength();
            if (length.type() == QTextLength::FixedLength)
                widths[c] = qRound(length.rawValue() * 20);
            else if (length.type() == QTextLength::PercentageLength)
                widths[c] = qRound(kTextWidthTwips * length.rawValue() / 100);
            else
                ++variable;
            fixed += widths[c];
        }
        // Example with 3 columns: a fixed 72 gives 1440 and a 25 percent one gives qRound(2409.5)
        // = 2410. The variable one gets 9638 - 3850 = 5788, so the edges are 1440, 3850 and 9638.
        // With no free width left, the share is still 300.
        const int share = variable ? qMax(kMinColumnTwips, (kTextWidthTwips - fixed) / variable) : 0;
        QList<int> edges;
        int edge = 0;
        for (int c = 0; c < columns; ++c) {
            edge += qMax(kMinColumnTwips, widths[c] ? widths[c] : share);
            edges.append(edge);
        }
        return edges;
    }

    void writeRowDefinition(const QTextTable *table, int row, const QList<int> &edges)
    {
        const QTextTableFormat format = table->format();
        // Borders go on all four sides of each cell, in one width, or not at all.
        const bool borders = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
        m_body += "\\trowd\\trgaph108\\trleft0";
        for (int column = 0; column < table->columns();) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A vertically spanned cell opens its merge in its own top row and is marked as a
            // continuation in the rows below.
            if (cell.rowSpan() > 1)
                m_body += cell.row() == row ? "\\clvmgf" : "\\clvmrg";
            if (borders)
                m_body += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                          "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            // A cell spanning several columns gets one \cellx at its last column's edge. The bound
            // keeps the index inside the edge list and makes the loop advance at least one column.
            const int last = qBound(column, cell.column() + cell.columnSpan() - 1, int(edges.size()) - 1);
            m_body += "\\cellx" + QByteArray::number(edges.at(last));
            column = last + 1;
        }
        m_body += "\r\n";
    }

    // Nested tables are written as paragraphs of their cell.
    static void collectBlocks(QTextFrame::iterator it, QList<QTextBlock> &blocks)
    {
        for (; !it.atEnd(); ++it) {
            // Nested frames, tables among them, are flattened into their blocks in document order.
            if (const QTextFrame *child = it.currentFrame())
                collectBlocks(child->begin(), blocks);
            else if (it.currentBlock().isValid())
                blocks.append(it.currentBlock());
        }
    }

    void writeCell(const QTextTableCell &cell)
    {
        QList<QTextBlock> blocks;
        collectBlocks(cell.begin(), blocks);
        // An empty cell still ends with \cell, so each row has as many \cell as \cellx.
        if (blocks.isEmpty()) {
            m_body += "\\pard\\plain\\intbl\\cell\r\n";
            return;
        }
        for (int i = 0; i < blocks.size(); ++i)
            writeBlock(blocks.at(i), true, i + 1 < blocks.size() ? "\\par" : "\\cell");
    }

    void writeTable(const QTextTable *table)
    {
        const QList<int> edges = columnEdges(table);
        for (int row = 0; row < table->rows(); ++row) {
            writeRowDefinition(table, row, edges);
            for (int column = 0; column < table->columns();) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() == row)
                    writeCell(cell);
                else
                    m_body += "\\pard\\plain\\intbl\\cell\r\n"; // covered by the cell above
                // Skips the columns a spanning cell covers, as writeRowDefinition does, so the
                // cells line up with the \cellx entries.
                column = qMax(column + 1, cell.column() + cell.columnSpan());
            }
            m_body += "\\row\r\n";
        }
    }

    const QTextDocument &m_document;
    QByteArray m_body;
    QHash<QString, int> m_fonts;
    QStringList m_fontOrder;
    QHash<QRgb, int> m_colors;
    QList<QRgb> m_colorOrder;
};

} // namespace

QByteArray DocumentToRtf(const QTextDocument &document)
{
    return RtfWriter(document).write();
}

void AppendRtfLines(QTextDocument &document, const QList<RtfLine> &lines, const QFont &font)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // An empty document's block is reused for the first line, so no empty paragraph comes first;
    // each later line starts a new block.
    bool reuseBlock = document.isEmpty();
    for (const RtfLine &line : lines) {
        QTextCharFormat format;
        format.setFont(font);
        format.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
        format.setForeground(line.color);
        if (reuseBlock)
            cursor.setBlockCharFormat(format);
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        reuseBlock = false;
        cursor.insertText(line.text, format);
    }
}

QByteArray LinesToRtf(const QList<RtfLine> &lines, const QFont &font)
{
    QTextDocument document;
    // The default font fills in unset properties in resolvedFont, and it names \deff0 when no run
    // adds a font.
    document.setDefaultFont(font);
    AppendRtfLines(document, lines, font);
    return DocumentToRtf(document);
}
