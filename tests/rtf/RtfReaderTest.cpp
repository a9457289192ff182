/*
 * Checks the rich-text reader on hand-written input. The cases cover the text that control words,
 * symbols, escapes and skipped destinations leave, the character and paragraph formats that are
 * set, how tables are built from cell edges, spans or plain cell order, how bytes that are not
 * rich text are decoded, and what typical output of other programs yields. Most tests read into a
 * fresh document through ReadRtf and inspect it with the support helpers. One test calls
 * RtfToDocument on a document that already has text, to check that it is replaced.
 */
#include "RtfReader.h"
#include "RtfTestSupport.h"

#include <gtest/gtest.h>

#include <QTextTable>

namespace {

QString Text(const QByteArray &rtf)
{
    // Joining block texts with '\n' lets each table cell count as one line, and lets a trailing
    // empty block show up as a trailing '\n'.
    return BlockTexts(*ReadRtf(rtf)).join(QLatin1Char('\n'));
}

// \line gives this separator inside the block's text instead of starting a new block.
const QString kLine = QString(QChar(QChar::LineSeparator));

} // namespace

TEST(RtfReader, TextOfControlWordsSymbolsAndDestinations)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1 Hallo}", "Hallo"},
        {"{\\rtf1 a\\par b}", "a\nb"},
        {"{\\rtf1 a\\par}", "a"},
        {"{\\rtf1 a\\par\\par b\\par}", "a\n\nb"},
        {"{\\rtf1\r\nzwei\r\nZeilen}", "zweiZeilen"},
        {"{\\rtf1 a\\\nb}", "a\nb"},
        {"{\\rtf1\\ansi\\ansicpg1252 Gr\\'fc\\'dfe \\'80}", "Grüße €"},
        {"{\\rtf1 Gr\xfc\xdf" "e}", "Grüße"},
        {"{\\rtf1 \\u8364?}", "€"},
        {"{\\rtf1 \\u8364\\'80 x}", "€ x"},
        {"{\\rtf1 \\u-3913?}", QString(QChar(0xF0B7))},
        {"{\\rtf1\\uc2 \\u8364xyZ}", "€Z"},
        {"{\\rtf1\\uc0 \\u8364 x}", "€x"},
        {"{\\rtf1 {\\uc2 \\u8364 ab}\\u8364 cd}", "€€d"},
        {"{\\rtf1 \\uc0 \\u55348\\uc1 \\u56606\\'3f.}", QString::fromUtf8("\xF0\x9D\x84\x9E.")},
        {"{\\rtf1 a\\tab b\\line c}", "a\tb" + kLine + "c"},
        {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}", "—–•‘’“”"},
        {"{\\rtf1 \\{\\}\\\\\\~x\\-y\\_z}", "{}\\" + QString(QChar(QChar::Nbsp)) + "xy" + QChar(0x2011) + "z"},
        {"{\\rtf1 a\\'zz b}", "azz b"},
        {"{\\rtf1 a\\unbekanntesWort b}", "ab"},
        {"{\\rtf1 a\\b-x}", "a-x"},
        {"{\\rtf1 a{\\v versteckt}b}", "ab"},
        {"{\\rtf1 a}danach", "a"},
        {"{\\rtf1 x\\page y\\sect\\sect z}", "x\ny\nz"},
        {"{\\rtf1 {\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Titel}{\\author A}}Text}", "Text"},
        {"{\\rtf1 a{\\*\\unbekannt b}c}", "ac"},
        {"{\\rtf1 a{\\*\\bkmkstart m}b{\\*\\bkmkend m}c}", "abc"},
        {"{\\rtf1 a{\\pict\\pngblip 89504e470d0a}b}", "ab"},
        {"{\\rtf1 a{\\pict\\bin4 {}\\}}b}", "ab"},
        {"{\\rtf1 a{\\*\\shppict{\\pict\\wmetafile8 0100}}{\\nonshppict{\\pict 01}}b}", "ab"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt Link}}}", "Link"},
        {"{\\rtf1 {\\field{\\fldinst INCLUDEPICTURE \"x.png\"}{\\fldrslt Bild}}}", "Bild"},
        {"{\\rtf1 {\\object\\objemb{\\*\\objclass Word}{\\objdata 0102}{\\result Ergebnis}}x}", "x"},
        {"{\\rtf1 {\\header Kopf}{\\footer Fuss}Text{\\footnote Note}.}", "Text."},
        {"{\\rtf1 {\\listtext\\pard\\plain \\u8226\\'95\\tab}Punkt}", "•\tPunkt"},
    };
    // Among the destinations, font, colour, style, info, unknown starred groups, pictures (also
    // when \bin4 holds braces), objects with their \result, and headers, footers and footnotes
    // leave no text. A field keeps only its \fldrslt, while \listtext is read as text.
    for (const Case &c : cases)
        EXPECT_EQ(Text(c.rtf), c.text) << c.rtf.constData();
}

