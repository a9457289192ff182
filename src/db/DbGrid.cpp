/*
 * Provides item delegates for choice lists, lookup lists and typed fields, plus a table view bound
 * to an EditableQuery. DbGrid installs a RowGate selection model, so every move of the current
 * cell passes through leaveRowFor; this makes the query leave an edited row first, and the query
 * may refuse. Editors commit through commitData, which asks the column's FieldDelegate for a
 * refusal. A refused editor is kept open in m_refusedEditor, and the cursor is sent back to it.
 * m_syncing keeps the view's current index and the query's current row from echoing each other.
 * The column layout in m_columns survives model resets and can be saved to and restored from an
 * IniFile.
 */
#include "DbGrid.h"

#include "DbMessages.h"
#include "GuardedConnect.h"
#include "IniFile.h"
#include "Query.h"
#include "ReleaseGuard.h"
#include "UserInteraction.h"
#include "Wexllib.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <limits>

// ---------------------------------------------------------------- delegates

ChoiceDelegate::ChoiceDelegate(Choices choices, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_choices(std::move(choices))
{
}

// A stored value maps to its caption by string comparison; null never matches. An unmatched value
// gets the default text.
QString ChoiceDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    for (const auto &[stored, text] : m_choices)
        if (stored.toString() == value.toString() && !value.isNull())
            return text;
    return QStyledItemDelegate::displayText(value, locale);
}

// Items carry the stored value as data, so currentData gives back what goes into the model.
QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (const auto &[stored, text] : m_choices)
        combo->addItem(text, stored);
    return combo;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QVariant stored = index.data(Qt::EditRole);
    const QString value = stored.toString();
    // A value that is none of the choices (an empty cell) shows no choice, not the first one.
    combo->setCurrentIndex(-1);
    // The loop does not run for a null value. Among equal values, the last match wins.
    for (int i = 0; i < combo->count() && !stored.isNull(); ++i)
        if (combo->itemData(i).toString() == value)
            combo->setCurrentIndex(i);
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // With no choice made (index -1), the model is left unchanged, so an empty cell stays empty.
    if (combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}

namespace {
// Column 0 of the result is the stored value and column 1 the caption. The query runs once, when
// the delegate is built, so the list is fixed for the delegate's life.
ChoiceDelegate::Choices ReadChoices(Connection &connection, const QString &sql)
{
    ChoiceDelegate::Choices choices;
    Query q(connection, sql);
    q.open();
    while (q.next())
        choices.append({q.value(0), q.value(1).toString()});
    return choices;
}
} // namespace

LookupDelegate::LookupDelegate(Connection &connection, const QString &sql, QObject *parent)
    : ChoiceDelegate(ReadChoices(connection, sql), parent)
{
}

void ApplyColumnLimits(QLineEdit *edit, const EditableQuery *query, int column)
{
    // A null query or an out-of-range column leaves the edit untouched.
    if (!query || column < 0 || column >= query->columnCountTotal())
        return;
    const EditableQuery::Column &c = query->column(column);
    // Search criteria may hold ranges and patterns: only an edited row is limited.
    if (!query->isEditing())
        return;
    if (EditableQuery::isIntegerType(c.type)) {
        // Optional spaces around an optional minus sign and at most 18 digits. Any such number
        // fits in a signed 64-bit integer.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*-?\\d{0,18}\\s*")), edit));
    } else if (EditableQuery::isFloatType(c.type)) {
        auto *validator = new QDoubleValidator(edit);
        // Standard notation with the default locale: the decimal separator is the locale's, and
        // exponents are not accepted.
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale());
        edit->setValidator(validator);
    } else if (c.length > 0) {
        edit->setMaxLength(c.length);
    }
}

namespace {
// Each editor holds its cell as a persistent index, so cellOf still finds the right cell after
// rows are inserted or removed.
const char *const kCellProperty = "tnxCell";
} // namespace

