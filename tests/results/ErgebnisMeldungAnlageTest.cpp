// Creating a result report with its pre-filled rows, the rules a shooter row passes before it
// is stored, and the average result of a side whose opponent did not appear - without a window,
// on a fresh database, with the rule checks of the check module answering through a scripted user.
#include "Check.h"
#include "DM0.h"
#include "ErgebnisDurchschnitt.h"
#include "ErgebnisMeldungAnlage.h"
#include "ErgebnisMeldungRules.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

using namespace ErgebnisRules;

namespace {

// One group of Adler and Biber. Round 1 (Adler at home) is reported: Adler with the regular
// shooters Amann and Arnold and the substitute Abel, Biber with the regular shooter Bauer and
// the substitute Berger; Arnold shot no ring, so he is no active shooter. Round 2 (Biber at
// home) and round 1 of a second pairing have no report yet.
class Anlage : public ::testing::Test
{
protected:
    // Builds the league of the class comment in the fresh database. The members are built in
    // declaration order, so `db` exists before `d` and `check` take its connection, and `env`
    // exists before `check` is given it.
    Anlage()
        : d(db.connection())
        , check(db.connection(), env)
    {
        saison = d.saison(QStringLiteral("RWK 2025"));
        env.saisonId = saison;
        // The discipline is read back from the season row so that the check environment names the
        // same season and discipline as the data.
        env.disziplinId = d.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        liga = d.liga(saison, QStringLiteral("Kreisliga"), 1);
        // This has no WHERE clause and so sets every league, but only one league exists here.
        // `TheHeaderAsTheRulesReadIt` reads these values back as `maxST` 6 and `maxRinge` 400.
        d.exec(QStringLiteral("UPDATE LIGEN SET MAXST = 6, MAXRINGE = 400"));
        gruppe = d.gruppe(liga, QStringLiteral("Gruppe A"), 1);
        const int adler = d.verein(7001, QStringLiteral("Adler"));
        const int biber = d.verein(7002, QStringLiteral("Biber"));
        a = d.mannschaft(gruppe, adler, 1);
        b = d.mannschaft(gruppe, biber, 1);
        amann = d.pass(70101, adler, QStringLiteral("Amann"));
        arnold = d.pass(70102, adler, QStringLiteral("Arnold"));
        abel = d.pass(70103, adler, QStringLiteral("Abel"));
        bauer = d.pass(70201, biber, QStringLiteral("Bauer"));
        berger = d.pass(70202, biber, QStringLiteral("Berger"));
        // Round 1 is reported so that later rounds have earlier starters to pre-fill from. Adler
        // is home, so Adler's starts are 'H' and Biber's are 'G'.
        const int w1 = d.wettkampf(gruppe, 1, QDate(2025, 10, 4), a, b);
        const int r1 = d.header(w1);
        d.start(r1, amann, 'H', 371);
        d.start(r1, arnold, 'H', 0);
        // The trailing "N" arguments differ in number for Abel and Berger. The round-2 rows
        // expected later show Abel pre-filled with MW "N" and Berger with MW "J", both with ST
        // "N".
        d.start(r1, abel, 'H', 352, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
        d.start(r1, bauer, 'G', 368);
        d.start(r1, berger, 'G', 349, QStringLiteral("N"), QStringLiteral("N"));
        // Round 2 turns the sides round (Biber at home) and gets no header here. Each test creates
        // that header itself.
        runde2 = d.wettkampf(gruppe, 2, QDate(2025, 10, 11), b, a);
    }

    // Builds the creation request from the stored match row. Season, league and group come from
    // the fixture, not from the row. For an unknown id, `value(0)` of the empty result gives an
    // empty map, so the team ids and round become 0.
    NeueMeldung neu(int wettkampfId)
    {
        const QVariantMap w = d.rows(QStringLiteral("SELECT * FROM WETTKAMPF WHERE WETTKAMPF_ID = :P1"), {wettkampfId}).value(0);
        NeueMeldung n;
        n.saisonId = saison;
        n.wettkampfId = wettkampfId;
        n.ligenId = liga;
        n.ligaGruppeId = gruppe;
        n.heimMannschaftId = w.value(QStringLiteral("HEIM_MANNSCHAFT_ID")).toInt();
        n.gastMannschaftId = w.value(QStringLiteral("GAST_MANNSCHAFT_ID")).toInt();
        n.durchgangNr = w.value(QStringLiteral("DURCHGANGNR")).toInt();
        // The match day is passed on as the QVariant the database returned, without conversion.
        n.wettkampftag = w.value(QStringLiteral("WETTKAMPFTAG"));
        return n;
    }

    // The rows of a report as "side:pass number:ST:MW:AK:rings:own team", home rows first.
    QStringList rowsOf(int report)
    {
        // The first `arg` call fills %1 to %5 with the strings. The next two fill the lowest
        // remaining markers, %6 with the rings and %7 with the team verdict.
        QStringList rows;
        // ERGEBNISTYP DESC puts 'H' before 'G', and the row id keeps insertion order within a
        // side. This matches the order the pre-fill stores rows in.
        for (const QVariantMap &r : d.rows(QStringLiteral(
                 "SELECT ERGEBNISTYP, TEMP_PASSNR, ST, MW, AK, RINGE, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID "
                 "FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :P1 ORDER BY ERGEBNISTYP DESC, ERGEBNISMELDUNG_ID"), {report})) {
            const bool heim = r.value(QStringLiteral("ERGEBNISTYP")).toString() == QLatin1String("H");
            // A row carries its own side's team and only that.
            const QVariant own = r.value(heim ? QStringLiteral("HEIM_MANNSCHAFT_ID") : QStringLiteral("GAST_MANNSCHAFT_ID"));
            const QVariant other = r.value(heim ? QStringLiteral("GAST_MANNSCHAFT_ID") : QStringLiteral("HEIM_MANNSCHAFT_ID"));
            rows << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                        .arg(r.value(QStringLiteral("ERGEBNISTYP")).toString(), r.value(QStringLiteral("TEMP_PASSNR")).toString(),
                             r.value(QStringLiteral("ST")).toString(), r.value(QStringLiteral("MW")).toString(),
                             r.value(QStringLiteral("AK")).toString())
                        .arg(r.value(QStringLiteral("RINGE")).toDouble())
                        .arg(other.isNull() && own.toInt() == (heim ? b : a) ? QStringLiteral("ok") : QStringLiteral("falsch"));
        }
        return rows;
    }
    // Counts the headers of every match. A call that writes nothing leaves this count unchanged.
    int headers() { return d.value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER")).toInt(); }

    FreshDatabase db;
    LeagueData d;
    FixedCheckEnvironment env;
    TdmCheck check;
    // Records the messages and questions the checks show and hands out the answers queued in
    // `questionAnswers`.
    ScriptedUser user;
    int saison = 0, liga = 0, gruppe = 0, a = 0, b = 0;
    int amann = 0, arnold = 0, abel = 0, bauer = 0, berger = 0;
    int runde2 = 0;
};

TEST_F(Anlage, RoundOneCreatesTheHeaderOnlyAndASecondCallWritesNothing)
{
    // A second round-1 match, on another day and with the sides turned round, so it is a match
    // without a report.
    const int w = d.wettkampf(gruppe, 1, QDate(2025, 10, 5), b, a);
    const MeldungAngelegt angelegt = ErgebnismeldungAnlegen(db.connection(), &check, neu(w), true, false);
    ASSERT_GT(angelegt.ergebnisHeaderId, 0);
    EXPECT_FALSE(angelegt.stopp);
    const QVariantMap h = d.rows(QStringLiteral("SELECT * FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"),
                                 {angelegt.ergebnisHeaderId}).value(0);
    const QVariantMap expected{
        {QStringLiteral("SAISON_ID"), saison}, {QStringLiteral("WETTKAMPF_ID"), w},
        {QStringLiteral("HEIM_MANNSCHAFT_ID"), b}, {QStringLiteral("GAST_MANNSCHAFT_ID"), a},
        {QStringLiteral("LIGEN_ID"), liga}, {QStringLiteral("LIGAGRUPPE_ID"), gruppe},
        {QStringLiteral("WETTKAMPFTAG"), QDate(2025, 10, 5)},
        {QStringLiteral("HEIM_RINGE"), 0}, {QStringLiteral("GAST_RINGE"), 0},
        {QStringLiteral("HEIM_STRAFPUNKTE"), 0}, {QStringLiteral("GAST_STRAFPUNKTE"), 0},
        {QStringLiteral("HEIM_PUNKTE"), 0}, {QStringLiteral("GAST_PUNKTE"), 0},
        {QStringLiteral("HEIM_NICHTANGETRETTEN"), QStringLiteral("N")}, {QStringLiteral("GAST_NICHTANGETRETTEN"), QStringLiteral("N")},
        {QStringLiteral("HEIM_DURCHSCHNITT"), QStringLiteral("N")}, {QStringLiteral("GAST_DURCHSCHNITT"), QStringLiteral("N")},
        {QStringLiteral("GEPRUEFT"), QStringLiteral("N")}, {QStringLiteral("ERFASSUNGSMETHODE"), 1}};
    // Each column is compared on its own, with SCOPED_TRACE naming the column that differs.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(h.value(it.key()), it.value()) << h.value(it.key()).toString().toStdString();
    }
    EXPECT_TRUE(rowsOf(angelegt.ergebnisHeaderId).isEmpty()) << "round 1 starts without shooter rows";

    // The match key decides: the match has a report now.
    const int before = headers();
    // The same match again. It returns header id 0 with no stop, writes no header and shows the
    // user nothing.
    const MeldungAngelegt again = ErgebnismeldungAnlegen(db.connection(), &check, neu(w), true, false);
    EXPECT_EQ(again.ergebnisHeaderId, 0);
    EXPECT_FALSE(again.stopp);
    EXPECT_EQ(headers(), before);
    EXPECT_TRUE(user.shown.empty()) << user.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(Anlage, LaterRoundPreFillsBothSidesWithTheActiveShooters)
{
    // Regular shooters first, then by pass number; rings 0, AK "N"; a shooter without rings
    // (Arnold) is no active shooter.
    const struct {
        const char *name;
        bool nurStamm;
        QStringList rows;
    } cases[] = {
        {"only regular shooters", true, {"H:70201:J:J:N:0:ok", "G:70101:J:J:N:0:ok"}},
        {"all shooters", false,
         {"H:70201:J:J:N:0:ok", "H:70202:N:J:N:0:ok", "G:70101:J:J:N:0:ok", "G:70103:N:N:N:0:ok"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes round 2's header before each case. Without this, the second case would meet an
        // existing report and get header id 0, as the second call in the previous test does.
        d.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {runde2});
        const MeldungAngelegt angelegt = ErgebnismeldungAnlegen(db.connection(), &check, neu(runde2), c.nurStamm, false);
        ASSERT_GT(angelegt.ergebnisHeaderId, 0);
        EXPECT_FALSE(angelegt.stopp);
        EXPECT_EQ(rowsOf(angelegt.ergebnisHeaderId), c.rows);
        EXPECT_TRUE(user.shown.empty()) << user.texts().join(QLatin1Char('|')).toStdString();
    }
}

// The blocked pass refuses Berger. Bauer is stored before him, and the guest side is never
// reached, so Amann and Abel are missing.
TEST_F(Anlage, ARefusedRowEndsThePreFillAndKeepsWhatWasStored)
{
    // Berger's pass has been blocked since round 1; he comes after Bauer on the home side.
    d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70202, 'Doppelstart')"));
    const MeldungAngelegt angelegt = ErgebnismeldungAnlegen(db.connection(), &check, neu(runde2), false, false);
    ASSERT_GT(angelegt.ergebnisHeaderId, 0) << "the header stays created";
    EXPECT_EQ(rowsOf(angelegt.ergebnisHeaderId), QStringList{QStringLiteral("H:70201:J:J:N:0:ok")})
        << "the rows stored before the refused one stay; the guest side is not pre-filled";
    ASSERT_TRUE(angelegt.stopp);
    // `stopp` is only dereferenced after the ASSERT_TRUE above has shown that it is set.
    const VorbelegungsStopp &stopp = *angelegt.stopp;
    EXPECT_TRUE(stopp.heim);
    EXPECT_EQ(stopp.zeile.tempPassNr, 70202);
    EXPECT_EQ(stopp.zeile.passId, berger);
    EXPECT_EQ(stopp.zeile.schuetze, QStringLiteral("Berger, Max"));
    EXPECT_EQ(stopp.zeile.ergebnisHeaderId, angelegt.ergebnisHeaderId);
    EXPECT_EQ(stopp.zeile.heimMannschaftId.toInt(), b) << "the refused row is completed for its correction";
    EXPECT_TRUE(stopp.zeile.gastMannschaftId.isNull());
    EXPECT_FALSE(stopp.entscheid.angenommen);
    // With a check that shows its own message, the decision carries no notice but still names the
    // failed check in `grund`.
    EXPECT_TRUE(stopp.entscheid.hinweis.isEmpty()) << "the check showed its own message";
    EXPECT_EQ(stopp.entscheid.grund, CheckFailureText(CheckBit::PassGesperrt));
    EXPECT_EQ(user.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Der Schütze 70202-Berger, Max ist gesperrt!\r\nDoppelstart\r\nPrüfung:CheckPassGesperrt")});
}

// Runs the same pre-fill twice, answering the membership question first with yes and then with no.
// The question is asked once in both cases, and only at Abel, the last guest row.
TEST_F(Anlage, AViolationTheUserTakesOverIsStoredAndARefusedOneEndsThePreFill)
{
    // Abel has moved to another club since round 1: his start for Adler needs the user's yes.
    const int cobra = d.verein(7003, QStringLiteral("Cobra"));
    d.exec(QStringLiteral("UPDATE PASS SET VEREIN_ID = :P1 WHERE PASS_ID = :P2"), {cobra, abel});
    const QString frage = QStringLiteral("Der Schütze 70103-Max Abel hat keine Startberechtigung für diesen Verein.\r\n"
                                         "Dennoch aufnehmen?\r\nPrüfung:CheckVereinsmitglied");
    for (const bool ja : {true, false}) {
        SCOPED_TRACE(ja ? "yes" : "no");
        d.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1"), {runde2});
        // Clears the messages of the previous pass so that `texts("question")` sees only this
        // run's question.
        user.clear();
        user.questionAnswers = {ja};
        const MeldungAngelegt angelegt = ErgebnismeldungAnlegen(db.connection(), &check, neu(runde2), false, false);
        ASSERT_GT(angelegt.ergebnisHeaderId, 0);
        EXPECT_EQ(user.texts(QStringLiteral("question")), QStringList{frage});
        QStringList rows{QStringLiteral("H:70201:J:J:N:0:ok"), QStringLiteral("H:70202:N:J:N:0:ok"),
                         QStringLiteral("G:70101:J:J:N:0:ok")};
        // With yes, Abel's row is stored after the three rows that passed. With no, the pre-fill
        // stops on the guest side at pass 70103, after those same three rows.
        if (ja)
            rows << QStringLiteral("G:70103:N:N:N:0:ok");
        EXPECT_EQ(rowsOf(angelegt.ergebnisHeaderId), rows);
        ASSERT_EQ(bool(angelegt.stopp), !ja);
        if (!ja) {
            EXPECT_FALSE(angelegt.stopp->heim);
            EXPECT_EQ(angelegt.stopp->zeile.tempPassNr, 70103);
            EXPECT_EQ(angelegt.stopp->entscheid.grund, CheckFailureText(CheckBit::Vereinsmitglied));
        }
    }
}

// The header of the report of round 2 as the rules of its rows read it.
class Zeile : public Anlage
{
protected:
    Zeile()
    {
        report = d.header(runde2);
        kopf = LeseMeldungKopf(db.connection(), report);
    }
    int report = 0;
    MeldungKopf kopf;
};

TEST_F(Zeile, TheHeaderAsTheRulesReadIt)
{
    EXPECT_EQ(kopf.ergebnisHeaderId, report);
    EXPECT_EQ(kopf.ligenId, liga);
    EXPECT_EQ(kopf.ligaGruppeId, gruppe);
    EXPECT_EQ(kopf.durchgangNr, 2);
    EXPECT_DOUBLE_EQ(kopf.maxRinge, 400.0);
    EXPECT_EQ(kopf.maxST, 6);
    EXPECT_EQ(kopf.minST, 4);
    EXPECT_EQ(kopf.heimMannschaftId, b);
    EXPECT_EQ(kopf.gastMannschaftId, a);
    EXPECT_EQ(kopf.heimVereinId, d.value(QStringLiteral("SELECT VEREIN_ID FROM MANNSCHAFTEN WHERE MANNSCHAFT_ID = :P1"), {b}).toInt());
    EXPECT_EQ(kopf.heimMannschaft, QStringLiteral("Biber, 1"));
    EXPECT_EQ(kopf.gastMannschaft, QStringLiteral("Adler, 1"));
    // An id that matches no header gives a header with id 0 instead of failing.
    EXPECT_EQ(LeseMeldungKopf(db.connection(), report + 1000).ergebnisHeaderId, 0) << "a report that is gone";
}

TEST_F(Zeile, RulesBeforeARowIsStored)
{
    // Each case gives the typed row, whether the league scores tenth rings, and the decision
    // expected. `mwStored` is the MW value the row must hold afterwards.
    const struct {
        const char *name;
        bool heim;
        int passNr;
        QString ak, mw;
        double ringe;
        bool zentel;
        bool angenommen;
        QString hinweis;
        QString mwStored;
    } cases[] = {
        {"home row", true, 70201, "N", "J", 371, false, true, {}, "J"},
        {"guest row", false, 70101, "N", "J", 371, false, true, {}, "J"},
        {"out of competition never counts", true, 70201, "J", "J", 371, false, true, {}, "N"},
        {"unknown pass number", true, 79999, "N", "J", 371, false, false, kPassNrFehlt, "J"},
        {"tenths without tenth-ring scoring", true, 70201, "N", "J", 371.5, false, false, kOhneZentel, "J"},
        {"tenths with tenth-ring scoring", true, 70201, "N", "J", 371.5, true, true, {}, "J"},
        {"whole rings without tenth-ring scoring", false, 70101, "N", "J", 371.0, false, true, {}, "J"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ErgebnisZeile zeile;
        zeile.ergebnisHeaderId = report;
        zeile.tempPassNr = c.passNr;
        zeile.ak = c.ak;
        zeile.mw = c.mw;
        zeile.ringe = c.ringe;
        zeile.ergebnistyp = c.heim ? QStringLiteral("H") : QStringLiteral("G");
        // Whatever the row held before: it carries only its own side's team.
        zeile.heimMannschaftId = a;
        zeile.gastMannschaftId = b;
        // No check module is passed here, so only the rules of `ZeileVorDemSpeichern` itself
        // decide.
        const ZeilenEntscheid e = ZeileVorDemSpeichern(db.connection(), nullptr, kopf, c.heim, c.zentel, zeile);
        EXPECT_EQ(e.angenommen, c.angenommen);
        EXPECT_EQ(e.hinweis, c.hinweis);
        // In every case the reason equals the notice, and both are empty on acceptance.
        EXPECT_EQ(e.grund, c.hinweis);
        // An unknown pass number leaves `passId` at 0. The other fields are not compared for it.
        if (c.passNr == 79999) {
            EXPECT_EQ(zeile.passId, 0);
            continue;
        }
        EXPECT_EQ(zeile.passId, c.passNr == 70201 ? bauer : amann) << "the pass follows the pass number typed";
        EXPECT_EQ(zeile.mw, c.mwStored);
        // A null team id is counted as 0 so that it can be compared with the expected id.
        EXPECT_EQ(zeile.heimMannschaftId.isNull() ? 0 : zeile.heimMannschaftId.toInt(), c.heim ? b : 0);
        EXPECT_EQ(zeile.gastMannschaftId.isNull() ? 0 : zeile.gastMannschaftId.toInt(), c.heim ? 0 : a);
    }
}

// A report of round 3 whose guest (or home) team did not appear; the teams' earlier results
// give their averages.
class Durchschnitt : public Anlage
{
protected:
    Durchschnitt()
    {
        // Round 3 has Adler at home and a header without rows. Its sides' flags are set by each
        // test.
        report = d.header(d.wettkampf(gruppe, 3, QDate(2025, 10, 18), a, b));
    }
    QVariantMap header()
    {
        return d.rows(QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, GAST_PUNKTE, HEIM_DURCHSCHNITT, "
                                     "GAST_DURCHSCHNITT, GEPRUEFT FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"),
                      {report})
            .value(0);
    }
    int report = 0;
};

TEST_F(Durchschnitt, OfferedToTheSideWhoseOpponentDidNotAppear)
{
    const struct {
        const char *heimFehlt, *gastFehlt;
        bool heim, gast;
    } cases[] = {{"N", "N", false, false}, {"J", "N", false, true}, {"N", "J", true, false}, {"J", "J", true, true}, {"", "", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.heimFehlt) + "/" + c.gastFehlt);
        // The average is offered to a side only when the other side is marked "J" as not appeared.
        // For example, "J"/"N" offers it to the guest only. Empty flags count as appeared.
        EXPECT_EQ(DurchschnittAngeboten(true, QString::fromLatin1(c.heimFehlt), QString::fromLatin1(c.gastFehlt)), c.heim);
        EXPECT_EQ(DurchschnittAngeboten(false, QString::fromLatin1(c.heimFehlt), QString::fromLatin1(c.gastFehlt)), c.gast);
    }
    EXPECT_EQ(BeiNullDurchschnitt(true), NullDurchschnitt::Frage) << "the home side asks";
    EXPECT_EQ(BeiNullDurchschnitt(false), NullDurchschnitt::Hinweis) << "the guest side refuses with a notice";
}

TEST_F(Durchschnitt, TheTeamsMeanOfTheEarlierRounds)
{
    const int r2 = d.header(runde2);
    // Gives Biber a home result in round 2, so both teams have some reported rounds.
    d.start(r2, bauer, 'H', 380);
    // The team rings the database computed for a side of the report of a round.
    auto ringe = [&](int round, bool heim) {
        // Picks the header by round number alone. Rounds 1 and 2 each have one reported match
        // here.
        return d.value(QStringLiteral("SELECT H.%1_RINGE FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W ON "
                                      "(W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE W.DURCHGANGNR = :P1")
                           .arg(heim ? QStringLiteral("HEIM") : QStringLiteral("GAST")),
                       {round})
            .toDouble();
    };
    ASSERT_GT(ringe(1, true), 0.0);
    ASSERT_GT(ringe(1, false), 0.0);
    ASSERT_GT(ringe(2, true), 0.0);
    // The expected means use the team's reports of the other rounds. For Biber in round 3, this is
    // (round-1 guest rings + round-2 home rings) / 2. Adler for round 2 equals its round-1 rings
    // alone, so the round-3 header, whose rings are all 0, does not lower that mean.
    EXPECT_DOUBLE_EQ(Mannschaftsdurchschnitt(db.connection(), saison, a, 2), ringe(1, true));
    EXPECT_DOUBLE_EQ(Mannschaftsdurchschnitt(db.connection(), saison, b, 3), (ringe(1, false) + ringe(2, true)) / 2);
    EXPECT_DOUBLE_EQ(Mannschaftsdurchschnitt(db.connection(), saison, b, 1), ringe(2, true)) << "round 1 looks at round 2";
    EXPECT_DOUBLE_EQ(Mannschaftsdurchschnitt(db.connection(), saison, a, 1), 0.0) << "Adler shot nothing in round 2";
    // An unknown season finds no report and gives 0 rather than failing.
    EXPECT_DOUBLE_EQ(Mannschaftsdurchschnitt(db.connection(), saison + 1000, a, 3), 0.0) << "no report at all";
}

TEST_F(Durchschnitt, WritesTheAverageResultAndClearsTheVerifiedMarkOnlyOnAChange)
{
    const struct {
        const char *name;
        bool heim;
        double ringe;
        QVariantMap expected;
    } cases[] = {
        {"guest did not appear", true, 372.5,
         {{"HEIM_RINGE", 372.5}, {"GAST_RINGE", 0.0}, {"HEIM_PUNKTE", 2}, {"GAST_PUNKTE", 0}, {"HEIM_DURCHSCHNITT", "J"},
          {"GAST_DURCHSCHNITT", "N"}, {"GEPRUEFT", "N"}}},
        {"home did not appear", false, 361.0,
         {{"HEIM_RINGE", 0.0}, {"GAST_RINGE", 361.0}, {"HEIM_PUNKTE", 0}, {"GAST_PUNKTE", 2}, {"HEIM_DURCHSCHNITT", "N"},
          {"GAST_DURCHSCHNITT", "J"}, {"GEPRUEFT", "N"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets both average marks, marks the opponent of the side under test as not appeared,
        // and sets the verified mark. This lets each case show whether the write clears it.
        d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_DURCHSCHNITT = 'N', GAST_DURCHSCHNITT = 'N', "
                              "HEIM_NICHTANGETRETTEN = :P1, GAST_NICHTANGETRETTEN = :P2, GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = :P3"),
               {c.heim ? QStringLiteral("N") : QStringLiteral("J"), c.heim ? QStringLiteral("J") : QStringLiteral("N"), report});
        // The side under test gets the rings, 2 points and its average mark. The opponent gets 0
        // rings and 0 points, and the verified mark becomes "N". The call must leave no
        // transaction open.
        DurchschnittUebernehmen(db.connection(), report, c.heim, c.ringe);
        EXPECT_FALSE(db.connection().inTransaction());
        QVariantMap expected;
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            expected.insert(it.key(), it.value());
        QVariantMap now = header();
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(now.value(it.key()), it.value()) << now.value(it.key()).toString().toStdString();
        }

        // Verified again and the same result written once more: nothing changes, the mark stays.
        d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = :P1"), {report});
        // Writing the same rings again changes nothing, so the verified mark "J" stays.
        DurchschnittUebernehmen(db.connection(), report, c.heim, c.ringe);
        EXPECT_EQ(header().value(QStringLiteral("GEPRUEFT")), QStringLiteral("J"));
        // Another average is a change.
        DurchschnittUebernehmen(db.connection(), report, c.heim, c.ringe + 1);
        EXPECT_EQ(header().value(QStringLiteral("GEPRUEFT")), QStringLiteral("N"));
    }
}

} // namespace
