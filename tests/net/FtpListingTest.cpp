/*
 * Checks ParseFtpListing on single lines in Unix and Windows listing layouts, and on lines it must
 * skip, against a fixed today, so years the lines leave out resolve the same way on every run. A
 * second test checks that entries keep the server's order.
 */
#include "FtpListing.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// When listed is false the parser must return no entry, and the remaining fields go unchecked.
struct ListingCase {
    const char *title;
    const char *line;
    bool listed;
    const char *name;
    FtpEntry::Kind kind;
    qint64 size;
    QDateTime modified;
};

void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.title;
}

// Unix lines without a year take it from this date: "Mar 02" stays in 2025, "Dec 24" lies after
// March 10 and so falls in 2024.
const QDate kToday(2025, 3, 10);

class FtpListingLines : public ::testing::TestWithParam<ListingCase> {};

TEST_P(FtpListingLines, ReadsNameKindSizeAndDate)
{
    const ListingCase &c = GetParam();
    // CR LF is appended as a server sends it, so the name must come out without a trailing CR.
    const QList<FtpEntry> entries = ParseFtpListing(QString::fromUtf8(c.line) + QStringLiteral("\r\n"), kToday);
    ASSERT_EQ(entries.size(), c.listed ? 1 : 0);
    if (!c.listed)
        return;
    EXPECT_EQ(entries[0].name, QString::fromUtf8(c.name));
    EXPECT_EQ(entries[0].kind, c.kind);
    EXPECT_EQ(entries[0].size, c.size);
    EXPECT_EQ(entries[0].modified, c.modified);
}

using K = FtpEntry::Kind;
// A Unix line may lack the group column; a link's name stops before " -> " and its size is the
// link's own. Windows lines give two-digit years and 12-hour times: 02:15PM becomes 14:15, 12:01AM
// becomes 00:01, and a <DIR> entry has size 0. "..", a "total" line and an empty line yield
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FtpListingLines,
    ::testing::Values(
        ListingCase{"unix_file", "-rw-r--r--   1 root     root         1234 Mar 02 15:11 Tabelle 2025.pdf", true,
                    "Tabelle 2025.pdf", K::File, 1234, QDateTime(QDate(2025, 3, 2), QTime(15, 11))},
        // A date without a year ahead of today lies in the year before.
        ListingCase{"unix_folder_last_year", "drwxr-xr-x   3 ftp      ftp          4096 Dec 24 09:05 Kurzform", true, "Kurzform", K::Folder,
                    4096, QDateTime(QDate(2024, 12, 24), QTime(9, 5))},
        ListingCase{"unix_with_year", "-rw-r--r--   1 1000     1000           17 Jan 05  2019 alt.txt", true, "alt.txt", K::File, 17,
                    QDateTime(QDate(2019, 1, 5), QTime(0, 0))},
        ListingCase{"unix_without_group", "-rw-r--r-- 1 owner 99 Mar 01 10:00 ohnegruppe.rtf", true, "ohnegruppe.rtf", K::File, 99,
                    QDateTime(QDate(2025, 3, 1), QTime(10, 0))},
        ListingCase{"unix_link", "lrwxrwxrwx   1 root     root            7 Mar 01 10:00 neu -> ziel/alt", true, "neu", K::Link, 7,
                    QDateTime(QDate(2025, 3, 1), QTime(10, 0))},
        ListingCase{"windows_folder", "03-01-25  02:15PM       <DIR>          LG", true, "LG", K::Folder, 0,
                    QDateTime(QDate(2025, 3, 1), QTime(14, 15))},
        ListingCase{"windows_file", "12-31-24  12:01AM                 2048 0007_123.png", true, "0007_123.png", K::File, 2048,
                    QDateTime(QDate(2024, 12, 31), QTime(0, 1))},
        ListingCase{"dot_dot", "drwxr-xr-x   2 root     root         4096 Mar 01 10:00 ..", false, "", K::Folder, 0, {}},
        ListingCase{"total_line", "total 12", false, "", K::File, 0, {}},
        ListingCase{"empty_line", "", false, "", K::File, 0, {}}),
    [](const ::testing::TestParamInfo<ListingCase> &info) { return std::string(info.param.title); });

// The names are out of alphabetical order and the file comes before the folder, so a parser that
// sorted by name or kind would fail.
TEST(FtpListing, KeepsTheServersOrder)
{
    const QString listing = QStringLiteral("-rw-r--r-- 1 a b 1 Mar 01 10:00 b.txt\n"
                                           "drwxr-xr-x 2 a b 4096 Mar 01 10:00 a\n");
    const QList<FtpEntry> entries = ParseFtpListing(listing, kToday);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("b.txt"));
    EXPECT_TRUE(entries[1].isFolder());
}
} // namespace
