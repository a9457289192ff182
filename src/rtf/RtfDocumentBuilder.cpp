/*
 * Collects the paragraphs, cells and rows an RTF reader reports and writes them into a
 * QTextDocument. Text runs gather in m_paragraph, paragraphs in m_cell, cells in m_row and rows in
 * m_table. A paragraph outside a table first closes the pending table and is then written
 * directly. A table is held until it is complete, so that gridEdges can derive the columns from
 * the cells' right edges and placeCells can work out spans and vertical merges before the
 * QTextTable is built. One cell budget for the whole document decides whether each table is
 * written as a table or as plain paragraphs; finish flushes whatever is still pending.
 */
#include "RtfDocumentBuilder.h"

#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <limits>

namespace {

// Word processors allow 63 cells in a row; more cells go into the last one.
constexpr int kMaxColumns = 63;
// Cells of all tables of one document; tables beyond it become plain paragraphs, so that a few
// bytes of rows cannot make a table of millions of cells.
constexpr qint64 kMaxTableCells = 100000;
// Marks an undefined edge. It is lower than any real edge, so the check for increasing edges
// always fails on it.
constexpr int kNoEdge = std::numeric_limits<int>::min();

} // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document)
    : m_document(document)
    , m_cursor(&document)
    , m_cellBudget(kMaxTableCells)
{
    // Content is appended after whatever the document already holds.
    m_cursor.movePosition(QTextCursor::End);
    // In an empty document the existing first block takes the first paragraph, instead of an empty
    // block being left in front of it.
    m_blockUnused = m_document.isEmpty();
}

void RtfDocumentBuilder::addRun(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    // Neighbouring runs with an equal format are joined: "ab" followed by "c" in the same format
    // becomes the single run "abc".
    if (!m_paragraph.runs.isEmpty() && m_paragraph.runs.last().format == format)
        m_paragraph.runs.last().text += text;
    else
        m_paragraph.runs.append({text, format});
}

RtfDocumentBuilder::Paragraph RtfDocumentBuilder::takeParagraph(Qt::Alignment alignment,
                                                                const QTextCharFormat &mark)
{
    Paragraph paragraph = std::move(m_paragraph);
    // Resets the moved-from member to a known empty paragraph.
    m_paragraph = Paragraph();
    paragraph.alignment = alignment;
    paragraph.mark = mark;
    return paragraph;
}

void RtfDocumentBuilder::endParagraph(Qt::Alignment alignment, const QTextCharFormat &mark, bool inTable)
{
    Paragraph paragraph = takeParagraph(alignment, mark);
    if (inTable) {
        m_cell.append(paragraph);
        return;
    }
    // Any open cell, row and table are written first, so the output keeps the input's order.
    if (!m_cell.isEmpty())
        closeCell();
    closeRow();
    flushTable();
    writeParagraph(paragraph);
}

void RtfDocumentBuilder::endCell(Qt::Alignment alignment, const QTextCharFormat &mark)
{
    m_cell.append(takeParagraph(alignment, mark));
    closeCell();
}

void RtfDocumentBuilder::endRow()
{
    if (!m_cell.isEmpty())
        closeCell();
    closeRow();
}

void RtfDocumentBuilder::beginRowDefinition()
{
    m_definitions.clear();
}

void RtfDocumentBuilder::defineCell(int rightEdge, VerticalMerge merge)
{
    // Definitions beyond 63 are dropped, in step with the cell limit in closeCell.
    if (m_definitions.size() < kMaxColumns)
        m_definitions.append({rightEdge, merge});
}

void RtfDocumentBuilder::finish(Qt::Alignment alignment, const QTextCharFormat &mark, bool inTable)
{
    if (hasOpenParagraph())
        endParagraph(alignment, mark, inTable);
    // Closes any row and table that are still open.
    endRow();
    flushTable();
}

void RtfDocumentBuilder::closeCell()
{
    // From the 64th cell on, a row's paragraphs are appended to its 63rd cell.
    if (m_row.size() >= kMaxColumns)
        m_row.last().paragraphs += m_cell;
    else
        m_row.append({m_cell, {kNoEdge, VerticalMerge::None}});
    m_cell.clear();
}

void RtfDocumentBuilder::closeRow()
{
    if (m_row.isEmpty())
        return;
    // Definitions are matched to cells by position. Cells without a definition get kNoEdge, which
    // makes gridEdges fall back to one column per cell.
    for (qsizetype i = 0; i < m_row.size(); ++i)
        m_row[i].definition = i < m_definitions.size() ? m_definitions.at(i) : CellDefinition{kNoEdge, VerticalMerge::None};
    m_table.append(m_row);
    m_row.clear();
}

