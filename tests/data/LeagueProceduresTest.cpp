// The procedures the result entry and the league tree call.
#include "QtPrinters.h"
#include "Query.h"
#include "TwoLeagueSeason.h"

#include <gtest/gtest.h>

namespace {

using LeagueProceduresTest = TwoLeagueSeason;

// The procedure takes season, group and team; sorting by ST and then by pass number fixes the row
// order for the checks.
QList<QVariantMap> ActiveShooters(TwoLeagueSeason &s, int gruppe, int mannschaft)
{
    return s.data.rows("select PASS_ID, AK, ST, MW, TEMP_PASSNR from GETACTIVESCHUETZEN(:P1, :P2, :P3) "
                       "ORDER BY ST, TEMP_PASSNR",
                       {s.saison, gruppe, mannschaft});
}

TEST_F(LeagueProceduresTest, ActiveShootersAreThoseWhoShotForTheTeamEachOnceWithTheirLatestFlags)
{
    const int meier = data.pass(70002, nordVerein, "Meier", "Bernd");
    const int leer = data.pass(70003, nordVerein, "Leer", "Carl");
    const int gegner = data.pass(80001, suedVerein, "Gast", "Gustav");
    start(a, 1, 370, "N", "J", "J");
    data.start(lastHeader, meier, 'H', 360, "N", "N", "J");
    data.start(lastHeader, leer, 'H', 0, "N", "J", "J");
    data.start(lastHeader, gegner, 'G', 365, "N", "J", "J");
    start(a, 2, 365, "J", "N", "N", 'G');
    start(b, 3, 380, "N", "J", "J"); // another team of the club

    // Two rows are expected: huber with the flags JNN from his later row, and meier with NNJ. leer
    // with 0 rings, the guest gegner and the row for team b are all absent.
    const QList<QVariantMap> rows = ActiveShooters(*this, a.id, a.nord);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["PASS_ID"].toInt(), huber);
    EXPECT_EQ(rows[0]["TEMP_PASSNR"].toInt(), 70001);
    // Joining the three flags checks them in one comparison.
    EXPECT_EQ(rows[0]["AK"].toString() + rows[0]["ST"].toString() + rows[0]["MW"].toString(), "JNN");
    EXPECT_EQ(rows[1]["PASS_ID"].toInt(), meier);
    EXPECT_EQ(rows[1]["TEMP_PASSNR"].toInt(), 70002);
    EXPECT_EQ(rows[1]["AK"].toString() + rows[1]["ST"].toString() + rows[1]["MW"].toString(), "NNJ");
}

TEST_F(LeagueProceduresTest, ATeamWithoutEarlierResultsHasNoActiveShooters)
{
    start(a, 1, 370);
    EXPECT_TRUE(ActiveShooters(*this, a.id, a.sued).isEmpty());
    EXPECT_TRUE(ActiveShooters(*this, b.id, b.nord).isEmpty());
}

TEST_F(LeagueProceduresTest, CopyLigenGruppeCopiesTheGroupWithItsTeamsIntoTheLeague)
{
    // Reading the generator with step 0 leaves it unchanged; the copy should take the next value.
    const qint64 nextGroup = db.connection().genId("GEN_LIGENGRUPPEN_ID", 0) + 1;

    const QList<QVariantMap> result =
        data.rows("select newligagruppe_id from CopyLigenGruppe (:P1, :P2)", {a.id, oberliga});
    ASSERT_EQ(result.size(), 1);
    const int copy = result[0]["NEWLIGAGRUPPE_ID"].toInt();
    EXPECT_EQ(copy, nextGroup);

    const char *groupColumns = "SELECT LIGEN_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, WOCHENTAG, ANZAHLVEREINE "
                               "FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1";
    // value(0) gives an empty map when no row is found, so a missing group fails the comparison
    // instead of crashing.
    QVariantMap copied = data.rows(groupColumns, {copy}).value(0);
    QVariantMap original = data.rows(groupColumns, {a.id}).value(0);
    // The league key is taken out of both maps because it alone should differ; all other group
    // columns must then match.
    EXPECT_EQ(copied.take("LIGEN_ID").toInt(), oberliga);
    EXPECT_EQ(original.take("LIGEN_ID").toInt(), kreisliga);
    EXPECT_EQ(copied, original);

    const char *teams = "SELECT MANNSCHAFT_ID, VEREIN_ID, MANNSCHAFTSNR, SETZNR FROM MANNSCHAFTEN "
                        "WHERE LIGAGRUPPE_ID = :P1 ORDER BY SETZNR";
    const QList<QVariantMap> copiedTeams = data.rows(teams, {copy});
    const QList<QVariantMap> originalTeams = data.rows(teams, {a.id});
    ASSERT_EQ(copiedTeams.size(), 2);
    ASSERT_EQ(originalTeams.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Copied teams get new keys drawn after the originals, so their keys are larger; club,
        // number and seed stay the same.
        EXPECT_GT(copiedTeams[i]["MANNSCHAFT_ID"].toInt(), originalTeams[i]["MANNSCHAFT_ID"].toInt());
        EXPECT_EQ(copiedTeams[i]["VEREIN_ID"], originalTeams[i]["VEREIN_ID"]);
        EXPECT_EQ(copiedTeams[i]["MANNSCHAFTSNR"], originalTeams[i]["MANNSCHAFTSNR"]);
        EXPECT_EQ(copiedTeams[i]["SETZNR"], originalTeams[i]["SETZNR"]);
    }
    // The team generator stands at the last copy's key, which shows the copies drew their keys
    // from it.
    EXPECT_EQ(db.connection().genId("GEN_MANNSCHAFTEN_ID", 0),
              copiedTeams[1]["MANNSCHAFT_ID"].toInt());
}

TEST_F(LeagueProceduresTest, CopyLigenGruppeOfAMissingGroupCopiesNothing)
{
    const int groups = data.value("SELECT COUNT(*) FROM LIGENGRUPPEN").toInt();
    // 9999 is not a group key here; the procedure still returns one row, holding NULL, and adds no
    // group.
    const QList<QVariantMap> result = data.rows("select newligagruppe_id from CopyLigenGruppe (:P1, :P2)", {9999, oberliga});
    ASSERT_EQ(result.size(), 1);
    EXPECT_TRUE(result[0]["NEWLIGAGRUPPE_ID"].isNull());
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM LIGENGRUPPEN").toInt(), groups);
}

} // namespace
