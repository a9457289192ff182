/*
 * Checks TNumEdit, the modifier-key queries, InfoMessage and DrawBitmapFit. The key state and the
 * messages go through ScriptedUser, and drawing is checked by reading pixels from an offscreen
 * image.
 */
#include "NumEdit.h"
#include "ScriptedUser.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

TEST(NumEdit, NumberReadsAndWrites)
{
    TNumEdit edit;
    edit.SetNumber(42);
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    // The number can also be read through the Qt property "Number".
    EXPECT_EQ(edit.property("Number").toInt(), 42);
    edit.setText(QStringLiteral("12a"));
    // Text that is not a number reads as 0, and reading it writes "0" back into the edit.
    EXPECT_EQ(edit.GetNumber(), 0);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.setText(QStringLiteral(" -3 "));
    EXPECT_EQ(edit.GetNumber(), -3);
}

TEST(KeyState, ComesFromTheInteraction)
{
    ScriptedUser user;
    EXPECT_FALSE(CtrlDown());
    // The queries follow the modifiers set on ScriptedUser; before this line none are set.
    user.modifiers = Qt::ControlModifier | Qt::AltModifier;
    EXPECT_TRUE(CtrlDown());
    EXPECT_TRUE(AltDown());
    EXPECT_FALSE(ShiftDown());
}

TEST(InfoMessage, BeepsThenShowsTheText)
{
    ScriptedUser user;
    InfoMessage(QStringLiteral("Hallo"));
    // shown records each interaction in order, so the beep must come before the information text.
    ASSERT_EQ(user.shown.size(), 2u);
    EXPECT_EQ(user.shown[0].kind, QStringLiteral("beep"));
    EXPECT_EQ(user.shown[0].text, QStringLiteral("1"));
    EXPECT_EQ(user.shown[1].kind, QStringLiteral("information"));
    EXPECT_EQ(user.shown[1].text, QStringLiteral("Hallo"));
}

TEST(DrawBitmapFit, AlignsAndShrinks)
{
    QImage canvas(100, 100, QImage::Format_RGB32);
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    struct Case { int alignment; QPoint inside; QPoint outside; };
    // In a 101-pixel box, alignment 0 puts the 20-pixel image at the top left, 4 centres it, and 8
    // puts it at the bottom right; each case checks one pixel inside the image and one outside.
    const Case cases[] = {
        {0, {5, 5}, {90, 90}},
        {4, {49, 49}, {5, 5}},
        {8, {95, 95}, {5, 5}},
    };
    for (const Case &c : cases) {
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        DrawBitmapFit(red, p, QRect(0, 0, 101, 101), c.alignment, false);
        // Painting is ended before pixels are read and before the next case fills the canvas.
        p.end();
        EXPECT_EQ(canvas.pixelColor(c.inside), QColor(Qt::red)) << c.alignment;
        EXPECT_EQ(canvas.pixelColor(c.outside), QColor(Qt::white)) << c.alignment;
    }
    // Too big: shrunk into the box.
    QImage big(400, 200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // The 400×200 image is shrunk to fit the box. It reaches across to x = 90 but stays above y =
    // 90.
    DrawBitmapFit(big, p, QRect(0, 0, 101, 101), 0, false);
    p.end();
    EXPECT_EQ(canvas.pixelColor(90, 10), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(10, 90), QColor(Qt::white));
}
