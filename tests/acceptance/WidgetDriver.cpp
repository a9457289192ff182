/*
 * Simulates user input on the application's real widgets for acceptance tests: each helper sends
 * mouse or key events through QTest, then calls Settle so the next check sees the results of
 * queued work. Fields and cells are found by column name, used as a line edit's object name or a
 * grid column. RowOf alone reads the grid's query. Failures are gtest assertions, and a fatal one
 * ends the helper early.
 */
#include "WidgetDriver.h"

#include "DbControls.h"
#include "Errors.h"
#include "UserInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace Drive {

void Settle()
{
    // Each pass also handles events posted by handlers of the previous pass, so work deferred up
    // to three steps deep has run on return.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void Click(QAction *action)
{
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString() << " is disabled";
    // A visible button of the action is clicked with the mouse, so the same press, release and
    // signal path runs as for a user. Only when no button is visible is the action triggered
    // directly.
    for (QObject *object : action->associatedObjects()) {
        auto *button = qobject_cast<QAbstractButton *>(object);
        if (button && button->isVisible()) {
            Click(button);
            return;
        }
    }
    // As the application object does for a click: a silent abort ends quietly, an error is shown.
    try {
        // trigger runs the connected slots synchronously, so exceptions thrown by them arrive in
        // the handlers below.
        action->trigger();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        Ui().error(ExceptionText(e));
    }
    Settle();
}

void Click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
}

QLineEdit *FocusedEdit()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        return edit;
    // A spin box or similar widget keeps its line edit as a child. The first descendant line edit
    // is returned, or null when there is none.
    return focus->findChild<QLineEdit *>();
}

void DragNode(QTreeWidget *tree, QTreeWidgetItem *from, QTreeWidgetItem *to)
{
    QWidget *viewport = tree->viewport();
    const QPoint a = tree->visualItemRect(from).center();
    const QPoint b = tree->visualItemRect(to).center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, a);
    // Moving beyond the drag distance before heading for the target makes the view start a drag,
    // instead of treating the press as a click.
    QTest::mouseMove(viewport, a + QPoint(0, QApplication::startDragDistance() + 1));
    QTest::mouseMove(viewport, b);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, b);
    Settle();
}

namespace {
QLineEdit *EditOf(QWidget *within, const QString &column)
{
    // Fields are matched by object name. Hidden widgets with the same name are skipped, and the
    // first visible one is returned.
    for (auto *edit : within->findChildren<QLineEdit *>(column))
        if (edit->isVisible())
            return edit;
    return nullptr;
}

QPoint CellCentre(DbGrid *grid, int row, const QString &column)
{
    // An empty or unknown column falls back to the leftmost column on screen. The loop then walks
    // visual positions until it reaches a column that is not hidden.
    int logical = column.isEmpty() ? -1 : grid->columnOf(column);
    if (logical < 0)
        logical = grid->horizontalHeader()->logicalIndex(0);
    for (int visual = 0; logical >= 0 && grid->isColumnHidden(logical); ++visual)
        logical = grid->horizontalHeader()->logicalIndex(visual);
    const QModelIndex cell = grid->model()->index(row, logical);
    // Scrolling first keeps the cell inside the viewport, so the centre of visualRect is a point a
    // click reaches.
    grid->scrollTo(cell);
    return grid->visualRect(cell).center();
}
} // namespace

void Type(QWidget *within, const QString &column, const QString &text)
{
    QLineEdit *edit = EditOf(within, column);
    ASSERT_NE(edit, nullptr) << "no field " << column.toStdString();
    ASSERT_FALSE(edit->isReadOnly()) << column.toStdString() << " is read-only";
    // The click gives the field focus, and Ctrl+A then Delete clears the old text. The check below
    // fails if the field changed what was typed.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    EXPECT_EQ(edit->text(), text) << column.toStdString();
}

void Key(QWidget *within, const QString &column, int key)
{
    QLineEdit *edit = EditOf(within, column);
    ASSERT_NE(edit, nullptr) << "no field " << column.toStdString();
    QTest::keyClick(edit, Qt::Key(key));
    Settle();
}

int RowOf(DbGrid *grid, const QString &column, const QString &text)
{
    EditableQuery *query = grid->query();
    // Fetching every row first makes rows beyond those already loaded searchable. The first row
    // with the text wins.
    query->fetchAll();
    const int c = query->columnIndex(column);
    for (int row = 0; row < query->rowCount(); ++row)
        if (query->index(row, c).data().toString() == text)
            return row;
    return -1;
}

void ClickCell(DbGrid *grid, int row, const QString &column)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, row, column));
    Settle();
}

void DoubleClickCell(DbGrid *grid, int row, const QString &column)
{
    const QPoint at = CellCentre(grid, row, column);
    // A double-click is a press and release followed by a double-click event, as the system sends it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle();
}

void TypeCell(DbGrid *grid, const QString &text, bool tab)
{
    QWidget *editor = nullptr;
    // A cell editor sits as a direct child of the viewport. The last visible one found is taken.
    for (auto *child : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            editor = child;
    ASSERT_NE(editor, nullptr) << "no cell editor open";
    // Ctrl+A selects the editor's text, so the typed text replaces it. Tab commits the cell and
    // moves on.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    if (tab)
        QTest::keyClick(editor, Qt::Key_Tab);
    Settle();
}

} // namespace Drive