// The union of all cells' right edges, when every row defines strictly increasing edges for
// all of its cells; otherwise empty, and cells are placed one per column in their order.
QList<int> RtfDocumentBuilder::gridEdges() const
{
    QList<int> edges;
    for (const Row &row : m_table) {
        int previous = kNoEdge;
        for (const Cell &cell : row) {
            const int edge = cell.definition.rightEdge;
            if (edge == kNoEdge || edge <= previous)
                return {};
            previous = edge;
            // For example, one row with edges 1000 and 3000 and another with 2000 and 3000 give
            // the union 1000, 2000, 3000, which is three columns.
            edges.append(edge);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // Too many distinct edges also falls back to one column per cell.
    if (edges.size() > kMaxColumns)
        return {};
    return edges;
}

QList<RtfDocumentBuilder::Placement> RtfDocumentBuilder::placeCells(const QList<int> &edges, int &columns) const
{
    columns = int(edges.size());
    if (edges.isEmpty()) {
        // Without edges, the widest row sets the column count.
        for (const Row &row : m_table)
            columns = qMax(columns, int(row.size()));
    }
    QList<Placement> placements;
    QList<int> openMerge(columns, -1); // per column: the placement a continued cell merges into
    for (int r = 0; r < m_table.size(); ++r) {
        int start = 0;
        for (int i = 0; i < m_table.at(r).size(); ++i) {
            const Cell &cell = m_table.at(r).at(i);
            int column = i;
            int span = 1;
            if (!edges.isEmpty()) {
                // The edge is always found, since the union was built from these same cells. With
                // edges 1000, 2000 and 3000, cells ending at 1000 and 3000 take column 0 with span
                // 1 and column 1 with span 2.
                const int end = int(edges.indexOf(cell.definition.rightEdge));
                column = start;
                span = end - start + 1;
                start = end + 1;
            }
            const int owner = openMerge.at(column);
            // A continued cell joins the merge above only if it has the same span and that merge
            // ends directly above this row; otherwise it is placed as a cell of its own.
            if (cell.definition.merge == VerticalMerge::Continued && owner >= 0
                && placements.at(owner).columnSpan == span
                && placements.at(owner).row + placements.at(owner).rowSpan == r) {
                ++placements[owner].rowSpan;
                // The covered cell's paragraphs are added to the owner's cell when the table is
                // written.
                placements[owner].covered.append(&cell);
                continue;
            }
            placements.append({r, column, 1, span, &cell, {}});
            // Only a cell with a merge mark can start a merge. A cell without one clears the merge
            // state of its columns.
            const int index = cell.definition.merge == VerticalMerge::None ? -1 : int(placements.size()) - 1;
            for (int c = column; c < column + span; ++c)
                openMerge[c] = index;
        }
    }
    return placements;
}

void RtfDocumentBuilder::flushTable()
{
    if (m_table.isEmpty())
        return;
    const QList<int> edges = gridEdges();
    int columns = 0;
    const QList<Placement> placements = placeCells(edges, columns);
    // The count is rows times columns, whatever is merged: 200 rows of 10 columns use 2000 cells.
    const qint64 cells = qint64(m_table.size()) * columns;
    if (cells > m_cellBudget) {
        // Once the budget is spent, this and every later table that does not fit is written as
        // paragraphs.
        writeTableAsParagraphs();
    } else {
        m_cellBudget -= cells;
        writeTable(placements, edges, columns);
    }
    m_table.clear();
}

void RtfDocumentBuilder::writeTable(const QList<Placement> &placements, const QList<int> &edges, int columns)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(2);
    QList<QTextLength> widths;
    for (int c = 0; c < edges.size(); ++c) {
        // Edges are in twips, which are twentieths of a point, so edges of 1440 and 2880 give two
        // columns of 72 points each. A width of zero or less drops all width constraints.
        const int twips = edges.at(c) - (c ? edges.at(c - 1) : 0);
        if (twips <= 0) {
            widths.clear();
            break;
        }
        widths.append(QTextLength(QTextLength::FixedLength, twips / 20.0));
    }
    format.setColumnWidthConstraints(widths);

    QTextTable *table = m_cursor.insertTable(int(m_table.size()), columns, format);
    for (const Placement &p : placements) {
        // Cells are merged before they are filled, so that cellAt returns the merged cell.
        if (p.rowSpan > 1 || p.columnSpan > 1)
            table->mergeCells(p.row, p.column, p.rowSpan, p.columnSpan);
    }
    for (const Placement &p : placements) {
        QList<Paragraph> paragraphs = p.cell->paragraphs;
        for (const Cell *covered : p.covered) {
            for (const Paragraph &paragraph : covered->paragraphs) {
                // Empty paragraphs of covered cells are dropped.
                if (!paragraph.runs.isEmpty())
                    paragraphs.append(paragraph);
            }
        }
        QTextCursor cursor = table->cellAt(p.row, p.column).firstCursorPosition();
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            // The first block's character format holds the cell's spans: merge, never replace.
            fillBlock(cursor, paragraphs.at(i), i == 0);
        }
    }
    m_cursor.movePosition(QTextCursor::End);
    // The cursor is moved past the table. The empty block that follows the table is then reused by
    // the next paragraph.
    m_blockUnused = true;
}

void RtfDocumentBuilder::writeTableAsParagraphs()
{
    for (const Row &row : m_table) {
        for (const Cell &cell : row) {
            for (const Paragraph &paragraph : cell.paragraphs)
                writeParagraph(paragraph);
        }
    }
}

void RtfDocumentBuilder::writeParagraph(const Paragraph &paragraph)
{
    // An unused block is filled in place instead of a new one being added.
    if (!m_blockUnused)
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    fillBlock(m_cursor, paragraph, false);
    m_blockUnused = false;
}

void RtfDocumentBuilder::fillBlock(QTextCursor &cursor, const Paragraph &paragraph, bool mergeMark)
{
    QTextBlockFormat blockFormat;
    // Left alignment is the default, so it is not set.
    if (paragraph.alignment != Qt::AlignLeft)
        blockFormat.setAlignment(paragraph.alignment);
    cursor.setBlockFormat(blockFormat);
    // Only the first block of a table cell merges its mark; every other block replaces it.
    if (mergeMark)
        cursor.mergeBlockCharFormat(paragraph.mark);
    else
        cursor.setBlockCharFormat(paragraph.mark);
    for (const Run &run : paragraph.runs)
        cursor.insertText(run.text, run.format);
}
