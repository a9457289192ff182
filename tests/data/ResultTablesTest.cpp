// Result tables of a season, read through the statements the data module uses.
#include "QtPrinters.h"
#include "SeasonQueryTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads procedure ERGEBNISTABELLE1 with five named parameters; matchList fills the season and date
// range from range() and adds the group and round, so the map keys must carry these exact names,
// mixed case included.
const QString kMatchList = QStringLiteral(
    "select wettkampf_id, liga, heim_mannschaft, gast_mannschaft, heim_ringe, gast_ringe, ligareihenfolge, "
    "gruppereihenfolge, wettkampftag, durchgangnr, heim_mannschaft_id, gast_mannschaft_id, heim_durchschnitt, "
    "gast_durchschnitt from ERGEBNISTABELLE1 (:SAISON_ID, :vonwettkampftag, :biswettkampftag, :ligagruppe_id, "
    ":durchgang)");
// Orders by round, then points, rings and minus points, all descending. At equal points and rings,
// the team with more minus points comes first. The round parameter here is :durchgangNr, so
// teamTable inserts that key rather than "durchgang".
const QString kTeamTable = QStringLiteral(
    "select durchgang , liga , mannschaft , ringe , punkte , minuspunkte , wettkampftag , MANNSCHAFT_ID from "
    "Ergebnistabelle3 (:SAISON_ID, :vonwettkampftag, :biswettkampftag, :ligagruppe_id, :durchgangNr) order by "
    "durchgang, punkte desc, ringe desc, minuspunkte desc");
// Grouping by pass_id as well as name and club keeps two passes of the same name in one team as
// separate rows. The aggregated ring column comes back under the key "MAX", which BestRows reads.
const QString kBestList = QStringLiteral(
    "select schuetze, verein, Max(ringe) from EINZELERGEBNISSE (:abRinge, :SAISON_ID, :vonwettkampftag, "
    ":biswettkampftag, :ligamaxringe) group by pass_id, schuetze, verein order by Max(ringe) desc, verein");
// Same statement as kBestList but limited to the first ten rows, so both can be run with the
// parameters bestList builds.
const QString kBestReport = QStringLiteral(
    "select first 10 schuetze, verein, Max(ringe) from EINZELERGEBNISSE (:abRinge, :SAISON_ID, "
    ":vonwettkampftag, :biswettkampftag, :ligamaxringe) group by pass_id, schuetze, verein order by Max(ringe) desc, verein");
// Distinct rows ordered by rings descending, then name; teamShooters supplies the round and the
// team.
const QString kTeamShooters = QStringLiteral(
    "select distinct pass_id, schuetze, verein, ringe, mannschaft_id, mw from EINZELERGEBNISSE2A (:SAISON_ID, "
    ":vonwettkampftag, :biswettkampftag, :durchgang, :mannschaft_id) order by ringe desc, schuetze");
// Ordered by rings descending, then club text. groupShooters always binds the Bezirksliga and its
// group.
const QString kGroupShooters = QStringLiteral(
    "select distinct pass_id, schuetze, verein, ringe, MANNSCHAFT_ID, ligen_id, ligagruppe_id, mw, namen, vorname, "
    "Liga, LigaGruppe from EINZELERGEBNISSE2B (:SAISON_ID, :vonwettkampftag, :biswettkampftag, :durchgang, "
    ":ligen_id, :ligagruppe_id) order by ringe desc, verein");

// A season with the league "Bezirksliga" (order 2) and its group "Gruppe A" (short name "A",
// order 3) of four teams, and a league "Kreisklasse" of the 300-ring class with one group.
// Clubs carry different full, short and second names so that each text shows which it is.
class ResultTablesTest : public SeasonQueryTest
{
protected:
    // Leagues and groups come first because teams need a group, and passes need a club. The orders
    // given here (league 2, group 3) are what the match list and long list report as
    // LIGAREIHENFOLGE and GRUPPEREIHENFOLGE.
    void SetUp() override
    {
        saison = data.saison();
        bezirksliga = data.liga(saison, "Bezirksliga", 2);
        gruppe = data.gruppe(bezirksliga, "Gruppe A", 3);
        // With the short name "A", the match list shows "Bezirksliga A", while ERGEBNISLANG1 shows
        // the full "Bezirksliga Gruppe A".
        data.exec("UPDATE LIGENGRUPPEN SET KURZNAME = 'A' WHERE LIGAGRUPPE_ID = :P1", {gruppe});
        kreisklasse = data.liga(saison, "Kreisklasse", 5);
        // Puts the Kreisklasse in the 300-ring class. Tests that want its results in a 400-ring
        // list raise MAXRINGE to 400 first.
        data.exec("UPDATE LIGEN SET MAXRINGE = 300 WHERE LIGEN_ID = :P1", {kreisklasse});
        kleineGruppe = data.gruppe(kreisklasse, "Gruppe K", 1);

        // The club names built here appear as "Schützenverein Nord" and "SV Nord" in the standing
        // test and as "SV Nord 1" in the long list.
        nordVerein = club(7001, "Nord");
        suedVerein = club(7002, "Süd");
        nord = data.mannschaft(gruppe, nordVerein, 1, 1);
        sued = data.mannschaft(gruppe, suedVerein, 1, 2);
        west = data.mannschaft(gruppe, club(7003, "West"), 1, 3);
        ost = data.mannschaft(gruppe, club(7004, "Ost"), 2, 4);
        // Second teams of the same two clubs in the small group, so one shooter of Nord can show
        // up once as "Nord 1" and once as "Nord 2".
        nord2 = data.mannschaft(kleineGruppe, nordVerein, 2, 1);
        sued2 = data.mannschaft(kleineGruppe, suedVerein, 2, 2);

        // Huber and Meier shoot for Nord's club, Gast for Süd's.
        huber = data.pass(70001, nordVerein, "Huber", "Anna");
        meier = data.pass(70002, nordVerein, "Meier", "Bernd");
        gast = data.pass(80001, suedVerein, "Gast", "Gustav");
    }

