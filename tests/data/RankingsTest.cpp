// Averages and rankings of a season, read through the statements the data module uses.
#include "QtPrinters.h"
#include "SeasonQueryTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Group ranking: the statement's own order by puts leagues by their order, then groups by their
// order, then the highest average first within each group; the :mindurchgaenge binding is the
// minimum of starts that MinimumCases varies.
const QString kGroupRanking = QStringLiteral(
    "select durchschnitt , best , startscount , passid , verein , ligenid , ligagruppeid , liga , gruppe , namen , "
    "vorname , ligaReihenfolge , GruppeReihenfolge , mindeststarts from AVG_GRP_EINZELRANG (:saisonid, "
    ":mindurchgaenge) order by ligaReihenfolge, GruppeReihenfolge, durchschnitt desc");
// League ranking: it carries no order by, because leagueRanking appends one, so the last test can
// rank by average alone.
const QString kLeagueRanking = QStringLiteral(
    "select durchschnitt , best , startscount , passid , verein , ligenid , liga , namen , vorname , "
    "ligaReihenfolge , mindeststarts , LigaKurzname , GruppeKurzname from AVG_LIGA_EINZELRANG (:saisonid, "
    ":mindurchgaenge)");
// Ordered by ring class first (maxringe desc) and then by average, so a shooter in both classes
// gets the 400-ring row before the 300-ring row.
const QString kYearRanking = QStringLiteral(
    "select pass_id, namen, vorname, verein, geschlecht, durchschnitt, maxringe, ringe1, ringe2, ringe3, ringe4, "
    "ringe5, ringe6, ringe7, ringe8, ringe9, ringe10, ringe11, ringe12, ringe13, ringe14 from AVG_SCHUETZEALL "
    "(:saisonid, :ageschlecht, :JahrgangVon, :JahrgangBis) order by maxringe desc, durchschnitt desc");
// Team averages: tests append their own order by, so the unordered form serves both sorts in
// TeamAveragesCountZeroRingsAndLeaveOutTheByeClub.
const QString kTeamAverages = QStringLiteral(
    "select mannschaft_id , durchschnitt , mannschaftsnr , verein , verein_id , liga , ligagruppe , reihenfolge "
    "from MannschaftDurchschnitt(:saison_id)");
// Regular starts come back unordered; RegularStartsListEachRoundOneReportWithTheSeasonsStartCount
// sorts them by report key before it compares.
const QString kRegularStarts = QStringLiteral(
    "select liga , pass_id , namen , vorname , ergebnisheader_id , AnzahlStarts , prozentregelung , anzahlvereine "
    ", passnr , ligagruppe , HeimVerein , GastVerein from Starts_ST(:saison_id)");

// A season with the "Bezirksliga" (order 1, 400 rings, at least 3 starts) of the groups
// "Gruppe A" and "Gruppe B" and the "Kreisliga" (order 2, 300 rings) of "Gruppe K"; the clubs
// "SV Nord" and "SV Süd" have one team in each group.
class RankingsTest : public SeasonQueryTest
{
protected:
    // The keys of one group and of the SV Nord and SV Süd teams in it, so tests can pick a side
    // without further queries.
    struct Group {
        int id = 0;
        int nord = 0;
        int sued = 0;
    };

    // Order matters: the season must exist before its leagues, and the clubs must exist before
    // group(), which reads nordVerein and suedVerein.
    void SetUp() override
    {
        saison = data.saison();
        // The value 30 comes back as PROZENTREGELUNG in the regular-starts test.
        data.exec("UPDATE SAISONEN SET PROZENTREGELUNG = 30 WHERE SAISON_ID = :P1", {saison});
        bezirksliga = data.liga(saison, "Bezirksliga", 1);
        data.exec("UPDATE LIGEN SET MINDESTSTARTS = 3 WHERE LIGEN_ID = :P1", {bezirksliga});
        kreisliga = data.liga(saison, "Kreisliga", 2);
        // The Kreisliga's 300 rings give the second ring class that the year ranking and shooter
        // course tests split on.
        data.exec("UPDATE LIGEN SET MAXRINGE = 300 WHERE LIGEN_ID = :P1", {kreisliga});
        nordVerein = club(7001, "Nord");
        suedVerein = club(7002, "Süd");
        // Team numbers 1, 2 and 3 per group; the shooter course tests expect MANNSCHAFTSNR 2 for
        // b.nord.
        a = group(bezirksliga, "Gruppe A", "A", 1, 1);
        b = group(bezirksliga, "Gruppe B", "B", 2, 2);
        k = group(kreisliga, "Gruppe K", "K", 1, 3);
        // Birth years 2005, 2006 and 1960 are what the year-range cases select on; Gast belongs to
        // SV Süd.
        huber = shooter(70001, nordVerein, "Huber", "Anna", "W", 2005);
        meier = shooter(70002, nordVerein, "Meier", "Bernd", "M", 2006);
        gast = shooter(80001, suedVerein, "Gast", "Gustav", "M", 1960);
    }