// True only for integer, float, date, date-time and time columns of an EditableQuery model. Any
// other model gives false.
bool FieldDelegate::isTypedColumn(const QModelIndex &index)
{
    const auto *query = qobject_cast<const EditableQuery *>(index.model());
    if (!query || index.column() < 0 || index.column() >= query->columnCountTotal())
        return false;
    const QMetaType::Type type = query->column(index.column()).type;
    return EditableQuery::isIntegerType(type) || EditableQuery::isFloatType(type) || type == QMetaType::QDate
        || type == QMetaType::QDateTime || type == QMetaType::QTime;
}

QModelIndex FieldDelegate::cellOf(const QWidget *editor)
{
    // A null editor, or one this delegate did not create, gives an invalid index.
    return editor ? QModelIndex(editor->property(kCellProperty).value<QPersistentModelIndex>()) : QModelIndex();
}

QWidget *FieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    if (isTypedColumn(index)) {
        // No validator: a key it would drop would vanish without a word.
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only a line-edit default editor gets the column's limits.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            ApplyColumnLimits(line, qobject_cast<const EditableQuery *>(index.model()), index.column());
    }
    if (editor)
        editor->setProperty(kCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

void FieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !isTypedColumn(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The text as the cell shows it ("12.03.1990", "371,5"), not the value's own form.
    const QString text = VariantText(index.data(Qt::EditRole));
    // Equal text is not set again, which keeps the cursor and selection.
    if (text != line->text())
        line->setText(text);
}

void FieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !isTypedColumn(index)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The query converts the text; a two-digit year is expanded only now, as the cell is left.
    model->setData(index, line->text(), Qt::EditRole);
}

// An empty result means the text is accepted. Editors other than line edits, and models other than
// EditableQuery, are never refused here.
QString FieldDelegate::refusal(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const auto *query = qobject_cast<const EditableQuery *>(index.model());
    if (!line || !query)
        return QString();
    return query->inputRefusal(index.column(), line->text());
}

NumberDelegate::NumberDelegate(int decimals, QObject *parent)
    : FieldDelegate(parent)
    , m_decimals(decimals)
{
}

QString NumberDelegate::refusal(QWidget *editor, const QModelIndex &index) const
{
    const QString refused = FieldDelegate::refusal(editor, index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!refused.isEmpty() || !line)
        return refused;
    // After the base check, this counts the characters after the last locale decimal point. With 2
    // decimals and a comma, "371,505" has the comma at index 3 and 7 - 3 - 1 = 3 > 2, so it is
    // refused. "371,5" gives 1 and passes, and text without a point always passes.
    const QString text = line->text().trimmed();
    const qsizetype point = text.lastIndexOf(QLocale().decimalPoint());
    if (point < 0 || text.size() - point - 1 <= m_decimals)
        return QString();
    const auto *query = qobject_cast<const EditableQuery *>(index.model());
    // The message names the query's field caption, or else the header title.
    const QString field = query ? query->fieldCaption(query->column(index.column()).name)
                                : index.model()->headerData(index.column(), Qt::Horizontal).toString();
    return NotANumberMessage(field, text);
}

// ---------------------------------------------------------------- grid

namespace {
// Marks editors that already have the grid as their event filter, so edit() installs it once per
// editor.
const char *const kWatchedEditor = "tnxWatchedEditor";

// The grid's selection model: the cursor leaves a row being edited only as the user's move does
// (the row is left first, DbGrid::leaveRowFor), and the highlight stands on the cursor's row only,
// so that what is typed next goes into the row the user sees.
class RowGate : public QItemSelectionModel
{
public:
    RowGate(DbGrid *grid, QAbstractItemModel *model)
        : QItemSelectionModel(model, grid)
        , m_grid(grid)
    {
    }

    using QItemSelectionModel::select;

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        QModelIndex target = index;
        // leaveRowFor may redirect the target to where the row now stands, or refuse the move. A
        // refused move is dropped without touching the current index.
        if (!m_grid->leaveRowFor(target))
            return;
        QItemSelectionModel::setCurrentIndex(target, command);
    }

    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        // Select or Toggle with any index outside the current row, or with no current cell, is
        // replaced by selecting just the current cell. Clear and other commands pass through
        // unchanged.
        if (command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)) {
            const QModelIndex current = currentIndex();
            const QModelIndexList chosen = selection.indexes();
            const bool elsewhere = std::any_of(chosen.cbegin(), chosen.cend(), [&current](const QModelIndex &i) {
                return !current.isValid() || i.row() != current.row();
            });
            if (elsewhere) {
                if (current.isValid())
                    QItemSelectionModel::select(QItemSelection(current, current), QItemSelectionModel::ClearAndSelect);
                return;
            }
        }
        QItemSelectionModel::select(selection, command);
    }