    // A ligaGruppe of 0 means the Bezirksliga group, and an invalid date means dayOf(durchgang).
    // For example, match(1, sued, nord, 0, dayOf(2)) puts a round-1 match on round 2's day.
    int match(int durchgang, int heim, int gastMannschaft, int ligaGruppe = 0, const QDate &tag = QDate())
    {
        return data.wettkampf(ligaGruppe ? ligaGruppe : gruppe, durchgang, tag.isValid() ? tag : dayOf(durchgang),
                              heim, gastMannschaft);
    }

    // A reported match whose rings and points are given as an average result, so they stay.
    int reported(int durchgang, int heim, int gastMannschaft, double heimRinge, double gastRinge, int heimPunkte,
                 int gastPunkte)
    {
        // The header's rings and points are written directly, so these tests need no shooter rows.
        // Only the home average flag is set, which is why the match list still reports
        // GAST_DURCHSCHNITT as "N".
        const int header = data.header(match(durchgang, heim, gastMannschaft));
        data.exec("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_DURCHSCHNITT = 'J', HEIM_RINGE = :P1, GAST_RINGE = :P2, "
                  "HEIM_PUNKTE = :P3, GAST_PUNKTE = :P4 WHERE ERGEBNISHEADER_ID = :P5",
                  {heimRinge, gastRinge, heimPunkte, gastPunkte, header});
        return header;
    }

    // Covers all of 2025; a match dated in 2026 falls outside every list built on it.
    QVariantMap range() const
    {
        return {{"SAISON_ID", saison}, {"vonwettkampftag", QDate(2025, 1, 1)}, {"biswettkampftag", QDate(2025, 12, 31)}};
    }

    // extra is inserted last, so it overrides the range ends, e.g. {"biswettkampftag", dayOf(1)}
    // narrows the end to round 1's day.
    QList<QVariantMap> matchList(int durchgang, const QVariantMap &extra = {})
    {
        QVariantMap p = range();
        p.insert({{"ligagruppe_id", gruppe}, {"durchgang", durchgang}});
        p.insert(extra);
        return select(kMatchList, p);
    }

    QList<QVariantMap> teamTable(int durchgang)
    {
        QVariantMap p = range();
        p.insert({{"ligagruppe_id", gruppe}, {"durchgangNr", durchgang}});
        return select(kTeamTable, p);
    }

    // ligaMaxRinge defaults to 400, the class the Bezirksliga is taken to be in. Passing
    // kBestReport as sql reuses the same parameters for the top-ten statement.
    QList<QVariantMap> bestList(double abRinge, double ligaMaxRinge = 400, const QString &sql = kBestList)
    {
        QVariantMap p = range();
        p.insert({{"abRinge", abRinge}, {"ligamaxringe", ligaMaxRinge}});
        return select(sql, p);
    }

    QList<QVariantMap> teamShooters(int durchgang, int mannschaft)
    {
        QVariantMap p = range();
        p.insert({{"durchgang", durchgang}, {"mannschaft_id", mannschaft}});
        return select(kTeamShooters, p);
    }

    QList<QVariantMap> groupShooters(int durchgang)
    {
        QVariantMap p = range();
        p.insert({{"durchgang", durchgang}, {"ligen_id", bezirksliga}, {"ligagruppe_id", gruppe}});
        return select(kGroupShooters, p);
    }

