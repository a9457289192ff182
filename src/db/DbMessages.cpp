/*
 * Builds German messages for input a field cannot take, and turns a server error text into German
 * by searching it for known phrases. Each branch pulls the table, column, value or length out of
 * the text with a regular expression and names the column through the caller's label function.
 * GermanDbMessage checks the phrases in a fixed order and returns the first message that matches.
 * It returns an empty string for any other text, so the caller can keep the server's own message.
 */
#include "DbMessages.h"

#include <QRegularExpression>

namespace {
QString Label(const ColumnLabel &label, const QString &column)
{
    // A missing label function, or one that returns an empty text, falls back to the column name
    // as the server wrote it, so a message never names an empty field.
    const QString text = label ? label(column) : QString();
    return text.isEmpty() ? column : text;
}

// `"TABLE"."COLUMN"` or `"COLUMN"` after the given words.
QString ColumnAfter(const QString &text, const QString &words)
{
    // The words are escaped so they match literally. An optional quoted table name with its dot
    // may come before the quoted column, and only the column is captured. Example: after "column",
    // the text `column "T"."NAME"` gives NAME. Without a match the result is an empty string.
    const QRegularExpression pattern(QRegularExpression::escape(words)
                                     + QStringLiteral("\\s*(?:\"[^\"]+\"\\.)?\"([^\"]+)\""),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).captured(1);
}
} // namespace

QString NotANumberMessage(const QString &label, const QString &text)
{
    // The text is trimmed so blanks typed before or after the value do not show inside the quotes.
    return QStringLiteral("„%1“ ist keine gültige Zahl für das Feld „%2“.").arg(text.trimmed(), label);
}

QString NotADateMessage(const QString &label, const QString &text)
{
    return QStringLiteral("„%1“ ist kein gültiges Datum für das Feld „%2“.").arg(text.trimmed(), label);
}

QString NotATimeMessage(const QString &label, const QString &text)
{
    return QStringLiteral("„%1“ ist keine gültige Uhrzeit für das Feld „%2“.").arg(text.trimmed(), label);
}

QString TooLongMessage(const QString &label, int maxLength)
{
    // Two separate arg calls put the label in %1 and the number in %2.
    return QStringLiteral("Der Text für das Feld „%1“ ist zu lang (höchstens %2 Zeichen).").arg(label).arg(maxLength);
}

QString GermanDbMessage(const QString &text, const ColumnLabel &label)
{
    // The phrases are tested in this order and the first one found decides. The table name is
    // empty when the text holds no quoted table after "on table".
    if (text.contains(QLatin1String("violation of FOREIGN KEY constraint"), Qt::CaseInsensitive)) {
        static const QRegularExpression tablePattern(QStringLiteral("on table \"([^\"]+)\""));
        const QString table = tablePattern.match(text).captured(1);
        // This phrase tells a change or delete of a row that is still referenced apart from a row
        // that references one that does not exist.
        if (text.contains(QLatin1String("references are present"), Qt::CaseInsensitive))
            return QStringLiteral("Der Datensatz kann nicht gelöscht oder geändert werden: Datensätze der Tabelle %1 verweisen noch darauf.")
                .arg(table);
        return QStringLiteral("Der Datensatz der Tabelle %1 verweist auf einen Datensatz, den es nicht gibt.").arg(table);
    }
    if (text.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"), Qt::CaseInsensitive)) {
        // Example: `Problematic key value is ("CODE" = 'A1')` gives the column CODE and the value
        // 'A1' with its quotes. Without this detail only the generic message is given.
        static const QRegularExpression keyPattern(QStringLiteral("Problematic key value is \\(\"([^\"]+)\" = ([^)]*)\\)"));
        const auto match = keyPattern.match(text);
        if (match.hasMatch())
            return QStringLiteral("Den Wert %1 für „%2“ gibt es schon in einem anderen Datensatz.")
                .arg(match.captured(2).trimmed(), Label(label, match.captured(1)));
        return QStringLiteral("Diesen Wert gibt es schon in einem anderen Datensatz.");
    }
    if (text.contains(QLatin1String("validation error for column"), Qt::CaseInsensitive)) {
        const QString field = Label(label, ColumnAfter(text, QStringLiteral("validation error for column")));
        // The server writes this marker as the value when the column was left empty.
        if (text.contains(QLatin1String("*** null ***")))
            return QStringLiteral("Das Feld „%1“ muss ausgefüllt werden.").arg(field);
        return QStringLiteral("Der Wert ist für das Feld „%1“ nicht zulässig.").arg(field);
    }
    if (text.contains(QLatin1String("string right truncation"), Qt::CaseInsensitive)) {
        // The column and the length are each optional in the detail, so there are four messages
        // for what was found.
        const QString column = ColumnAfter(text, QStringLiteral("column"));
        static const QRegularExpression lengthPattern(QStringLiteral("expected length (\\d+)"));
        const QString length = lengthPattern.match(text).captured(1);
        if (!column.isEmpty() && !length.isEmpty())
            return TooLongMessage(Label(label, column), length.toInt());
        if (!column.isEmpty())
            return QStringLiteral("Der Text für das Feld „%1“ ist zu lang.").arg(Label(label, column));
        if (!length.isEmpty())
            return QStringLiteral("Ein Text ist zu lang für sein Feld (höchstens %1 Zeichen).").arg(length);
        return QStringLiteral("Ein Text ist zu lang für sein Feld.");
    }
    // A concurrent update and a deadlock both mean another user holds or changed the row.
    if (text.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
        return kRowChangedByOther;
    if (text.contains(QLatin1String("conversion error from string"), Qt::CaseInsensitive)) {
        static const QRegularExpression valuePattern(QStringLiteral("conversion error from string \"([^\"]*)\""));
        // The value is empty when the quoted string after the phrase cannot be found.
        return QStringLiteral("„%1“ ist keine gültige Zahl und kein gültiges Datum.").arg(valuePattern.match(text).captured(1));
    }
    // The first line of these errors names overflow and truncation alike: only the detail tells.
    if (text.contains(QLatin1String("numeric value is out of range"), Qt::CaseInsensitive))
        return QStringLiteral("Eine Zahl ist zu groß für ihr Feld.");
    // Unknown errors give an empty string, and GermanDbMessage's callers then keep the original
    // text.
    return {};
}
