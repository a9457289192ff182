/*
 * Holds a window while long work runs in it. The private part is a QObject that disables the
 * window's direct controls, descends into plain containers and into widgets holding a kept one,
 * remembers the focused widget, and installs itself as an application-wide event filter. The
 * filter drops user input and shortcuts aimed at the window, turns a close request or Escape in a
 * dialog into a note, and lets kept widgets and read-only text through. On destruction it removes
 * the filter, re-enables what it disabled and carries out a noted close. A static set of held
 * windows makes a second guard on the same window inert and answers isBusy.
 */
#include "BusyWindow.h"

#include "ProgramEnd.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace {

// Windows held by an active guard. Only the outer guard registers, so nested guards on the same
// window find it here and stay inactive.
QSet<const QWidget *> &HeldWindows()
{
    static QSet<const QWidget *> held;
    return held;
}

// Only these event types are dropped. Paint, resize, focus and timer events keep passing, so the
// window still redraws its progress.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

// Read-only text may take clicks and wheel events, so a log can be scrolled during the work;
// allowsInput checks this on each ancestor.
bool IsReadOnlyText(const QWidget *w)
{
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return text->isReadOnly();
    if (auto *text = qobject_cast<const QPlainTextEdit *>(w))
        return text->isReadOnly();
    return false;
}

// Shows how the work goes; a read-only log may still be scrolled and read.
bool IsDisplay(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QProgressBar *>(w) || IsReadOnlyText(w);
}

// Holds other widgets and takes no input of its own: its children are looked at one by one, so
// the labels and progress bars in it keep showing the run as they are.
bool IsContainer(const QWidget *w)
{
    // The meta-object must match exactly: a subclass of QWidget or QFrame may be a control of its
    // own, so only the plain classes count as containers.
    const QMetaObject *meta = w->metaObject();
    if (meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject)
        return true;
    // A checkable group box takes input through its own check box and is disabled as a whole.
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return !box->isCheckable();
    return qobject_cast<const QStatusBar *>(w) || qobject_cast<const QSplitter *>(w)
        || qobject_cast<const QStackedWidget *>(w) || qobject_cast<const QTabWidget *>(w);
}

} // namespace

class BusyWindow::Private : public QObject
{
public:
    Private(QWidget *window, std::initializer_list<QObject *> keepUsable);
    ~Private() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keep(QObject *object);
    bool holdsKept(const QWidget *w) const;
    bool allowsInput(const QWidget *w) const;
    bool isWindowsShortcut(const QObject *receiver) const;
    void disableControls(QWidget *parent);
    void restore();

    // Set only when this guard took the window; null means it was already held, and the destructor
    // then does nothing.
    const QWidget *m_held = nullptr;
    QPointer<QWidget> m_window;
    // The widget that had focus when the guard began; disabling may move focus away, and restore
    // puts it back.
    QPointer<QWidget> m_focus;
    QSet<const QObject *> m_keptActions;
    QSet<const QWidget *> m_keptWidgets;
    // QPointer, so widgets deleted during the work are skipped on restore.
    std::vector<QPointer<QWidget>> m_disabled;
    // Set by a close event or Escape while held; the destructor closes the window afterwards.
    bool m_closeRequested = false;
};

BusyWindow::Private::Private(QWidget *window, std::initializer_list<QObject *> keepUsable)
{
    if (!window || HeldWindows().contains(window))
        return;
    m_held = window;
    m_window = window;
    HeldWindows().insert(window);
    // Kept objects are collected before disabling, because disableControls skips them and descends
    // into their ancestors.
    for (QObject *object : keepUsable)
        keep(object);
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == window || window->isAncestorOf(focus)))
        m_focus = focus;
    disableControls(window);
    // Installed last and on the whole application, so it also sees shortcut events delivered to
    // actions.
    qApp->installEventFilter(this);
}

BusyWindow::Private::~Private()
{
    if (!m_held)
        return;
    // The filter goes first, so the re-enabling and the queued close are neither dropped as input
    // nor refused as a held close.
    qApp->removeEventFilter(this);
    HeldWindows().remove(m_held);
    restore();
    if (m_closeRequested && m_window) {
        // After the handler that did the work has returned: the close runs its usual course then.
        QTimer::singleShot(0, m_window, [window = m_window.data()] {
            if (!window->isHidden())
                window->close();
        });
    }
}

