#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

// Receives the paragraphs, cells and rows the reader finds and writes them into a document.
// Table rows are collected until the table ends, then laid out on the grid their cells'
// right edges span.
class RtfDocumentBuilder
{
public:
    enum class VerticalMerge { None, First, Continued };

    explicit RtfDocumentBuilder(QTextDocument &document);

    void addRun(const QString &text, const QTextCharFormat &format);
    bool hasOpenParagraph() const { return !m_paragraph.runs.isEmpty(); }
    void endParagraph(Qt::Alignment alignment, const QTextCharFormat &mark, bool inTable);
    void endCell(Qt::Alignment alignment, const QTextCharFormat &mark);
    void endRow();
    // Row definitions: \trowd starts them, each \cellx adds the right edge of one cell.
    void beginRowDefinition();
    void defineCell(int rightEdge, VerticalMerge merge);
    // Writes what is still open.
    void finish(Qt::Alignment alignment, const QTextCharFormat &mark, bool inTable);

private:
    struct Run
    {
        QString text;
        QTextCharFormat format;
    };
    struct Paragraph
    {
        QList<Run> runs;
        Qt::Alignment alignment;
        QTextCharFormat mark;
    };
    struct CellDefinition
    {
        int rightEdge = -1;
        VerticalMerge merge = VerticalMerge::None;
    };
    struct Cell
    {
        QList<Paragraph> paragraphs;
        CellDefinition definition;
    };
    using Row = QList<Cell>;
    struct Placement
    {
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        const Cell *cell = nullptr;
        QList<const Cell *> covered; // merged into this one from below
    };

    Paragraph takeParagraph(Qt::Alignment alignment, const QTextCharFormat &mark);
    void closeCell();
    void closeRow();
    void flushTable();
    QList<int> gridEdges() const;
    QList<Placement> placeCells(const QList<int> &edges, int &columns) const;
    void writeTable(const QList<Placement> &placements, const QList<int> &edges, int columns);
    void writeTableAsParagraphs();
    void writeParagraph(const Paragraph &paragraph);
    static void fillBlock(QTextCursor &cursor, const Paragraph &paragraph, bool mergeMark);

    QTextDocument &m_document;
    QTextCursor m_cursor;
    bool m_blockUnused = true;
    Paragraph m_paragraph;
    QList<Paragraph> m_cell;
    Row m_row;
    QList<Row> m_table;
    QList<CellDefinition> m_definitions;
    qint64 m_cellBudget;
};