    // Keys of the rows built in SetUp; they stay 0 until it runs.
    int saison = 0, bezirksliga = 0, gruppe = 0, kreisklasse = 0, kleineGruppe = 0;
    int nordVerein = 0, suedVerein = 0, nord = 0, sued = 0, west = 0, ost = 0, nord2 = 0, sued2 = 0;
    int huber = 0, meier = 0, gast = 0;
};

// --- Match list -------------------------------------------------------------------------------

TEST_F(ResultTablesTest, MatchListShowsTheReportedMatchesOfTheGroupAndRound)
{
    // Both rings are read back from the report header, not from the shooter rows.
    const int header = data.header(match(1, nord, sued));
    const int wettkampf = data.value("SELECT WETTKAMPF_ID FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1",
                                     {header}).toInt();
    // With one shooter row per side, the expected rings equal each row's value; 380.5 shows that
    // tenths survive.
    data.start(header, huber, 'H', 380.5);
    data.start(header, gast, 'G', 371);

    const QList<QVariantMap> rows = matchList(1);
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["WETTKAMPF_ID"].toInt(), wettkampf);
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga A");
    EXPECT_EQ(r["HEIM_MANNSCHAFT"].toString(), "Nord 1");
    EXPECT_EQ(r["GAST_MANNSCHAFT"].toString(), "Süd 1");
    EXPECT_DOUBLE_EQ(r["HEIM_RINGE"].toDouble(), 380.5);
    EXPECT_DOUBLE_EQ(r["GAST_RINGE"].toDouble(), 371);
    EXPECT_EQ(r["LIGAREIHENFOLGE"].toInt(), 2);
    EXPECT_EQ(r["GRUPPEREIHENFOLGE"].toInt(), 3);
    EXPECT_EQ(r["WETTKAMPFTAG"].toDate(), dayOf(1));
    EXPECT_EQ(r["DURCHGANGNR"].toInt(), 1);
    EXPECT_EQ(r["HEIM_MANNSCHAFT_ID"].toInt(), nord);
    EXPECT_EQ(r["GAST_MANNSCHAFT_ID"].toInt(), sued);
    EXPECT_EQ(r["HEIM_DURCHSCHNITT"].toString(), "N");
    EXPECT_EQ(r["GAST_DURCHSCHNITT"].toString(), "N");
}

TEST_F(ResultTablesTest, MatchListLeavesOutMatchesWithoutReportOtherRoundsAndDaysOutsideTheRange)
{
    match(1, west, ost); // no report
    // Created before the other round-1 match, so the expected order "Süd 1", "Nord 1" follows the
    // match key, not the day.
    data.header(match(1, sued, nord, 0, dayOf(2)));
    data.header(match(2, nord, west));
    data.header(match(1, nord, sued));

    EXPECT_EQ(Column(matchList(1), "HEIM_MANNSCHAFT"), QStringList({"Süd 1", "Nord 1"})) << "by match key";
    // Ending the range at dayOf(1) drops the match on dayOf(2). Starting and ending on dayOf(2)
    // keeps only that match, so both ends are inclusive.
    EXPECT_EQ(Column(matchList(1, {{"biswettkampftag", dayOf(1)}}), "HEIM_MANNSCHAFT"), QStringList({"Nord 1"}));
    EXPECT_EQ(Column(matchList(1, {{"vonwettkampftag", dayOf(2)}, {"biswettkampftag", dayOf(2)}}), "HEIM_MANNSCHAFT"),
              QStringList({"Süd 1"}))
        << "both ends of the range count";
}

TEST_F(ResultTablesTest, MatchListShowsTheAverageFlagsOfTheReport)
{
    reported(1, nord, sued, 1500, 1480, 2, 0);
    const QList<QVariantMap> rows = matchList(1);
    ASSERT_EQ(rows.size(), 1);
    // Only the home flag was set by reported().
    EXPECT_EQ(rows[0]["HEIM_DURCHSCHNITT"].toString(), "J");
    EXPECT_EQ(rows[0]["GAST_DURCHSCHNITT"].toString(), "N");
    EXPECT_DOUBLE_EQ(rows[0]["HEIM_RINGE"].toDouble(), 1500);
}

// --- Team table -------------------------------------------------------------------------------

