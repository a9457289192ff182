#pragma once

#include <QString>

#include <functional>

// An update found its row changed or deleted by another user since it was read.
inline const QString kRowChangedByOther =
    QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert oder gelöscht");

// The label the user knows a column by; gets the column name as the server reports it.
using ColumnLabel = std::function<QString(const QString &column)>;

// The German reading of the common server errors (text too long, required field empty,
// duplicate value, still referenced, changed by another user, number too large), naming the
// field by its label; empty for any other error.
QString GermanDbMessage(const QString &serverText, const ColumnLabel &label = {});

// The message for a text that is no number (or date, or time) of a field.
QString NotANumberMessage(const QString &label, const QString &text);
QString NotADateMessage(const QString &label, const QString &text);
QString NotATimeMessage(const QString &label, const QString &text);
QString TooLongMessage(const QString &label, int maxLength);