    // Creates the group, sets its short name (read back as GRUPPEKURZNAME), then one team per club
    // with the same team number and last argument 1 for Nord and 2 for Süd.
    Group group(int ligenId, const QString &name, const QString &kurzname, int reihenfolge, int mannschaftsNr)
    {
        Group g;
        g.id = data.gruppe(ligenId, name, reihenfolge);
        data.exec("UPDATE LIGENGRUPPEN SET KURZNAME = :P1 WHERE LIGAGRUPPE_ID = :P2", {kurzname, g.id});
        g.nord = data.mannschaft(g.id, nordVerein, mannschaftsNr, 1);
        g.sued = data.mannschaft(g.id, suedVerein, mannschaftsNr, 2);
        return g;
    }

    int shooter(int passNr, int verein, const QString &namen, const QString &vorname, const QString &geschlecht,
                int jahrgang)
    {
        const int id = data.pass(passNr, verein, namen, vorname);
        // The birth date is 1 May of `jahrgang`, so only the year matters to the year ranking's
        // ranges.
        data.exec("UPDATE PASS SET GESCHLECHT = :P1, GEBURTSDATUM = :P2 WHERE PASS_ID = :P3",
                  {geschlecht, QDate(jahrgang, 5, 1), id});
        return id;
    }

    // A match of round `durchgang` in group g with one shooter row of the pass for SV Nord
    // (Süd when `forSued`), at home (side 'H') or away ('G'). Returns the report's key.
    int start(const Group &g, int durchgang, int passId, double ringe, const QString &ak = "N",
              const QString &st = "J", char side = 'H', bool forSued = false)
    {
        // `team` is the side the row is written for; `other` is its opponent in the same group.
        const int team = forSued ? g.sued : g.nord;
        const int other = forSued ? g.nord : g.sued;
        // A home start puts `team` in the first team slot and an away start in the second. The
        // match day is derived from the round by dayOf.
        const int wettkampf = side == 'H' ? data.wettkampf(g.id, durchgang, dayOf(durchgang), team, other)
                                          : data.wettkampf(g.id, durchgang, dayOf(durchgang), other, team);
        // Every call makes a new match and report, even for a round that already has one, so two
        // starts in one round are two reports.
        const int header = data.header(wettkampf);
        data.start(header, passId, side, ringe, ak, st, "J");
        return header;
    }

    // A reported match whose team rings are given as an average result, so they stay.
    void reported(int ligaGruppe, int durchgang, int heim, int gastMannschaft, double heimRinge, double gastRinge)
    {
        // No shooter rows are written; the team rings stand on the report header alone.
        const int header = data.header(data.wettkampf(ligaGruppe, durchgang, dayOf(durchgang), heim, gastMannschaft));
        data.exec("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_DURCHSCHNITT = 'J', HEIM_RINGE = :P1, GAST_RINGE = :P2 "
                  "WHERE ERGEBNISHEADER_ID = :P3",
                  {heimRinge, gastRinge, header});
    }

    // A minimum of -1 falls back to the league's own minimum, as the LeaguesOwnMinimum case shows.
    QList<QVariantMap> groupRanking(int minimum)
    {
        return select(kGroupRanking, {{"saisonid", saison}, {"mindurchgaenge", minimum}});
    }

    // The default order ranks leagues by their order, then by average within each league.
    QList<QVariantMap> leagueRanking(int minimum, const QString &order = "ligaReihenfolge, durchschnitt desc")
    {
        return select(kLeagueRanking + " order by " + order, {{"saisonid", saison}, {"mindurchgaenge", minimum}});
    }

    // `geschlecht` other than "W" or "M" takes both genders; `von` and `bis` are inclusive birth
    // years.
    QList<QVariantMap> yearRanking(const QString &geschlecht, int von, int bis)
    {
        return select(kYearRanking,
                      {{"saisonid", saison}, {"ageschlecht", geschlecht}, {"JahrgangVon", von}, {"JahrgangBis", bis}});
    }

