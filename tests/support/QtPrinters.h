/*
 * GoogleTest calls these PrintTo overloads to show Qt values in failure messages. Byte arrays are
 * percent-encoded except for the listed readable punctuation, so control bytes appear as %XX.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt strings in GoogleTest.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << QString::fromLatin1(bytes.toPercentEncoding(" ;:,.@<>=_-+/")).toStdString() << '"';
}
