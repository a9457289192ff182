/*
 * Numbers weeks Monday to Sunday, a week that spans the new year counting for the year that holds
 * at least four of its days. Week bounds are found by stepping day by day until that number
 * changes. Dates are formatted and parsed as day.month.year, and 1 January 1900 stands for no
 * date.
 */
#include "WexlDateUtil.h"

#include <QRegularExpression>

namespace {
bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 Sunday .. 6 Saturday, by the month-key formula of the date routines.
int WeekDay0(int year, int month, int day)
{
    static const int keys[12] = {54, 57, 57, 60, 55, 58, 60, 56, 59, 54, 57, 59};
    int v = year + year / 4 + keys[month - 1] + day;
    if (month <= 2 && IsLeap(year))
        v -= 1;
    return v % 7;
}
} // namespace

int WeekOfYear(const QDate &date)
{
    const int year = date.year();
    const int n = date.dayOfYear();
    // For 1 January on a Friday (index 5) the offset is -3, so 1 to 3 January give a ≤ 0 and take
    // the last week of the year before.
    static const int offsetStart[7] = {-1, 0, 1, 2, 3, -3, -2};
    static const int offsetEnd[7] = {-4, 2, 1, 0, -1, -2, -3};
    const int w1 = WeekDay0(year, 1, 1);
    const int wd = WeekDay0(year, date.month(), date.day());
    const int a = n + offsetStart[w1];
    if (a <= 0)
        return WeekOfYear(QDate(year - 1, 12, 31));
    // A Wednesday 31 December gives b equal to the year's last day, so week 1; a Thursday gives
    // one less and stays in this year.
    const int b = n + offsetEnd[wd];
    if (b >= QDate(year, 12, 31).dayOfYear())
        return 1;
    return (a - 1) / 7 + 1;
}

QDate WeekStartDate(const QDate &date)
{
    const int week = WeekOfYear(date);
    QDate d = date;
    // Eight steps always leave the week, so the day after the first change is its Monday.
    for (int i = 0; i < 8; ++i) {
        d = d.addDays(-1);
        if (WeekOfYear(d) != week)
            return d.addDays(1);
    }
    return d.addDays(1);
}

QDate WeekEndDate(bool toSunday, const QDate &date)
{
    const int week = WeekOfYear(date);
    QDate d = date;
    for (int i = 0; i < 8; ++i) {
        d = d.addDays(1);
        if (WeekOfYear(d) != week)
            break;
    }
    QDate sunday = d.addDays(-1);
    if (toSunday)
        return sunday;
    // Without toSunday, this gives the week's Friday, or the date itself when it is a Saturday or
    // Sunday.
    for (QDate e = sunday; e >= date.addDays(-7); e = e.addDays(-1))
        if (e == date || e.dayOfWeek() == 5)
            return e;
    return date;
}

QDate NoDate()
{
    return QDate(1900, 1, 1);
}

bool IsNoDate(const QDate &date)
{
    // An invalid date counts as no date too.
    return !date.isValid() || date == NoDate();
}

int DayOfWeekSunday1(const QDate &date)
{
    // Turns Qt's Monday 1 to Sunday 7 into Sunday 1, Monday 2, Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

QString DateToStr(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeToStr(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QString DateTimeToStr(const QDateTime &dateTime)
{
    const QString date = DateToStr(dateTime.date());
    // Midnight is left off, so it prints like a bare date.
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + TimeToStr(dateTime.time());
}

QDateTime StrToDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return QDateTime();
    int year = m.captured(3).toInt();
    // 49 gives 2049, 50 gives 1950.
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

QDate StrToDate(const QString &text)
{
    const QDateTime dt = StrToDateTime(text);
    return dt.isValid() ? dt.date() : QDate();
}
