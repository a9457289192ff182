/*
 * Reads the edit's trimmed text as an integer, so " 42 " gives 42, and turns any other text into
 * 0.
 */
#include "NumEdit.h"

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

int TNumEdit::GetNumber()
{
    bool ok = false;
    const int value = text().trimmed().toInt(&ok);
    if (ok)
        return value;
    setText(QStringLiteral("0"));
    return 0;
}

void TNumEdit::SetNumber(int value)
{
    setText(QString::number(value));
}
