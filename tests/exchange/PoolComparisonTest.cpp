// The database's comparison of the two pool reports of a pairing and the release of one report
// at a time, on a real database.
#include "PoolData.h"
#include "PoolRules.h"

#include "FreshDatabase.h"
#include "LeagueData.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Two home and two guest shooters used by most cases; the last line has MW 'N', so it counts for
// the comparison but, as the ring test shows, not for GAST_RINGE (379.5 only, not 379.5 + 370).
const QList<PoolLine> kLines = {
    {'H', 70001, 385.5},
    {'H', 70002, 380},
    {'G', 70011, 379.5},
    {'G', 70012, 370, "J", "N", "N"},
};

// Fixture giving each test its own empty database with one season, group and pairing w1 between a
// team of club 7001 and a team of club 7002, plus the passes both clubs' shooters use.
class PoolComparisonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int saison = data.saison(QStringLiteral("RWK 2025/26"), 2026);
        const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
        const int nord = data.verein(7001, QStringLiteral("SV Nord"));
        const int sued = data.verein(7002, QStringLiteral("SV Süd"));
        // Pass 70003 belongs to the home club but is absent from kLines, so cases can add or swap
        // in a home shooter that exists in the database.
        for (int passNr : {70001, 70002, 70003})
            data.pass(passNr, nord);
        for (int passNr : {70011, 70012})
            data.pass(passNr, sued);
        // The match day 2025-10-03 is also the default day of every PoolReport, so heim() and
        // gast() agree on the day unless a case changes it.
        w1 = data.wettkampf(gruppe, 1, QDate(2025, 10, 3), data.mannschaft(gruppe, nord, 1, 1),
                            data.mannschaft(gruppe, sued, 1, 2));
    }

    // heim() and gast() differ only in sending club and side; with the same lines they form an
    // equal pair, which every case then changes in one point.
    PoolReport heim(const QList<PoolLine> &lines = kLines) { return MakePoolReport(w1, 7001, 'H', lines); }
    PoolReport gast(const QList<PoolLine> &lines = kLines) { return MakePoolReport(w1, 7002, 'G', lines); }

    // The flags of every pool report of the pairing as "HEADEREQUEL HEIMEQUEL GASTEQUEL".
    QStringList flags()
    {
        QStringList result;
        // COALESCE turns a flag left NULL into '-', so an unset flag shows apart from 'N';
        // ordering by IMPORTHEADER_ID puts reports in insertion order.
        for (const QVariant &row : column(QStringLiteral("SELECT COALESCE(HEADEREQUEL, '-') || ' ' || COALESCE(HEIMEQUEL, '-') "
                                                         "|| ' ' || COALESCE(GASTEQUEL, '-') FROM IMPORTMLDHEADER "
                                                         "WHERE WETTKAMPF_ID = :P1 ORDER BY IMPORTHEADER_ID"),
                                          {w1}))
            result.append(row.toString());
        return result;
    }

    // The first column of every row.
    QVariantList column(const QString &sql, const QVariantList &params)
    {
        QVariantList values;
        // QVariantMap is ordered by key, so first() is the value of the alphabetically smallest
        // column; callers therefore select a single column.
        for (const QVariantMap &row : data.rows(sql, params))
            values.append(row.first());
        return values;
    }

    // Returns 'N' or 'J' for one report as the release test expects; an id without a row yields an
    // empty string.
    QString freigabe(int id)
    {
        return data.value(QStringLiteral("SELECT IMPORTFREIGABE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1"), {id})
            .toString();
    }

    // db is declared before data and so is constructed first, which data needs since it takes db's
    // connection.
    FreshDatabase db;
    LeagueData data{db.connection()};
    int w1 = 0;
};

// Takes the list by value and replaces one entry, leaving the caller's list untouched; index must
// lie within the list.
QList<PoolLine> With(QList<PoolLine> lines, int index, const PoolLine &line)
{
    lines[index] = line;
    return lines;
}

// Same lines in reverse order, used to show that line order does not affect the comparison.
QList<PoolLine> Reversed(const QList<PoolLine> &lines)
{
    return QList<PoolLine>(lines.rbegin(), lines.rend());
}

// ---------------------------------------------------------------- the three flags