void BusyWindow::Private::keep(QObject *object)
{
    if (object == m_window)
        return;
    if (auto *action = qobject_cast<QAction *>(object)) {
        // Its buttons stay usable; its menus stay closed with the menu bar.
        m_keptActions.insert(action);
        // Only tool buttons whose default action is this one are kept; menu entries stay blocked.
        for (QObject *user : action->associatedObjects())
            if (auto *button = qobject_cast<QToolButton *>(user); button && button->defaultAction() == action)
                m_keptWidgets.insert(button);
    } else if (auto *widget = qobject_cast<QWidget *>(object)) {
        m_keptWidgets.insert(widget);
    }
}

bool BusyWindow::Private::holdsKept(const QWidget *w) const
{
    // A disabled parent disables its children, so a widget with a kept descendant must stay
    // enabled and be handled child by child.
    for (const QWidget *kept : m_keptWidgets)
        if (w->isAncestorOf(kept))
            return true;
    return false;
}

bool BusyWindow::Private::allowsInput(const QWidget *w) const
{
    // Walks up from the target to the window: a kept or read-only ancestor lets the input through,
    // and reaching the window first blocks it. A label inside a kept cancel button passes; a line
    // edit in the window does not.
    for (; w; w = w->parentWidget()) {
        if (m_keptWidgets.contains(w) || IsReadOnlyText(w))
            return true;
        if (w == m_window)
            return false;
    }
    return false;
}

bool BusyWindow::Private::isWindowsShortcut(const QObject *receiver) const
{
    if (m_keptActions.contains(receiver))
        return false;
    // An action owned by the window, or used by a widget inside it, counts as the window's.
    for (const QObject *o = receiver; o; o = o->parent())
        if (o == m_window)
            return true;
    if (auto *action = qobject_cast<const QAction *>(receiver))
        for (const QObject *user : action->associatedObjects())
            if (auto *widget = qobject_cast<const QWidget *>(user); widget && (widget == m_window || m_window->isAncestorOf(widget)))
                return true;
    return false;
}

void BusyWindow::Private::disableControls(QWidget *parent)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Dialogs and popups of the window are windows of their own.
        if (w->isWindow() || m_keptWidgets.contains(w))
            continue;
        if (holdsKept(w) || IsContainer(w)) {
            disableControls(w);
            continue;
        }
        // A widget with WA_ForceDisabled was disabled explicitly beforehand; leaving it out of
        // m_disabled keeps restore from enabling it.
        if (IsDisplay(w) || w->testAttribute(Qt::WA_ForceDisabled))
            continue;
        w->setEnabled(false);
        m_disabled.emplace_back(w);
    }
}

void BusyWindow::Private::restore()
{
    for (const QPointer<QWidget> &w : m_disabled) {
        if (!w)
            continue;
        // A button of an action shows the state the work left the action in.
        auto *button = qobject_cast<QToolButton *>(w.data());
        // A tool button whose action the work disabled comes back disabled; every other widget
        // comes back enabled.
        w->setEnabled(button && button->defaultAction() ? button->defaultAction()->isEnabled() : true);
    }
    QWidget *focus = QApplication::focusWidget();
    // Focus goes back only when it is now nowhere or still inside the window, so focus the user
    // moved to another window is not taken away.
    if (m_focus && m_window && m_focus->isEnabled() && m_focus->isVisible()
        && (!focus || focus == m_window || m_window->isAncestorOf(focus)))
        m_focus->setFocus();
}

bool BusyWindow::Private::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A window destroyed during the work leaves the filter passing everything.
    if (!m_window)
        return false;
    // The window's actions do not run by their keys either.
    if (type == QEvent::Shortcut)
        return isWindowsShortcut(watched);
    if (!watched->isWidgetType())
        return false;
    // The close is refused but remembered, so the destructor can carry it out.
    if (watched == m_window && type == QEvent::Close) {
        m_closeRequested = true;
        event->ignore();
        return true;
    }
    if (!IsUserInput(type))
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w != m_window && !m_window->isAncestorOf(w))
        return false;
    // Escape would close a dialog without a close event.
    if (type == QEvent::KeyPress && qobject_cast<QDialog *>(m_window)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_closeRequested = true;
        return true;
    }
    // Returning true drops the event.
    return !allowsInput(w);
}

// m_job is declared before d and is therefore destroyed after it, so the job counts as running
// until the window has been restored.
BusyWindow::BusyWindow(QWidget *window, std::initializer_list<QObject *> keepUsable)
    : m_job(std::make_unique<RunningJob>(window->windowTitle()))
    , d(std::make_unique<Private>(window, keepUsable))
{
}

BusyWindow::~BusyWindow() = default;

bool BusyWindow::isBusy(const QWidget *window)
{
    // Also true while an inner, inactive guard exists, since only the outer one registers.
    return HeldWindows().contains(window);
}
