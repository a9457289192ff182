// The rule-check procedures on a season with two leagues.
#include "QtPrinters.h"
#include "Query.h"
#include "TwoLeagueSeason.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each helper calls one stored procedure with the season and the pass huber and returns its rows
// as maps keyed by column name.
class CheckProceduresTest : public TwoLeagueSeason
{
protected:
    QList<QVariantMap> checkStartTiefer() { return data.rows("SELECT * FROM CHECKSTARTTIEFER(:P1, :P2)", {saison, huber}); }
    QList<QVariantMap> checkStartTieferV2()
    {
        return data.rows("SELECT * FROM CHECKSTARTTIEFER_V2(:P1, :P2)", {saison, huber});
    }
    QList<QVariantMap> checkFestLigaQuer()
    {
        return data.rows("SELECT * FROM CHECKFESTLIGAQUER(:P1, :P2)", {saison, huber});
    }
    // The within-league check for a row of `ringe` for team `mannschaft` in the Kreisliga.
    QList<QVariantMap> checkInnerhalbLiga(int mannschaft, double ringe, const QVariant &ergebnisId = QVariant())
    {
        // ergebnisId is a null QVariant by default, so no row is left out; passing the id of an
        // existing row makes the procedure ignore that row, as the test of the same team and no
        // rings shows.
        return data.rows("SELECT * FROM CHECKINNERHLBLIGA(:P1, :P2, :P3, :P4, :P5, :P6, :P7)",
                         {saison, nordVerein, kreisliga, huber, ergebnisId, mannschaft, ringe});
    }
};

// A situation built from starts, and how many violations a check finds in it.
struct CheckCase {
    // Used as the gtest name suffix, so each value must be unique and contain only letters, digits
    // and underscores.
    const char *name;
    // Creates the starts on the fixture that runs the case, so each case builds its own situation
    // on a fresh season.
    std::function<void(TwoLeagueSeason *)> starts;
    // Number of rows the check is expected to return for that situation.
    int violations;
};

// Lets gtest print a failing parameter as its name instead of as raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckStartTieferCases : public CheckProceduresTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckStartTieferCases, FindsScoringStartsBelowTheRegularLeague)
{
    // Passes this fixture as TwoLeagueSeason*, which the lambdas use to call start.
    GetParam().starts(this);
    EXPECT_EQ(checkStartTiefer().size(), GetParam().violations);
}

// The last argument turns each case's name into the suffix of the test name, for example
// CheckStartTieferCases.FindsScoringStartsBelowTheRegularLeague/SubstituteBelowScores.
INSTANTIATE_TEST_SUITE_P(
    Rule1, CheckStartTieferCases,
    ::testing::Values(
        CheckCase{"SubstituteBelowScores",
                  [](TwoLeagueSeason *f) {
                      f->start(f->o, 1, 380);
                      f->start(f->b, 2, 370, "N", "N", "J");
                  },
                  1},
        CheckCase{"SubstituteBelowWithoutTeamScore",
                  [](TwoLeagueSeason *f) {
                      f->start(f->o, 1, 380);
                      // Differs from the first case only in the last flag, "N" instead of "J", and
                      // the count drops from 1 to 0.
                      f->start(f->b, 2, 370, "N", "N", "N");
                  },
                  0},
        CheckCase{"RegularBelowIsLeftToTheOtherChecks",
                  [](TwoLeagueSeason *f) {
                      f->start(f->o, 1, 380);
                      // Differs from the first case only in the second flag, "J"; this start is
                      // left to the other checks and is not reported here.
                      f->start(f->b, 2, 370, "N", "J", "J");
                  },
                  0},
        CheckCase{"StartsAboveTheRegularLeague",
                  [](TwoLeagueSeason *f) {
                      f->start(f->a, 1, 380);
                      // The same flags as the first case, but the start in a comes first and the
                      // start in o follows; no row results.
                      f->start(f->o, 2, 370, "N", "N", "J");
                  },
                  0},
        CheckCase{"NoRegularStartInRoundOne",
                  [](TwoLeagueSeason *f) {
                      // Without a start in round 1, the same pair of starts is not reported.
                      f->start(f->o, 2, 380);
                      f->start(f->b, 3, 370, "N", "N", "J");
                  },
                  0}),
    [](const ::testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST_F(CheckProceduresTest, CheckStartTieferNamesTheRegularAndTheWrongLeague)
{
    start(o, 1, 380);
    // The id of the second start is kept so that ERGEBNISMELDUNG_ID can be compared with it.
    const int wrong = start(b, 2, 370, "N", "N", "J");

    const QList<QVariantMap> rows = checkStartTiefer();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["PASS_ID"].toInt(), huber);
    EXPECT_EQ(r["PASSNR"].toInt(), 70001);
    EXPECT_EQ(r["SCHUETZE"].toString(), "Huber, Anna");
    EXPECT_EQ(r["STAMMLIGE"].toString(), "Oberliga");
    EXPECT_EQ(r["FEHLERLIGA"].toString(), "Kreisliga");
    EXPECT_EQ(r["ERGEBNISMELDUNG_ID"].toInt(), wrong);
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 370);
    // STAMMREIHENFOLGE 1 belongs to the round-1 start, and FEHLERREIHENFOLGE 2 belongs to the
    // reported start.
    EXPECT_EQ(r["STAMMREIHENFOLGE"].toInt(), 1); // group order of the regular start
    EXPECT_EQ(r["VEREINSNR"].toInt(), 7001);
    EXPECT_EQ(r["FEHLERREIHENFOLGE"].toInt(), 2);
}