TEST_F(PoolComparisonTest, FlagsOfBothReportsFollowTheirLinesAndHeaders)
{
    // Differs from kLines[0] only in SE 'J'; the case expects all flags 'J', so SE is not
    // compared.
    const QList<PoolLine> seJ = {{'H', 70001, 385.5, "N", "J", "J", "J"}, kLines[1], kLines[2], kLines[3]};
    // Both lists have five lines, three of them home lines, but one repeats pass 70001 and the
    // other 70002, so equal counts alone must not make HEIMEQUEL 'J'.
    const QList<PoolLine> duplicate = {kLines[0], kLines[0], kLines[1], kLines[2], kLines[3]};
    const QList<PoolLine> duplicateOther = {kLines[0], kLines[1], kLines[1], kLines[2], kLines[3]};
    // Only home lines, so GASTEQUEL is expected to stay NULL and print as '-'.
    const QList<PoolLine> noGuests = {kLines[0], kLines[1]};
    struct Case {
        const char *name;
        std::optional<PoolReport> h, g;
        QString expected; // on every report of the pairing
    };
    // Guest reports that differ from the home report in one header field only.
    PoolReport otherDay = gast(), laterHour = gast(), noShow = gast(), otherRound = gast();
    otherDay.tag = otherDay.tag.addDays(1);
    // One hour later on the same day is expected to stay 'J', while a day later gives HEADEREQUEL
    // 'N'.
    laterHour.tag = laterHour.tag.addSecs(3600);
    noShow.gastNichtAngetretten = QStringLiteral("J");
    otherRound.durchgang = 2;
    const Case cases[] = {
        {"equal", heim(), gast(), "J J J"},
        {"reordered lines", heim(), gast(Reversed(kLines)), "J J J"},
        {"only SE differs", heim(), gast(seJ), "J J J"},
        {"one home ring differs", heim(), gast(With(kLines, 1, {'H', 70002, 380.1})), "J N J"},
        {"one guest flag differs", heim(), gast(With(kLines, 3, {'G', 70012, 370, "N", "N", "N"})), "J J N"},
        {"a home shooter more", heim(), gast(kLines + QList<PoolLine>{{'H', 70003, 300}}), "J N J"},
        {"another pass", heim(), gast(With(kLines, 1, {'H', 70003, 380})), "J N J"},
        {"a pass twice against once, equal counts", heim(duplicate), gast(duplicateOther), "J N J"},
        {"a pass twice on both sides", heim(duplicate), gast(Reversed(duplicate)), "J J J"},
        {"only the home report", heim(), std::nullopt, "N N N"},
        {"only the guest report", std::nullopt, gast(), "N N N"},
        {"no guest lines on either side", heim(noGuests), gast(noGuests), "J J -"},
        {"another match day", heim(), otherDay, "N J J"},
        {"another hour of the same day", heim(), laterHour, "J J J"},
        {"another no-show flag", heim(), noShow, "N J J"},
        {"another round", heim(), otherRound, "N J J"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all reports so each case starts alone; lines go with their header, as a later
        // test checks.
        data.exec(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
        if (c.h)
            InsertPoolReport(data, *c.h);
        if (c.g)
            InsertPoolReport(data, *c.g);
        const QStringList all = flags();
        // Builds a list of the expected string, one per report found, so every report of the
        // pairing must carry the same flags.
        EXPECT_EQ(all, QStringList(all.size(), c.expected));
    }
}

TEST_F(PoolComparisonTest, RingsCountTheLinesThatCountForTheTeam)
{
    // The 0.2 line differs from the defaults only in MW 'N', which keeps it out of HEIM_RINGE:
    // 385.5 + 380 + 0.1 = 765.6.
    const int id = InsertPoolReport(data, heim(kLines + QList<PoolLine>{{'H', 70003, 0.1}, {'H', 70003, 0.2, "N", "J", "N"}}));
    const QVariantMap row = data.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE FROM IMPORTMLDHEADER WHERE "
                                                     "IMPORTHEADER_ID = :P1"),
                                      {id})
                                .first();
    EXPECT_DOUBLE_EQ(row["HEIM_RINGE"].toDouble(), 765.6); // 385.5 + 380 + 0.1, the 0.2 does not count
    EXPECT_DOUBLE_EQ(row["GAST_RINGE"].toDouble(), 379.5);

    // A report without lines still gets 0 for both sums rather than NULL.
    const int empty = InsertPoolReport(data, gast({}));
    EXPECT_EQ(data.value("SELECT HEIM_RINGE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {empty}).toDouble(), 0.0);
    EXPECT_FALSE(data.value("SELECT GAST_RINGE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {empty}).isNull());
}

TEST_F(PoolComparisonTest, EditsAndDeletionsCompareAgain)
{
    const int h = InsertPoolReport(data, heim());
    const int g = InsertPoolReport(data, gast());
    // ASSERT so the steps below start from an equal pair.
    ASSERT_EQ(flags(), QStringList(2, "J J J"));

    // A ring typed wrong in the pool window and mended again.
    data.exec("UPDATE IMPORTMELDUNG SET RINGE = 381 WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70002", {g});
    EXPECT_EQ(flags(), QStringList(2, "J N J"));
    // The edited report's own sum follows the line: 385.5 + 381 = 766.5.
    EXPECT_DOUBLE_EQ(data.value("SELECT HEIM_RINGE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {g}).toDouble(),
                     766.5);
    data.exec("UPDATE IMPORTMELDUNG SET RINGE = 380 WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70002", {g});
    EXPECT_EQ(flags(), QStringList(2, "J J J"));

    // A guest line moved to the home team changes both teams' comparison.
    data.exec("UPDATE IMPORTMELDUNG SET ERGEBNISTYP = 'H' WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70011", {h});
    EXPECT_EQ(flags(), QStringList(2, "J N N"));
    data.exec("UPDATE IMPORTMELDUNG SET ERGEBNISTYP = 'G' WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70011", {h});

    // The header data as the official corrects them.
    data.exec("UPDATE IMPORTMLDHEADER SET HEIM_NICHTANGETRETTEN = 'J' WHERE IMPORTHEADER_ID = :P1", {h});
    EXPECT_EQ(flags(), QStringList(2, "N J J"));
    data.exec("UPDATE IMPORTMLDHEADER SET HEIM_NICHTANGETRETTEN = 'N' WHERE IMPORTHEADER_ID = :P1", {h});
    EXPECT_EQ(flags(), QStringList(2, "J J J"));

    // Deleting one line, then the whole guest report: what remains stands alone.
    data.exec("DELETE FROM IMPORTMELDUNG WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70012", {g});
    EXPECT_EQ(flags(), QStringList(2, "J J N"));
    // With the guest report gone the home report has nothing to compare with, and 179 shows the
    // guest lines went with their header while the home report keeps its four.
    data.exec("DELETE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {g});
    EXPECT_EQ(flags(), QStringList{"N N N"});
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMELDUNG WHERE IMPORTHEADER_ID = :P1", {g}).toInt(), 0);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMELDUNG WHERE IMPORTHEADER_ID = :P1", {h}).toInt(), 4);
}

TEST_F(PoolComparisonTest, AFlagIsWrittenOnlyWhenItsValueChanges)
{
    const int h = InsertPoolReport(data, heim());
    const int g = InsertPoolReport(data, gast());
    // The test reads RDB$RECORD_VERSION of the home header only to see whether its row was written
    // again.
    auto version = [&](int id) {
        return data.value("SELECT RDB$RECORD_VERSION FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {id});
    };
    const QVariant before = version(h);

    // Nothing the comparison looks at changes: the other report stays as it was.
    data.exec("UPDATE IMPORTMELDUNG SET SE = 'J' WHERE IMPORTHEADER_ID = :P1", {g});
    data.exec("UPDATE IMPORTMLDHEADER SET PRUEFUNG = 'gesehen', UNTERSCHRIFT = 'Eva' WHERE IMPORTHEADER_ID = :P1", {g});
    EXPECT_EQ(version(h), before);

    // A ring change turns HEIMEQUEL to 'N', so now the home header is written.
    data.exec("UPDATE IMPORTMELDUNG SET RINGE = 1 WHERE IMPORTHEADER_ID = :P1 AND PASSNR = 70001", {g});
    EXPECT_NE(version(h), before);
}

TEST_F(PoolComparisonTest, DeletingAReportWithItsLinesLeavesNothingBehind)
{
    // The lines go after the report; their triggers must neither fail nor bring it back.
    const int h = InsertPoolReport(data, heim());
    InsertPoolReport(data, gast());
    // Removes both headers in one statement; empty tables afterwards show the line triggers
    // neither failed nor reinserted a header.
    data.exec("DELETE FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w1});
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMLDHEADER").toInt(), 0);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM IMPORTMELDUNG").toInt(), 0);
    (void)h;
}

// CHECKIMPORTMELDUNGEQUALS is called with a report id and a team type and is expected to return
// exactly one row.
TEST_F(PoolComparisonTest, CheckProcedureReportsTheLinesOfOneReport)
{
    const QList<PoolLine> duplicate = {kLines[0], kLines[0], kLines[2]};
    struct Case {
        const char *name;
        QList<PoolLine> mine;
        std::optional<QList<PoolLine>> other;
        QString heim, gast; // HEIMEQUAL for the home team and the guest team
    };
    const Case cases[] = {
        {"same lines reordered", kLines, Reversed(kLines), "J", "J"},
        {"no other report", kLines, std::nullopt, "N", "N"},
        {"one ring differs", kLines, With(kLines, 0, {'H', 70001, 385}), "N", "J"},
        {"a pass twice here, once there", duplicate, QList<PoolLine>{kLines[0], kLines[2]}, "N", "J"},
        {"no guest lines here", {kLines[0]}, kLines, "J", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        data.exec(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
        const int mine = InsertPoolReport(data, heim(c.mine));
        if (c.other)
            InsertPoolReport(data, gast(*c.other));
        for (const char *typ : {"H", "G"}) {
            const QVariantList rows = column("SELECT COALESCE(HEIMEQUAL, '-') || COALESCE(GASTEQUAL, '-') "
                                             "FROM CHECKIMPORTMELDUNGEQUALS(:P1, :P2)",
                                             {mine, QString(typ)});
            ASSERT_EQ(rows.size(), 1);
            // The result for the asked team is expected in HEIMEQUAL whether the type is 'H' or
            // 'G', with GASTEQUAL always NULL.
            EXPECT_EQ(rows[0].toString(), (QString(typ) == "H" ? c.heim : c.gast) + '-') << typ;
        }
    }
}

// ---------------------------------------------------------------- release

TEST_F(PoolComparisonTest, OnlyOneReportOfAPairingIsReleased)
{
    const int h = InsertPoolReport(data, heim());
    const int g = InsertPoolReport(data, gast());
    EXPECT_EQ(freigabe(h), "N");
    EXPECT_EQ(freigabe(g), "N");

    // Releasing sets 'J' on the given report and leaves the other 'N'; calling it again changes
    // nothing.
    EXPECT_TRUE(ReleaseReport(db.connection(), h));
    EXPECT_EQ(freigabe(h) + freigabe(g), "JN");
    EXPECT_TRUE(ReleaseReport(db.connection(), h));
    EXPECT_EQ(freigabe(h) + freigabe(g), "JN");
    // The side released last wins.
    EXPECT_TRUE(ReleaseReport(db.connection(), g));
    EXPECT_EQ(freigabe(h) + freigabe(g), "NJ");
    // Toggling flips the given report; toggling back releases it again while the home report stays
    // 'N'.
    EXPECT_TRUE(ToggleRelease(db.connection(), g));
    EXPECT_EQ(freigabe(h) + freigabe(g), "NN");
    EXPECT_TRUE(ToggleRelease(db.connection(), g));
    EXPECT_EQ(freigabe(h) + freigabe(g), "NJ");

    // The pool window saved the home check box: the save decides.
    data.exec("UPDATE IMPORTMLDHEADER SET IMPORTFREIGABE = 'J' WHERE IMPORTHEADER_ID = :P1", {h});
    // After a direct save marked the home report, the released side keeps 'J' and the other is set
    // to 'N'.
    ApplyExclusiveRelease(db.connection(), h);
    EXPECT_EQ(freigabe(h) + freigabe(g), "JN");
    // A save on an unreleased side takes nothing from the other.
    ApplyExclusiveRelease(db.connection(), g);
    EXPECT_EQ(freigabe(h) + freigabe(g), "JN");

    data.exec("DELETE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {h});
    // For a deleted report both calls return false and the remaining report is left unreleased.
    EXPECT_FALSE(ReleaseReport(db.connection(), h));
    EXPECT_FALSE(ToggleRelease(db.connection(), h));
    EXPECT_EQ(freigabe(g), "N");
}

} // namespace
