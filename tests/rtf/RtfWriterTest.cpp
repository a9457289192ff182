/*
 * Tests for DocumentToRtf and LinesToRtf: they build Qt text documents or line lists, write them
 * out as RTF and check the bytes for fragments of the header, the font and colour tables, the
 * escaped text, the paragraph and table controls and the closing brace. Every check looks for a
 * substring or a count, so the writer's exact spacing between fragments matters only where a
 * fragment spans it.
 */
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

QByteArray WriteText(const QString &text)
{
    QTextDocument document;
    // The default font is what the plain runs fall back to: 10 pt is written as \fs20, because RTF
    // counts font sizes in half points.
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor(&document).insertText(text);
    return DocumentToRtf(document);
}

// Counts occurrences of needle, so each paragraph, row or cell control can be counted exactly.
int Count(const QByteArray &haystack, const QByteArray &needle)
{
    return int(haystack.count(needle));
}

} // namespace

TEST(RtfWriter, HeaderDeclaresWindows1252FontsAndColours)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontFamilies({QStringLiteral("Courier New")});
    cursor.insertText(QStringLiteral("Fehler"), red);

    const QByteArray rtf = DocumentToRtf(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.constData();
    // Fonts are numbered in order of first use: the default font is \f0, and the run's Courier New
    // becomes \f1.
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Courier New;}}"));
    // The colour table begins with an empty entry before the first semicolon, so the first real
    // colour is \cf1 and red is referenced as \cf1 below.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("{\\f1\\fs20\\cf1 Fehler}"));
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    // Every byte must be below 0x80, so anything outside ASCII has to reach the output as an
    // escape.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "rich text is 7-bit";
}

TEST(RtfWriter, CharactersAreEscapedAsWindows1252OrUnicode)
{
    struct Case {
        QString text;
        QByteArray rtf;
    };
    const Case cases[] = {
        {QStringLiteral("a{b}\\c"), "a\\{b\\}\\\\c"},
        {QStringLiteral("Grüße"), "Gr\\'fc\\'dfe"},
        {QStringLiteral("12 €"), "12 \\'80"},
        {QStringLiteral("„x“"), "\\'84x\\'93"},
        {QStringLiteral("Łódź"), "\\u321?\\'f3d\\u378?"},
        {QString::fromUtf8("\xF0\x9D\x84\x9E"), "\\u-10188?\\u-8930?"}, // a surrogate pair
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"), "a\\line b"},
        {QStringLiteral("a") + QChar(0x0007) + QStringLiteral("b"), " ab}"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(WriteText(c.text).contains(c.rtf)) << c.rtf.constData() << "\n" << WriteText(c.text).constData();
}

TEST(RtfWriter, RunsCarryTheirFormatting)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("fett"), format);
    format = QTextCharFormat();
    format.setFontItalic(true);
    format.setFontUnderline(true);
    format.setFontPointSize(14);
    cursor.insertText(QStringLiteral("schief"), format);
    cursor.insertText(QStringLiteral("normal"), QTextCharFormat());

    const QByteArray rtf = DocumentToRtf(document);
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20\\b fett}"));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs28\\i\\ul schief}"));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20 normal}"));
}

TEST(RtfWriter, ParagraphsAndAlignment)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("links"));
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    cursor.insertBlock(centered);
    cursor.insertText(QStringLiteral("mitte"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);

    const QByteArray rtf = DocumentToRtf(document);
    // The third \par belongs to the empty paragraph that the last insertBlock leaves behind.
    EXPECT_EQ(Count(rtf, "\\par\r\n"), 3) << "one \\par per paragraph, the empty last one too";
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\ql"));
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\qc"));
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\qr"));
}

TEST(RtfWriter, TablesWithMergedCells)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable *table = cursor.insertTable(3, 3);
    table->mergeCells(0, 0, 1, 2); // a heading over two columns
    table->mergeCells(0, 2, 2, 1); // a cell over two rows
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Kopf"));
    table->cellAt(2, 2).firstCursorPosition().insertText(QStringLiteral("Ecke"));

    const QByteArray rtf = DocumentToRtf(document);
    EXPECT_EQ(Count(rtf, "\\trowd"), 3);
    EXPECT_EQ(Count(rtf, "\\row\r\n"), 3);
    // Row 0 holds two cells, because the heading spans columns 0–1 and cell (0,2) starts a
    // vertical merge. Rows 1 and 2 hold three cells each, and row 1's third cell continues that
    // merge, so 2 + 3 + 3.
    EXPECT_EQ(Count(rtf, "\\cellx"), 2 + 3 + 3);
    EXPECT_EQ(Count(rtf, "\\cell\r\n"), 2 + 3 + 3);
    EXPECT_EQ(Count(rtf, "\\clvmgf"), 1);
    EXPECT_EQ(Count(rtf, "\\clvmrg"), 1);
    EXPECT_TRUE(rtf.contains("\\intbl"));
    // The run's group closes before \cell, so the cell text stays inside its own braces.
    EXPECT_TRUE(rtf.contains(" Kopf}\\cell"));
}

TEST(RtfWriter, LinesBecomeParagraphsInTheProtocolFont)
{
    const QList<RtfLine> lines = {
        {QStringLiteral("Import gestartet"), Qt::blue, false},
        {QStringLiteral("Fehler in Zeile 3"), Qt::red, true},
        {QString(), Qt::black, false},
    };
    const QByteArray rtf = LinesToRtf(lines, QFont(QStringLiteral("MS Sans Serif"), 8));
    // The given font alone makes up the font table as \f0, and 8 pt is written as \fs16.
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset0 MS Sans Serif;}"));
    // Blue and red are entries 1 and 2, and the table ends after red, so the empty black line adds
    // no colour.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs16\\cf1 Import gestartet}\\par"));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs16\\b\\cf2 Fehler in Zeile 3}\\par"));
    EXPECT_EQ(Count(rtf, "\\par\r\n"), 3);
}

TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph)
{
    QTextDocument document;
    const QByteArray rtf = DocumentToRtf(document);
    // Even a document with no text ends its single paragraph with \par, but writes no run for it.
    EXPECT_EQ(Count(rtf, "\\par\r\n"), 1);
    EXPECT_FALSE(rtf.contains("{\\f0\\fs")) << "no run";
}