    // Keys filled by SetUp; zero until then.
    int saison = 0, bezirksliga = 0, kreisliga = 0, nordVerein = 0, suedVerein = 0;
    int huber = 0, meier = 0, gast = 0;
    Group a, b, k;
};

// --- Individual rankings by group and by league -----------------------------------------------

TEST_F(RankingsTest, GroupRankingAveragesTheStartsWithRingsInCompetition)
{
    // 370 and 380 count; the 0-ring round and the 399 with ak "J" do not, so the average is (370 +
    // 380) / 2 = 375 over 2 starts, with best 380.
    start(a, 1, huber, 370);
    start(a, 2, huber, 0);
    start(a, 3, huber, 380);
    start(a, 4, huber, 399, "J");

    // Queried directly, with minimum 0, to read every column including PASSNR, VEREINSNR and
    // MAXRINGE, which kGroupRanking does not select.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM AVG_GRP_EINZELRANG(:P1, 0)", {saison});
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), 375);
    EXPECT_DOUBLE_EQ(r["BEST"].toDouble(), 380);
    EXPECT_EQ(r["STARTSCOUNT"].toInt(), 2);
    EXPECT_EQ(r["PASSID"].toInt(), huber);
    EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
    EXPECT_EQ(r["LIGENID"].toInt(), bezirksliga);
    EXPECT_EQ(r["LIGAGRUPPEID"].toInt(), a.id);
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga");
    EXPECT_EQ(r["GRUPPE"].toString(), "Gruppe A");
    EXPECT_EQ(r["NAMEN"].toString(), "Huber");
    EXPECT_EQ(r["VORNAME"].toString(), "Anna");
    EXPECT_EQ(r["LIGAREIHENFOLGE"].toInt(), 1);
    EXPECT_EQ(r["GRUPPEREIHENFOLGE"].toInt(), 1);
    EXPECT_EQ(r["MINDESTSTARTS"].toInt(), 3) << "the league's value, whatever minimum was asked for";
    EXPECT_EQ(r["PASSNR"].toInt(), 70001);
    EXPECT_EQ(r["VEREINSNR"].toInt(), 7001);
    // 400 is the Bezirksliga's ring class; only the Kreisliga was set to 300.
    EXPECT_DOUBLE_EQ(r["MAXRINGE"].toDouble(), 400);
}

TEST_F(RankingsTest, GroupRankingListsGroupByGroupBestAverageFirst)
{
    // Gast shoots for SV Süd in group B; Meier shoots away in A.
    start(b, 1, gast, 390, "N", "J", 'H', true);
    start(a, 1, huber, 370);
    start(a, 2, meier, 385, "N", "J", 'G');
    start(k, 1, huber, 290);

    const QList<QVariantMap> rows = groupRanking(0);
    // Group A comes first (Meier 385 before Huber 370), then B (Gast 390), then the Kreisliga's K
    // (Huber 290): leagues and groups outrank averages.
    EXPECT_EQ(Column(rows, "NAMEN"), QStringList({"Meier", "Huber", "Gast", "Huber"}));
    EXPECT_EQ(Column(rows, "GRUPPE"), QStringList({"Gruppe A", "Gruppe A", "Gruppe B", "Gruppe K"}));
    ASSERT_EQ(rows.size(), 4);
    // The third row is Gast's, so the club comes from the team the shooter started for.
    EXPECT_EQ(rows[2]["VEREIN"].toString(), "SV Süd");
}

// How a minimum of starts decides about a shooter with two starts in the Bezirksliga, whose
// own minimum is 3.
struct MinimumCase {
    // The case's name, used as the test's name and in its printout.
    const char *name;
    // The minimum passed to both rankings; -1 stands for the league's own minimum.
    int minimum;
    // Whether the shooter with two starts appears.
    bool listed;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const MinimumCase &c, std::ostream *os)
{
    *os << c.name;
}

class MinimumCases : public RankingsTest, public ::testing::WithParamInterface<MinimumCase>
{
};

// Two counted starts: listed for minimum 0 or 2, not for 3 or for -1, which takes the league's 3.
TEST_P(MinimumCases, DecidesInGroupAndLeagueRanking)
{
    start(a, 1, huber, 370);
    start(a, 2, huber, 380);
    const int expected = GetParam().listed ? 1 : 0;
    EXPECT_EQ(groupRanking(GetParam().minimum).size(), expected);
    EXPECT_EQ(leagueRanking(GetParam().minimum).size(), expected);
}