TEST_F(CheckProceduresTest, CheckStartTieferFailsForRegularStartsOfRoundOneInTwoLeagues)
{
    start(o, 1, 380);
    start(a, 1, 370);
    // Two default starts in round 1, in o and in a, make the procedure raise an error, which
    // data.rows throws as DbError.
    EXPECT_THROW(checkStartTiefer(), DbError);
}

TEST_F(CheckProceduresTest, CheckStartTieferAllReportsOnlyTheViolatingPasses)
{
    // A second pass in the same club. Its starts in o and b use the second flag "J", so none of
    // them is reported, while huber's round-3 start in b is.
    const int meier = data.pass(70002, nordVerein, "Meier", "Bernd");
    start(o, 1, 380, "N", "J", "J", 'H', meier);
    start(b, 2, 370, "N", "J", "J", 'H', meier);
    start(o, 1, 380);
    const int wrong = start(b, 3, 365, "N", "N", "J");

    // CHECKSTARTTIEFERALL takes only the season and checks every pass in it; the second pass
    // yields no row.
    const QList<QVariantMap> rows = data.rows("SELECT * FROM CHECKSTARTTIEFERALL(:P1)", {saison});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["PASS_ID"].toInt(), huber);
    EXPECT_EQ(rows[0]["ERGEBNISMELDUNG_ID"].toInt(), wrong);
}

TEST_F(CheckProceduresTest, CheckStartTieferV2FixesARegularShooterToTheLeagueOfHisFirstRegularStart)
{
    // In contrast to the first version's "StartsAboveTheRegularLeague" case, the round-1 start in
    // a is itself reported, measured against the round-2 start in o.
    const int wrong = start(a, 1, 370, "N", "N", "J");
    start(o, 2, 380);

    const QList<QVariantMap> rows = checkStartTieferV2();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["STARTLIGA"].toString(), "Oberliga");
    EXPECT_EQ(rows[0]["FEHLERLIGA"].toString(), "Kreisliga");
    EXPECT_EQ(rows[0]["STARTREIHENFOLGE"].toInt(), 1);
    EXPECT_EQ(rows[0]["GRUPPENREIHENFOLGE"].toInt(), 1);
    // All three order figures are 1 in this trace, because both leagues have only the single group
    // each start was made in.
    EXPECT_EQ(rows[0]["FEHLERREIHENFOLGE"].toInt(), 1);
    EXPECT_EQ(rows[0]["ERGEBNISMELDUNG_ID"].toInt(), wrong);
    EXPECT_EQ(rows[0]["VEREINSNR"].toInt(), 7001);
}

TEST_F(CheckProceduresTest, CheckStartTieferV2JudgesASubstituteByHisFirstStart)
{
    // Both starts carry the same flags. The league of the first start, Oberliga, becomes
    // STARTLIGA, and the later start in b is reported.
    start(o, 1, 380, "N", "N", "J");
    start(b, 2, 370, "N", "N", "J");
    const QList<QVariantMap> rows = checkStartTieferV2();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["STARTLIGA"].toString(), "Oberliga");
    EXPECT_EQ(rows[0]["GRUPPENREIHENFOLGE"].toInt(), 1);
}

TEST_F(CheckProceduresTest, CheckStartTieferV2AcceptsStartsAbove)
{
    start(a, 1, 380, "N", "N", "J");
    start(o, 2, 370, "N", "N", "J");
    // The start in a comes first and the start in o follows, so the second start lies above the
    // first one's league and no row results.
    EXPECT_TRUE(checkStartTieferV2().isEmpty());
}

