#include "Base.h"

#include "DbGrid.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "ReleaseGuard.h"
#include "WexllibUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace {
std::function<void()> g_helpEditorOpener;

// The window of this kind a widget belongs to: for controls of an MDI child that is the child,
// not the main window around it.
TfrBase *OwnerOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *base = qobject_cast<TfrBase *>(widget))
            return base;
        // A message box or dialog over the window keeps its own keys (Enter = default button).
        if (widget->isWindow())
            return nullptr;
    }
    return nullptr;
}

// The width a table shows all its visible columns in: its frame, the row numbers (room for five
// digits, however many rows are fetched later) and the vertical scroll bar a long list brings.
int ColumnsWidth(const QTableView *grid)
{
    int width = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    const QHeaderView *rows = grid->verticalHeader();
    if (!rows->isHidden()) {
        QStyleOptionHeader option;
        option.initFrom(rows);
        option.orientation = Qt::Vertical;
        option.text = QStringLiteral("99999");
        width += std::max(rows->sizeHint().width(),
                          rows->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), rows).width());
    }
    const QHeaderView *columns = grid->horizontalHeader();
    for (int i = 0; i < columns->count(); ++i)
        if (!columns->isSectionHidden(i))
            width += columns->sectionSize(i);
    return width;
}
// The grid a control belongs to (itself, its viewport, a cell editor in it) when that grid has a
// context menu.
QAbstractItemView *GridWithContextMenu(QWidget *widget)
{
    for (; widget && !widget->isWindow(); widget = widget->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            const Qt::ContextMenuPolicy policy = view->contextMenuPolicy();
            if ((policy == Qt::ActionsContextMenu && !view->actions().isEmpty()) || policy == Qt::CustomContextMenu)
                return view;
            return nullptr;
        }
    return nullptr;
}

bool OpenContextMenuAtCell(QWidget *focus)
{
    QAbstractItemView *view = GridWithContextMenu(focus);
    if (!view)
        return false;
    const QModelIndex cell = view->currentIndex();
    QPoint at = cell.isValid() ? view->visualRect(cell).center() : QPoint(0, 0);
    at = view->viewport()->rect().contains(at) ? at : QPoint(0, 0);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &menu);
    return true;
}
} // namespace

TfrBase::TfrBase(QWidget *parent)
    : QMainWindow(parent)
{
    acBeenden = new QAction(QStringLiteral("Beenden"), this);
    acBeenden->setObjectName(QStringLiteral("acBeenden"));
    GuardedConnect(acBeenden, &QAction::triggered, this, &QWidget::close);
    // The window sees key presses before its controls do.
    qApp->installEventFilter(this);
}

TfrBase::~TfrBase()
{
    qApp->removeEventFilter(this);
    if (m_loop)
        m_loop->quit();
}

int TfrBase::captionWidth() const
{
    // Title bars show the caption in a bold face, beside the window's icon and its buttons.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    QStyleOptionTitleBar bar;
    bar.initFrom(this);
    const int button = style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, this);
    return QFontMetrics(font).horizontalAdvance(windowTitle()) + 4 * button;
}

void TfrBase::setHelpEditorOpener(std::function<void()> opener)
{
    g_helpEditorOpener = std::move(opener);
}

int TfrBase::showModal()
{
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A window of its own is placed by the program: left to the window manager, a tall one
    // (a picker in its search form) may open with its lower edge below the screen.
    m_placeOnShow = isWindow();
    show();
    QEventLoop loop;
    m_loop = &loop;
    // The window never keeps a pointer to a loop that has ended, however the loop ends.
    ReleaseGuard leave([this] {
        m_loop = nullptr;
        setWindowModality(Qt::NonModal);
    });
    loop.exec();
    leave.release();
    return m_modalResult;
}

void TfrBase::setModalResult(int result)
{
    m_modalResult = result;
    if (m_loop)
        close();
}

void TfrBase::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_loop)
        m_loop->quit();
}

void TfrBase::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_iconsApplied) {
        m_iconsApplied = true;
        ApplyToolBarIcons(this);
        ProvideKeyboardAccess(this);
        fitToolBars();
        fitColumns();
    }
    if (m_placeOnShow) {
        m_placeOnShow = false;
        PlaceOnScreen(this);
    } else if (isWindow() && !event->spontaneous()) {
        KeepFrameOnScreen(this);
    }
}

void TfrBase::fitToolBars()
{
    // A window of its own (a picker, a dialog) is as wide as its tool bar row, so that no action
    // ("Übernehmen" among them) hides behind a bar's overflow button; a child window takes the
    // size its frame gives it.
    if (!isWindow())
        return;
    int row = 0;
    for (const QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden() && toolBarArea(const_cast<QToolBar *>(bar)) == Qt::TopToolBarArea)
            row += bar->sizeHint().width();
    if (const QScreen *screen = this->screen())
        row = std::min(row + 16, screen->availableGeometry().width());
    if (row > width())
        resize(row, height());
}

void TfrBase::fitWidthToColumns(QTableView *grid, QWidget *room)
{
    m_columnGrids.append({grid, room ? room : grid});
}

void TfrBase::fitColumns()
{
    if (!isWindow())
        return;
    int wanted = width();
    for (const auto &[grid, room] : m_columnGrids)
        if (grid && room)
            wanted = std::max(wanted, width() + ColumnsWidth(grid) - room->width());
    if (const QScreen *screen = this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

bool TfrBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's action takes its key from a text field that would take it on this desktop alone.
        auto *widget = qobject_cast<QWidget *>(watched);
        const QKeySequence key(static_cast<QKeyEvent *>(event)->keyCombination());
        if (widget && widget != this && OwnerOf(widget) == this && IsPlatformTextKey(key) && HasActionKey(this, key))
            return true;
    }
    // The platform's own menu-key event opens the menu where the mouse is; the key above has
    // opened it at the cell already.
    if (event->type() == QEvent::ContextMenu && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard
        && event->spontaneous()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && OwnerOf(widget) == this && GridWithContextMenu(widget))
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != this && OwnerOf(widget) == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F1 && key->modifiers().testFlag(Qt::ControlModifier)) {
                if (g_helpEditorOpener)
                    g_helpEditorOpener();
                return true;
            }
            // Shift+F10 and the menu key open a grid's context menu at its current cell.
            const bool menuKey = (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)
                || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
            if (menuKey && OpenContextMenuAtCell(widget))
                return true;
            // F10 goes to the menu bar of the window the focus is in.
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier && OpenMenuBar(this))
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // A cell editor takes its Enter itself (it commits and moves to the next column).
                for (QWidget *w = widget->parentWidget(); w && w != this; w = w->parentWidget())
                    if (qobject_cast<QAbstractItemView *>(w))
                        return false;
                return handleEnterKey(key);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrBase::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && handleEnterKey(event))
        return;
    // The window itself has the key when no control of it has the focus (its last child window
    // just closed): F10 opens its menu bar all the same.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier && OpenMenuBar(this))
        return;
    QMainWindow::keyPressEvent(event);
}

bool TfrBase::handleEnterKey(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || OwnerOf(focus) != this)
        return false;
    // Memos keep their Enter; grids move to the next column themselves.
    if (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<DbGrid *>(focus))
        return false;
    // A cell editor commits on Enter (its editor sits in the view's viewport).
    for (QWidget *w = focus->parentWidget(); w && w != this; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return false;
    focusNextPrevChild(!event->modifiers().testFlag(Qt::ShiftModifier));
    return true;
}
