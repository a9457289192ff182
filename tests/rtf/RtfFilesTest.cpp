/*
 * Checks that lines and documents saved as RTF load back with their text and colour, and that a
 * failed load or save leaves the document and the folders unchanged.
 */
#include "RtfFiles.h"
#include "RtfTestSupport.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(RtfFiles, SaveAndLoad)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("Importfehler.rtf"));
    // The file must end up equal to `LinesToRtf`'s bytes, so any bytes left over from the longer
    // old content would fail the comparison.
    WriteBytes(path, "alter Inhalt, viel länger als der neue ............................................");
    const QList<RtfLine> lines = {{QStringLiteral("Fehler in Müßighausen"), Qt::red, true}};
    ASSERT_TRUE(SaveRtfFile(path, lines, QFont(QStringLiteral("Arial"), 10)));
    EXPECT_EQ(ReadBytes(path), LinesToRtf(lines, QFont(QStringLiteral("Arial"), 10)));

    QTextDocument document;
    ASSERT_TRUE(LoadRtfFile(path, document));
    EXPECT_EQ(document.toPlainText(), "Fehler in Müßighausen");

    QTextDocument copy;
    const QString second = home.file(QStringLiteral("Kopie.rtf"));
    // The second round trip saves the loaded document itself; the line's red must survive it as
    // `#ff0000`.
    ASSERT_TRUE(SaveRtfFile(second, document));
    ASSERT_TRUE(LoadRtfFile(second, copy));
    EXPECT_EQ(BlockTexts(copy), BlockTexts(document));
    EXPECT_EQ(ForegroundName(FormatOf(copy, "Fehler")), "#ff0000");
}

TEST(RtfFiles, FailuresAreReportedAndChangeNothing)
{
    TempHome home;
    QTextDocument document;
    document.setPlainText(QStringLiteral("bleibt"));
    EXPECT_FALSE(LoadRtfFile(home.file(QStringLiteral("fehlt.rtf")), document));
    EXPECT_EQ(document.toPlainText(), "bleibt");
    // Saving into a folder that does not exist must fail without creating the folder.
    EXPECT_FALSE(SaveRtfFile(home.file(QStringLiteral("kein/Ordner/x.rtf")), document));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("kein"))));
}
