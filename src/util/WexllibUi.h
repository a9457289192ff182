#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

class QAction;
class QFont;
class QImage;
class QLabel;
class QObject;
class QPainter;
class QRect;
class QTextEdit;
class QWidget;

// The helpers of the helper module that need pictures or widgets.

bool ResizeImageFile(const QString &source, const QString &target, int boxHeight, int boxWidth);
void FocusIfPossible(QWidget *control);
// Centres a window of its own on the screen's free area, made small enough that it fits there
// whole with the frame the window manager adds.
void PlaceOnScreen(QWidget *window);
// Once the window manager has framed the shown window, moves a frame that reaches over the
// screen's edge onto the screen: a title bar above the screen could not be taken to move it.
void KeepFrameOnScreen(QWidget *window);
// Gives the known actions of the window's tool bars their icon (the freedesktop theme's, else the
// style's own) and shows the bars' captions as tooltips, so that every action fits a small screen.
// A tool bar with the property kKeepCaptions set to true shows captions beside the pictures.
// The theme's picture of that name, else the window's style's, built when first painted
// (building it reads and decodes every size of it).
QIcon ThemeIcon(QWidget *window, const char *themeName, QStyle::StandardPixmap fallback);
void ApplyToolBarIcons(QWidget *window);
inline constexpr const char *kKeepCaptions = "tnxKeepCaptions";
// Shows a notice in the status lines of the window `near` and of the windows around it (the
// program's main window among them), else in a main window's; without any it becomes a message.
void ShowStatusNotice(const QString &text, QWidget *near = nullptr);
void AppendRichEditLine(QTextEdit *edit, const QString &text, const QFont &font);
void DrawBitmapFit(const QImage &bitmap, QPainter &canvas, const QRect &rect, int alignment, bool forceStretch);
// The blue bold caption that names the season or discipline beside a menu or tool bar. By palette
// and font: a style sheet would put a style of its own under the label.
void SetBlueCaption(QLabel *label);
// A named action of `owner`; the hint becomes its tooltip and status tip.
QAction *MakeAction(QObject *owner, const char *name, const QString &text, const QString &hint = QString());