private:
    DbGrid *m_grid;
};
} // namespace

DbGrid::DbGrid(QWidget *parent)
    : QTableView(parent)
{
    // One cell is selected at a time. Editing starts on a double-click, on the edit key, or when
    // any key is typed.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new FieldDelegate(this));
}

void DbGrid::setQuery(EditableQuery *query)
{
    // The old query's signals to the grid and its pending-input hook are removed, so it no longer
    // calls commitEdit.
    if (m_query) {
        disconnect(m_query, nullptr, this, nullptr);
        m_query->removePendingInput(this);
    }
    m_query = query;
    if (model() != query) {
        setModel(query);
        if (query) {
            // setSelectionModel does not delete the model it replaces, so the default one is
            // deleted here. A new RowGate is made only when the model itself changes.
            QItemSelectionModel *plain = selectionModel();
            setSelectionModel(new RowGate(this, query));
            delete plain;
        }
    }
    if (!query)
        return;
    // What an open cell holds goes into the row before the row is left, by whatever move.
    query->addPendingInput(this, [this] { commitEdit(); });
    GuardedConnect(query, &EditableQuery::leaveRefused, this, [this] {
        // Queued, so the reopen runs after the code that refused the leave has returned.
        QMetaObject::invokeMethod(this, &DbGrid::reopenTakenCell, Qt::QueuedConnection);
    });
    GuardedConnect(query, &EditableQuery::currentRowChanged, this, &DbGrid::followQueryRow);
    GuardedConnect(query, &EditableQuery::stateChanged, this, &DbGrid::applyStateColour);
    // A row posted or given up has no cell left to refuse a value.
    GuardedConnect(query, &EditableQuery::stateChanged, this, [this] {
        if (m_query && !m_query->isEditing()) {
            m_refusedEditor = nullptr;
            m_takenCell = QPersistentModelIndex();
        }
    });
    // A re-open resets the header: the layout in use (as the user left it) is put back.
    GuardedConnect(query, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A layout is captured only if one was set (m_columns not empty). Visible columns are
        // taken in visual order with their widths, so applyColumns after the reset restores the
        // user's arrangement.
        if (m_columns.isEmpty() || !m_query)
            return;
        QVector<std::pair<QString, int>> current;
        const QHeaderView *header = horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!isColumnHidden(logical) && logical < m_query->columnCountTotal())
                current.append({m_query->column(logical).name, columnWidth(logical)});
        }
        if (!current.isEmpty())
            m_columns = current;
    });
    GuardedConnect(query, &QAbstractItemModel::modelReset, this, &DbGrid::applyColumns);
    // Columns are applied before the row is followed, so followQueryRow picks from the visible
    // columns.
    applyColumns();
    followQueryRow(query->currentRow());
    applyStateColour();
}

int DbGrid::columnOf(const QString &name) const
{
    return m_query ? m_query->columnIndex(name) : -1;
}

// First or last visible column in visual order, or -1 when every column is hidden.
int DbGrid::edgeColumn(bool first) const
{
    const QHeaderView *header = horizontalHeader();
    const int n = header->count();
    for (int i = 0; i < n; ++i) {
        const int logical = header->logicalIndex(first ? i : n - 1 - i);
        if (!isColumnHidden(logical))
            return logical;
    }
    return -1;
}