// The case names become the test names, so each must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, MinimumCases,
                         ::testing::Values(MinimumCase{"LeaguesOwnMinimum", -1, false},
                                           MinimumCase{"TwoGivenExplicitly", 2, true},
                                           MinimumCase{"ThreeGivenExplicitly", 3, false},
                                           MinimumCase{"None", 0, true}),
                         [](const ::testing::TestParamInfo<MinimumCase> &info) { return std::string(info.param.name); });

// The only start is out of competition (ak "J"), so nothing counts, yet minimum 0 still lists the
// shooter.
TEST_F(RankingsTest, MinimumZeroListsAShooterWithoutStartsWithEmptyAverageAndBest)
{
    start(a, 1, huber, 380, "J");
    for (const QList<QVariantMap> &rows : {groupRanking(0), leagueRanking(0)}) {
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["STARTSCOUNT"].toInt(), 0);
        // With no counted starts the average and best are null, not zero.
        EXPECT_TRUE(rows[0]["DURCHSCHNITT"].isNull());
        EXPECT_TRUE(rows[0]["BEST"].isNull());
        EXPECT_EQ(rows[0]["VEREIN"].toString(), "SV Nord");
    }
}

TEST_F(RankingsTest, LeagueRankingGivesOneRowPerGroupWithTheLeagueWideValues)
{
    // Huber has 370 in A and 380 in B of the same league; Meier has 280 in the Kreisliga.
    start(a, 1, huber, 370);
    start(b, 2, huber, 380, "N", "J", 'G');
    start(k, 1, meier, 280);

    const QList<QVariantMap> rows = leagueRanking(0);
    ASSERT_EQ(rows.size(), 3);
    QStringList groups;
    // Both Bezirksliga rows carry the league-wide average (370 + 380) / 2 = 375 and 2 starts, not
    // the value of their own group.
    for (int i = 0; i < 2; ++i) {
        const QVariantMap &r = rows[i];
        EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), 375);
        EXPECT_DOUBLE_EQ(r["BEST"].toDouble(), 380);
        EXPECT_EQ(r["STARTSCOUNT"].toInt(), 2);
        EXPECT_EQ(r["PASSID"].toInt(), huber);
        EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
        EXPECT_EQ(r["LIGENID"].toInt(), bezirksliga);
        EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga");
        EXPECT_EQ(r["NAMEN"].toString(), "Huber");
        EXPECT_EQ(r["VORNAME"].toString(), "Anna");
        EXPECT_EQ(r["LIGAREIHENFOLGE"].toInt(), 1);
        EXPECT_EQ(r["MINDESTSTARTS"].toInt(), 3);
        // The league's short name is expected as "Bezir".
        EXPECT_EQ(r["LIGAKURZNAME"].toString(), "Bezir");
        groups << r["GRUPPEKURZNAME"].toString();
    }
    // The two group rows have no fixed order between them, so only their set is compared.
    groups.sort();
    EXPECT_EQ(groups, QStringList({"A", "B"}));
    EXPECT_EQ(rows[2]["LIGA"].toString(), "Kreisliga");

    // Ranked by average alone, Huber's two 375 rows come before Meier's 280.
    EXPECT_EQ(Column(leagueRanking(0, "durchschnitt desc"), "NAMEN"), QStringList({"Huber", "Huber", "Meier"}));
}

// --- Ranking by birth year and gender ---------------------------------------------------------

struct YearCase {
    const char *name;
    const char *geschlecht;
    int von, bis;
    // Expected NAMEN in the ranking's order: maxringe desc, then average desc.
    QStringList namen; // in the ranking's order
};

void PrintTo(const YearCase &c, std::ostream *os)
{
    *os << c.name;
}

class YearCases : public RankingsTest, public ::testing::WithParamInterface<YearCase>
{
};

TEST_P(YearCases, SelectByGenderAndBirthYear)
{
    // Averages 380, 370, 360 and 350 give Huber, Meier, Gast, Ohne as the fixed order of any
    // listed subset.
    start(a, 1, huber, 380);
    start(a, 1, meier, 370);
    start(a, 1, gast, 360, "N", "J", 'H', true);
    // A pass whose birth date is not known.
    const int ohne = shooter(70003, nordVerein, "Ohne", "Otto", "M", 2000);
    // Clears the birth date that shooter() just set, so Ohne has none.
    data.exec("UPDATE PASS SET GEBURTSDATUM = NULL WHERE PASS_ID = :P1", {ohne});
    start(a, 2, ohne, 350);
    const YearCase &c = GetParam();
    EXPECT_EQ(Column(yearRanking(QString::fromLatin1(c.geschlecht), c.von, c.bis), "NAMEN"), c.namen);
}