TEST(RtfReader, CharacterFormatting)
{
    // \deff0 makes Arial the default, so only the \f1 run expects another family. The nested
    // \panose and \falt groups must not become part of the name "Times New Roman".
    const auto doc = ReadRtf("{\\rtf1\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman{\\*\\panose 0202}"
                             "Times New Roman{\\*\\falt Times};}}"
                             "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
                             "normal {\\b fett}{\\i schief}{\\ul unter\\ulnone ohne}{\\b\\b0 wieder}"
                             "{\\cf1 rot}{\\cf2 gruen}{\\cf9 keine}{\\fs20 zehn}{\\f1 times}"
                             "{\\b\\i\\ul\\cf1\\fs28\\plain schlicht}}");
    struct Case {
        const char *text;
        bool bold, italic, underline;
        const char *color;
        double points;
        const char *family;
    };
    // The colour table starts with an empty entry, so \cf1 is red and \cf9 names no entry and
    // leaves no foreground. \fs counts half-points: \fs20 is 10 points, and text without \fs
    // expects 12. \plain resets bold, underline, colour and size, but keeps the default font.
    const Case cases[] = {
        {"normal", false, false, false, "none", 12, "Arial"},
        {"fett", true, false, false, "none", 12, "Arial"},
        {"schief", false, true, false, "none", 12, "Arial"},
        {"unter", false, false, true, "none", 12, "Arial"},
        {"ohne", false, false, false, "none", 12, "Arial"},
        {"wieder", false, false, false, "none", 12, "Arial"},
        {"rot", false, false, false, "#ff0000", 12, "Arial"},
        {"gruen", false, false, false, "#008000", 12, "Arial"},
        {"keine", false, false, false, "none", 12, "Arial"},
        {"zehn", false, false, false, "none", 10, "Arial"},
        {"times", false, false, false, "none", 12, "Times New Roman"},
        {"schlicht", false, false, false, "none", 12, "Arial"},
    };
    for (const Case &c : cases) {
        const QTextCharFormat f = FormatOf(*doc, QString::fromUtf8(c.text));
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold) << c.text;
        EXPECT_EQ(f.fontItalic(), c.italic) << c.text;
        EXPECT_EQ(f.fontUnderline(), c.underline) << c.text;
        EXPECT_EQ(ForegroundName(f), QString::fromLatin1(c.color)) << c.text;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.points) << c.text;
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList(QString::fromUtf8(c.family))) << c.text;
    }
}

TEST(RtfReader, ParagraphAlignment)
{
    const auto doc = ReadRtf("{\\rtf1 \\qc mitte\\par \\qr rechts\\par \\qj block\\par \\pard links\\par "
                             "\\qc{\\ql innen}\\par}");
    // \qc carries over to later paragraphs until \pard resets it to left. "rechts" and "block" set
    // their own alignment.
    EXPECT_EQ(AlignmentOf(*doc, "mitte"), Qt::AlignHCenter);
    EXPECT_EQ(AlignmentOf(*doc, "rechts"), Qt::AlignRight);
    EXPECT_EQ(AlignmentOf(*doc, "block"), Qt::AlignJustify);
    EXPECT_EQ(AlignmentOf(*doc, "links"), Qt::AlignLeft);
    // The \ql group closes before the \par, so at the paragraph mark the centred alignment is in
    // force again.
    EXPECT_EQ(AlignmentOf(*doc, "innen"), Qt::AlignHCenter) << "the paragraph mark decides";
}

TEST(RtfReader, EmptyParagraphKeepsTheSizeOfItsMark)
{
    // \fs16 is 8 points. The empty middle block has no characters, so its size is read from the
    // block's char format, set from the format in force at its \par.
    const auto doc = ReadRtf("{\\rtf1 \\fs16 a\\par\\par b}");
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_DOUBLE_EQ(doc->findBlockByNumber(1).charFormat().fontPointSize(), 8);
}

