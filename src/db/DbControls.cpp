#include "DbControls.h"

#include "GuardedConnect.h"
#include "Wexllib.h"

#include <QLocale>

namespace {
bool CanWrite(EditableQuery *query, const QString &column)
{
    if (query->state() == EditableQuery::State::Search)
        return true;
    if (!query->isEditing())
        return false;
    const int i = query->columnIndex(column);
    return i >= 0 && query->column(i).writable && !query->column(i).readOnly;
}


template <typename Widget, typename Show>
void Bind(Widget *w, EditableQuery *query, Show show)
{
    GuardedConnect(query, &EditableQuery::currentValuesChanged, w, show);
    GuardedConnect(query, &EditableQuery::stateChanged, w, show);
    GuardedConnect(query, &QAbstractItemModel::modelReset, w, show);
    show();
}
} // namespace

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

DbEdit::DbEdit(EditableQuery *query, const QString &column, QWidget *parent)
    : QLineEdit(parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    Bind(this, query, [this] { showValue(); });
    GuardedConnect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_updating && CanWrite(m_query, m_column))
            m_query->setValue(m_column, text);
    });
}

void DbEdit::showValue()
{
    m_updating = true;
    // The limits hold while a row is edited; search criteria are free text.
    if (m_limitState != m_query->state()) {
        m_limitState = m_query->state();
        if (const QValidator *old = validator(); old && old->parent() == this)
            delete old;
        setValidator(nullptr);
        setMaxLength(32767);
        ApplyColumnLimits(this, m_query, m_query->columnIndex(m_column));
    }
    const QString text = VariantText(m_query->value(m_column));
    if (text != this->text())
        setText(text);
    setReadOnly(!CanWrite(m_query, m_column));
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
    const QString text = m_query->value(m_column).toString();
    if (text != toPlainText())
        setPlainText(text);
    setReadOnly(!CanWrite(m_query, m_column));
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
    setChecked(m_query->value(m_column).toString() == QLatin1String("J"));
    m_updating = false;
}

DbChoiceCombo::DbChoiceCombo(EditableQuery *query, const QString &column, const ChoiceDelegate::Choices &choices,
                             QWidget *parent)
    : QComboBox(parent)
    , m_query(query)
    , m_column(column)
{
    setObjectName(column);
    for (const auto &[stored, text] : choices)
        addItem(text, stored);
    Bind(this, query, [this] { showValue(); });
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
    int found = -1;
    for (int i = 0; i < count(); ++i)
        if (!v.isNull() && itemData(i).toString() == v.toString())
            found = i;
    setCurrentIndex(found);
    setEnabled(CanWrite(m_query, m_column) || !m_query->isEditing());
    m_updating = false;
}