void DbGrid::applyColumns()
{
    if (!m_query)
        return;
    // Delegates are matched by name again, since column positions may have moved.
    applyColumnDelegates();
    if (!m_columns.isEmpty()) {
        setColumns(m_columns);
        return;
    }
    // Without a layout, the query's hidden flags apply, and each visible column is widened to fit
    // its title and widest value. A column is never narrowed.
    for (int i = 0; i < m_query->columnCountTotal(); ++i) {
        setColumnHidden(i, m_query->column(i).hidden);
        const int least = std::max(titleWidth(i), valueWidth(i));
        if (!m_query->column(i).hidden && columnWidth(i) < least)
            setColumnWidth(i, least);
    }
}

int DbGrid::titleWidth(int logical) const
{
    // The header's own measure of its title, sort arrow included.
    return horizontalHeader()->sectionSizeHint(logical);
}

int DbGrid::valueWidth(int logical) const
{
    if (!m_query || logical < 0 || logical >= m_query->columnCountTotal())
        return 0;
    // With no widest text registered, the value sets no minimum (0).
    const QString widest = m_widestValues.value(m_query->column(logical).name);
    if (widest.isEmpty())
        return 0;
    // The item delegate keeps a margin on both sides of a cell's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(widest) + 2 * margin + 2;
}

void DbGrid::setColumnMinimumText(const QString &column, const QString &widest)
{
    // Stored under the upper-cased name. Existing columns are widened at once, never narrowed.
    m_widestValues.insert(column.toUpper(), widest);
    const int logical = columnOf(column);
    if (logical >= 0 && columnWidth(logical) < valueWidth(logical))
        setColumnWidth(logical, valueWidth(logical));
}

void DbGrid::setColumns(const QVector<std::pair<QString, int>> &columnsAndWidths)
{
    m_columns = columnsAndWidths;
    if (!m_query)
        return;
    // Every column is hidden first, then each listed one is shown and moved to the next visual
    // position. An unknown name is skipped and takes no position. Widths are raised to fit the
    // title and widest value.
    QHeaderView *header = horizontalHeader();
    for (int i = 0; i < m_query->columnCountTotal(); ++i)
        setColumnHidden(i, true);
    int visual = 0;
    for (const auto &[name, width] : columnsAndWidths) {
        const int logical = columnOf(name);
        if (logical < 0)
            continue;
        setColumnHidden(logical, false);
        setColumnWidth(logical, std::max({width, titleWidth(logical), valueWidth(logical)}));
        header->moveSection(header->visualIndex(logical), visual++);
    }
}

void DbGrid::setColumnDelegate(const QString &column, QAbstractItemDelegate *delegate)
{
    // Names compare upper-cased, and a second call for a name replaces the first. A null delegate
    // leaves the column with the grid's default.
    const QString name = column.toUpper();
    auto it = std::find_if(m_columnDelegates.begin(), m_columnDelegates.end(),
                           [&name](const auto &entry) { return entry.first == name; });
    if (it != m_columnDelegates.end())
        it->second = delegate;
    else
        m_columnDelegates.append({name, delegate});
    applyColumnDelegates();
}

void DbGrid::applyColumnDelegates()
{
    if (!m_query || !model())
        return;
    // A column's position may change with the SQL: every column gets its delegate anew.
    for (int i = 0; i < model()->columnCount(); ++i)
        setItemDelegateForColumn(i, nullptr);
    for (const auto &[name, delegate] : m_columnDelegates) {
        const int i = columnOf(name);
        if (i >= 0 && delegate)
            setItemDelegateForColumn(i, delegate);
    }
}

void DbGrid::saveLayout(IniFile &ini, const QString &section) const
{
    if (!m_query)
        return;
    // The section is erased first, so a layout with fewer columns leaves no stale entries.
    ini.eraseSection(section);
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // One entry per header section in visual order, hidden ones included: "Column<n>" holds
        // "name;width;1" for a visible column or "name;width;0" for a hidden one.
        ini.writeString(section, QStringLiteral("Column%1").arg(visual + 1),
                        QStringLiteral("%1;%2;%3")
                            .arg(m_query->column(logical).name)
                            .arg(columnWidth(logical))
                            .arg(isColumnHidden(logical) ? 0 : 1));
    }
}