TEST_F(CheckProceduresTest, CheckStartTieferV2AcceptsStartsBelowThatDoNotScore)
{
    start(o, 1, 380, "N", "N", "J");
    // Rounds 2 to 4 each fail to score in their own way: zero rings, the first flag "J", and the
    // last flag "N". None of the three is reported.
    start(b, 2, 0, "N", "N", "J");
    start(b, 3, 375, "J", "N", "J");
    start(b, 4, 375, "N", "N", "N");
    EXPECT_TRUE(checkStartTieferV2().isEmpty());
}

TEST_F(CheckProceduresTest, CheckFestLigaQuerFindsAnotherGroupOfTheFixedLeague)
{
    start(a, 1, 380);
    // The starts are in two groups of the same league, as FESTLIGA, FESTGRUPPE and FEHLERGRUPPE
    // below show, so the later start is the one reported.
    const int wrong = start(b, 2, 370);

    const QList<QVariantMap> rows = checkFestLigaQuer();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["FESTLIGA"].toString(), "Kreisliga");
    EXPECT_EQ(r["FESTGRUPPE"].toString(), "Gruppe A");
    // dayOf(1) is the match day of round 1, the round of the start that fixes the group.
    EXPECT_EQ(r["FESTWETTKAMPFTAG"].toDate(), dayOf(1));
    EXPECT_EQ(r["FESTDURCHGANGNR"].toInt(), 1);
    EXPECT_EQ(r["FEHLERGRUPPE"].toString(), "Gruppe B");
    EXPECT_EQ(r["FEHLERDURCHGANGNR"].toInt(), 2);
    EXPECT_EQ(r["VEREINSNR"].toInt(), 7001);
    EXPECT_EQ(r["SCHUETZE"].toString(), "Huber, Anna");
    EXPECT_EQ(r["PASS_ID"].toInt(), huber);
    EXPECT_EQ(r["PASSNR"].toInt(), 70001);
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 370);
    EXPECT_EQ(r["ERGEBNISMELDUNG_ID"].toInt(), wrong);
}

TEST_F(CheckProceduresTest, CheckFestLigaQuerAcceptsOtherLeaguesAndStartsThatDoNotScore)
{
    start(a, 1, 380);
    start(o, 2, 370);
    start(b, 3, 375, "N", "J", "N");
    start(b, 4, 0);
    // The start in o is in another league, and the two later starts in b have the last flag "N" or
    // zero rings, so nothing is reported.
    EXPECT_TRUE(checkFestLigaQuer().isEmpty());
}

TEST_F(CheckProceduresTest, CheckFestLigaQuerIgnoresAShooterWhoOnlyShotOutOfCompetition)
{
    // Every start of this pass has the first flag "J" and the other two "N", so there is no fixed
    // group to compare with.
    start(a, 1, 380, "J", "N", "N");
    start(b, 2, 370, "J", "N", "N");
    EXPECT_TRUE(checkFestLigaQuer().isEmpty());
}

TEST_F(CheckProceduresTest, CheckInnerhalbLigaNamesTheOtherTeamOfTheClubInTheLeague)
{
    const int earlier = start(a, 1, 370);

    // Checks a proposed 375-ring row for b.nord against the stored round-1 start of a.nord. Both
    // teams belong to the same club in the same league, so the earlier row is returned.
    const QList<QVariantMap> rows = checkInnerhalbLiga(b.nord, 375);
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &r = rows[0];
    EXPECT_EQ(r["LIGA"].toString(), "Kreisliga");
    EXPECT_EQ(r["LIGENGRUPPENNR"].toInt(), 1);
    EXPECT_EQ(r["VEREIN"].toString(), "SV Nord");
    EXPECT_EQ(r["MANNSCHAFTSNR"].toInt(), 2);
    EXPECT_EQ(r["DURCHGANGNR"].toInt(), 1);
    EXPECT_EQ(r["ERGEBNISMELDUNGID"].toInt(), earlier);
    EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), 370);
}

TEST_F(CheckProceduresTest, CheckInnerhalbLigaFindsAnAwayStartToo)
{
    // Differs from the previous test only in the 'G' argument, and the earlier start is still
    // found.
    start(a, 1, 370, "N", "J", "J", 'G');
    const QList<QVariantMap> rows = checkInnerhalbLiga(b.nord, 375);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["MANNSCHAFTSNR"].toInt(), 2);
    EXPECT_EQ(rows[0]["VEREIN"].toString(), "SV Nord");
}

