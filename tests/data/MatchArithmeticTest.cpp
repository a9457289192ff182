// Team rings and match points of a report, kept by the database from its shooter rows.
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The header's four computed columns as read, kept as QVariant so that a NULL stays visible.
struct Result {
    QVariant heimRinge, gastRinge, heimPunkte, gastPunkte;
};

// Each test starts with a fresh database holding one season and one group, a home team and a guest
// team from two clubs, one pass of the home club, and a round-1 match with its report in header.
class MatchArithmeticTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saison = data.saison();
        gruppe = data.gruppe(data.liga(saison, "Oberliga", 1), "Gruppe A", 1);
        const int nord = data.verein(7001, "SV Nord");
        heim = data.mannschaft(gruppe, nord, 1);
        gast = data.mannschaft(gruppe, data.verein(7002, "SV Süd"), 1);
        schuetze = data.pass(70001, nord);
        header = data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), heim, gast));
    }

    // A headerId of 0 means the fixture's report. A missing row is recorded as a failure, but the
    // method still returns, with invalid values.
    Result result(int headerId = 0)
    {
        Query q(db.connection(), "SELECT HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, GAST_PUNKTE FROM ERGEBNISMELDUNGHEADER "
                                 "WHERE ERGEBNISHEADER_ID = :ID");
        q.setParam("ID", headerId ? headerId : header);
        q.open();
        EXPECT_TRUE(q.next());
        return {q.value(0), q.value(1), q.value(2), q.value(3)};
    }

    void expectResult(double heimRinge, double gastRinge, int heimPunkte, int gastPunkte, int headerId = 0)
    {
        const Result r = result(headerId);
        EXPECT_DOUBLE_EQ(r.heimRinge.toDouble(), heimRinge);
        EXPECT_DOUBLE_EQ(r.gastRinge.toDouble(), gastRinge);
        EXPECT_EQ(r.heimPunkte.toInt(), heimPunkte);
        EXPECT_EQ(r.gastPunkte.toInt(), gastPunkte);
    }

    // The assignments and the report key are put into the SQL text, while params bind :P1 onward
    // inside the assignments.
    void setHeader(const QString &assignments, const QVariantList &params = {})
    {
        data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET %1 WHERE ERGEBNISHEADER_ID = %2")
                      .arg(assignments)
                      .arg(header),
                  params);
    }

    FreshDatabase db;
    // db is declared before data, so the connection exists when data takes it.
    LeagueData data{db.connection()};
    int saison = 0, gruppe = 0, heim = 0, gast = 0, schuetze = 0, header = 0;
};

// One shooter row of a case. mw is passed as the row's MW; as the case names show, "N" keeps the
// row's rings out of the team score.
struct Row {
    char side;
    double ringe;
    const char *mw;
};

// An empty penalty leaves the header column untouched, rather than setting it.
struct ArithmeticCase {
    const char *name;
    std::vector<Row> rows;
    std::optional<int> heimStrafpunkte, gastStrafpunkte;
    double heimRinge, gastRinge;
    int heimPunkte, gastPunkte;
};

// googletest prints a parameter through this overload, so a failure names the case instead of
// dumping its bytes.
void PrintTo(const ArithmeticCase &c, std::ostream *os)
{
    *os << c.name;
}

class ArithmeticCases : public MatchArithmeticTest, public ::testing::WithParamInterface<ArithmeticCase>
{
};

// Every row uses the fixture's one pass, and the team of each row follows its side.
TEST_P(ArithmeticCases, RowsAndPenaltiesGiveRingsAndPoints)
{
    const ArithmeticCase &c = GetParam();
    for (const Row &row : c.rows)
        data.start(header, schuetze, row.side, row.ringe, "N", "J", QString::fromLatin1(row.mw));
    // Penalties are typed into the header after the rows, as the result entry does.
    if (c.heimStrafpunkte)
        setHeader("HEIM_STRAFPUNKTE = :P1", {*c.heimStrafpunkte});
    if (c.gastStrafpunkte)
        setHeader("GAST_STRAFPUNKTE = :P1", {*c.gastStrafpunkte});

    expectResult(c.heimRinge, c.gastRinge, c.heimPunkte, c.gastPunkte);
}