TEST_F(ResultTablesTest, TeamTableListsTheTeamsOfUnreportedMatchesWithTheirStanding)
{
    // Round 1 gives Nord 1500 rings and 2 points with 0 minus points. The unreported round-2 match
    // then lists Nord with that standing, and West, which has no report, with zeros.
    reported(1, nord, sued, 1500, 1480, 2, 0);
    match(2, nord, west); // not reported yet

    const QList<QVariantMap> rows = teamTable(2);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["MANNSCHAFT"].toString(), "Nord 1");
    EXPECT_EQ(rows[0]["MANNSCHAFT_ID"].toInt(), nord);
    EXPECT_DOUBLE_EQ(rows[0]["RINGE"].toDouble(), 1500);
    EXPECT_EQ(rows[0]["PUNKTE"].toInt(), 2);
    EXPECT_EQ(rows[0]["MINUSPUNKTE"].toInt(), 0);
    EXPECT_EQ(rows[0]["DURCHGANG"].toInt(), 2);
    EXPECT_EQ(rows[0]["LIGA"].toString(), "Bezirksliga A");
    EXPECT_EQ(rows[0]["WETTKAMPFTAG"].toDate(), dayOf(2));
    EXPECT_EQ(rows[1]["MANNSCHAFT"].toString(), "West 1");
    EXPECT_DOUBLE_EQ(rows[1]["RINGE"].toDouble(), 0);
    EXPECT_EQ(rows[1]["PUNKTE"].toInt(), 0);
    EXPECT_EQ(rows[1]["MINUSPUNKTE"].toInt(), 0);
}

TEST_F(ResultTablesTest, TeamTablePutsMoreMinusPointsFirstAtEqualPointsAndRings)
{
    // Nord and Süd both end round 3 with 6 points and 2250 rings; Nord has 4 minus points,
    // Süd 2. Süd's match of round 3 comes first in the schedule.
    reported(1, nord, west, 750, 700, 2, 0);
    reported(1, sued, ost, 750, 700, 2, 0);
    // Minus points are the opponent's points. Nord collects 0 + 2 + 2 = 4 and Süd 0 + 1 + 1 = 2.
    // Both end with 3 × 2 = 6 points and 3 × 750 = 2250 rings.
    reported(2, nord, ost, 750, 700, 2, 2);
    reported(2, sued, west, 750, 700, 2, 1);
    reported(3, sued, ost, 750, 700, 2, 1);
    reported(3, nord, west, 750, 700, 2, 2);

    const QList<QVariantMap> rows = teamTable(3);
    ASSERT_EQ(rows.size(), 4);
    // Nord is first despite Süd's earlier match in round 3, so the minus-point ordering decides,
    // not the schedule.
    EXPECT_EQ(IntColumn(rows, "MANNSCHAFT_ID").mid(0, 2), QList<int>({nord, sued}));
    EXPECT_EQ(IntColumn(rows, "PUNKTE").mid(0, 2), QList<int>({6, 6}));
    EXPECT_EQ(IntColumn(rows, "MINUSPUNKTE").mid(0, 2), QList<int>({4, 2}));
    EXPECT_DOUBLE_EQ(rows[0]["RINGE"].toDouble(), 2250);
    EXPECT_DOUBLE_EQ(rows[1]["RINGE"].toDouble(), 2250);
}

TEST_F(ResultTablesTest, TeamStandingSumsHomeAndGuestReportsUpToTheRoundOnAnyDay)
{
    reported(1, nord, sued, 1500, 1480, 2, 0);
    reported(2, west, nord, 1490, 1495.5, 0, 2);
    reported(3, nord, ost, 1400, 1450, 0, 2);
    reported(4, ost, nord, 1300, 1200, 2, 0); // after the round asked for

    // The procedure takes the season, the team and the last round counted, with no dates. Nord's
    // rounds 1–3 are summed: 1500 home + 1495.5 guest + 1400 home = 4395.5 rings, points 2 + 2 + 0
    // = 4, minus points 0 + 0 + 2 = 2. Round 4 is left out.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM GETMANNSCHAFTRINGEANDPUNKTE(:P1, :P2, :P3)",
                                              {saison, nord, 3});
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["MANNSCHAFT"].toString(), "Nord 1");
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 1500 + 1495.5 + 1400);
    EXPECT_EQ(r["PUNKTE"].toInt(), 4);
    EXPECT_EQ(r["MINUSPUNKTE"].toInt(), 2);
    EXPECT_EQ(r["VEREIN_ID"].toInt(), nordVerein);
    EXPECT_EQ(r["VEREIN"].toString(), "Schützenverein Nord");
    EXPECT_EQ(r["VEREINKURZ"].toString(), "SV Nord");
    EXPECT_EQ(r["VEREINSNR"].toInt(), 7001);
}

TEST_F(ResultTablesTest, TeamStandingOfATeamWithoutReportsIsZero)
{
    // Even round 14 with no reports returns one row of zeros rather than no row.
    const QList<QVariantMap> rows = data.rows("SELECT RINGE, PUNKTE, MINUSPUNKTE FROM GETMANNSCHAFTRINGEANDPUNKTE("
                                              ":P1, :P2, :P3)",
                                              {saison, ost, 14});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0]["RINGE"].toDouble(), 0);
    EXPECT_EQ(rows[0]["PUNKTE"].toInt(), 0);
    EXPECT_EQ(rows[0]["MINUSPUNKTE"].toInt(), 0);
}