// Ohne, without birth date, appears only for the span 0 to 3000; 0 to 2005 and 1961 to 3000 both
// leave him out.
INSTANTIATE_TEST_SUITE_P(
    Cases, YearCases,
    ::testing::Values(YearCase{"AnyOtherCharacterTakesAll", "?", 1900, 2100, {"Huber", "Meier", "Gast"}},
                      YearCase{"Women", "W", 1900, 2100, {"Huber"}},
                      YearCase{"Men", "M", 1900, 2100, {"Meier", "Gast"}},
                      YearCase{"BirthYearsInclusive", "?", 2005, 2006, {"Huber", "Meier"}},
                      YearCase{"OneBirthYear", "?", 1960, 1960, {"Gast"}},
                      // The list of all shooters asks for the years 0 to 3000: nobody is left out.
                      YearCase{"AllYearsTakeShootersWithoutBirthDate", "?", 0, 3000, {"Huber", "Meier", "Gast", "Ohne"}},
                      YearCase{"AllYearsOfMen", "M", 0, 3000, {"Meier", "Gast", "Ohne"}},
                      YearCase{"AllYearsOfWomen", "W", 0, 3000, {"Huber"}},
                      YearCase{"FromYearZeroToAYear", "?", 0, 2005, {"Huber", "Gast"}},
                      YearCase{"FromAYearOn", "?", 1961, 3000, {"Huber", "Meier"}}),
    [](const ::testing::TestParamInfo<YearCase> &info) { return std::string(info.param.name); });

// Rounds 1 to 3 fill RINGE1 to RINGE3; round 15 lies beyond the fourteen columns and is not shown.
TEST_F(RankingsTest, YearRankingTakesTheBestOfEachOfTheFirstFourteenRounds)
{
    start(a, 1, huber, 370);
    start(a, 2, huber, 380);
    start(a, 3, huber, 0);
    start(a, 15, huber, 395);
    const QList<QVariantMap> rows = yearRanking("W", 2005, 2005);
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["PASS_ID"].toInt(), huber);
    EXPECT_EQ(r["VORNAME"].toString(), "Anna");
    EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
    EXPECT_EQ(r["GESCHLECHT"].toString(), "W");
    EXPECT_DOUBLE_EQ(r["MAXRINGE"].toDouble(), 400);
    EXPECT_DOUBLE_EQ(r["RINGE1"].toDouble(), 370);
    EXPECT_DOUBLE_EQ(r["RINGE2"].toDouble(), 380);
    // The 0-ring round is shown as 0, yet the average stays (370 + 380) / 2 = 375, so zero rounds
    // are not averaged.
    EXPECT_DOUBLE_EQ(r["RINGE3"].toDouble(), 0);
    for (int i = 4; i <= 14; ++i)
        EXPECT_TRUE(r[QStringLiteral("RINGE%1").arg(i)].isNull()) << i;
    EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), 375);
}

// 380 in the 400-ring Bezirksliga and 290 in the 300-ring Kreisliga give two rows, each holding
// only its class's round.
TEST_F(RankingsTest, YearRankingGivesOneRowPerRingClass)
{
    start(a, 1, huber, 380);
    start(k, 2, huber, 290);
    const QList<QVariantMap> rows = yearRanking("W", 2005, 2005);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0]["MAXRINGE"].toDouble(), 400);
    EXPECT_DOUBLE_EQ(rows[0]["DURCHSCHNITT"].toDouble(), 380);
    EXPECT_TRUE(rows[0]["RINGE2"].isNull());
    EXPECT_DOUBLE_EQ(rows[1]["MAXRINGE"].toDouble(), 300);
    EXPECT_DOUBLE_EQ(rows[1]["DURCHSCHNITT"].toDouble(), 290);
    EXPECT_TRUE(rows[1]["RINGE1"].isNull());
}

