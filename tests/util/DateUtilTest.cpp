/*
 * Tests the date helpers. WeekOfYear must match QDate's ISO week number on every day from 1901 to
 * 2099. Weeks start on Monday and end on Sunday, or with the flag false on Friday unless the day
 * is already Saturday or Sunday. Date and time text uses a fixed dotted form, and DayOfWeekSunday1
 * counts Sunday as 1 and Saturday as 7.
 */
#include "WexlDateUtil.h"

#include <gtest/gtest.h>

TEST(WeekOfYear, AgreesWithIsoWeeksFrom1901To2099)
{
    for (QDate d(1901, 1, 1); d <= QDate(2099, 12, 31); d = d.addDays(1)) {
        ASSERT_EQ(WeekOfYear(d), d.weekNumber()) << DateToStr(d).toStdString();
    }
}

TEST(WeekOfYear, KnownDays)
{
    // 1 January 2021 is a Friday, so it still lies in week 53 of 2020; 31 December 2024 is a
    // Tuesday in the week starting Monday 30 December, week 1 of 2025.
    EXPECT_EQ(WeekOfYear(QDate(2021, 1, 1)), 53);
    EXPECT_EQ(WeekOfYear(QDate(2024, 12, 31)), 1);
    for (int year = 1990; year < 2040; ++year) {
        // 4 January always lies in ISO week 1, and 28 December always lies in the year's last
        // week, which is 52 or 53.
        EXPECT_EQ(WeekOfYear(QDate(year, 1, 4)), 1);
        const int last = WeekOfYear(QDate(year, 12, 28));
        EXPECT_TRUE(last == 52 || last == 53);
    }
}

TEST(WeekBounds, StartAndEndOfWeek)
{
    const QDate sunday(2024, 3, 17), monday(2024, 3, 11), wednesday(2024, 3, 13), saturday(2024, 3, 16);
    EXPECT_EQ(WeekStartDate(sunday), monday);
    EXPECT_EQ(WeekStartDate(monday), monday);
    EXPECT_EQ(WeekEndDate(true, wednesday), sunday);
    EXPECT_EQ(WeekEndDate(false, wednesday), QDate(2024, 3, 15));
    EXPECT_EQ(WeekEndDate(false, saturday), saturday);
    EXPECT_EQ(WeekEndDate(false, sunday), sunday);
    // Across the turn of a year.
    EXPECT_EQ(WeekStartDate(QDate(2021, 1, 1)), QDate(2020, 12, 28));
    EXPECT_EQ(WeekEndDate(true, QDate(2024, 12, 31)), QDate(2025, 1, 5));
}

TEST(DateText, FixedFormatWhateverTheLocale)
{
    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    EXPECT_EQ(TimeToStr(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
    EXPECT_EQ(StrToDate(QStringLiteral("5.3.2024")), QDate(2024, 3, 5));
    EXPECT_EQ(StrToDateTime(QStringLiteral("05.03.2024 18:30")), QDateTime(QDate(2024, 3, 5), QTime(18, 30)));
    // Both the ISO order and an impossible day give an invalid date, not a guess.
    EXPECT_FALSE(StrToDate(QStringLiteral("2024-03-05")).isValid());
    EXPECT_FALSE(StrToDate(QStringLiteral("31.02.2024")).isValid());
    EXPECT_EQ(DayOfWeekSunday1(QDate(2024, 3, 17)), 1);
    EXPECT_EQ(DayOfWeekSunday1(QDate(2024, 3, 16)), 7);
}
