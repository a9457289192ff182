#pragma once

#include <QLineEdit>

// A single-line edit whose text is read and written as an integer.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int Number READ GetNumber WRITE SetNumber)

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    // The text as an integer; a text that is no integer becomes "0".
    int GetNumber();
    void SetNumber(int value);
};
