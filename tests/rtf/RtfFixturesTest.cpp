// Rich text written by LibreOffice Writer 7.4 from the files in fixtures/sources, made with
//   soffice --headless --infilter="HTML (StarWriter)" --convert-to rtf <name>.html
//   soffice --headless --convert-to rtf historie.fodt
#include "RtfTestSupport.h"

#include <gtest/gtest.h>

#include <QTextTable>

// Each test reads one RTF file and checks what the resulting `QTextDocument` holds.
TEST(RtfFixtures, ProtocolLinesWithColoursAndUmlauts)
{
    const auto doc = ReadRtf(Fixture("protokoll.rtf"));
    // One block per paragraph. Umlauts, the euro sign and letters outside Latin-1 must come
    // through unchanged.
    EXPECT_EQ(BlockTexts(*doc), QStringList({
                                    "Import gestartet am: 03.10.2024 18:05:11",
                                    "Verein Schützengilde Müßighausen e.V.",
                                    "Die PassNr 4711 ist nicht angelegt! Größe: 12 €",
                                    "Pässe Neu: 12 Aktualisiert: 3 Unverändert: 4821",
                                    "Unterstrichen und normal, Zeichen jenseits: Łódź – Ωmega",
                                    "Zentriert",
                                }));
    // Each entry pairs a piece of text with three flags, a colour name ("none" where the text has
    // no colour) and a point size. The "Import gestartet" piece sets only the first flag,
    // "Unverändert" only the second, and "Unterstrichen" only the third.
    ExpectFormats(*doc, {
        {"Import gestartet", true, false, false, "none", 14},
        {"Schützengilde", false, false, false, "#0000ff", 10},
        {"12 €", false, false, false, "#ff0000", 10},
        {"Unverändert", false, true, false, "#008000", 10},
        {"Unterstrichen", false, false, true, "none", 10},
        {" und normal", false, false, false, "none", 10},
    });
    EXPECT_EQ(AlignmentOf(*doc, "Zentriert"), Qt::AlignHCenter);
    EXPECT_EQ(AlignmentOf(*doc, "Import"), Qt::AlignLeft);
}

TEST(RtfFixtures, TableBetweenParagraphs)
{
    const auto doc = ReadRtf(Fixture("tabelle.rtf"));
    // `FirstTable` can return null, and the `ASSERT` stops the test before the table is used.
    QTextTable *table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    const QStringList expected = {"Mannschaft", "Ringe", "Punkte", "Gröbenzell 1", "1.534", "4:0",
                                  "Fürstenfeldbruck 2", "1.498", "2:2"};
    // The index walks the cells row by row: i / 3 is the row and i % 3 the column. For example, i
    // = 4 is row 1, column 1, which holds "1.534".
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(CellText(table, i / 3, i % 3), expected.at(i));
    EXPECT_GE(FormatOf(*doc, "Ringe").fontWeight(), QFont::Bold);
    EXPECT_EQ(ForegroundName(FormatOf(*doc, "4:0")), "#ff0000");
    EXPECT_TRUE(FormatOf(*doc, "1.498").fontItalic());
    EXPECT_FALSE(FormatOf(*doc, "1.534").fontItalic());

    const QStringList blocks = BlockTexts(*doc);
    EXPECT_EQ(blocks.first(), "Ergebnistabelle Kreisliga Süd");
    EXPECT_EQ(blocks.last(), "Nach der Tabelle: Straße");
    // One block before the table, one block per cell (3 × 3 = 9) and one block after it, 11 in
    // all.
    EXPECT_EQ(blocks.size(), 1 + 9 + 1);
}

TEST(RtfFixtures, MessageWithLinkPictureListAndMergedCells)
{
    const auto doc = ReadRtf(Fixture("nachricht.rtf"));
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.contains("Liebe Schützenbrüder, Ergebnisse hier ansehen."));
    // The link's target sits in the field instruction and must not leak into the text; only the
    // shown link text does.
    EXPECT_FALSE(text.contains("example.org")) << "field instructions are not text";
    // The picture leaves only the two spaces around it, and its data must not appear as hex text.
    EXPECT_TRUE(text.contains("Bild:  Ende Bild.")) << "the picture is left out";
    EXPECT_FALSE(text.contains("89504e47"));
    EXPECT_TRUE(text.contains("•\tErster Punkt"));
    EXPECT_TRUE(text.contains("Grüße, Ihr Kreisschützenmeister"));
    EXPECT_TRUE(FormatOf(*doc, "Ergebnisse hier").fontUnderline());

    QTextTable *table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // The cell at (0, 0) spans two columns and the cell at (0, 2) spans two rows. Row 1 and row 2
    // still report cells at columns 1 and 2 ("B1", "C2").
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
    EXPECT_EQ(CellText(table, 0, 0), "Überschrift über zwei Spalten");
    EXPECT_EQ(CellText(table, 0, 2), "Zwei Zeilen");
    EXPECT_EQ(CellText(table, 1, 1), "B1");
    EXPECT_EQ(CellText(table, 2, 2), "C2");
}

TEST(RtfFixtures, HistoryWithoutHeaderFooterAndFootnote)
{
    const auto doc = ReadRtf(Fixture("historie.rtf"));
    // Only the body's four paragraphs become blocks. The tab and the `LineSeparator` sit inside
    // the third block and do not split it.
    EXPECT_EQ(BlockTexts(*doc),
              QStringList({
                  "Änderungen in Version 2.4",
                  "Neu: Import der Vereinsdaten aus dBase und kursiv unterstrichen.",
                  "Behoben: Absturz beim Öffnen\tmit Tabulator" + QString(QChar(QChar::LineSeparator))
                      + "und Zeilenumbruch.",
                  "Klein gedruckt: „Anführungszeichen“ – Gedankenstrich … und ½ sowie 𝄞.",
              }));
    const QTextCharFormat title = FormatOf(*doc, "Änderungen");
    EXPECT_GE(title.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(title.fontPointSize(), 16);
    // `fontFamilies` holds a list, and it must contain exactly the one family.
    EXPECT_EQ(title.fontFamilies().toStringList(), QStringList("Arial"));
    const QTextCharFormat red = FormatOf(*doc, "Import der Vereinsdaten");
    EXPECT_EQ(ForegroundName(red), "#c00000");
    EXPECT_GE(red.fontWeight(), QFont::Bold);
    const QTextCharFormat styled = FormatOf(*doc, "kursiv unterstrichen");
    EXPECT_TRUE(styled.fontItalic());
    EXPECT_TRUE(styled.fontUnderline());
    // Each paragraph keeps its own size: 16 for the title, 12 for the body, and 8 for the small
    // print.
    EXPECT_DOUBLE_EQ(FormatOf(*doc, "Klein gedruckt").fontPointSize(), 8);
    EXPECT_DOUBLE_EQ(FormatOf(*doc, "Neu:").fontPointSize(), 12);
}