TEST_F(RankingsTest, ShooterCourseIgnoresOutOfCompetitionAndNamesTheTeamOfTheFirstRow)
{
    start(b, 1, huber, 350);
    // The inner start() makes the round-2 report with a 360 ak "J" row; data.start then adds a 355
    // row to that same report.
    data.start(start(b, 2, huber, 360, "J"), huber, 'H', 355);

    // The third argument is the ring class, 400 here.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM AVG_SCHUETZE(:P1, :P2, 400)", {huber, saison});
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_DOUBLE_EQ(r["RINGE1"].toDouble(), 350);
    EXPECT_DOUBLE_EQ(r["RINGE2"].toDouble(), 360);
    // 355 is (350 + 360) / 2, so the 355 row added to round 2 leaves both the round and the
    // average untouched.
    EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), 355);
    EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
    // The team is SV Nord's in group B, the group of the only rows, with team number 2.
    EXPECT_EQ(r["MANNSCHAFT_ID"].toInt(), b.nord);
    EXPECT_EQ(r["VEREIN_ID"].toInt(), nordVerein);
    EXPECT_EQ(r["MANNSCHAFTSNR"].toInt(), 2);

    // A pass without any rows gets an average of 0, not null.
    EXPECT_DOUBLE_EQ(data.value("SELECT DURCHSCHNITT FROM AVG_SCHUETZE(:P1, :P2, 400)", {meier, saison}).toDouble(),
                     0);
}

TEST_F(RankingsTest, ShooterCourseInAGroupTakesOnlyThatGroup)
{
    start(a, 1, huber, 370);
    start(b, 2, huber, 380, "N", "J", 'G');
    // The fourth argument is the group: only B's round 2 is read, so round 1 in A is null and the
    // average is 380 alone.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM AVG_SCHUETZELG(:P1, :P2, 400, :P3)", {huber, saison, b.id});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]["RINGE1"].isNull());
    EXPECT_DOUBLE_EQ(rows[0]["RINGE2"].toDouble(), 380);
    EXPECT_DOUBLE_EQ(rows[0]["DURCHSCHNITT"].toDouble(), 380);
    EXPECT_EQ(rows[0]["MANNSCHAFT_ID"].toInt(), b.nord);
    EXPECT_EQ(rows[0]["MANNSCHAFTSNR"].toInt(), 2);
}

// The shooter course of the whole season and of one group come from one body: a table of
// passes that shot in one group, in two groups of the league, and in both ring classes.
TEST_F(RankingsTest, ShooterCourseOfTheSeasonAndOfEachGroup)
{
    struct Course {
        const char *name;
        // Zero selects AVG_SCHUETZE; any other value is a group for AVG_SCHUETZELG.
        int group; // 0: the whole season
        double maxRinge;
        std::vector<QVariant> ringe; // rounds 1 to 4
        double durchschnitt;
        // Zero means MANNSCHAFT_ID is expected null.
        int mannschaft; // 0: none
    };
    // Huber: round 1 in A, rounds 2 and 3 in B (round 3 away), round 4 in the Kreisliga.
    start(a, 1, huber, 370);
    start(b, 2, huber, 380);
    start(b, 3, huber, 390, "N", "J", 'G');
    start(k, 4, huber, 280);
    // Meier: rounds 1 and 2 in A only.
    start(a, 1, meier, 350);
    start(a, 2, meier, 354);
    const QVariant none;
    // Season, 400 rings: (370 + 380 + 390) / 3 = 380; group B: (380 + 390) / 2 = 385; Meier: (350
    // + 354) / 2 = 352. A group without rows of the class averages 0 but still names the shooter's
    // team there, and the season rows name a.nord; only a group with no team of the shooter gives
    // a null team.
    const std::vector<std::pair<int, std::vector<Course>>> table = {
        {huber,
         {{"season, 400 rings", 0, 400, {370.0, 380.0, 390.0, none}, 380, a.nord},
          {"group A", a.id, 400, {370.0, none, none, none}, 370, a.nord},
          {"group B", b.id, 400, {none, 380.0, 390.0, none}, 385, b.nord},
          {"group K, 400 rings", k.id, 400, {none, none, none, none}, 0, k.nord},
          {"season, 300 rings", 0, 300, {none, none, none, 280.0}, 280, a.nord},
          {"group K, 300 rings", k.id, 300, {none, none, none, 280.0}, 280, k.nord}}},
        {meier,
         {{"season", 0, 400, {350.0, 354.0, none, none}, 352, a.nord},
          {"group A", a.id, 400, {350.0, 354.0, none, none}, 352, a.nord},
          {"group B, never shot there", b.id, 400, {none, none, none, none}, 0, 0}}},
    };
    for (const auto &[pass, courses] : table) {
        for (const Course &c : courses) {
            SCOPED_TRACE(c.name);
            const QList<QVariantMap> rows =
                c.group == 0 ? data.rows("SELECT * FROM AVG_SCHUETZE(:P1, :P2, :P3)", {pass, saison, c.maxRinge})
                             : data.rows("SELECT * FROM AVG_SCHUETZELG(:P1, :P2, :P3, :P4)",
                                         {pass, saison, c.maxRinge, c.group});
            ASSERT_EQ(rows.size(), 1);
            const QVariantMap &r = rows[0];
            for (int round = 1; round <= 4; ++round) {
                const QVariant ringe = r[QStringLiteral("RINGE%1").arg(round)];
                // The table holds four rounds, so round - 1 indexes 0 to 3.
                const QVariant &expected = c.ringe[size_t(round - 1)];
                if (expected.isNull())
                    EXPECT_TRUE(ringe.isNull()) << round;
                else
                    EXPECT_DOUBLE_EQ(ringe.toDouble(), expected.toDouble()) << round;
            }
            EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), c.durchschnitt);
            if (c.mannschaft == 0)
                EXPECT_TRUE(r["MANNSCHAFT_ID"].isNull());
            else
                EXPECT_EQ(r["MANNSCHAFT_ID"].toInt(), c.mannschaft);
        }
    }
}

