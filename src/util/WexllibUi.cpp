#include "WexllibUi.h"

#include "Wexllib.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

bool ResizeImageFile(const QString &source, const QString &target, int boxHeight, int boxWidth)
{
    if (!QFileInfo::exists(source))
        return false;
    QImageReader reader(source);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    int w = image.width();
    int h = image.height();
    FitIntoBox(w, h, boxWidth, boxHeight);
    const QImage scaled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.save(target);
    return QFileInfo(target).exists() && QFileInfo(target).size() > 0;
}

void FocusIfPossible(QWidget *control)
{
    if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

void AppendRichEditLine(QTextEdit *edit, const QString &text, const QFont &font)
{
    if (!edit)
        return;
    QTextCursor cursor = edit->textCursor();
    QTextCharFormat format;
    format.setFont(font);
    cursor.insertText(text, format);
    cursor.insertBlock();
    edit->setTextCursor(cursor);
}

void DrawBitmapFit(const QImage &bitmap, QPainter &canvas, const QRect &rect, int alignment, bool forceStretch)
{
    if (bitmap.isNull())
        return;
    const int bw = bitmap.width() - 2;
    const int bh = bitmap.height() - 2;
    const int rw = rect.width() - 1;
    const int rh = rect.height() - 1;
    int w = bitmap.width();
    int h = bitmap.height();
    const bool fits = bw <= rw && bh <= rh;
    if (forceStretch || !fits) {
        w = bitmap.width();
        h = bitmap.height();
        // Shrink (or, when forced, stretch) into the box, keeping the proportions.
        const double scale = std::min(double(rw) / w, double(rh) / h);
        w = std::max(1, int(w * scale));
        h = std::max(1, int(h * scale));
    }
    const int hAlign = alignment % 3;
    const int vAlign = alignment / 3;
    const int x = rect.left() + (hAlign == 0 ? 0 : hAlign == 1 ? (rw - w) / 2 : rw - w);
    const int y = rect.top() + (vAlign == 0 ? 0 : vAlign == 1 ? (rh - h) / 2 : rh - h);
    canvas.drawImage(QRect(x, y, w, h), bitmap);
}
