#pragma once

#include "DbGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

// Edits bound to one column of an EditableQuery: they show the current row, write into it
// while it is edited, and take the search criterion while the query searches.

class DbEdit : public QLineEdit
{
    Q_OBJECT
public:
    DbEdit(EditableQuery *query, const QString &column, QWidget *parent = nullptr);
    const QString &column() const { return m_column; }
    EditableQuery *query() const { return m_query; }
    // The text shown for the value while the column cannot be typed into (a figure rounded as
    // the reports print it); unset shows the value as stored.
    void setDisplayText(std::function<QString(const QVariant &)> text);

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    EditableQuery *m_query;
    QString m_column;
    std::function<QString(const QVariant &)> m_displayText;
    bool m_updating = false;
    bool m_typing = false; // the text just typed is on its way into the query
    EditableQuery::State m_limitState = EditableQuery::State::Inactive;
};

class DbMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    DbMemo(EditableQuery *query, const QString &column, QWidget *parent = nullptr);

private:
    void showValue();
    EditableQuery *m_query;
    QString m_column;
    bool m_updating = false;
};

// "J" checked, "N" unchecked.
class DbCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    DbCheckBox(EditableQuery *query, const QString &column, const QString &caption, QWidget *parent = nullptr);

private:
    void showValue();
    EditableQuery *m_query;
    QString m_column;
    bool m_updating = false;
};

// A drop-down list that allows only its entries.
class DbChoiceCombo : public QComboBox
{
    Q_OBJECT
public:
    DbChoiceCombo(EditableQuery *query, const QString &column, const ChoiceDelegate::Choices &choices,
                  QWidget *parent = nullptr);

private:
    void showValue();
    EditableQuery *m_query;
    QString m_column;
    bool m_updating = false;
};

// Colours a bound edit by its query's state (read-only columns silver).
void ApplyStateColour(QWidget *edit, EditableQuery *query, const QString &column);
// A control of a column the user can never type into takes no focus, so that Tab passes it by;
// in search mode every column takes a criterion.
void ApplyFocusPolicy(QWidget *control, EditableQuery *query, const QString &column);
