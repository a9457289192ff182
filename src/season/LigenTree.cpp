/*
 * Runs a node drag entirely inside the tree from mouse and key events. A left press records the
 * pressed index. A move past the drag distance starts the drag with the current node as its
 * source. From then on, showDrag asks dragOver at each pointer position, sets the cursor and runs
 * an edge-scroll timer, while a release ends the drag and hands an allowed drop to dragDrop. Every
 * path out of a drag goes through endDrag, which resets the shared drag state.
 */
#include "LigenTree.h"

#include "GuardedConnect.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// Pixels at the upper and lower edge where a drag scrolls the tree.
constexpr int kScrollMargin = 16;
} // namespace

LigenTree::LigenTree(QWidget *parent)
    : QTreeWidget(parent)
{
    // While the pointer stays within the scroll margin, the timer scrolls one single step every 50
    // ms.
    m_scroll.setInterval(50);
    GuardedConnect(&m_scroll, &QTimer::timeout, this, [this] { scrollStep(); });
}

Qt::KeyboardModifiers LigenTree::KeysOf(Qt::KeyboardModifiers eventKeys)
{
    return eventKeys | Ui().keyboardModifiers();
}

QTreeWidgetItem *LigenTree::sourceNode() const
{
    return m_source.isValid() ? itemFromIndex(m_source) : nullptr;
}

void LigenTree::mousePressEvent(QMouseEvent *event)
{
    // A press of any button during a drag cancels the drag and is not passed on.
    if (m_dragging) {
        endDrag();
        return;
    }
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *target = itemAt(pos);
    // A press beside the caption (the branch's sign) opens or closes the node and moves nothing.
    if (target && target != currentItem() && pos.x() >= visualItemRect(target).left() && movesNeedCare
        && movesNeedCare()) {
        // Clearing the pressed index means no drag can start from this press.
        m_pressed = QPersistentModelIndex();
        setCurrentItem(target);
        return;
    }
    QTreeWidget::mousePressEvent(event);
    // Only a left press can later start a drag; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(pos)) : QPersistentModelIndex();
    m_pressPos = pos;
}

void LigenTree::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed.isValid()) {
        m_pressed = QPersistentModelIndex();
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The base class would make every node under the pointer current while the button is held.
    if (!m_dragging) {
        // Short moves are swallowed, so the base class never sees them either.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        // The node being dragged is the focused one.
        m_source = currentIndex();
        // Without a current node there is nothing to drag, so this press is disarmed for good.
        if (!m_source.isValid()) {
            m_pressed = QPersistentModelIndex();
            return;
        }
        m_dragging = true;
    }
    showDrag(pos, KeysOf(event->modifiers()));
}

void LigenTree::mouseReleaseEvent(QMouseEvent *event)
{
    const bool dropping = m_dragging && event->button() == Qt::LeftButton;
    const QPoint pos = event->position().toPoint();
    const Qt::KeyboardModifiers keys = KeysOf(event->modifiers());
    // Source and permission are read before endDrag clears the source index.
    QTreeWidgetItem *source = sourceNode();
    const bool allowed = dropping && allowedAt(pos, keys);
    QTreeWidgetItem *target = itemAt(pos);
    endDrag();
    m_pressed = QPersistentModelIndex();
    QTreeWidget::mouseReleaseEvent(event);
    // The drop runs only after the base class has finished its release handling.
    if (allowed && dragDrop)
        RunGuarded([&] { dragDrop(source, target, keys); });
}

void LigenTree::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging) {
        // During a drag only Escape and Ctrl act; Ctrl re-tests the drop at the last position, so
        // the cursor switches between copy and move without moving the pointer.
        if (event->key() == Qt::Key_Escape)
            endDrag();
        else if (event->key() == Qt::Key_Control)
            showDrag(m_lastPos, KeysOf(event->modifiers()));
        return;
    }
    QTreeWidget::keyPressEvent(event);
    // The window may have put the current node back while the view moved; the view's selection
    // of the node it moved to must not outlast that.
    if (QTreeWidgetItem *current = currentItem(); current && !(selectedItems().size() == 1 && current->isSelected()))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void LigenTree::keyReleaseEvent(QKeyEvent *event)
{
    if (m_dragging && event->key() == Qt::Key_Control) {
        showDrag(m_lastPos, KeysOf(event->modifiers()));
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

bool LigenTree::allowedAt(const QPoint &pos, Qt::KeyboardModifiers keys)
{
    QTreeWidgetItem *source = sourceNode();
    QTreeWidgetItem *target = itemAt(pos);
    // With no source, no node under the pointer or no dragOver callback, the drop is forbidden.
    return source && target && dragOver && dragOver(source, target, keys);
}

void LigenTree::showDrag(const QPoint &pos, Qt::KeyboardModifiers keys)
{
    m_lastPos = pos;
    m_lastKeys = keys;
    const bool allowed = allowedAt(pos, keys);
    viewport()->setCursor(!allowed ? Qt::ForbiddenCursor
                                   : keys.testFlag(Qt::ControlModifier) ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    // Example with a viewport 300 pixels high: y 10 gives -1 (up), y 290 gives 1 (down), y 150
    // gives 0 and stops the timer.
    m_scrollDirection = pos.y() < kScrollMargin ? -1 : pos.y() > viewport()->height() - kScrollMargin ? 1 : 0;
    if (m_scrollDirection != 0 && !m_scroll.isActive())
        m_scroll.start();
    else if (m_scrollDirection == 0)
        m_scroll.stop();
}

void LigenTree::scrollStep()
{
    // The timer stops itself once the drag has ended or the pointer has left the margin.
    if (!m_dragging || m_scrollDirection == 0) {
        m_scroll.stop();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + m_scrollDirection * bar->singleStep());
    // After scrolling, another node may lie under the same position, so the drop is tested again.
    showDrag(m_lastPos, m_lastKeys);
}

void LigenTree::endDrag()
{
    m_dragging = false;
    // Clearing the source makes sourceNode null, so allowedAt refuses until a new drag starts.
    m_source = QPersistentModelIndex();
    m_scrollDirection = 0;
    m_scroll.stop();
    viewport()->unsetCursor();
}
