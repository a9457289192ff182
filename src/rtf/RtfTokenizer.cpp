/*
 * Splits rich-text bytes into tokens on demand: next reads one token starting at m_pos, and
 * skipBytes lets the caller step over \bin data. Only control words carry parameters. \'hh escapes
 * come out as Byte tokens just like plain bytes, and bare line ends are dropped.
 */
#include "RtfTokenizer.h"

#include <limits>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

RtfToken Token(RtfToken::Kind kind)
{
    RtfToken token;
    token.kind = kind;
    return token;
}

RtfToken ByteToken(int value)
{
    RtfToken token = Token(RtfToken::Byte);
    token.byte = static_cast<unsigned char>(value);
    return token;
}

} // namespace

RtfToken RtfTokenizer::next()
{
    while (!atEnd()) {
        const char c = m_input.at(m_pos++);
        switch (c) {
        case '{':
            return Token(RtfToken::GroupOpen);
        case '}':
            return Token(RtfToken::GroupClose);
        case '\r':
        case '\n':
            continue;
        case '\\':
            // A backslash at the very end of the input yields End.
            if (atEnd())
                return {};
            if (IsLetter(peek()))
                return controlWord();
            if (peek() == '\'') {
                ++m_pos;
                const int value = hexDigits();
                if (value < 0)
                    continue; // \' without hex digits stands for nothing
                return ByteToken(value);
            }
            return controlSymbol();
        default:
            return ByteToken(static_cast<unsigned char>(c));
        }
    }
    return {};
}

void RtfTokenizer::skipBytes(qint64 count)
{
    // A count of zero or less does nothing, and the skip stops at the end of the input.
    if (count > 0)
        m_pos += qMin<qint64>(count, m_input.size() - m_pos);
}

RtfToken RtfTokenizer::controlWord()
{
    RtfToken token = Token(RtfToken::ControlWord);
    const qsizetype start = m_pos;
    while (!atEnd() && IsLetter(peek()))
        ++m_pos;
    token.word = m_input.sliced(start, m_pos - start);

    bool negative = false;
    // A minus counts only when a digit follows, so \f- gives the word f with no parameter and
    // leaves the minus as the next token.
    if (!atEnd() && peek() == '-' && m_pos + 1 < m_input.size() && IsDigit(m_input.at(m_pos + 1))) {
        negative = true;
        ++m_pos;
    }
    qint64 value = 0;
    while (!atEnd() && IsDigit(peek())) {
        token.hasParameter = true;
        // Accumulation stops once the value exceeds the int range, so a long digit string cannot
        // overflow: \fs99999999999 gives INT_MAX.
        if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (peek() - '0');
        ++m_pos;
    }
    value = qMin<qint64>(value, std::numeric_limits<int>::max());
    token.parameter = int(negative ? -value : value);

    if (!atEnd() && peek() == ' ')
        ++m_pos; // the delimiter belongs to the word
    return token;
}

RtfToken RtfTokenizer::controlSymbol()
{
    const char c = m_input.at(m_pos++);
    // A backslash before a line end becomes the word par, which views a string literal.
    if (c == '\r' || c == '\n') {
        RtfToken token = Token(RtfToken::ControlWord);
        token.word = "par";
        return token;
    }
    RtfToken token = Token(RtfToken::ControlSymbol);
    token.symbol = c;
    return token;
}

int RtfTokenizer::hexDigits()
{
    int value = -1;
    // Reads at most two hex digits: \'e9 is 233, \'4x stops after the 4, and \'xy gives -1.
    for (int i = 0; i < 2 && !atEnd(); ++i) {
        const int digit = HexValue(peek());
        if (digit < 0)
            break;
        value = (value < 0 ? 0 : value * 16) + digit;
        ++m_pos;
    }
    return value;
}
