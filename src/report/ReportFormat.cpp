/*
 * Turns report values into printed text using format patterns. A pattern with only the letters d,
 * m, y, h, n and s, and no 0 or #, is a date pattern translated to Qt's letters. Any other pattern
 * is a number pattern split into prefix, digit core and suffix. FormatReportValue picks the path
 * and reads numbers through ReportNumber, falling back to ReportValueText when a value fits
 * neither.
 */
#include "ReportFormat.h"

#include "ReportData.h"
#include "WexlDateUtil.h"

#include <cmath>

// Bool counts as a number, so true formats as 1; a null value of a numeric type does not count.
bool IsReportNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return !value.isNull();
    default:
        return false;
    }
}

double ReportNumber(const QVariant &value, bool *ok)
{
    bool good = true;
    double result = 0;
    if (IsReportNumber(value)) {
        result = value.toDouble();
    } else if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        result = text.toDouble(&good);
        if (!good) {
            text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
            result = text.toDouble(&good);
        }
        if (!good)
            result = 0;
    } else {
        good = false;
    }
    if (ok)
        *ok = good;
    return result;
}

namespace {

// "dd.mm.yyyy" qualifies, while "0.00", "#" or any other letter rule a pattern out, and at least
// one letter is needed.
bool IsDatePattern(const QString &format)
{
    static const QString letters = QStringLiteral("dmyhns");
    if (format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#')))
        return false;
    bool hasLetter = false;
    for (QChar ch : format) {
        if (ch.isLetter()) {
            if (!letters.contains(ch.toLower()))
                return false;
            hasLetter = true;
        }
    }
    return hasLetter;
}

// The pattern in Qt's letters: "m" after "h" and "n" are minutes, other "m" months.
QString QtDatePattern(const QString &format)
{
    QString out;
    QChar lastLetter;
    // Works on runs of one letter regardless of case and quotes everything else so Qt prints it
    // as-is. "dd.mm.yyyy" becomes "dd'.'MM'.'yyyy" and "hh:mm" becomes "HH':'mm", because
    // lastLetter survives the separator.
    for (int i = 0; i < format.size();) {
        const QChar ch = format.at(i).toLower();
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == ch)
            ++run;
        QChar qt = ch;
        if (ch == QLatin1Char('n') || (ch == QLatin1Char('m') && lastLetter == QLatin1Char('h')))
            qt = QLatin1Char('m');
        else if (ch == QLatin1Char('m'))
            qt = QLatin1Char('M');
        else if (ch == QLatin1Char('h'))
            qt = QLatin1Char('H');
        if (ch.isLetter()) {
            out += QString(run, qt);
            lastLetter = ch;
        } else {
            out += QLatin1Char('\'') + format.mid(i, run) + QLatin1Char('\'');
        }
        i += run;
    }
    return out;
}

QString FormatDate(const QVariant &value, const QString &format)
{
    QDateTime dt;
    // A bare time is put on 1899-12-30 and texts go through StrToDateTime; if no valid date
    // results, the unformatted text is printed.
    if (value.typeId() == QMetaType::QDate)
        dt = QDateTime(value.toDate(), QTime(0, 0));
    else if (value.typeId() == QMetaType::QDateTime)
        dt = value.toDateTime();
    else if (value.typeId() == QMetaType::QTime)
        dt = QDateTime(QDate(1899, 12, 30), value.toTime());
    else
        dt = StrToDateTime(value.toString());
    if (!dt.isValid())
        return ReportValueText(value);
    return dt.toString(QtDatePattern(format));
}

// minInt is the count of '0' before the dot, maxDec the number of places after it, and minDec the
// '0's among them.
struct NumberPattern {
    QString prefix, suffix;
    bool thousands = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
};

// Only the first run of "#0,." is the body, so "#,##0.00 EUR" gives suffix " EUR", thousands on,
// minInt 1 and two fixed decimals.
NumberPattern ParseNumberPattern(const QString &format)
{
    static const QString core = QStringLiteral("#0,.");
    NumberPattern p;
    int start = 0;
    while (start < format.size() && !core.contains(format.at(start)))
        ++start;
    int end = start;
    while (end < format.size() && core.contains(format.at(end)))
        ++end;
    p.prefix = format.left(start);
    p.suffix = format.mid(end);
    const QString body = format.mid(start, end - start);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1).remove(QLatin1Char(','));
    p.thousands = intPart.contains(QLatin1Char(','));
    p.minInt = static_cast<int>(intPart.count(QLatin1Char('0')));
    p.maxDec = static_cast<int>(decPart.size());
    p.minDec = static_cast<int>(decPart.count(QLatin1Char('0')));
    return p;
}

QString GroupThousands(const QString &digits)
{
    QString out;
    const int n = static_cast<int>(digits.size());
    // A '.' goes before each digit that has a multiple of three digits after it, so "1234567"
    // becomes "1.234.567".
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

// Rounds half away from zero, as printed lists expect (2,5 -> 3).
QString FormatNumber(double value, const NumberPattern &p)
{
    // Rounds the magnitude at maxDec places in long double. 1234.5 with "#,##0.00" gives
    // "1234.50", then "1.234,50".
    const long double scale = std::pow(10.0L, p.maxDec);
    const long double rounded = std::round(std::fabs(static_cast<long double>(value)) * scale) / scale;
    QString text = QString::number(static_cast<double>(rounded), 'f', p.maxDec);
    QString intDigits = text;
    QString decDigits;
    const int dot = static_cast<int>(text.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intDigits = text.left(dot);
        decDigits = text.mid(dot + 1);
    }
    // Optional '#' places lose trailing zeros, but never below minDec.
    while (decDigits.size() > p.minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    // Without a '0' before the dot, 0.5 with "#.##" prints ",5"; if nothing is left at all, "0" is
    // printed.
    if (intDigits == QLatin1String("0") && p.minInt == 0)
        intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (p.thousands)
        intDigits = GroupThousands(intDigits);
    QString result = intDigits;
    if (!decDigits.isEmpty())
        result += QLatin1Char(',') + decDigits;
    if (result.isEmpty())
        result = QStringLiteral("0");
    // The sign follows the rounded value, so -0.001 with "0.00" prints "0,00" and not "-0,00".
    const bool negative = rounded != 0 && value < 0;
    return p.prefix + (negative ? QStringLiteral("-") : QString()) + result + p.suffix;
}

} // namespace

QString FormatReportValue(const QVariant &value, const QString &format)
{
    // Checks run in this order: no format, then no value, then a date pattern, then a number.
    // Dates never take a number pattern.
    if (format.isEmpty())
        return ReportValueText(value);
    if (!value.isValid() || value.isNull())
        return QString();
    if (IsDatePattern(format))
        return FormatDate(value, format);
    bool ok = false;
    const double number = ReportNumber(value, &ok);
    if (!ok || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return ReportValueText(value);
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return QString();
    return FormatNumber(number, ParseNumberPattern(format));
}
