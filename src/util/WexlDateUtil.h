#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// ISO 8601 week of a date (years 1901 to 2099).
int WeekOfYear(const QDate &date);
// The Monday of the date's ISO week.
QDate WeekStartDate(const QDate &date);
// toSunday: the Sunday of the week; otherwise the Friday of the week, or the date itself on a
// Saturday or Sunday.
QDate WeekEndDate(bool toSunday, const QDate &date);

// The date that stands for "no date".
QDate NoDate();
bool IsNoDate(const QDate &date);

// Weekday as the database stores it: 1 Sunday .. 7 Saturday.
int DayOfWeekSunday1(const QDate &date);

// The program's fixed formats, whatever the locale says.
QString DateToStr(const QDate &date);
QString TimeToStr(const QTime &time);
QString DateTimeToStr(const QDateTime &dateTime);
// "dd.mm.yyyy", optionally followed by a time; an invalid QDate when the text is no date.
QDate StrToDate(const QString &text);
QDateTime StrToDateTime(const QString &text);