TEST_F(ResultTablesTest, TeamStandingKeepsAnAverageResultAndLosesOnlyBinaryNoise)
{
    // Nord did not shoot in round 1 and carries the average of 1492, 1493 and 1493 rings; West
    // shot a real 1492.7. Nord has one minus point more, which must not decide: rings do.
    const double average = (1492.0 + 1493.0 + 1493.0) / 3.0;
    // The average is about 1492.667, just below West's 1492.7. If it were rounded to tenths, it
    // would tie West, and Nord's extra minus point would put Nord first.
    reported(1, sued, nord, 1480, average, 1, 2);
    reported(1, west, ost, 1492.7, 1400, 2, 0);

    const QList<QVariantMap> rows = teamTable(1);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(IntColumn(rows, "MANNSCHAFT_ID").mid(0, 2), QList<int>({west, nord}));
    EXPECT_DOUBLE_EQ(rows[0]["RINGE"].toDouble(), 1492.7);
    // The unrounded average survives: near 1492.667 and still below 1492.7.
    EXPECT_NEAR(rows[1]["RINGE"].toDouble(), average, 1e-6);
    EXPECT_LT(rows[1]["RINGE"].toDouble(), 1492.7);

    // 1100.3 + 392.4 is 1492.6999999999998 in binary; the standing says 1492.7 all the same.
    reported(2, nord2, sued2, 1100.3, 1000, 2, 0);
    reported(3, sued2, nord2, 1000, 392.4, 0, 2);
    // Compared with exact equality, so the standing must return exactly 1492.7, not the binary
    // sum.
    EXPECT_EQ(data.value("SELECT RINGE FROM GETMANNSCHAFTRINGEANDPUNKTE(:P1, :P2, :P3)", {saison, nord2, 3}).toDouble(),
              1492.7);
}

// --- Best-shooter lists -----------------------------------------------------------------------

struct BestRow {
    QString schuetze, verein;
    double ringe;
};

// Reads the aggregated ring column under the key "MAX", as the statements name it.
std::vector<BestRow> BestRows(const QList<QVariantMap> &rows)
{
    std::vector<BestRow> result;
    for (const QVariantMap &r : rows)
        result.push_back({r["SCHUETZE"].toString(), r["VEREIN"].toString(), r["MAX"].toDouble()});
    return result;
}

TEST_F(ResultTablesTest, BestListKeepsEachShooterOncePerTeamWithHisHighestResult)
{
    int h = data.header(match(1, nord, sued));
    // Huber scores 385 for Nord 1 in round 1; Gast scores 362 for Süd 1.
    data.start(h, huber, 'H', 385);
    data.start(h, gast, 'G', 362);
    h = data.header(match(3, west, nord));
    // In round 3, Huber scores 390 for Nord 1 as guest. This becomes his maximum for Nord 1, so
    // one row with 390 replaces two.
    data.start(h, huber, 'G', 390, "N", "J", "N"); // counts whether or not for the team
    h = data.header(match(2, nord2, sued2, kleineGruppe));
    // Without raising the Kreisklasse to the 400 class, Huber's 375 for Nord 2 would not reach a
    // list built for 400 rings, as the OtherRingClass case shows.
    data.exec("UPDATE LIGEN SET MAXRINGE = 400 WHERE LIGEN_ID = :P1", {kreisklasse});
    data.start(h, huber, 'H', 375);

    // From 360 rings, the expected rows are Huber/Nord 1 390, Huber/Nord 2 375 and Gast/Süd 1 362,
    // in that order by rings.
    const std::vector<BestRow> rows = BestRows(bestList(360));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].schuetze, "Huber, Anna");
    EXPECT_EQ(rows[0].verein, "Nord 1");
    EXPECT_DOUBLE_EQ(rows[0].ringe, 390);
    EXPECT_EQ(rows[1].verein, "Nord 2");
    EXPECT_DOUBLE_EQ(rows[1].ringe, 375);
    EXPECT_EQ(rows[2].schuetze, "Gast, Gustav");
    EXPECT_EQ(rows[2].verein, "Süd 1");
}