// --- Team averages and start counts -----------------------------------------------------------

TEST_F(RankingsTest, TeamAveragesCountZeroRingsAndLeaveOutTheByeClub)
{
    // A team of a club created with the extra flag set, whose match must not enter any average.
    const int frei = data.mannschaft(a.id, data.verein(7999, "Frei", true), 1, 3);
    // SV Nord: 1500 home in round 1 and 0 away in round 2; round 3 against the bye team is left
    // out, giving (1500 + 0) / 2 = 750. SV Süd: (1480 + 1490) / 2 = 1485.
    reported(a.id, 1, a.nord, a.sued, 1500, 1480);
    reported(a.id, 2, a.sued, a.nord, 1490, 0);
    reported(a.id, 3, a.nord, frei, 1450, 0);
    reported(k.id, 1, k.nord, k.sued, 1100, 1120);

    const QList<QVariantMap> rows =
        select(kTeamAverages + " order by REIHENFOLGE, DURCHSCHNITT DESC", {{"saison_id", saison}});
    // Four rows: the bye team gets none.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(Column(rows, "MANNSCHAFT_ID"),
              QStringList({QString::number(a.sued), QString::number(a.nord), QString::number(k.sued),
                           QString::number(k.nord)}));
    const QVariantMap &r = rows[1];
    EXPECT_DOUBLE_EQ(r["DURCHSCHNITT"].toDouble(), 750);
    EXPECT_EQ(r["MANNSCHAFTSNR"].toInt(), 1);
    EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
    EXPECT_EQ(r["VEREIN_ID"].toInt(), nordVerein);
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga");
    EXPECT_EQ(r["LIGAGRUPPE"].toString(), "Gruppe A");
    EXPECT_EQ(r["REIHENFOLGE"].toInt(), 1);
    EXPECT_DOUBLE_EQ(rows[0]["DURCHSCHNITT"].toDouble(), 1485);

    // By average alone SV Süd's 1485 in group A is the highest.
    EXPECT_EQ(select(kTeamAverages + " order by DURCHSCHNITT DESC", {{"saison_id", saison}})[0]["MANNSCHAFT_ID"].toInt(),
              a.sued);
}

