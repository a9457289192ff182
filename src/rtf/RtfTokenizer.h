#pragma once

#include <QByteArrayView>

// One piece of rich text as the lexer sees it.
struct RtfToken
{
    enum Kind { End, GroupOpen, GroupClose, ControlWord, ControlSymbol, Byte };

    Kind kind = End;
    QByteArrayView word;   // ControlWord: its letters
    bool hasParameter = false;
    int parameter = 0;     // clamped to the int range
    char symbol = 0;       // ControlSymbol
    unsigned char byte = 0; // Byte: a plain byte of text or the value of \'hh
};

// Splits rich text into tokens. Line ends are no text; a backslash before a line end is \par.
class RtfTokenizer
{
public:
    explicit RtfTokenizer(QByteArrayView input) : m_input(input) {}

    RtfToken next();
    // Passes over the data of \binN.
    void skipBytes(qint64 count);

private:
    bool atEnd() const { return m_pos >= m_input.size(); }
    char peek() const { return m_input.at(m_pos); }
    RtfToken controlWord();
    RtfToken controlSymbol();
    int hexDigits();

    QByteArrayView m_input;
    qsizetype m_pos = 0;
};
