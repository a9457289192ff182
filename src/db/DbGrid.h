#pragma once

#include "EditableQuery.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

class QLineEdit;

#include <utility>

class IniFile;

// Cell editor for a column with a fixed list of stored values and their texts.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using Choices = QVector<std::pair<QVariant, QString>>;
    ChoiceDelegate(Choices choices, QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    const Choices &choices() const { return m_choices; }

private:
    Choices m_choices;
};

// Cell editor for a key column whose choices come from a query (key column, text column).
class LookupDelegate : public ChoiceDelegate
{
public:
    LookupDelegate(Connection &connection, const QString &sql, QObject *parent = nullptr);
};

// The grid's own cell editor. Numbers, dates and times are typed as plain text and taken when
// the cell is left: a text the column cannot take is refused naming the field (DbGrid keeps the
// cursor in the cell), so nothing typed is dropped or changed on the way. Texts are no longer
// than their column.
class FieldDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Why the cell cannot take what its editor holds, naming the field; empty when it can.
    virtual QString refusal(QWidget *editor, const QModelIndex &index) const;

    // A column of an EditableQuery whose values are typed as text and converted: numbers,
    // dates, times.
    static bool isTypedColumn(const QModelIndex &index);
    // The cell an editor of this delegate was opened on.
    static QModelIndex cellOf(const QWidget *editor);
};

// Cell editor for numbers with at most this many decimals (German comma).
class NumberDelegate : public FieldDelegate
{
public:
    NumberDelegate(int decimals, QObject *parent = nullptr);
    QString refusal(QWidget *editor, const QModelIndex &index) const override;

private:
    int m_decimals;
};

// Limits a line edit to what a column of the query takes: a validator for numbers, the
// column's length for texts.
void ApplyColumnLimits(QLineEdit *edit, const EditableQuery *query, int column);

// The data grid of the list windows: shows an EditableQuery, follows and sets its current
// row, colours by the query's state, moves to the next column on Enter.
class DbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DbGrid(QWidget *parent = nullptr);
    using QTableView::edit;

    void setQuery(EditableQuery *query);
    EditableQuery *query() const { return m_query; }

    // Visible columns in this order with these widths; the others are hidden.
    void setColumns(const QVector<std::pair<QString, int>> &columnsAndWidths);
    // The delegate of a column by its name; it also takes effect when the query gets its
    // columns only later (opened after this call) or anew (another SQL).
    void setColumnDelegate(const QString &column, QAbstractItemDelegate *delegate);
    int columnOf(const QString &name) const;
    // The first (or last) visible column in the order shown; -1 without columns.
    int edgeColumn(bool first) const;

    // A column is never narrower than this text needs (its widest value), whatever width its
    // layout gives it.
    void setColumnMinimumText(const QString &column, const QString &widest);

    // Column order, widths and visibility under a section of "FormDefaults.ini".
    void saveLayout(IniFile &ini, const QString &section) const;
    // False when the section holds no layout.
    bool restoreLayout(const IniFile &ini, const QString &section);

    // Writes a cell editor still open into the query and closes it: a click on a tool button
    // takes no focus, so "Bestätigen" would otherwise post without the value just typed. A value
    // the cell refuses ends the caller silently (the refusal has been shown).
    void commitEdit();
    // Opens again the cell last typed in (its editor closed by commitEdit, a click, Tab), with
    // the row's value and the caret at its end, while the cursor still stands on it in the edited
    // row: the row was kept (a refused move, "Nein" to the close question). Waits until the box
    // over the window has closed.
    void reopenTakenCell();

    // The user moves the cursor to another row (keys, a click, the vertical header): the rows
    // being edited are left first (EditableQuery::leaveRow) and `target` becomes the same row
    // found again by its key. False when a row stays in edit: the cursor, the highlight and the
    // edit stay where they are.
    bool leaveRowFor(QModelIndex &target);
    // Closes a cell editor still open without writing what it holds.
    void discardEdit();
    // Opens the text editor of the cell with its first `keep` characters left out of the selection
    // and the rest selected to be typed over, the caret at the end (nothing selected when `keep`
    // covers the text). The editor is the cell's own, so this also holds while a message box or
    // dialog that just closed still has the focus; null when the cell opens no text editor.
    QLineEdit *editCellText(const QModelIndex &cell, int keep);

    // The colour the query's state asks for.
    static QColor stateColour(EditableQuery::State state);

signals:
    // A double-click on a row (the selection pickers take the row over).
    void rowActivated(int row);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void followQueryRow(int row);
    void applyStateColour();

    void applyColumns();
    void applyColumnDelegates();
    // Room for a column's title.
    int titleWidth(int logical) const;
    // Room for the widest value given for a column, 0 when none is given.
    int valueWidth(int logical) const;
    // The next (or previous) visible column of the current row; false in the last (first) one.
    bool moveToNextColumn(bool back);

    // The editor whose value was refused stays open on its cell until it takes a value or Escape.
    bool keepsRefusedEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) const;
    void returnToRefusedCell();

    EditableQuery *m_query = nullptr;
    bool m_syncing = false;
    bool m_leaving = false;      // a row is being left: the moves meanwhile are the program's
    QPersistentModelIndex m_takenCell; // the cell last typed in while its row is edited
    QPointer<QWidget> m_refusedEditor;
    bool m_refusing = false;     // the refusal is on the screen
    bool m_refusalShown = false; // ... or was, while the event that left the cell is handled
    QVector<std::pair<QString, int>> m_columns; // the layout given, kept across re-opens
    QVector<std::pair<QString, QPointer<QAbstractItemDelegate>>> m_columnDelegates;
    QHash<QString, QString> m_widestValues;
};