bool DbGrid::restoreLayout(const IniFile &ini, const QString &section)
{
    if (!m_query || !ini.hasSection(section))
        return false;
    QVector<std::pair<QString, int>> visible;
    // Reading stops at the first missing or empty ColumnN. Entries with fewer than three fields
    // are skipped, and only visible ones (flag "1") are kept.
    for (int n = 1;; ++n) {
        const QString entry = ini.readString(section, QStringLiteral("Column%1").arg(n));
        if (entry.isEmpty())
            break;
        const QStringList parts = entry.split(QLatin1Char(';'));
        if (parts.size() < 3)
            continue;
        if (parts[2] == QLatin1String("1"))
            visible.append({parts[0], parts[1].toInt()});
    }
    // False when nothing visible was stored, so the caller's own layout stays.
    if (visible.isEmpty())
        return false;
    setColumns(visible);
    return true;
}

QColor DbGrid::stateColour(EditableQuery::State state)
{
    switch (state) {
    case EditableQuery::State::Edit: return QColor(0xFF, 0xFF, 0xAA);
    case EditableQuery::State::Insert: return QColor(0xAA, 0xFF, 0xAA);
    case EditableQuery::State::Search: return QColor(0xAA, 0xFF, 0xFF);
    // Any other state gets an invalid colour, meaning the default Base colour.
    default: return QColor();
    }
}

void DbGrid::applyStateColour()
{
    QPalette p = palette();
    const QColor c = m_query ? stateColour(m_query->state()) : QColor();
    p.setColor(QPalette::Base, c.isValid() ? c : QPalette().color(QPalette::Base));
    setPalette(p);
}

void DbGrid::followQueryRow(int row)
{
    if (m_syncing || !m_query)
        return;
    // m_syncing stops currentChanged from setting the query's row again while the view follows it.
    m_syncing = true;
    if (row < 0) {
        setCurrentIndex(QModelIndex());
    } else {
        // The current column is kept unless there is none or it is hidden. Then the first visible
        // column in visual order is used, or 0 if all are hidden.
        int col = currentIndex().column();
        if (col < 0 || isColumnHidden(col)) {
            col = 0;
            const QHeaderView *header = horizontalHeader();
            for (int visual = 0; visual < header->count(); ++visual)
                if (!isColumnHidden(header->logicalIndex(visual))) {
                    col = header->logicalIndex(visual);
                    break;
                }
        }
        setCurrentIndex(m_query->index(row, col));
    }
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // While an editor's value is refused, any move elsewhere is undone after it completes.
    if (m_refusedEditor && FieldDelegate::cellOf(m_refusedEditor) != current) {
        // The cell left refused its value: the cursor goes back to it once this move is done.
        QMetaObject::invokeMethod(this, &DbGrid::returnToRefusedCell, Qt::QueuedConnection);
        return;
    }
    if (m_syncing || !m_query || !current.isValid() || current.row() == m_query->currentRow())
        return;
    m_syncing = true;
    m_query->setCurrentRow(current.row());
    m_syncing = false;
    // The query may refuse to move while a row is being edited.
    if (m_query->currentRow() != current.row())
        followQueryRow(m_query->currentRow());
}

void DbGrid::commitEdit()
{
    // Called through the query's pending-input hook before the row is left.
    if (state() != QAbstractItemView::EditingState)
        return;
    for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden())
            continue;
        // Only what the user typed: a value set meanwhile by the window is not overwritten.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            line = editor->findChild<QLineEdit *>();
        // An editor that is not a line edit always commits.
        if (!line || line->isModified())
            commitData(editor);
        // A refused editor throws SilentAbort out of the pending-input call instead of being
        // closed, so its value is never left behind.
        if (editor == m_refusedEditor)
            throw SilentAbort();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DbGrid::commitData(QWidget *editor)
{
    // The refusal's message box takes the focus from the editor, which commits it again.
    if (m_refusing)
        return;
    const QModelIndex cell = FieldDelegate::cellOf(editor);
    const auto *field = dynamic_cast<const FieldDelegate *>(cell.isValid() ? itemDelegateForIndex(cell) : nullptr);
    // Refusals apply only while a row is edited; search criteria are always accepted.
    const QString refusal = field && m_query && m_query->isEditing() ? field->refusal(editor, cell) : QString();
    if (refusal.isEmpty()) {
        if (editor == m_refusedEditor)
            m_refusedEditor = nullptr;
        QTableView::commitData(editor);
        return;
    }
    m_refusedEditor = editor;
    // One click can leave the cell twice (the editor loses the focus, the current cell moves):
    // the refusal is shown once for it.
    if (!m_refusalShown) {
        m_refusing = true;
        m_refusalShown = true;
        ReleaseGuard shown([this] { m_refusing = false; });
        Ui().error(refusal);
        // The flag is reset by a queued call, after the current event, so only the first commit
        // from one click shows the box.
        QMetaObject::invokeMethod(this, [this] { m_refusalShown = false; }, Qt::QueuedConnection);
    }
    // Focus goes back to the editor with its text selected, ready to be retyped.
    if (m_refusedEditor) {
        m_refusedEditor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(m_refusedEditor.data()))
            line->selectAll();
    }
}

