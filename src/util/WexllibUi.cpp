#include "WexllibUi.h"

#include "UserInteraction.h"
#include "Wexllib.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QIcon>
#include <QIconEngine>
#include <QLabel>
#include <QStyle>
#include <QToolBar>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

void PlaceOnScreen(QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen || !window->isWindow())
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known only once the window manager has drawn it; until then allow for a title bar.
    QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                   window->geometry().top() - window->frameGeometry().top(),
                   window->frameGeometry().right() - window->geometry().right(),
                   window->frameGeometry().bottom() - window->geometry().bottom());
    if (frame.top() < 24)
        frame = QMargins(4, 30, 4, 4);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    window->resize(window->size().boundedTo(room));
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(area.center());
    // A top-level window's position is that of its frame.
    window->move(outer.topLeft());
    KeepFrameOnScreen(window);
}

void KeepFrameOnScreen(QWidget *window)
{
    if (!window || !window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    // The frame is known only some time after the window is shown, and no event tells when: the
    // window looks for it for a while (a loaded desktop may take seconds), and gives up on a
    // desktop that frames nothing.
    auto *look = new QTimer(window);
    look->setInterval(50);
    QObject::connect(look, &QTimer::timeout, window, [window, look, tries = 0]() mutable {
        // The platform window's frame: the widget's copy of it may be left from before the frame came.
        QWindow *handle = window->windowHandle();
        const bool framed = handle && handle->isExposed() && handle->frameMargins().top() > 0;
        if (!window->isVisible() || !handle || ++tries > 200) {
            look->deleteLater();
            return;
        }
        if (!framed)
            return;
        look->deleteLater();
        const QScreen *screen = window->screen();
        if (!screen)
            return;
        const QRect frame = handle->frameGeometry();
        const QRect area = screen->availableGeometry();
        const QPoint onScreen(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
                              std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
        // The widget reckons its frame by its own copy of the frame's size, which may be stale:
        // the move is worked out from where the window's client area has to go.
        const QMargins margins = handle->frameMargins();
        if (onScreen != frame.topLeft())
            window->move(onScreen + QPoint(margins.left(), margins.top()) - (window->geometry().topLeft() - window->pos()));
    });
    look->start();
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

namespace {
QStatusBar *ShownStatusLine(QWidget *window)
{
    auto *main = qobject_cast<QMainWindow *>(window);
    if (!main)
        return nullptr;
    auto *status = main->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!status || (status->isHidden() && status->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        return nullptr;
    return status;
}
} // namespace

void ShowStatusNotice(const QString &text, QWidget *near)
{
    // The status line of the calling window and of every window it sits in, the program's main
    // window included; without a calling window those of the active one; else any main window's.
    QList<QStatusBar *> lines;
    for (QWidget *w = near ? near : QApplication::activeWindow(); w; w = w->parentWidget())
        if (QStatusBar *status = ShownStatusLine(w))
            lines.append(status);
    if (lines.isEmpty())
        for (QWidget *window : QApplication::topLevelWidgets())
            if (QStatusBar *status = ShownStatusLine(window); status && window->isVisible()) {
                lines.append(status);
                break;
            }
    for (QStatusBar *status : lines)
        status->showMessage(text);
    if (lines.isEmpty())
        Ui().information(text);
}

namespace {
struct ActionIcon {
    const char *caption;
    const char *themeName;
    QStyle::StandardPixmap fallback;
};

// Captions as the windows give them, without "&" and "...".
const ActionIcon kActionIcons[] = {
    {"Erster", "go-first", QStyle::SP_MediaSkipBackward},
    {"Vorheriger", "go-previous", QStyle::SP_ArrowLeft},
    {"Nächster", "go-next", QStyle::SP_ArrowRight},
    {"Letzter", "go-last", QStyle::SP_MediaSkipForward},
    {"Bearbeiten", "accessories-text-editor", QStyle::SP_FileDialogContentsView},
    {"Einfügen", "list-add", QStyle::SP_FileDialogNewFolder},
    {"Append", "list-add", QStyle::SP_FileDialogNewFolder},
    {"Löschen", "list-remove", QStyle::SP_TrashIcon},
    {"Bestätigen", "document-save", QStyle::SP_DialogApplyButton},
    {"Verwerfen", "edit-undo", QStyle::SP_DialogCancelButton},
    {"Aktualisieren", "view-refresh", QStyle::SP_BrowserReload},
    {"Suchen", "edit-find", QStyle::SP_FileDialogContentsView},
    {"Suche leeren", "edit-clear", QStyle::SP_DialogResetButton},
    {"Zählen", "accessories-calculator", QStyle::SP_FileDialogInfoView},
    {"Sortierung", "view-sort-ascending", QStyle::SP_ArrowDown},
    {"Übernehmen", "go-jump", QStyle::SP_DialogOkButton},
    {"Ansicht wechseln", "view-fullscreen", QStyle::SP_FileDialogDetailedView},
    {"Drucken", "document-print", QStyle::SP_FileDialogListView},
    {"Vorschau", "document-print-preview", QStyle::SP_FileDialogContentsView},
    {"Email", "mail-send-receive", QStyle::SP_DriveNetIcon},
    {"Beenden", "application-exit", QStyle::SP_DialogCloseButton},
    {"Schließen", "window-close", QStyle::SP_DialogCloseButton},
};

// The style's picture, built when first painted or measured: building it reads and decodes
// every size of it, and the actions of hidden bars and closed menus may never be painted.
class DeferredStyleIcon final : public QIconEngine
{
public:
    DeferredStyleIcon(QStyle *style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        built().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return built().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return built().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return built().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return built().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredStyleIcon(*this); }

private:
    const QIcon &built()
    {
        if (m_icon.isNull())
            m_icon = (m_style ? m_style.data() : QApplication::style())->standardIcon(m_which);
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

QString PlainCaption(QString text)
{
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

void EnsureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Desktops name their own theme; elsewhere the Tango theme from the system's icon folder.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Tango"));
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
}
} // namespace

QIcon ThemeIcon(QWidget *window, const char *themeName, QStyle::StandardPixmap fallback)
{
    EnsureIconTheme();
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    return QIcon(new DeferredStyleIcon(window ? window->style() : QApplication::style(), fallback));
}

void ApplyToolBarIcons(QWidget *window)
{
    if (!window)
        return;
    EnsureIconTheme();
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions()) {
            if (!action->icon().isNull() || action->isSeparator())
                continue;
            const QString caption = PlainCaption(action->text());
            for (const ActionIcon &known : kActionIcons) {
                if (caption.compare(QString::fromUtf8(known.caption), Qt::CaseInsensitive) != 0)
                    continue;
                action->setIcon(ThemeIcon(window, known.themeName, known.fallback));
                break;
            }
        }
        // Actions without a known picture keep showing their caption; small pictures keep the
        // bars as low as text, so the windows still fit a small screen.
        bar->setIconSize(QSize(16, 16));
        // A bar whose caption changes with the state it shows keeps its text beside the picture.
        if (!bar->property(kKeepCaptions).toBool())
            bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

QAction *MakeAction(QObject *owner, const char *name, const QString &text, const QString &hint)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

void SetBlueCaption(QLabel *label)
{
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    // In a menu bar a child would take the bar's own text role.
    label->setForegroundRole(QPalette::WindowText);
    label->setContentsMargins(8, 0, 8, 0);
}