// Penalty points are subtracted from the computed match points. In PenaltyOnTheLoser, 380 beats
// 370 for 2:0, and 1 is taken from the guest, giving 2:-1. In PenaltiesOnBothSides, 375 each gives
// 1:1, less 1 and 3, giving 0:-2. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArithmeticCases,
    ::testing::Values(
        ArithmeticCase{"HomeWins", {{'H', 380, "J"}, {'H', 375, "J"}, {'G', 380, "J"}, {'G', 370, "J"}},
                       {}, {}, 755, 750, 2, 0},
        ArithmeticCase{"GuestWins", {{'H', 370, "J"}, {'G', 371, "J"}}, {}, {}, 370, 371, 0, 2},
        ArithmeticCase{"EqualRingsDraw", {{'H', 380, "J"}, {'H', 370, "J"}, {'G', 375, "J"}, {'G', 375, "J"}},
                       {}, {}, 750, 750, 1, 1},
        ArithmeticCase{"NoRingsNoPoints", {{'H', 0, "J"}, {'G', 0, "J"}}, {}, {}, 0, 0, 0, 0},
        ArithmeticCase{"OnlyRowsOutsideTheTeamScore", {{'H', 380, "N"}, {'G', 370, "N"}}, {}, {}, 0, 0, 0, 0},
        ArithmeticCase{"RowWithoutTeamScoreAddsNothing", {{'H', 380, "J"}, {'H', 390, "N"}, {'G', 385, "J"}},
                       {}, {}, 380, 385, 0, 2},
        ArithmeticCase{"TenthsDecide", {{'H', 98.7, "J"}, {'G', 98.6, "J"}}, {}, {}, 98.7, 98.6, 2, 0},
        // In binary floating point 106.8 + 98.6 is not 102.2 + 103.2.
        ArithmeticCase{"EqualTenthsDraw", {{'H', 106.8, "J"}, {'H', 98.6, "J"}, {'G', 102.2, "J"}, {'G', 103.2, "J"}},
                       {}, {}, 205.4, 205.4, 1, 1},
        ArithmeticCase{"PenaltyOnTheWinner", {{'H', 380, "J"}, {'G', 370, "J"}}, 2, {}, 380, 370, 0, 0},
        ArithmeticCase{"PenaltyOnTheLoser", {{'H', 380, "J"}, {'G', 370, "J"}}, {}, 1, 380, 370, 2, -1},
        ArithmeticCase{"PenaltiesOnBothSides", {{'H', 375, "J"}, {'G', 375, "J"}}, 1, 3, 375, 375, 0, -2}),
    [](const ::testing::TestParamInfo<ArithmeticCase> &info) { return std::string(info.param.name); });

// With 380 against 370, home has 2 points before penalties, so each step expects 2 minus the
// penalty: 2 gives 0, 3 gives -1, and NULL or 0 give 2. The steps run in order on one report, so
// each must undo the one before.
TEST_F(MatchArithmeticTest, SettingChangingAndClearingAPenaltyRecomputesEachTime)
{
    data.start(header, schuetze, 'H', 380);
    data.start(header, schuetze, 'G', 370);
    const struct {
        QVariant penalty;
        int heimPunkte;
    } steps[] = {{2, 0}, {QVariant(), 2}, {1, 1}, {0, 2}, {3, -1}, {QVariant(), 2}};
    for (const auto &step : steps) {
        setHeader("HEIM_STRAFPUNKTE = :P1", {step.penalty});
        EXPECT_EQ(result().heimPunkte.toInt(), step.heimPunkte) << "penalty " << step.penalty.toString().toStdString();
    }
}