bool DbGrid::keepsRefusedEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) const
{
    // A revert (RevertModelCache) still closes a refused editor; every other hint keeps it open
    // while the row is edited.
    return editor && editor == m_refusedEditor && hint != QAbstractItemDelegate::RevertModelCache && m_query
        && m_query->isEditing();
}

void DbGrid::returnToRefusedCell()
{
    if (!m_refusedEditor)
        return;
    const QModelIndex cell = FieldDelegate::cellOf(m_refusedEditor);
    if (cell.isValid() && currentIndex() != cell)
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    m_refusedEditor->setFocus();
}

void DbGrid::reopenTakenCell()
{
    // Once the box that tells why the row was kept has closed (the keys come back then).
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && !modal->isAncestorOf(this)) {
        // Polls every 50 ms while a modal widget that does not contain the grid is open.
        QTimer::singleShot(50, this, &DbGrid::reopenTakenCell);
        return;
    }
    const QModelIndex cell = m_takenCell;
    m_takenCell = QPersistentModelIndex();
    // Only where the cursor still stands: a cell the cursor has left since stays closed.
    if (!cell.isValid() || !m_query || !m_query->isEditing() || cell.row() != m_query->currentRow() || cell != currentIndex()
        || !isVisible() || state() == QAbstractItemView::EditingState || !(m_query->flags(cell) & Qt::ItemIsEditable))
        return;
    // A keep beyond any length puts the cursor at the end with nothing selected.
    editCellText(cell, std::numeric_limits<int>::max());
}

bool DbGrid::leaveRowFor(QModelIndex &target)
{
    // Nothing to do for a move within the current row, when no row is edited, while the grid
    // follows the query, or on re-entry from the leave itself.
    if (m_leaving || m_syncing || !m_query || !target.isValid() || target.model() != m_query
        || target.row() == m_query->currentRow() || !m_query->editsRow())
        return true;
    m_leaving = true;
    ReleaseGuard done([this] { m_leaving = false; });
    const int row = target.row();
    const int column = target.column();
    // The target row's key is taken before leaving, since posting may move rows. left is set only
    // once leaveRow has returned.
    const QVariant key = m_query->rowKey(row);
    bool left = false;
    RunGuarded([&] {
        m_query->leaveRow();
        left = true;
    });
    if (!left) {
        // The cursor and the highlight stay on the row being edited.
        if (currentIndex().row() != m_query->currentRow())
            followQueryRow(m_query->currentRow());
        return false;
    }
    m_takenCell = QPersistentModelIndex();
    int at = -1;
    RunGuarded([&] { at = m_query->rowOfKey(key); });
    // If the key is no longer found, the same row number is used, clamped to the last row: row 7
    // of 5 rows becomes row 4. With no rows left, the target is invalid and the move is dropped.
    if (at < 0)
        at = std::min(row, m_query->rowCount() - 1);
    target = at >= 0 ? m_query->index(at, column) : QModelIndex();
    return target.isValid();
}

bool DbGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The grid sees its editors' events before their delegate does (filters run last-installed first).
    for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Editors already marked keep their single filter installation.
        if (editor->property(kWatchedEditor).toBool())
            continue;
        editor->setProperty(kWatchedEditor, true);
        editor->installEventFilter(this);
    }
    return true;
}