TEST_F(ResultTablesTest, BestListsKeepTwoShootersOfOneNameInOneTeamApart)
{
    // Two passes of the same name shooting for Nord 1, one of them twice.
    const int huberJunior = data.pass(70009, nordVerein, "Huber", "Anna");
    int h = data.header(match(1, nord, sued));
    data.start(h, huber, 'H', 380);
    // Same name and team as Huber, but a different pass. Its maximum is 385 from round 2, while
    // Huber's is 380.
    data.start(h, huberJunior, 'H', 380);
    h = data.header(match(2, west, nord));
    data.start(h, huberJunior, 'G', 385);
    for (const QString &sql : {kBestList, kBestReport}) {
        const std::vector<BestRow> rows = BestRows(bestList(360, 400, sql));
        ASSERT_EQ(rows.size(), 2u) << sql.toStdString();
        EXPECT_DOUBLE_EQ(rows[0].ringe, 385);
        EXPECT_DOUBLE_EQ(rows[1].ringe, 380);
        for (const BestRow &row : rows) {
            EXPECT_EQ(row.schuetze, "Huber, Anna");
            EXPECT_EQ(row.verein, "Nord 1");
        }
    }
    // Equal names and equal rings: still two rows.
    data.exec("UPDATE ERGEBNISMELDUNG SET RINGE = 380");
    EXPECT_EQ(bestList(360).size(), 2);
    // The list's columns stay those the report templates read.
    EXPECT_EQ(bestList(360).value(0).keys(), (QStringList{"MAX", "SCHUETZE", "VEREIN"}));
}

// Which single result of Huber (home, Bezirksliga of 400 rings) a list from 360 rings shows.
struct BestCase {
    // Used as the test name when printing the case.
    const char *name;
    // Huber's single result in the match.
    double ringe;
    // Passed as the first flag after the rings; the OutOfCompetition case sets "J" and expects no
    // row.
    const char *ak;
    double ligaMaxRinge; // the list's ring class
    // Whether the list from 360 rings is expected to show the result.
    bool listed;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BestCase &c, std::ostream *os)
{
    *os << c.name;
}

class BestListCases : public ResultTablesTest, public ::testing::WithParamInterface<BestCase>
{
};

TEST_P(BestListCases, TakesResultsInCompetitionFromTheLimitUpToTheLeaguesMaximum)
{
    const BestCase &c = GetParam();
    // One home row for Huber in round 1 of the Bezirksliga group.
    data.start(data.header(match(1, nord, sued)), huber, 'H', c.ringe, QString::fromLatin1(c.ak));
    EXPECT_EQ(bestList(360, c.ligaMaxRinge).size(), c.listed ? 1 : 0);
}

// The limits are inclusive at both ends: 360 and 400 are listed, while 359.9 and 401 are not. A
// list for the 300 class leaves out a Bezirksliga result of 390.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestListCases,
    ::testing::Values(BestCase{"AtTheLimit", 360, "N", 400, true}, BestCase{"BelowTheLimit", 359.9, "N", 400, false},
                      BestCase{"AtTheLeaguesMaximum", 400, "N", 400, true},
                      BestCase{"AboveTheLeaguesMaximum", 401, "N", 400, false},
                      BestCase{"OutOfCompetition", 390, "J", 400, false},
                      BestCase{"OtherRingClass", 390, "N", 300, false}),
    [](const ::testing::TestParamInfo<BestCase> &info) { return std::string(info.param.name); });

TEST_F(ResultTablesTest, BestListTakesOnlyMatchDaysInTheRange)
{
    // The match day lies after range()'s last day, 2025-12-31.
    data.start(data.header(match(1, nord, sued, 0, QDate(2026, 1, 10))), huber, 'H', 390);
    EXPECT_TRUE(bestList(360).isEmpty());
}

TEST_F(ResultTablesTest, BestShooterReportListsTheFirstTen)
{
    const int h = data.header(match(1, nord, sued));
    // Twelve zero-padded names ("Schütze00" to "Schütze11") with 370 to 381 rings. The ten best
    // run from 381 down to 372, and 371 and 370 are cut.
    for (int i = 0; i < 12; ++i)
        data.start(h, data.pass(71000 + i, nordVerein, QStringLiteral("Schütze%1").arg(i, 2, 10, QChar('0'))), 'H',
                   370 + i);
    const QList<QVariantMap> rows = bestList(360, 400, kBestReport);
    ASSERT_EQ(rows.size(), 10);
    EXPECT_DOUBLE_EQ(rows[0]["MAX"].toDouble(), 381);
    EXPECT_DOUBLE_EQ(rows[9]["MAX"].toDouble(), 372);
}

// --- Long form --------------------------------------------------------------------------------