// Points written by hand are overwritten: the rows give 380 against 370, so 2:0 comes back.
TEST_F(MatchArithmeticTest, PointsTypedByHandAreReplacedByTheComputedOnes)
{
    data.start(header, schuetze, 'H', 380);
    data.start(header, schuetze, 'G', 370);
    setHeader("HEIM_PUNKTE = 0, GAST_PUNKTE = 2");
    expectResult(380, 370, 2, 0);
}

// Once the guest's 390 is deleted, the guest has 0 rings, and 380 against 0 turns 0:2 into 2:0.
TEST_F(MatchArithmeticTest, DeletingARowRecomputes)
{
    data.start(header, schuetze, 'H', 380);
    const int guestRow = data.start(header, schuetze, 'G', 390);
    expectResult(380, 390, 0, 2);
    data.exec("DELETE FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1", {guestRow});
    expectResult(380, 0, 2, 0);
}

// The other report is the return match, with the teams swapped. The row stays on side 'H', so it
// counts for that report's home team, and the first report falls to 0:0 with no points.
TEST_F(MatchArithmeticTest, ARowMovedToAnotherReportRecomputesBoth)
{
    const int other = data.header(data.wettkampf(gruppe, 2, QDate(2025, 10, 10), gast, heim));
    const int row = data.start(header, schuetze, 'H', 380);
    data.exec("UPDATE ERGEBNISMELDUNG SET ERGEBNISHEADER_ID = :P1 WHERE ERGEBNISMELDUNG_ID = :P2", {other, row});
    expectResult(0, 0, 0, 0);
    expectResult(380, 0, 2, 0, other);
}

// While GAST_DURCHSCHNITT is 'J', the hand-set rings and points survive a new row, its deletion
// and a penalty. Clearing the flag recomputes from the rows: 380 against 0 gives 2:0, and the home
// penalty of 1 makes it 1:0.
TEST_F(MatchArithmeticTest, AnAverageResultKeepsRingsAndPointsUntilTheFlagIsCleared)
{
    data.start(header, schuetze, 'H', 380);
    setHeader("GAST_DURCHSCHNITT = 'J', GAST_RINGE = 385, HEIM_PUNKTE = 0, GAST_PUNKTE = 2");
    expectResult(380, 385, 0, 2);

    const int row = data.start(header, schuetze, 'H', 390);
    expectResult(380, 385, 0, 2);
    data.exec("DELETE FROM ERGEBNISMELDUNG WHERE ERGEBNISMELDUNG_ID = :P1", {row});
    setHeader("HEIM_STRAFPUNKTE = 1");
    expectResult(380, 385, 0, 2);

    setHeader("GAST_DURCHSCHNITT = 'N'");
    expectResult(380, 0, 1, 0);
}

TEST_F(MatchArithmeticTest, AReportWithoutRowsKeepsItsPointsUntilARowIsWritten)
{
    // The pool transfer writes a report with rings 0 : 0 and points 1 : 1, then its rows.
    const int wettkampf = data.wettkampf(gruppe, 2, QDate(2025, 10, 10), gast, heim);
    // The report gets the fixed key 100 instead of a generator value, and rings 0:0 with points
    // 1:1 as written.
    data.exec("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, HEIM_MANNSCHAFT_ID, "
              "GAST_MANNSCHAFT_ID, HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, GAST_PUNKTE, GEPRUEFT, ERFASSUNGSMETHODE) "
              "VALUES (100, :P1, :P2, :P3, :P4, 0, 0, 1, 1, 'N', 2)",
              {saison, wettkampf, gast, heim});
    expectResult(0, 0, 1, 1, 100);
    // Changing another header column keeps the written points.
    data.exec("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = 100");
    expectResult(0, 0, 1, 1, 100);
    // A row with MW 'N' adds no rings but is still a row, so 0 against 0 now gives no points.
    data.start(100, schuetze, 'H', 0, "N", "J", "N");
    expectResult(0, 0, 0, 0, 100);
}

