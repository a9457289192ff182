#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// The league tree. A node is dragged with the left mouse button and dropped on another node of
// the same tree; the window says which drops are allowed and carries them out. The drag stays
// inside the widget, so it behaves the same on every platform and on a screen without a display.
class LigenTree : public QTreeWidget
{
public:
    explicit LigenTree(QWidget *parent = nullptr);

    using DropTest = std::function<bool(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers keys)>;
    using DropHandler = std::function<void(QTreeWidgetItem *source, QTreeWidgetItem *target, Qt::KeyboardModifiers keys)>;
    DropTest dragOver;
    DropHandler dragDrop;
    // While this holds, a press on another node only makes that node current: the window's
    // answer to the move (it may put the highlight back) is then the last word, which the
    // view's own selection after the press would otherwise overrule.
    std::function<bool()> movesNeedCare;

    bool isDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Keys held at an event; the interaction layer knows keys the event may not carry.
    static Qt::KeyboardModifiers KeysOf(Qt::KeyboardModifiers eventKeys);
    QTreeWidgetItem *sourceNode() const;
    bool allowedAt(const QPoint &pos, Qt::KeyboardModifiers keys);
    void showDrag(const QPoint &pos, Qt::KeyboardModifiers keys);
    void endDrag();
    void scrollStep();

    QPersistentModelIndex m_pressed;
    QPersistentModelIndex m_source;
    QPoint m_pressPos;
    QPoint m_lastPos;
    Qt::KeyboardModifiers m_lastKeys = Qt::NoModifier;
    bool m_dragging = false;
    int m_scrollDirection = 0;
    QTimer m_scroll;
};
