#pragma once

#include <QString>

class QFont;
class QImage;
class QPainter;
class QRect;
class QTextEdit;
class QWidget;

// The helpers of the helper module that need pictures or widgets.

bool ResizeImageFile(const QString &source, const QString &target, int boxHeight, int boxWidth);
void FocusIfPossible(QWidget *control);
void AppendRichEditLine(QTextEdit *edit, const QString &text, const QFont &font);
void DrawBitmapFit(const QImage &bitmap, QPainter &canvas, const QRect &rect, int alignment, bool forceStretch);