TEST_F(MatchArithmeticTest, DeletingTheReportTakesItsRowsWithIt)
{
    data.start(header, schuetze, 'H', 380);
    data.start(header, schuetze, 'G', 370);
    data.exec("DELETE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1", {header});
    // The report's rows go with it without being deleted themselves.
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM ERGEBNISMELDUNG").toInt(), 0);
}

// Averages: team rings of earlier rounds for a team that did not shoot.

class CalcDurchschnittTest : public MatchArithmeticTest
{
protected:
    // The home team's season: round 1 at home with 750; round 2 away, where its guest rings are
    // set to an average of 760; round 3 at home, not appeared; round 4 away with 740. neu shoots
    // only round 1, 600 at home against the club's second team.
    void SetUp() override
    {
        MatchArithmeticTest::SetUp();
        // The fixture's report is round 1, with the team at home.
        data.start(header, schuetze, 'H', 750);
        data.start(header, schuetze, 'G', 700);
        // Round 2 away; the team's rings there are an average result themselves.
        const int round2 = data.header(data.wettkampf(gruppe, 2, QDate(2025, 10, 10), gast, heim));
        data.start(round2, schuetze, 'H', 720);
        data.exec("UPDATE ERGEBNISMELDUNGHEADER SET GAST_DURCHSCHNITT = 'J', GAST_RINGE = 760 "
                  "WHERE ERGEBNISHEADER_ID = :P1",
                  {round2});
        // Round 3 at home, not appeared.
        const int round3 = data.header(data.wettkampf(gruppe, 3, QDate(2025, 10, 17), heim, gast));
        data.start(round3, schuetze, 'H', 755);
        data.exec("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_NICHTANGETRETTEN = 'J' WHERE ERGEBNISHEADER_ID = :P1",
                  {round3});
        // Round 4 away.
        const int round4 = data.header(data.wettkampf(gruppe, 4, QDate(2025, 10, 24), gast, heim));
        data.start(round4, schuetze, 'G', 740);
        // A team that shot round 1 only.
        const int west = data.verein(7003, "SV West");
        neu = data.mannschaft(gruppe, west, 1);
        const int other = data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), neu, data.mannschaft(gruppe, west, 2)));
        data.start(other, schuetze, 'H', 600);
    }

    // The procedure's rows are collected in the order it returns them, and the cases compare that
    // order exactly.
    std::vector<double> average(int mannschaft, int durchgang)
    {
        Query q(db.connection(), "select ringe from CalcDurchschnitt(:saisonID, :mannschaftID, :AktuellerDurchgang)");
        q.setParam("saisonID", saison);
        q.setParam("mannschaftID", mannschaft);
        q.setParam("AktuellerDurchgang", durchgang);
        q.open();
        std::vector<double> rings;
        while (q.next())
            rings.push_back(q.value(0).toDouble());
        return rings;
    }

    int neu = 0;
};

// Round 0 gives nothing. For round 5, round 3 is skipped because the team did not appear, and
// round 4's 740 follows rounds 1 and 2.
TEST_F(CalcDurchschnittTest, GivesTheRingsOfTheRoundsThatStandIn)
{
    const struct {
        int durchgang;
        std::vector<double> rings;
    } cases[] = {
        {0, {}},
        {1, {760}},           // round 2 stands in for round 1
        {2, {750}},           // round 1
        {3, {750, 760}},      // rounds 1 and 2, home first
        {5, {750, 760, 740}}, // round 3 not appeared
    };
    for (const auto &c : cases)
        EXPECT_EQ(average(heim, c.durchgang), c.rings) << "round " << c.durchgang;
}

TEST_F(CalcDurchschnittTest, RoundOneOfATeamWithoutARoundTwoGivesNothing)
{
    // With no round 2, nothing can stand in for round 1; for round 2, round 1's 600 does.
    EXPECT_TRUE(average(neu, 1).empty());
    EXPECT_EQ(average(neu, 2), std::vector<double>{600});
}

} // namespace