TEST(RtfReader, SimpleTableWithTextAround)
{
    const auto doc = ReadRtf("{\\rtf1 vorher\\par"
                             "\\trowd\\cellx1000\\cellx2000\\pard\\intbl {\\b A}\\cell B\\cell\\row"
                             "\\trowd\\cellx1000\\cellx2000\\pard\\intbl C\\par C2\\cell D\\cell\\row"
                             "\\pard nachher\\par}");
    QTextTable *table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(CellText(table, 0, 0), "A");
    EXPECT_EQ(CellText(table, 0, 1), "B");
    EXPECT_EQ(CellText(table, 1, 0), "C\nC2");
    EXPECT_EQ(CellText(table, 1, 1), "D");
    EXPECT_GE(FormatOf(*doc, "A").fontWeight(), QFont::Bold);
    const QStringList blocks = BlockTexts(*doc);
    EXPECT_EQ(blocks.first(), "vorher");
    EXPECT_EQ(blocks.last(), "nachher");
    // Two blocks outside the table plus five in its cells. Cell C holds two paragraphs, so the
    // table adds no extra empty blocks.
    EXPECT_EQ(blocks.size(), 2 + 5) << blocks.join('|').toStdString();
}

TEST(RtfReader, CellEdgesGiveColumnAndRowSpans)
{
    // Row 1: one cell over two columns, one cell starting a vertical merge.
    // Row 2: two cells, the merged cell continued. Row 3: three cells.
    const auto doc = ReadRtf("{\\rtf1 "
                             "\\trowd\\cellx2000\\clvmgf\\cellx3000\\intbl Kopf\\cell Hoch\\cell\\row"
                             "\\trowd\\cellx1000\\cellx2000\\clvmrg\\cellx3000\\intbl A\\cell B\\cell\\cell\\row"
                             "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl C\\cell D\\cell E\\cell\\row}");
    QTextTable *table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
    EXPECT_EQ(CellText(table, 0, 0), "Kopf");
    EXPECT_EQ(CellText(table, 0, 2), "Hoch");
    EXPECT_EQ(CellText(table, 1, 0), "A");
    EXPECT_EQ(CellText(table, 1, 1), "B");
    EXPECT_EQ(CellText(table, 2, 2), "E");
}

TEST(RtfReader, TablesWithoutUsableEdgesArePlacedInOrder)
{
    struct Case {
        QByteArray rtf;
        int rows, columns;
        QString lastCell;
    };
    // In order: rows without \trowd and with uneven cell counts, leaving the last cell empty.
    // Edges that decrease. \cell without \intbl, where "c" before \row becomes a third cell. Input
    // cut after \cell. Input cut after "b", where text after the last \cell still makes a second
    // cell beyond the single edge.
    const Case cases[] = {
        {"{\\rtf1 \\intbl a\\cell b\\cell\\row \\intbl c\\cell\\row}", 2, 2, ""},
        {"{\\rtf1 \\trowd\\cellx2000\\cellx1000 \\intbl a\\cell b\\cell\\row}", 1, 2, "b"},
        {"{\\rtf1 a\\cell b\\cell c\\row}", 1, 3, "c"},
        {"{\\rtf1 \\trowd\\cellx500\\intbl a\\cell", 1, 1, "a"},
        {"{\\rtf1 \\trowd\\cellx500\\intbl a\\cell b", 1, 2, "b"},
    };
    for (const Case &c : cases) {
        const auto doc = ReadRtf(c.rtf);
        QTextTable *table = FirstTable(*doc);
        ASSERT_NE(table, nullptr) << c.rtf.constData();
        EXPECT_EQ(table->rows(), c.rows) << c.rtf.constData();
        EXPECT_EQ(table->columns(), c.columns) << c.rtf.constData();
        EXPECT_EQ(CellText(table, c.rows - 1, c.columns - 1), c.lastCell) << c.rtf.constData();
    }
}

