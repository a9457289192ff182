/*
 * Turns the text of a LIST answer into FtpEntry values, one line at a time. Each line is tried
 * against the Unix ls layout first and then against the Windows layout; lines matching neither are
 * dropped. Unix dates that carry a time instead of a year take their year from the today argument,
 * so a given listing and date always give the same result.
 */
#include "FtpListing.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
int MonthNumber(const QString &name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // indexOf gives -1 for an unknown abbreviation, so the result is 0 and UnixDate refuses it;
    // "Sept" is cut to "sep" and gives 9.
    return int(months.indexOf(name.left(3).toLower())) + 1;
}

// "Jan 01 12:00" (within the last months) or "Jan 01 2020".
QDateTime UnixDate(const QString &month, const QString &day, const QString &yearOrTime, const QDate &today)
{
    const int m = MonthNumber(month);
    const int d = day.toInt();
    // An unknown month or a day of 0 yields an invalid QDateTime, which FtpEntry treats as no
    // date.
    if (m < 1 || d < 1)
        return {};
    if (yearOrTime.contains(QLatin1Char(':'))) {
        // One-digit hours such as "9:05" parse; a time that fails to parse becomes midnight rather
        // than dropping the date.
        const QTime time = QTime::fromString(yearOrTime, QStringLiteral("H:mm"));
        // With today 2024-01-10, "Dec 20 12:00" first gives 2024-12-20, which lies past the next
        // day, so it becomes 2023-12-20.
        QDate date(today.year(), m, d);
        // Servers leave out the year for the last six months, so a date ahead lies in last year.
        if (date > today.addDays(1))
            date = QDate(today.year() - 1, m, d);
        return QDateTime(date, time.isValid() ? time : QTime(0, 0));
    }
    // With a four-digit year the listing gives no time, so midnight is used.
    return QDateTime(QDate(yearOrTime.toInt(), m, d), QTime(0, 0));
}

bool ParseUnixLine(const QString &line, const QDate &today, FtpEntry &entry)
{
    // Type letter, nine permission characters with optional flag characters, link count, owner, an
    // optional group, size, month, day, then a time or a year. The name is everything after one
    // single space, so names with inner spaces are kept.
    static const QRegularExpression re(QStringLiteral(
        R"(^([-dlbcps])[-rwxsStTlL+.@]{9}\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    const QChar type = m.captured(1).at(0);
    // 'd' makes a folder and 'l' a link; every other type letter, devices and sockets included,
    // counts as a file.
    entry.kind = type == QLatin1Char('d') ? FtpEntry::Kind::Folder
        : type == QLatin1Char('l')        ? FtpEntry::Kind::Link
                                          : FtpEntry::Kind::File;
    entry.size = m.captured(2).toLongLong();
    entry.modified = UnixDate(m.captured(3), m.captured(4), m.captured(5), today);
    entry.name = m.captured(6);
    if (entry.kind == FtpEntry::Kind::Link) {
        // A link line reads "name -> target"; the name ends at the first " -> ".
        const int arrow = int(entry.name.indexOf(QLatin1String(" -> ")));
        if (arrow >= 0)
            entry.name = entry.name.left(arrow);
    }
    return true;
}

bool ParseWindowsLine(const QString &line, FtpEntry &entry)
{
    // Month-day-year with a two- or four-digit year, an hour with optional AM/PM, then either
    // <DIR> or a size, then the name.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2,4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years below 70 are taken as 20xx and the others as 19xx: "24" gives 2024, "98"
    // gives 1998.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // With a 12-hour clock 02PM becomes 14, 12AM becomes 0 and 12PM stays 12; without a marker the
    // hour is used as it stands.
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    entry.modified = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                               QTime(hour, m.captured(5).toInt()));
    const bool folder = m.captured(7) == QLatin1String("<DIR>");
    entry.kind = folder ? FtpEntry::Kind::Folder : FtpEntry::Kind::File;
    entry.size = folder ? 0 : m.captured(7).toLongLong();
    entry.name = m.captured(8);
    return true;
}
} // namespace

QList<FtpEntry> ParseFtpListing(const QString &listing, const QDate &today)
{
    QList<FtpEntry> entries;
    // Lines are split on LF and a trailing CR is dropped, so LF and CRLF answers both parse; empty
    // lines match neither layout and are skipped.
    for (QString line : listing.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        FtpEntry entry;
        if (!ParseUnixLine(line, today, entry) && !ParseWindowsLine(line, entry))
            continue;
        // Some servers list the folder itself and its parent; these are left out.
        if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
            continue;
        entries.append(entry);
    }
    return entries;
}
