/*
 * Binds a line edit, a plain-text memo, a check box and a combo box to one column of an
 * EditableQuery. Each constructor calls Bind, so showValue runs on every value change, state
 * change and model reset, and once at once. A user's change goes back through setValue only when
 * CanWrite allows it. m_updating is true while showValue fills the widget, so signals raised by
 * that filling are not written back. ApplyStateColour and ApplyFocusPolicy are shared with other
 * bound controls, and the colour comes from DbGrid::stateColour.
 */
#include "DbControls.h"

#include "GuardedConnect.h"
#include "ReleaseGuard.h"
#include "Wexllib.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

namespace {
// In search state every column takes a criterion. Otherwise a value can be written only while a
// row is edited, and only into a column the query knows (index not -1) that is writable and not
// read-only.
bool CanWrite(EditableQuery *query, const QString &column)
{
    if (query->state() == EditableQuery::State::Search)
        return true;
    if (!query->isEditing())
        return false;
    const int i = query->columnIndex(column);
    return i >= 0 && query->column(i).writable && !query->column(i).readOnly;
}


// The first show() fills the control from the current row before any signal arrives.
template <typename Widget, typename Show>
void Bind(Widget *w, EditableQuery *query, Show show)
{
    GuardedConnect(query, &EditableQuery::currentValuesChanged, w, show);
    GuardedConnect(query, &EditableQuery::stateChanged, w, show);
    GuardedConnect(query, &QAbstractItemModel::modelReset, w, show);
    show();
}
} // namespace

// States without a colour give an invalid QColor, which falls back to the default Base colour.
// While a row is edited, a known column that cannot be written is shown light gray instead of the
// state colour.
void ApplyStateColour(QWidget *edit, EditableQuery *query, const QString &column)
{
    QPalette p = edit->palette();
    QColor c = DbGrid::stateColour(query->state());
    const int i = query->columnIndex(column);
    if (query->isEditing() && i >= 0 && (!query->column(i).writable || query->column(i).readOnly))
        c = QColor(Qt::lightGray);
    p.setColor(QPalette::Base, c.isValid() ? c : QPalette().color(QPalette::Base));
    edit->setPalette(p);
}

void ApplyFocusPolicy(QWidget *control, EditableQuery *query, const QString &column)
{
    // The control's own policy, as it had it before the first call.
    static const char *const kOpenFocus = "tnxOpenFocus";
    // The dynamic property is set only once, so a later call can restore the policy after an
    // earlier call set NoFocus.
    if (!control->property(kOpenFocus).isValid())
        control->setProperty(kOpenFocus, int(control->focusPolicy()));
    const int i = query->columnIndex(column);
    // An unknown column (index -1) keeps its own policy, as does every column in search state.
    const bool neverTyped = query->state() != EditableQuery::State::Search && i >= 0
        && (!query->column(i).writable || query->column(i).readOnly);
    control->setFocusPolicy(neverTyped ? Qt::NoFocus : Qt::FocusPolicy(control->property(kOpenFocus).toInt()));
}

DbEdit::DbEdit(EditableQuery *query, const QString &column, QWidget *parent)
    : QLineEdit(parent)
    , m_query(query)
    , m_column(column)
{
    // The column name doubles as the object name.
    setObjectName(column);
    Bind(this, query, [this] { showValue(); });
    // textEdited comes only from the user, not from setText. m_updating still guards against edits
    // made while showValue runs.
    GuardedConnect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_updating || !CanWrite(m_query, m_column))
            return;
        // m_typing is true only around setValue, so a showValue reached during that call keeps the
        // text exactly as typed.
        m_typing = true;
        ReleaseGuard typed([this] { m_typing = false; });
        m_query->setValue(m_column, text);
    });
}