TEST_F(RankingsTest, RegularStartsListEachRoundOneReportWithTheSeasonsStartCount)
{
    const int heimReport = start(a, 1, huber, 370);
    const int gastReport = start(b, 1, huber, 375, "N", "J", 'G');
    // Rows with st "N" do not count as regular starts and are not listed.
    start(k, 1, huber, 280, "N", "N"); // not as a regular shooter
    start(a, 2, huber, 380, "N", "N");
    // Neither the 0-ring round 3 nor the out-of-competition round 4 gives a listed row; only the
    // two round-1 reports in A and B do.
    start(a, 3, huber, 0);
    start(a, 4, huber, 390, "J");
    start(a, 1, meier, 360, "N", "N");

    QList<QVariantMap> rows = select(kRegularStarts, {{"saison_id", saison}});
    ASSERT_EQ(rows.size(), 2);
    // The statement has no order, so rows are sorted by report key, which follows the order the
    // reports were made.
    std::sort(rows.begin(), rows.end(), [](const QVariantMap &x, const QVariantMap &y) {
        return x["ERGEBNISHEADER_ID"].toInt() < y["ERGEBNISHEADER_ID"].toInt();
    });
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga");
    EXPECT_EQ(r["PASS_ID"].toInt(), huber);
    EXPECT_EQ(r["NAMEN"].toString(), "Huber");
    EXPECT_EQ(r["VORNAME"].toString(), "Anna");
    EXPECT_EQ(r["ERGEBNISHEADER_ID"].toInt(), heimReport);
    EXPECT_EQ(r["ANZAHLSTARTS"].toInt(), 4);
    EXPECT_EQ(r["PROZENTREGELUNG"].toInt(), 30);
    EXPECT_EQ(r["ANZAHLVEREINE"].toInt(), 4);
    EXPECT_EQ(r["PASSNR"].toInt(), 70001);
    EXPECT_EQ(r["LIGAGRUPPE"].toString(), "Gruppe A");
    EXPECT_EQ(r["HEIMVEREIN"].toString(), "SV Nord");
    // For a home report only HEIMVEREIN is filled; the away report at 716 has it the other way
    // round.
    EXPECT_TRUE(r["GASTVEREIN"].isNull());
    EXPECT_EQ(rows[1]["ERGEBNISHEADER_ID"].toInt(), gastReport);
    EXPECT_EQ(rows[1]["LIGAGRUPPE"].toString(), "Gruppe B");
    EXPECT_TRUE(rows[1]["HEIMVEREIN"].isNull());
    EXPECT_EQ(rows[1]["GASTVEREIN"].toString(), "SV Nord");
    EXPECT_EQ(rows[1]["ANZAHLSTARTS"].toInt(), 4);
}

// --- Course of one shooter --------------------------------------------------------------------

TEST_F(RankingsTest, ShooterInfoListsEveryRowOfThePassNumberByDay)
{
    // Made first but played later: round 2, away in B, not as a regular shooter.
    const int spaeter = start(b, 2, huber, 380, "N", "N", 'G');
    const int frueher = start(a, 1, huber, 0);
    // Marks the round-1 rows as changed, with a reason that must come back unaltered.
    data.exec("UPDATE ERGEBNISMELDUNG SET GEAENDERT = 'J', AENDERUNGSGRUND = 'Storno' WHERE ERGEBNISHEADER_ID = :P1",
              {frueher});
    start(a, 1, meier, 370);

    // The pass number 70001 is given, not the pass key; Meier's row is not among the results.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM SCHUETZEWERKAMPFINFO(70001, :P1)", {saison});
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["PASSNR"].toInt(), 70001);
    // The earlier day comes first even though it was made second; zero rings and changed rows are
    // still listed.
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 0);
    EXPECT_EQ(r["AK"].toString(), "N");
    EXPECT_EQ(r["ST"].toString(), "J");
    EXPECT_EQ(r["MW"].toString(), "J");
    EXPECT_EQ(r["GEAENDERT"].toString(), "J");
    EXPECT_EQ(r["AENDERUNGSGRUND"].toString(), "Storno");
    EXPECT_EQ(r["WETTKAMPFTAG"].toDate(), dayOf(1));
    EXPECT_EQ(r["DURCHGANGNR"].toInt(), 1);
    // The expected league text carries the team number, 1 in A and 2 in B.
    EXPECT_EQ(r["LIGA"].toString(), "Bezirksliga 1");
    EXPECT_EQ(r["MANNSCHAFT"].toString(), "Schützenverein Nord 1");
    // A home row fills HEIM_MANNSCHAFT_ID only, and MANNSCHAFTID names the shooter's own team
    // either way.
    EXPECT_EQ(r["HEIM_MANNSCHAFT_ID"].toInt(), a.nord);
    EXPECT_TRUE(r["GAST_MANNSCHAFT_ID"].isNull());
    EXPECT_EQ(r["MANNSCHAFTID"].toInt(), a.nord);
    EXPECT_EQ(r["ERGEBNISHEADER_ID"].toInt(), frueher);
    EXPECT_GT(r["ERGEBNISMELDUNG_ID"].toInt(), 0);

    EXPECT_EQ(rows[1]["ERGEBNISHEADER_ID"].toInt(), spaeter);
    EXPECT_EQ(rows[1]["LIGA"].toString(), "Bezirksliga 2");
    EXPECT_EQ(rows[1]["MANNSCHAFT"].toString(), "Schützenverein Nord 2");
    EXPECT_EQ(rows[1]["MANNSCHAFTID"].toInt(), b.nord);
    EXPECT_TRUE(rows[1]["HEIM_MANNSCHAFT_ID"].isNull());
}

} // namespace
