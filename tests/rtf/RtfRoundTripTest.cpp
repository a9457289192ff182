/*
 * Writes documents with DocumentToRtf or LinesToRtf, reads the bytes back with ReadRtf, and checks
 * that text, character formats, alignment and table spans survive. It also checks that writing a
 * read document again gives the same bytes. SampleDocument builds the shared input with one
 * cursor, in document order. The checks find texts through the support helpers, which look only at
 * the first occurrence, so each text checked is unique in the sample.
 */
#include "RtfReader.h"
#include "RtfTestSupport.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextTable>

namespace {

QTextCharFormat Format(bool bold, bool italic, bool underline, const QColor &color, qreal points)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    // An invalid colour leaves the foreground unset, so ForegroundName later reports "none" for
    // these runs.
    if (color.isValid())
        format.setForeground(color);
    format.setFontPointSize(points);
    return format;
}

// A document with what the program writes: protocol lines, umlauts, colours, a table.
std::unique_ptr<QTextDocument> SampleDocument()
{
    auto document = std::make_unique<QTextDocument>();
    // No format sets a family, so Arial comes from this default, and ExpectFormats expects Arial
    // for every text.
    document->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("Saison 2024: Start Rundenwettkampf 19:30 Uhr"),
                      Format(true, false, false, QColor(), 14));
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    // The new, second block is the centred one, and it holds "Müßighausen", which the alignment
    // check reads.
    cursor.insertBlock(centered);
    cursor.insertText(QStringLiteral("Schützengilde Müßighausen: 12 € "), Format(false, false, false, Qt::red, 10));
    cursor.insertText(QStringLiteral("grün kursiv"), Format(false, true, false, QColor(0, 128, 0), 10));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Unterstrichen\tmit Tab") + QChar(QChar::LineSeparator)
                          + QStringLiteral("und Umbruch; Łódź 𝄞 „zitiert“ {Klammer} \\"),
                      Format(false, false, true, QColor(), 10));
    cursor.insertBlock(QTextBlockFormat());
    QTextTable *table = cursor.insertTable(3, 3);
    table->mergeCells(0, 0, 1, 2);
    // Cell (0,0) now covers two columns and cell (0,2) covers two rows, so cells (0,1) and (1,2)
    // are covered and get no text.
    table->mergeCells(0, 2, 2, 1);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Mannschaft"), Format(true, false, false, QColor(), 10));
    table->cellAt(0, 2).firstCursorPosition().insertText(QStringLiteral("Punkte"));
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Gröbenzell 1"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("1.534"));
    table->cellAt(2, 2).firstCursorPosition().insertText(QStringLiteral("4:0"), Format(false, false, false, Qt::red, 10));
    // insertTable left the cursor in the first cell. Moving to the end places the last text in the
    // block after the table.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Nach der Tabelle"));
    return document;
}

} // namespace

TEST(RtfRoundTrip, KeepsTextUmlautsColoursAndBold)
{
    const auto original = SampleDocument();
    const auto read = ReadRtf(DocumentToRtf(*original));

    // Table cells are blocks too, so the block layout must match, not only the text.
    EXPECT_EQ(BlockTexts(*read), BlockTexts(*original));

    ExpectFormats(*read, {
        {"Saison 2024", true, false, false, "none", 14},
        {"Müßighausen", false, false, false, "#ff0000", 10},
        {"grün kursiv", false, true, false, "#008000", 10},
        {"Łódź 𝄞", false, false, true, "none", 10},
        {"Mannschaft", true, false, false, "none", 10},
        {"4:0", false, false, false, "#ff0000", 10},
        {"Nach der Tabelle", false, false, false, "none", 10},
    });
    EXPECT_EQ(AlignmentOf(*read, "Müßighausen"), Qt::AlignHCenter);
}

TEST(RtfRoundTrip, KeepsTheTableShape)
{
    const auto read = ReadRtf(DocumentToRtf(*SampleDocument()));
    QTextTable *table = FirstTable(*read);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
    EXPECT_EQ(CellText(table, 1, 0), "Gröbenzell 1");
    EXPECT_EQ(CellText(table, 2, 2), "4:0");
}

TEST(RtfRoundTrip, WritingWhatWasReadGivesTheSameBytes)
{
    const QByteArray first = DocumentToRtf(*SampleDocument());
    const QByteArray second = DocumentToRtf(*ReadRtf(first));
    // The bytes are converted to std::string so that a mismatch prints readable text.
    EXPECT_EQ(second.toStdString(), first.toStdString());
}

TEST(RtfRoundTrip, ProtocolLines)
{
    const QList<RtfLine> lines = {
        {QStringLiteral("Import gestartet am: 03.10.2024 18:05:11"), Qt::blue, false},
        {QStringLiteral("Disziplinen werden importiert"), Qt::black, false},
        {QStringLiteral("Die PassNr 4711 ist nicht angelegt!"), Qt::red, true},
        {QString(), Qt::black, false},
        {QStringLiteral("Pässe Neu: 12 Aktualisiert: 3 Unverändert: 4821"), QColor(0, 128, 0), false},
    };
    const auto read = ReadRtf(LinesToRtf(lines, QFont(QStringLiteral("MS Sans Serif"), 8)));
    QStringList texts;
    for (const RtfLine &line : lines)
        texts << line.text;
    EXPECT_EQ(BlockTexts(*read), texts);
    for (const RtfLine &line : lines) {
        if (line.text.isEmpty())
            continue;
        const QTextCharFormat f = FormatOf(*read, line.text);
        EXPECT_EQ(f.foreground().color(), line.color) << line.text.toStdString();
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, line.bold) << line.text.toStdString();
        EXPECT_DOUBLE_EQ(f.fontPointSize(), 8);
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList("MS Sans Serif"));
    }
}

TEST(RtfRoundTrip, AppendingLinesToADocumentThatHasText)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("erste"));
    AppendRtfLines(document, {{QStringLiteral("zweite"), Qt::red, true}}, QFont(QStringLiteral("Arial"), 10));
    // The text that was already there keeps its own block, and the appended line starts a new one
    // instead of joining it.
    EXPECT_EQ(BlockTexts(*ReadRtf(DocumentToRtf(document))), QStringList({"erste", "zweite"}));
}
