#pragma once

#include "AppFixture.h"
#include "DbGrid.h"

#include <QAction>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Drives the real widgets the way a user does: mouse clicks on buttons and cells, keys typed
// into fields. Only the database is read directly, and only to check the outcome.
namespace Drive {

// Lets queued work (deferred commits, repaints) run.
void Settle();
// Clicks the visible button of an action (tool bar, push button); an action that only sits in
// a menu or behind a tool bar's overflow arrow is chosen as from its menu.
void Click(QAction *action);
void Click(QAbstractButton *button);
// Clicks into the edit of a column inside `within`, replaces its text by typing.
void Type(QWidget *within, const QString &column, const QString &text);
// Presses a key in the edit of a column.
void Key(QWidget *within, const QString &column, int key);
// The row of the grid whose column shows text; -1 when none does.
int RowOf(DbGrid *grid, const QString &column, const QString &text);
void ClickCell(DbGrid *grid, int row, const QString &column = QString());
void DoubleClickCell(DbGrid *grid, int row, const QString &column = QString());
// Types into the cell editor open in the grid and moves on with Tab (or not, for the last cell).
void TypeCell(DbGrid *grid, const QString &text, bool tab);
// The text field that has the focus (a cell editor may wrap it, as a spin box does); null when
// the focus is in none.
QLineEdit *FocusedEdit();
// Drags a node of the tree with the mouse and drops it on another.
void DragNode(QTreeWidget *tree, QTreeWidgetItem *from, QTreeWidgetItem *to);

// In the next picker of type Window: Enter in its search form lists the rows, a click chooses
// the row whose column shows text, "Übernehmen" takes it over.
template <typename Window>
void PickRow(const QString &column, const QString &text);

} // namespace Drive

#include "ListBase.h"

#include <gtest/gtest.h>

template <typename Window>
void Drive::PickRow(const QString &column, const QString &text)
{
    AppFixture::whenModal<Window>([column, text](Window *w) {
        Key(w, column, Qt::Key_Return);
        const int row = RowOf(w->gr1, column, text);
        if (row < 0) {
            ADD_FAILURE() << "no row " << text.toStdString() << " in " << w->objectName().toStdString();
            w->close();
            return;
        }
        ClickCell(w->gr1, row, column);
        Click(w->acUebernehmen);
        if (w->isVisible()) {
            ADD_FAILURE() << "the picker stayed open";
            w->close();
        }
    });
}