bool DbEdit::event(QEvent *event)
{
    // Ctrl+Home and Ctrl+End go to the first and last record of the window; in one line Home
    // and End move the cursor alike.
    if (event->type() == QEvent::ShortcutOverride) {
        // Ignoring ShortcutOverride and returning true skips QLineEdit's handling, which would
        // accept the key. The key combination is then left to the window's shortcuts.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && key->modifiers() == Qt::ControlModifier) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    // A popup, such as a context menu, takes focus without reformatting the text.
    QLineEdit::focusOutEvent(event);
    // Leaving the field shows the value as stored: "1.5.90" becomes "01.05.1990" only now.
    if (event->reason() != Qt::PopupFocusReason)
        RunGuarded([this] { showValue(); });
}

void DbEdit::setDisplayText(std::function<QString(const QVariant &)> text)
{
    m_displayText = std::move(text);
    // The new display function applies at once, not only at the next change.
    RunGuarded([this] { showValue(); });
}

void DbEdit::showValue()
{
    // m_updating stays true until the end, so the setText below is not written back.
    m_updating = true;
    // The limits hold while a row is edited; search criteria are free text.
    if (m_limitState != m_query->state()) {
        // Limits are rebuilt only when the query state changes. A validator owned by this edit, as
        // ApplyColumnLimits creates them, is deleted before being replaced. 32767 is QLineEdit's
        // default length, so a former length limit is lifted. ApplyColumnLimits sets new limits
        // only while a row is edited.
        m_limitState = m_query->state();
        if (const QValidator *old = validator(); old && old->parent() == this)
            delete old;
        setValidator(nullptr);
        setMaxLength(32767);
        ApplyColumnLimits(this, m_query, m_query->columnIndex(m_column));
    }
    // While typing, the text stays as typed: "12.03.19" is the start of "12.03.1990", not a
    // year to expand yet.
    const bool writable = CanWrite(m_query, m_column);
    const QVariant value = m_query->value(m_column);
    // The display function is used only when the column cannot be written. Editable text always
    // shows VariantText, so what is typed round-trips.
    const QString text = m_displayText && !writable ? m_displayText(value) : VariantText(value);
    // Setting identical text is skipped, which keeps the cursor position.
    if (!m_typing && text != this->text())
        setText(text);
    setReadOnly(!writable);
    ApplyFocusPolicy(this, m_query, m_column);
    ApplyStateColour(this, m_query, m_column);
    m_updating = false;
}

DbMemo::DbMemo(EditableQuery *query, const QString &column, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    Bind(this, query, [this] { showValue(); });
    GuardedConnect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating && CanWrite(m_query, m_column))
            m_query->setValue(m_column, toPlainText());
    });
}

void DbMemo::showValue()
{
    m_updating = true;
    // setPlainText raises textChanged, so m_updating keeps it from writing back. Equal text is not
    // set again, which keeps the cursor and the undo history.
    const QString text = m_query->value(m_column).toString();
    if (text != toPlainText())
        setPlainText(text);
    setReadOnly(!CanWrite(m_query, m_column));
    ApplyFocusPolicy(this, m_query, m_column);
    ApplyStateColour(this, m_query, m_column);
    m_updating = false;
}

DbCheckBox::DbCheckBox(EditableQuery *query, const QString &column, const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    Bind(this, query, [this] { showValue(); });
    // clicked comes only from the user. When the column cannot be written, showValue resets the
    // box from the query, undoing the click.
    GuardedConnect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_updating)
            return;
        if (CanWrite(m_query, m_column))
            m_query->setValue(m_column, checked ? QStringLiteral("J") : QStringLiteral("N"));
        else
            showValue();
    });
}

void DbCheckBox::showValue()
{
    m_updating = true;
    // Any value other than "J", including null and "N", shows unchecked.
    setChecked(m_query->value(m_column).toString() == QLatin1String("J"));
    ApplyFocusPolicy(this, m_query, m_column);
    m_updating = false;
}

DbChoiceCombo::DbChoiceCombo(EditableQuery *query, const QString &column, const ChoiceDelegate::Choices &choices,
                             QWidget *parent)
    : QComboBox(parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    // Each item shows the caption and carries the stored value as item data.
    for (const auto &[stored, text] : choices)
        addItem(text, stored);
    Bind(this, query, [this] { showValue(); });
    // activated comes only from a user choice. A choice that cannot be written is undone by
    // showing the stored value again.
    GuardedConnect(this, &QComboBox::activated, this, [this](int index) {
        if (m_updating)
            return;
        if (CanWrite(m_query, m_column))
            m_query->setValue(m_column, itemData(index));
        else
            showValue();
    });
}

void DbChoiceCombo::showValue()
{
    m_updating = true;
    const QVariant v = m_query->value(m_column);
    // Matching is by string form, and the last matching entry wins. A null value, or one matching
    // no entry, leaves index -1, so the box shows nothing.
    int found = -1;
    for (int i = 0; i < count(); ++i)
        if (!v.isNull() && itemData(i).toString() == v.toString())
            found = i;
    setCurrentIndex(found);
    // The box is disabled only while a row is edited and this column cannot be written; in browse
    // and search it stays enabled.
    setEnabled(CanWrite(m_query, m_column) || !m_query->isEditing());
    ApplyFocusPolicy(this, m_query, m_column);
    m_updating = false;
}