TEST(RtfReader, RowsOfMoreThan63CellsKeepAllText)
{
    QByteArray rtf = "{\\rtf1 \\intbl ";
    for (int i = 1; i <= 70; ++i)
        rtf += "z" + QByteArray::number(i) + "\\cell ";
    rtf += "\\row}";
    const auto doc = ReadRtf(rtf);
    QTextTable *table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    // Columns are capped at 63, and cells 64 to 70 are added to the 63rd cell as further
    // paragraphs.
    EXPECT_EQ(table->columns(), 63);
    EXPECT_EQ(CellText(table, 0, 62), "z63\nz64\nz65\nz66\nz67\nz68\nz69\nz70");
}

TEST(RtfReader, TextThatIsNoRichTextIsReadAsWindows1252)
{
    // CR/LF and a lone CR each end a paragraph, 0xE4 and 0x80 decode as Windows-1252, the tab is
    // kept, and the form feed and 0x1A leave nothing. Empty input gives one empty block, which
    // joins to "".
    EXPECT_EQ(Text("Hallo\r\nWelt \xe4\x80\rA\tB\x0c\x1a"), "Hallo\nWelt ä€\nA\tB");
    EXPECT_EQ(Text(""), "");
    EXPECT_FALSE(LooksLikeRtf("rtf1"));
    // Leading white space is skipped before the "{\rtf" check. "rtf1" alone does not count as rich
    // text.
    EXPECT_TRUE(LooksLikeRtf(" \r\n{\\rtf1}"));
}

TEST(RtfReader, ReplacesTheDocumentAndLeavesNoUndoStep)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("alt"));
    RtfToDocument("{\\rtf1 neu}", document);
    EXPECT_EQ(document.toPlainText(), "neu");
    // The old text is replaced without leaving an undo step, yet undo stays enabled for later
    // edits.
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_TRUE(document.isUndoRedoEnabled());
}

TEST(RtfReader, WhatWindowsRichEditAndWordWrite)
{
    // The shapes of a rich-edit control's and of Word's output, written down by hand.
    const auto richEdit = ReadRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                                  "MS Sans Serif;}}\r\n{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\r\n"
                                  "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\cf1\\f0\\fs16 "
                                  "Import gestartet\\par\r\n\\cf2\\b Fehler in M\\'fcnchen\\cf0\\b0\\par\r\n}\r\n");
    EXPECT_EQ(BlockTexts(*richEdit), QStringList({"Import gestartet", "Fehler in München"}));
    EXPECT_EQ(ForegroundName(FormatOf(*richEdit, "Import")), "#0000ff");
    EXPECT_EQ(ForegroundName(FormatOf(*richEdit, "Fehler")), "#ff0000");
    EXPECT_GE(FormatOf(*richEdit, "Fehler").fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(FormatOf(*richEdit, "Fehler").fontPointSize(), 8);
    EXPECT_EQ(FormatOf(*richEdit, "Fehler").fontFamilies().toStringList(), QStringList("MS Sans Serif"));

    const auto word = ReadRtf("{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0\\stshfdbch31505"
                              "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}"
                              "Times New Roman;}{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}"
                              "Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;}"
                              "{\\*\\defchp \\fs22 }{\\stylesheet{\\ql \\li0\\ri0 \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
                              "\\fs24\\lang1031 \\snext0 Normal;}}{\\*\\rsidtbl \\rsid123}{\\info{\\author X}"
                              "{\\operator X}{\\creatim\\yr2024\\mo10\\dy3}}{\\*\\xmlnstbl {\\xmlns1 http://x}}"
                              "\\paperw11906\\paperh16838 {\\*\\themedata 504b0304}{\\*\\colorschememapping 3c3f}"
                              "{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept \\lsdqformat1 Normal;}}"
                              "{\\*\\datastore 0105}\\pard\\plain \\ltrpar\\ql \\rtlch\\fcs1 \\af0\\afs24 \\ltrch\\fcs0 "
                              "\\fs24\\lang1031 {\\rtlch\\fcs1 \\af1 \\ltrch\\fcs0 \\b\\f1\\cf2\\insrsid123 "
                              "\\hich\\af1\\dbch\\af31505\\loch\\f1 Sch\\loch\\af1\\hich\\af1\\dbch\\af31505\\uc1\\u252\\'fc"
                              "tzen}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid123 \\par }}");
    EXPECT_EQ(BlockTexts(*word), QStringList({"Schützen"}));
    const QTextCharFormat f = FormatOf(*word, "Schützen");
    EXPECT_GE(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(ForegroundName(f), "#c00000");
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList("Arial"));
}