TEST_F(CheckProceduresTest, CheckInnerhalbLigaAcceptsTheSameTeamNoRingsAndTheRowItself)
{
    const int earlier = start(a, 1, 370);
    start(o, 2, 380);
    // Each call drops one condition: the same team as the earlier start, zero rings, or the
    // earlier row's own id passed as ergebnisId.
    EXPECT_TRUE(checkInnerhalbLiga(a.nord, 375).isEmpty());
    EXPECT_TRUE(checkInnerhalbLiga(b.nord, 0).isEmpty());
    EXPECT_TRUE(checkInnerhalbLiga(b.nord, 375, earlier).isEmpty());
}

TEST_F(CheckProceduresTest, CheckStammHoeherListsScoringStartsByDateThenLeagueOrder)
{
    start(a, 1, 370);
    start(o, 2, 380);
    // The start in round 3 carries the first flag "J", and the start in round 4 has zero rings, so
    // neither is listed; four of the six starts remain.
    start(o, 3, 385, "J", "N", "N");
    start(o, 4, 0);
    start(b, 5, 360);
    start(o, 5, 390);

    const QList<QVariantMap> rows = data.rows("SELECT * FROM CHECKSTAMMHOEHER(:P1, :P2)", {saison, huber});
    ASSERT_EQ(rows.size(), 4);
    const struct {
        int reihenfolge, durchgang;
        const char *liga;
    } expected[] = {{2, 1, "Kreisliga"}, {1, 2, "Oberliga"}, {1, 5, "Oberliga"}, {2, 5, "Kreisliga"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]["REIHENFOLGE"].toInt(), expected[i].reihenfolge) << i;
        EXPECT_EQ(rows[i]["DURCHGANGNR"].toInt(), expected[i].durchgang) << i;
        // Each row's date must be the match day of its round, which ties the order by date to the
        // rounds.
        EXPECT_EQ(rows[i]["WETTKAMPFTAG"].toDate(), dayOf(expected[i].durchgang)) << i;
        EXPECT_EQ(rows[i]["BEZEICHNUNG"].toString(), expected[i].liga) << i;
    }
}

TEST_F(CheckProceduresTest, GetAnzahlKaempfeCountsRegularScoringStartsInTheLeagueUpToARound)
{
    start(a, 1, 370);
    // Of the Kreisliga starts in a, only round 1 counts. Round 2 has zero rings, round 3 has the
    // second flag "N", and round 4 has the first flag "J". The start in o is in another league.
    start(a, 2, 0);
    start(a, 3, 375, "N", "N", "J");
    start(a, 4, 380, "J", "J", "N");
    start(b, 5, 385);
    start(o, 2, 390);

    const struct {
        int bis, anzahl;
    } cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}};
    for (const auto &c : cases) {
        const QList<QVariantMap> rows =
            data.rows("SELECT ANZAHLKAEMPFE FROM GETANZAHLKAEMPFE(:P1, :P2, :P3, :P4)", {saison, kreisliga, c.bis, huber});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["ANZAHLKAEMPFE"].toInt(), c.anzahl) << "up to round " << c.bis;
    }
}

TEST_F(CheckProceduresTest, CheckFreiVereinNamesMatchesAgainstABlockedClub)
{
    // The club is created with the extra true argument, and its team goes into the group of b.
    const int frei = data.mannschaft(b.id, data.verein(7999, "Frei", true), 1);
    const int gegenFrei = data.wettkampf(b.id, 1, dayOf(1), b.nord, frei);
    const int freiDaheim = data.wettkampf(b.id, 2, dayOf(2), frei, b.sued);
    const int normal = data.wettkampf(b.id, 3, dayOf(3), b.nord, b.sued);

    const struct {
        int wettkampf;
        QVariant expected;
    } cases[] = {{gegenFrei, gegenFrei}, {freiDaheim, freiDaheim}, {normal, QVariant()}};
    for (const auto &c : cases) {
        const QList<QVariantMap> rows = data.rows("SELECT WETTKAMPF_ID FROM CHECKFREIVEREIN(:P1)", {c.wettkampf});
        // The procedure always returns exactly one row, even when it finds nothing; in that case
        // the column is NULL.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["WETTKAMPF_ID"].isNull(), c.expected.isNull()) << c.wettkampf;
        if (!c.expected.isNull()) {
            EXPECT_EQ(rows[0]["WETTKAMPF_ID"].toInt(), c.expected.toInt());
        }
    }
}

} // namespace
