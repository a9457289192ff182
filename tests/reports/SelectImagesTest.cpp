/*
 * Tests the picture picker, in which TfrImageViewer lists the readable JPEG files of a folder as
 * thumbnails and shows the current one in an ImageView. Its rotate and mirror tools change only
 * the shown copy, and acSave writes that copy to a file the user picks. SelectImages runs the
 * viewer modally and appends the chosen paths to an attachment list. Before each test the fixture
 * writes a fresh folder of pictures, along with files that must not be listed, into a TempHome.
 * ScriptedUser answers the file dialogs from a queue.
 */
#include "SelectImages.h"

#include "AppFixture.h"
#include "QtPrinters.h"
#include "ScriptedUser.h"
#include "TempHome.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Writes a solid picture with a black 8x8 top-left corner and returns its path, so a call can sit
// inside an expectation. Red has red 255 and the corner has red 0, so a red value below 60 marks
// the corner after the tools moved it.
QString SavePicture(const QString &path, int width, int height, Qt::GlobalColor color, const char *format = "JPG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    for (int y = 0; y < 8; ++y) // a black corner to see turns and mirrors
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    WriteBytes(path, QByteArray());
    image.save(path, format);
    return path;
}

// The folder holds three JPEGs (one with an upper-case extension), a PNG and a text file named
// .jpg; only the three JPEGs are expected in the list, so both the PNG and the unreadable file are
// left out.
class PicturePicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SavePicture(folder() + QStringLiteral("/b.jpg"), 40, 20, Qt::red);
        SavePicture(folder() + QStringLiteral("/a.jpg"), 30, 60, Qt::blue);
        SavePicture(folder() + QStringLiteral("/grau.JPG"), 10, 10, Qt::gray);
        SavePicture(folder() + QStringLiteral("/c.png"), 10, 10, Qt::green, "PNG");
        WriteBytes(folder() + QStringLiteral("/kaputt.jpg"), "kein Bild");
        WriteBytes(home.file(QStringLiteral("leer/notiz.txt")), "x");
    }

    QString folder() const { return home.file(QStringLiteral("bilder")); }
    QString picture(const char *name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }

    TempHome home;
    ScriptedUser user;
};

// Entries come sorted by name, not in writing order. The entry in row 1 carries "2" in UserRole+1,
// and its UserRole+2 holds the PictureInfoText text. The first entry, a.jpg at 30x60, is shown at
// once.
TEST_F(PicturePicker, ListsTheJpegPicturesOfTheFolderWithTheirTexts)
{
    TfrImageViewer viewer;
    viewer.SelectFolder(folder());
    ASSERT_EQ(viewer.lvThumbnails->count(), 3);
    EXPECT_EQ(viewer.lvThumbnails->item(0)->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(viewer.lvThumbnails->item(1)->text(), QStringLiteral("b.jpg"));
    EXPECT_EQ(viewer.lvThumbnails->item(2)->text(), QStringLiteral("grau.JPG"));
    EXPECT_EQ(viewer.lvThumbnails->item(1)->data(Qt::UserRole + 1).toString(), QStringLiteral("2"));
    EXPECT_EQ(viewer.lvThumbnails->item(1)->data(Qt::UserRole + 2).toString(), QStringLiteral("40x20x24b"));
    EXPECT_EQ(viewer.lbPath->text(), folder());
    EXPECT_EQ(viewer.lbImage->text(), QStringLiteral("a.jpg"));
    EXPECT_EQ(viewer.imageView->image().size(), QSize(30, 60));
}

// Switching to a folder with no pictures empties the list, the view and the name label instead of
// keeping the previous folder's.
TEST_F(PicturePicker, FolderWithoutPicturesShowsNothing)
{
    TfrImageViewer viewer;
    viewer.SelectFolder(folder());
    viewer.SelectFolder(home.file(QStringLiteral("leer")));
    EXPECT_EQ(viewer.lvThumbnails->count(), 0);
    EXPECT_TRUE(viewer.imageView->image().isNull());
    EXPECT_TRUE(viewer.lbImage->text().isEmpty());
}

// Text is width x height x bits per pixel: an 8-bit grey JPEG gives 8b, an RGB32 picture saved as
// JPEG reads back as 24b, and an unreadable file gives an empty text.
TEST(PictureInfoText, WidthHeightAndBitsPerPixel)
{
    TempHome home;
    QImage grey(7, 5, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.save(home.file(QStringLiteral("g.jpg")), "JPG");
    EXPECT_EQ(PictureInfoText(home.file(QStringLiteral("g.jpg"))), QStringLiteral("7x5x8b"));
    EXPECT_EQ(PictureInfoText(SavePicture(home.file(QStringLiteral("f.jpg")), 3, 2, Qt::red)), QStringLiteral("3x2x24b"));
    WriteBytes(home.file(QStringLiteral("x.jpg")), "kein Bild");
    EXPECT_TRUE(PictureInfoText(home.file(QStringLiteral("x.jpg"))).isEmpty());
}

TEST_F(PicturePicker, ToolsChangeOnlyTheViewUntilSaved)
{
    TfrImageViewer viewer;
    viewer.SelectFolder(folder());
    viewer.lvThumbnails->setCurrentRow(1);
    EXPECT_EQ(viewer.lbImage->text(), QStringLiteral("b.jpg"));
    const QByteArray before = ReadBytes(picture("b.jpg"));

    // Turning the 40x20 picture right gives 20x40, and the corner's columns 0..7 become columns
    // 12..19, so (17, 2) is dark.
    viewer.acRotateRight->trigger();
    EXPECT_EQ(viewer.imageView->image().size(), QSize(20, 40));
    // Turned right, the top-left corner goes to the top right.
    EXPECT_LT(qRed(viewer.imageView->image().pixel(17, 2)), 60);
    // Back to 40x20, the horizontal mirror moves the corner to columns 32..39 and the vertical one
    // then moves it to rows 12..19.
    viewer.acRotateLeft->trigger();
    viewer.acMirrorHorizontal->trigger();
    EXPECT_LT(qRed(viewer.imageView->image().pixel(37, 2)), 60);
    viewer.acMirrorVertical->trigger();
    EXPECT_LT(qRed(viewer.imageView->image().pixel(37, 17)), 60);
    EXPECT_EQ(ReadBytes(picture("b.jpg")), before);

    viewer.acRotateLeft->trigger();
    // The scripted file dialog answers with this path; the saved file has the turned size while
    // the source bytes stay unchanged.
    user.fileAnswers.push_back(home.file(QStringLiteral("gedreht.png")));
    viewer.acSave->trigger();
    EXPECT_EQ(QImage(home.file(QStringLiteral("gedreht.png"))).size(), QSize(20, 40));
    EXPECT_EQ(ReadBytes(picture("b.jpg")), before);
}

// With no selection, selectedImage is the whole picture. The 100x50 picture sits in the middle of
// 200x100, offset (50, 25). The press maps to (90, 40) and the release to (10, 10), so the
// selection is normalised and includes both corners: 90 - 10 + 1 = 81 wide, 40 - 10 + 1 = 31 high.
// setSelection clips to the picture, so 80 + 50 is cut back to 100 and leaves 20x20.
TEST(ImageView, SelectedPartIsWhatGetsPrinted)
{
    ImageView view;
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    view.setImage(image);
    EXPECT_EQ(view.selectedImage().size(), QSize(100, 50));
    view.setFixedSize(200, 100);
    // Shown unscaled in the middle: picture point (x, y) lies at (50 + x, 25 + y).
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(140, 65));
    QTest::mouseMove(&view, QPoint(100, 50));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 35));
    EXPECT_EQ(view.selection(), QRect(10, 10, 81, 31));
    EXPECT_EQ(view.selectedImage().size(), QSize(81, 31));
    view.setSelection(QRect(80, 30, 50, 50));
    EXPECT_EQ(view.selection(), QRect(80, 30, 20, 20));
}