TEST_F(ResultTablesTest, TeamShootersAreThoseWhoScoredForTheTeamInTheRound)
{
    int h = data.header(match(1, sued, nord));
    data.start(h, meier, 'G', 372.5);
    data.start(h, huber, 'G', 380);
    // Excluded from Nord's list: this row with all three flags "N", the row with "J" first, the
    // row with 0 rings, and the round-2 row.
    data.start(h, data.pass(70003, nordVerein, "Ersatz", "Egon"), 'G', 390, "N", "N", "N");
    data.start(h, data.pass(70004, nordVerein, "Gast", "Karl"), 'G', 395, "J", "N", "N");
    data.start(h, data.pass(70005, nordVerein, "Leer", "Lutz"), 'G', 0);
    // Süd's home row, which appears only in Süd's list.
    data.start(h, gast, 'H', 385);
    h = data.header(match(2, nord, sued));
    data.start(h, huber, 'H', 370);

    const QList<QVariantMap> rows = teamShooters(1, nord);
    EXPECT_EQ(Column(rows, "SCHUETZE"), QStringList({"Huber, Anna", "Meier, Bernd"}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]["PASS_ID"].toInt(), meier);
    EXPECT_EQ(rows[1]["VEREIN"].toString(), "Nord 1");
    EXPECT_DOUBLE_EQ(rows[1]["RINGE"].toDouble(), 372.5);
    EXPECT_EQ(rows[1]["MANNSCHAFT_ID"].toInt(), nord);
    // The flag of a row started with start()'s default flags.
    EXPECT_EQ(rows[1]["MW"].toString(), "J");
    EXPECT_EQ(Column(teamShooters(1, sued), "SCHUETZE"), QStringList({"Gast, Gustav"}));
}

TEST_F(ResultTablesTest, TeamShootersListHomeRowsBeforeGuestRows)
{
    int h = data.header(match(1, nord, sued));
    data.start(h, huber, 'H', 370);
    h = data.header(match(1, west, nord));
    data.start(h, meier, 'G', 375);
    // This query has no ORDER BY. Meier's 375 still follows Huber's 370, so the procedure itself
    // returns home rows before guest rows.
    const QList<QVariantMap> rows = data.rows("SELECT SCHUETZE FROM EINZELERGEBNISSE2A(:P1, :P2, :P3, 1, :P4)",
                                              {saison, QDate(2025, 1, 1), QDate(2025, 12, 31), nord});
    EXPECT_EQ(Column(rows, "SCHUETZE"), QStringList({"Huber, Anna", "Meier, Bernd"}));
}

TEST_F(ResultTablesTest, GroupShootersIncludeRowsNotCountingForTheTeamButNotOutOfCompetition)
{
    const int h = data.header(match(1, nord, sued));
    data.start(h, huber, 'H', 380);
    // With all flags "N", this row is absent from the team list but present in the group list. The
    // row below with "J" first is absent from both.
    data.start(h, meier, 'H', 390, "N", "N", "N");
    data.start(h, data.pass(70004, nordVerein, "Außer", "Konrad"), 'H', 395, "J", "N", "N");
    data.start(h, gast, 'G', 99.5);
    // A Kreisklasse result, outside the Bezirksliga group that groupShooters asks for.
    data.start(data.header(match(1, nord2, sued2, kleineGruppe)), huber, 'H', 280);

    const QList<QVariantMap> rows = groupShooters(1);
    // Ordered by rings: Meier 390, Huber 380, Gast 99.5.
    EXPECT_EQ(Column(rows, "SCHUETZE"), QStringList({"Meier, Bernd", "Huber, Anna", "Gast, Gustav"}));
    ASSERT_EQ(rows.size(), 3);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["PASS_ID"].toInt(), meier);
    EXPECT_EQ(r["VEREIN"].toString(), "Nord 1");
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 390);
    EXPECT_EQ(r["MANNSCHAFT_ID"].toInt(), nord);
    EXPECT_EQ(r["LIGEN_ID"].toInt(), bezirksliga);
    EXPECT_EQ(r["LIGAGRUPPE_ID"].toInt(), gruppe);
    EXPECT_EQ(r["MW"].toString(), "N");
    EXPECT_EQ(r["NAMEN"].toString(), "Meier");
    EXPECT_EQ(r["VORNAME"].toString(), "Bernd");
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga");
    EXPECT_EQ(r["LIGAGRUPPE"].toString(), "Gruppe A");
    EXPECT_EQ(rows[2]["VEREIN"].toString(), "Süd 1");
    EXPECT_DOUBLE_EQ(rows[2]["RINGE"].toDouble(), 99.5) << "rings keep their tenths";
    EXPECT_TRUE(Column(teamShooters(1, nord), "SCHUETZE").indexOf("Meier, Bernd") < 0)
        << "a row without team score is not in its team's list";
}