bool DbGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A menu opened by its key (Alt+letter, F10) takes the keyboard for a moment: the open cell
    // stays open with its text, and the keys come back to it when the menu closes.
    if (event->type() == QEvent::FocusOut && watched->property(kWatchedEditor).toBool()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool toMenuBar = reason == Qt::MenuBarFocusReason && qobject_cast<QMenuBar *>(QApplication::focusWidget());
        const bool toMenu = reason == Qt::PopupFocusReason && qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (toMenuBar || toMenu)
            return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DbGrid::discardEdit()
{
    // RevertModelCache passes keepsRefusedEditor, so even a refused editor is closed here.
    if (state() != QAbstractItemView::EditingState)
        return;
    for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!editor->isHidden())
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QLineEdit *DbGrid::editCellText(const QModelIndex &cell, int keep)
{
    if (!cell.isValid())
        return nullptr;
    setFocus();
    setCurrentIndex(cell);
    // Focus and the current cell are set first, so edit() opens the editor at this cell.
    edit(cell);
    QLineEdit *line = nullptr;
    for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden() || FieldDelegate::cellOf(editor) != cell)
            continue;
        line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            line = editor->findChild<QLineEdit *>();
        break;
    }
    // Null when no editor opened, or when it holds no line edit.
    if (!line)
        return nullptr;
    // keep is the number of leading characters left unselected. For "12.03.1990" (length 10), keep
    // 3 selects the last 7 characters; keep 10 or more puts the cursor at the end. A negative keep
    // selects everything.
    const int length = int(line->text().size());
    if (keep >= length) {
        line->deselect();
        line->end(false);
    } else {
        line->setSelection(std::max(keep, 0), length - std::max(keep, 0));
    }
    return line;
}

bool DbGrid::moveToNextColumn(bool back)
{
    const QHeaderView *header = horizontalHeader();
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return false;
    int visual = header->visualIndex(cur.column());
    // Steps in visual order, skipping hidden columns. At the edge it returns false and leaves the
    // current cell unchanged.
    for (visual += back ? -1 : 1; visual >= 0 && visual < header->count(); visual += back ? -1 : 1) {
        const int logical = header->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            setCurrentIndex(model()->index(cur.row(), logical));
            return true;
        }
    }
    return false;
}

void DbGrid::keyPressEvent(QKeyEvent *event)
{
    // Tab goes from cell to cell while a row is typed; otherwise it leaves the grid for the next
    // control, as in a list: a table would keep it for ever (it starts over at its first cell).
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && m_query && !m_query->isEditing()
        && state() != QAbstractItemView::EditingState) {
        event->ignore();
        return;
    }
    // Outside an editor, Return or Enter moves one column (Shift moves back). The event is still
    // ignored, so the parent receives it too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        moveToNextColumn(event->modifiers().testFlag(Qt::ShiftModifier));
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (keepsRefusedEditor(editor, hint))
        return;
    // The cell typed in last, opened again should the row be kept (a refused move).
    if (m_query && m_query->isEditing() && hint != QAbstractItemDelegate::RevertModelCache) {
        const QModelIndex cell = FieldDelegate::cellOf(editor);
        m_takenCell = cell.isValid() ? cell : currentIndex();
    }
    if (editor == m_refusedEditor)
        m_refusedEditor = nullptr;
    // Enter in a cell editor: on to the next column, its editor open while the row is edited;
    // in the last column the cell only takes the value.
    if (hint != QAbstractItemDelegate::SubmitModelCache) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Closed with NoHint, so the base class makes no move of its own. The next column's editor
    // opens only if that cell is editable.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const bool back = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (!moveToNextColumn(back))
        return;
    const QModelIndex next = currentIndex();
    if (next.isValid() && (model()->flags(next) & Qt::ItemIsEditable))
        edit(next);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The index is taken before the base handling, which may open an editor; rowActivated is
    // emitted only for a click on a cell.
    const QModelIndex idx = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (idx.isValid())
        emit rowActivated(idx.row());
}