TEST(ImageEffects, BrightnessContrastAndGreyScale)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(200, 100, 50));
    // Zero brightness and contrast leave the pixel as it was; brightness 100 gives white and
    // contrast -100 gives the middle grey 128.
    EXPECT_EQ(ApplyImageEffects(image, 0, 0, false).pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(ApplyImageEffects(image, 100, 0, false).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(ApplyImageEffects(image, 0, -100, false).pixel(0, 0), qRgb(128, 128, 128));
    const QRgb grey = ApplyImageEffects(image, 0, 0, true).pixel(0, 0);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
}

// Runs while SelectImages shows its window modally.
void WhenPickerShows(std::function<void(TfrImageViewer &)> work)
{
    AppFixture::whenModal<TfrImageViewer>([work](TfrImageViewer *viewer) { work(*viewer); });
}

// Items are selected in the order 2, 1, 0. b.jpg is already in the list and is not added again,
// while grau.JPG and a.jpg are appended in selection order, not row order. Turning the view first
// changes nothing that is taken.
TEST_F(PicturePicker, TakesTheSelectionInItsOrderOnce)
{
    QStringList attachments{QStringLiteral("/x/Tabelle.pdf"), picture("b.jpg")};
    WhenPickerShows([](TfrImageViewer &viewer) {
        viewer.lvThumbnails->clearSelection();
        viewer.lvThumbnails->item(2)->setSelected(true);
        viewer.lvThumbnails->item(1)->setSelected(true);
        viewer.lvThumbnails->item(0)->setSelected(true);
        EXPECT_EQ(viewer.lbSelected->text(), QStringLiteral("3"));
        viewer.acRotateRight->trigger();
        viewer.acTake->trigger();
    });
    EXPECT_EQ(SelectImages(attachments, folder()), int(QDialog::Accepted));
    EXPECT_EQ(attachments, (QStringList{QStringLiteral("/x/Tabelle.pdf"), picture("b.jpg"), picture("grau.JPG"),
                                        picture("a.jpg")}));
}

// Closing gives Rejected and leaves the list untouched even with every entry selected.
TEST_F(PicturePicker, ClosingTakesNothing)
{
    QStringList attachments;
    WhenPickerShows([](TfrImageViewer &viewer) {
        viewer.lvThumbnails->selectAll();
        viewer.acClose->trigger();
    });
    EXPECT_EQ(SelectImages(attachments, folder()), int(QDialog::Rejected));
    EXPECT_TRUE(attachments.isEmpty());
}
} // namespace