TEST_F(ResultTablesTest, LongListShowsEveryReportedMatchOfTheSeasonWithShortNames)
{
    match(1, west, ost);
    reported(2, nord, sued, 1500, 1480, 2, 0);
    reported(1, sued2, nord2, 1100, 1120, 0, 2);
    reported(1, west, nord, 1400, 1450, 0, 2);

    // Takes only the season; the unreported West–Ost match gives no row. The expected order puts
    // West's round 1 before Nord's round 2, and the Kreisklasse (order 5) last, although the
    // matches were created in the opposite order.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM ERGEBNISLANG1(:P1)", {saison});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(Column(rows, "HEIM_MANNSCHAFT"), QStringList({"SV West 1", "SV Nord 1", "SV Süd 2"}));
    EXPECT_EQ(rows[0]["LIGA"].toString(), "Bezirksliga Gruppe A");
    EXPECT_EQ(rows[0]["GAST_MANNSCHAFT"].toString(), "SV Nord 1");
    EXPECT_DOUBLE_EQ(rows[0]["HEIM_RINGE"].toDouble(), 1400);
    EXPECT_DOUBLE_EQ(rows[0]["GAST_RINGE"].toDouble(), 1450);
    EXPECT_EQ(rows[0]["LIGAREIHENFOLGE"].toInt(), 2);
    EXPECT_EQ(rows[0]["GRUPPEREIHENFOLGE"].toInt(), 3);
    EXPECT_EQ(rows[0]["WETTKAMPFTAG"].toDate(), dayOf(1));
    EXPECT_EQ(rows[0]["DURCHGANGNR"].toInt(), 1);
    EXPECT_EQ(rows[2]["LIGA"].toString(), "Kreisklasse Gruppe K");
}

// --- Team results and round results -----------------------------------------------------------

TEST_F(ResultTablesTest, TeamResultsGiveHomeRowsFirstAndLeaveOutMatchesAgainstTheByeClub)
{
    // A team of the club created with the extra true argument. The tests below expect its matches
    // to be missing from the results.
    const int frei = data.mannschaft(gruppe, data.verein(7999, "Frei", true), 1, 5);
    reported(1, nord, sued, 1500, 1480, 2, 0);
    reported(2, west, nord, 1400, 0, 2, 0);
    reported(3, nord, frei, 1450, 0, 2, 0);
    reported(4, frei, west, 0, 1410, 0, 2);

    const QList<QVariantMap> rows = data.rows("SELECT * FROM MANNSCHAFTERGEBNISSE(:P1)", {saison});
    ASSERT_EQ(rows.size(), 4);
    // Home rows first (Nord round 1, West round 2), then guest rows (Süd round 1, Nord round 2).
    // Rounds 3 and 4 against the bye team give no rows.
    EXPECT_EQ(IntColumn(rows, "MANNSCHAFT_ID"), QList<int>({nord, west, sued, nord}));
    EXPECT_EQ(IntColumn(rows, "DURCHGANGNR"), QList<int>({1, 2, 1, 2}));
    EXPECT_DOUBLE_EQ(rows[0]["RINGE"].toDouble(), 1500);
    EXPECT_DOUBLE_EQ(rows[3]["RINGE"].toDouble(), 0);
}

TEST_F(ResultTablesTest, RoundResultIsTheHighestOfTheRoundInTheRingClassWhateverTheFlags)
{
    int h = data.header(match(2, nord, sued));
    // A "J"-flagged 371 beside a plain 368 in the same round; the result is 371, so flags do not
    // filter it.
    data.start(h, huber, 'H', 371, "J", "N", "N");
    data.start(h, huber, 'H', 368);
    h = data.header(match(2, nord2, sued2, kleineGruppe));
    data.start(h, huber, 'H', 290);

    const auto roundResult = [&](int durchgang, double maxRinge) {
        return data.value("SELECT RINGE FROM DURCHGANGERGEBNIS(:P1, :P2, :P3, :P4)",
                          {huber, saison, durchgang, maxRinge});
    };
    // The last argument picks the ring class. At 400 the Bezirksliga's 371 wins; at 300 only the
    // Kreisklasse's 290 counts; round 1 and a 500 class have no rows and give null.
    EXPECT_DOUBLE_EQ(roundResult(2, 400).toDouble(), 371);
    EXPECT_DOUBLE_EQ(roundResult(2, 300).toDouble(), 290);
    EXPECT_TRUE(roundResult(1, 400).isNull());
    EXPECT_TRUE(roundResult(2, 500).isNull());

    const auto groupRoundResult = [&](int ligaGruppe) {
        return data.value("SELECT RINGE FROM DURCHGANGERGEBNISLG(:P1, :P2, 2, 400, :P3)", {huber, saison, ligaGruppe});
    };
    EXPECT_DOUBLE_EQ(groupRoundResult(gruppe).toDouble(), 371);
    // Once the Kreisklasse is in the 400 class, the group variant still returns 290 for the small
    // group. The variant without a group returns the highest of both, 371.
    data.exec("UPDATE LIGEN SET MAXRINGE = 400 WHERE LIGEN_ID = :P1", {kreisklasse});
    EXPECT_DOUBLE_EQ(groupRoundResult(kleineGruppe).toDouble(), 290);
    EXPECT_DOUBLE_EQ(roundResult(2, 400).toDouble(), 371);
}

} // namespace
