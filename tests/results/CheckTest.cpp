// The rule checks of shooter rows on a small season: each check's bit, level and message for a
// violating and a passing row, the switches, the interactive answers and the message list.
#include "AppFixture.h"
#include "Check.h"
#include "CheckDialogs.h"
#include "Connection.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "ScriptedUser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

// Leagues: Oberliga (order 1, group A) above Kreisliga (order 2, groups A and B). Clubs Adler
// (101), Bär (102), Falke (103). Adler 1 and Bär 1 play the Oberliga, Adler 2 and Bär 2 the
// Kreisliga A, Adler 3 and Falke 1 the Kreisliga B.
struct Season {
    // The arrays o, ka and kb are indexed by round number. Rounds lie 14 days apart: the Oberliga
    // plays on 1, 15 and 29 October, Kreisliga A on 2, 16 and 30 October, and Kreisliga B on 3, 17
    // and 31 October.
    explicit Season(Connection &c)
        : d(c)
    {
        saison = d.saison(QStringLiteral("RWK 2025"));
        // The discipline is read from the season's own row, so second-club entries made in the
        // tests match the season's discipline.
        disziplin = d.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        oberliga = d.liga(saison, QStringLiteral("Oberliga"), 1);
        kreisliga = d.liga(saison, QStringLiteral("Kreisliga"), 2);
        gO = d.gruppe(oberliga, QStringLiteral("Gruppe A"), 1);
        gKA = d.gruppe(kreisliga, QStringLiteral("Gruppe A"), 1);
        gKB = d.gruppe(kreisliga, QStringLiteral("Gruppe B"), 2);
        adler = d.verein(101, QStringLiteral("Adler"));
        baer = d.verein(102, QStringLiteral("Bär"));
        falke = d.verein(103, QStringLiteral("Falke"));
        adler1 = d.mannschaft(gO, adler, 1);
        baer1 = d.mannschaft(gO, baer, 1);
        adler2 = d.mannschaft(gKA, adler, 2);
        baer2 = d.mannschaft(gKA, baer, 2);
        adler3 = d.mannschaft(gKB, adler, 3);
        falke1 = d.mannschaft(gKB, falke, 1);
        for (int round = 1; round <= 3; ++round) {
            const int day = 14 * (round - 1);
            o[round] = d.header(d.wettkampf(gO, round, QDate(2025, 10, 1).addDays(day), adler1, baer1));
            ka[round] = d.header(d.wettkampf(gKA, round, QDate(2025, 10, 2).addDays(day), adler2, baer2));
            kb[round] = d.header(d.wettkampf(gKB, round, QDate(2025, 10, 3).addDays(day), adler3, falke1));
        }
        // A fourth Kreisliga A match after the third Oberliga round.
        ka[4] = d.header(d.wettkampf(gKA, 4, QDate(2025, 11, 5), adler2, baer2));
        p1 = d.pass(70001, adler, QStringLiteral("Muster"), QStringLiteral("Max"));
        p2 = d.pass(70002, baer, QStringLiteral("Bauer"), QStringLiteral("Eva"));
        // The eight mates are Adler members with passes 70100 to 70107, used to fill teams up to
        // the strength limits.
        for (int i = 0; i < 8; ++i)
            mates.push_back(d.pass(70100 + i, adler, QStringLiteral("Kamerad%1").arg(i), QStringLiteral("Kurt")));
    }

    LeagueData d;
    int saison, disziplin, oberliga, kreisliga, gO, gKA, gKB, adler, baer, falke;
    int adler1, baer1, adler2, baer2, adler3, falke1, p1, p2;
    // Index 0 is unused, so ka has room for its fourth match.
    int o[4] = {}, ka[5] = {}, kb[4] = {};
    std::vector<int> mates;
};

// One call of ChecksBeforePost: the row and the report's values for its side.
struct Call {
    TCheckRow row;
    bool heim = true;
    int liga = 0, gruppe = 0, verein = 0, mannschaft = 0, durchgang = 2;
    // A limit of 400 rings makes 401 exceed it. maxST 6 and minST 4 are the numbers the strength
    // messages quote.
    double maxRinge = 400;
    QString mannschaftName = QStringLiteral("Adler 2");
    int maxST = 6, minST = 4;
};

class Checks : public ::testing::Test
{
public:
    // Members are built in declaration order: db, then s on its connection, then env before check,
    // which is given it. The case setups change env after construction and the results change with
    // it, so check reads env at each call.
    Checks()
        : s(db.connection())
        , check(db.connection(), env)
    {
        env.saisonId = s.saison;
        env.disziplinId = s.disziplin;
    }

    // A stored row as the batch run reads it back; flags "J"/"N".
    TCheckRow stored(int ergebnismeldungId)
    {
        // The LEFT JOIN keeps a row whose pass is missing, leaving SCHUETZE empty.
        const QVariantMap r = s.d.rows(QStringLiteral(
            "SELECT E.*, P.SCHUETZE FROM ERGEBNISMELDUNG E LEFT JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
            "WHERE E.ERGEBNISMELDUNG_ID = :P1"), {ergebnismeldungId}).value(0);
        TCheckRow row;
        row.TEMP_PASSNR = r.value(QStringLiteral("TEMP_PASSNR")).toInt();
        row.SCHUETZE = r.value(QStringLiteral("SCHUETZE")).toString();
        row.ERGEBNISMELDUNG_ID = ergebnismeldungId;
        row.ERGEBNISHEADER_ID = r.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
        row.PASS_ID = r.value(QStringLiteral("PASS_ID")).toInt();
        row.RINGE = r.value(QStringLiteral("RINGE")).toDouble();
        // Only "J" gives true; any other text, NULL included, gives false.
        row.MW = r.value(QStringLiteral("MW")).toString() == QLatin1String("J");
        row.ST = r.value(QStringLiteral("ST")).toString() == QLatin1String("J");
        row.AK = r.value(QStringLiteral("AK")).toString() == QLatin1String("J");
        return row;
    }

    // The call for a stored row of a Kreisliga A report (home: Adler 2, guest: Bär 2).
    Call kreisligaA(int ergebnismeldungId, int round, bool heim = true)
    {
        Call c;
        c.row = stored(ergebnismeldungId);
        c.heim = heim;
        c.liga = s.kreisliga;
        c.gruppe = s.gKA;
        c.verein = heim ? s.adler : s.baer;
        c.mannschaft = heim ? s.adler2 : s.baer2;
        c.mannschaftName = heim ? QStringLiteral("Adler 2") : QStringLiteral("Bär 2");
        c.durchgang = round;
        return c;
    }

    Call kreisligaB(int ergebnismeldungId, int round)
    {
        // The call starts from the home side of Kreisliga A and changes only the group and team to
        // Adler 3 in group B; league and club stay the same.
        Call c = kreisligaA(ergebnismeldungId, round);
        c.gruppe = s.gKB;
        c.mannschaft = s.adler3;
        c.mannschaftName = QStringLiteral("Adler 3");
        return c;
    }

    quint32 run(const Call &c, bool interactive)
    {
        // The returned bits are the checks that flagged the row, plus any flag the dialogs add.
        return check.ChecksBeforePost(c.row, c.heim, interactive, c.liga, c.gruppe, c.maxRinge, c.verein, c.mannschaft,
                                      c.mannschaftName, c.durchgang, c.maxST, c.minST);
    }

    FreshDatabase db;
    Season s;
    FixedCheckEnvironment env;
    TdmCheck check;
    ScriptedUser user;
};

// ---------------------------------------------------------------- batch mode, one case per check

struct BatchCase {
    const char *name;
    // Builds the situation and gives the call (env may be changed too).
    std::function<Call(Checks &, Season &, FixedCheckEnvironment &)> setup;
    quint32 bits;       // exactly these bits
    quint8 level;       // level of the message that names the check
    int msgPassNr;      // pass number of that message
    const char *text;   // that message
};

class BatchChecks : public Checks, public ::testing::WithParamInterface<BatchCase>
{
};

const BatchCase kBatchCases[] = {
    {"Passing",
     [](Checks &t, Season &s, FixedCheckEnvironment &) { return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2); },
     0, 0, 0, nullptr},
    {"PassNrNotFound",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // The pass number is changed and the row id cleared, so the call stands for a new row
         // whose pass does not exist.
         Call c = t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2);
         c.row.TEMP_PASSNR = 79999;
         c.row.ERGEBNISMELDUNG_ID = QVariant();
         return c;
     },
     // A pass that does not exist belongs to no club.
     CheckBit::PassNrNichtGefunden | CheckBit::Vereinsmitglied, 2, 79999, "Die PassNr 79999 exisitiert nicht"},
    {"NewRowWithPassAlreadyInReport",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         Call c = t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2);
         c.row.ERGEBNISMELDUNG_ID = QVariant(); // typed again in a new row
         return c;
     },
     CheckBit::PassNrDoppelt, 2, 70001,
     "Der Schütze 70001-Muster, Max ist bereits in der aktuellen Ergebnismeldung vorhanden"},
    {"PassBlocked",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // A blocked-pass entry with a reason is inserted; the message quotes that reason.
         s.d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70001, 'Beitrag offen')"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2);
     },
     CheckBit::PassGesperrt, 2, 70001, "Der Schütze 70001-Muster, Max ist gesperrt!\r\nBeitrag offen\r\nPrüfung:CheckPassGesperrt"},
    {"RegularShooterStartedLowerRule1",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Flags after the rings are AK, ST and MW. Max is a scoring regular shooter in the
         // Oberliga in round 1 and now scores as a non-regular in Kreisliga A in round 2.
         s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::TieferGestartet, 2, 70001, "Der Schütze 70001-Muster, Max ist tiefer gestartet\r\n   (Prüfung:CheckTieferGestartet)"},
    {"StartedLowerRule2",
     [](Checks &t, Season &s, FixedCheckEnvironment &env) {
         // The same starts with rule 2 switched on give the V2 bit at level 3, and the message
         // names the Oberliga.
         env.checkStartTieferV2 = QStringLiteral("J");
         s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::TieferGestartetV2, 3, 70001,
     "Der Schütze 70001-Muster, Max ist tiefer gestartet. \r\nEr ist festgeschrieben auf die Liga: Oberliga\r\n"
     "   (Prüfung:CheckTieferGestartetV2)"},
    {"FixedLeagueOtherGroup",
     [](Checks &t, Season &s, FixedCheckEnvironment &env) {
         env.checkFestLigaQuer = QStringLiteral("J");
         // The within-league check is switched off, so only the fixed-league check is left to flag
         // the group change from Kreisliga A to B.
         env.checkInnerhalbLiga = QStringLiteral("N");
         s.d.start(s.ka[1], s.p1, 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         return t.kreisligaB(s.d.start(s.kb[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::FestLigaQuer, 3, 70001,
     "Der Schütze 70001-Muster, Max ist in seiner festgeschriebenen Liga: Kreisliga\r\nin einer anderen Gruppe gestartet.\r\n"
     "   (Prüfung:CheckFestLigaQuer)"},
    {"FixedByHigherStarts",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Three scoring Oberliga starts come before ka[4], the match dated after the third
         // Oberliga round. The row is flagged although it does not score.
         for (int round = 1; round <= 3; ++round)
             s.d.start(s.o[round], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         return t.kreisligaA(s.d.start(s.ka[4], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")), 4);
     },
     CheckBit::StartHoeher, 3, 70001,
     "Der Schütze 70001-Muster, Max ist höher gestartet. \r\nEr ist festgeschrieben auf die Liga Oberliga\r\nPrüfung:CheckStartHoeher"},
    {"FifthScoringShooter",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Four scoring mates plus Max make five scoring rows on one side, one more than the four
         // allowed.
         for (int i = 0; i < 4; ++i)
             s.d.start(s.ka[2], s.mates[size_t(i)], 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::Manschaftsstaerke, 2, 70001,
     "Es dürfen nur Maximal 4 Schützen in der Mannschaftswertung aufgenommen werden\r\nMannschaft: Adler 2\r\nDurchgang: 2\r\n"
     "Prüfung:CheckManschaftsstärke"},
    {"FifthScoringRowWithoutRingsPasses",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         for (int i = 0; i < 4; ++i)
             s.d.start(s.ka[2], s.mates[size_t(i)], 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         // The fifth scoring row has 0 rings and passes.
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 0, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     0, 0, 0, nullptr},
    {"ChangedPassIsNotCountedTwice",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // The side holds four scoring rows, and the fourth is recalculated with Max's pass. The
         // row under check is not counted again, so the side stays at four.
         for (int i = 0; i < 3; ++i)
             s.d.start(s.ka[2], s.mates[size_t(i)], 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         Call c = t.kreisligaA(s.d.start(s.ka[2], s.mates[3], 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
         // The fourth row's pass is being changed to Max Muster's.
         c.row.PASS_ID = s.p1;
         c.row.TEMP_PASSNR = 70001;
         c.row.SCHUETZE = QStringLiteral("Muster, Max");
         return c;
     },
     0, 0, 0, nullptr},
    {"TooFewRegularShootersInRound1",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Round 1 has only two regular shooters, fewer than minST 4. The message is a team
         // message with pass 0.
         s.d.start(s.ka[1], s.mates[0], 'H', 370, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
         return t.kreisligaA(s.d.start(s.ka[1], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N")), 1);
     },
     CheckBit::ManschaftsstaerkeMin, 2, 0,
     "Es müssen mindestens 4 Stammschützen angemeldet sein\r\nMannschaft: Adler 2\r\nLiga: Kreisliga Gruppe A\r\n"
     "Prüfung:CheckManschaftsstärkeMin"},
    {"TooManyRegularShootersInRound1",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Six regular mates plus Max make seven, more than maxST 6.
         for (int i = 0; i < 6; ++i)
             s.d.start(s.ka[1], s.mates[size_t(i)], 'H', 370, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
         return t.kreisligaA(s.d.start(s.ka[1], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N")), 1);
     },
     CheckBit::ManschaftsstaerkeMax, 2, 0,
     "Es dürfen nur Maximal 6 Stammschützen angemeldet werden\r\nMannschaft: Adler 2\r\nLiga: Kreisliga Gruppe A\r\n"
     "Prüfung:CheckManschaftsstärkeMax"},
    {"RingsAboveLeagueMaximum",
     [](Checks &t, Season &s, FixedCheckEnvironment &) { return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 401), 2); },
     CheckBit::MaxRingeUeberschritten, 2, 70001,
     "In der Liga sind Maximal    400,0 Ringe möglich!\r\nSchütze: Muster, Max\r\nPrüfung:MaxRingeÜberschritten"},
    {"OtherTeamOfTheSameLeague",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Max scored for Adler 2 in Kreisliga A in round 1 and now starts for Adler 3 in group B
         // of the same league.
         s.d.start(s.ka[1], s.p1, 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
         return t.kreisligaB(s.d.start(s.kb[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::InnerhalbLiga, 3, 70001,
     "Der Schütze 70001-Muster, Max ist in einer anderen Mannschaft in der gleichen Liga schon gestartet.\r\nGestartet in:\r\n"
     "Liga: Kreisliga 1\r\nMannschaft: Adler 2\r\nDurchgang: 1\r\n\r\nDennoch übernehmen?\r\nPrüfung:CheckInnerhalbLiga"},
    {"RegularShooterInAnotherLeague",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Max is a regular shooter both in the Oberliga and now in Kreisliga A, which gives
         // ManyST.
         s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J")), 2);
     },
     CheckBit::ManyST, 2, 70001,
     "Der Schütze 70001-Max Muster ist als Stammschütze in der Liga Oberliga-Kreisliga Gruppe A \r\nangemeldet. Ein weiterer "
     "Eintrag als Stammschütze ist nicht zulässig!\r\nPrüfung:CheckManyST"},
    {"SecondClubEntryForAnotherClub",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // A second-club entry for Falke in the season's discipline makes Max ineligible for his
         // Adler row.
         s.d.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) VALUES (1, :P1, :P2, :P3)"),
                  {s.p1, s.falke, s.disziplin});
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2);
     },
     CheckBit::Zweitvereineintrag, 2, 70001,
     "Der Schütze 70001-Muster, Max hat einen Zweitvereineintrag für die aktuelle Disziplin,\rjedoch für einen anderen "
     "Verein!\rZweitverein ist: Falke\rDer Schütze ist nicht Startberechtigt!\r\nPrüfung:CheckZweitvereineintrag"},
    {"SecondClubEntryForThisClubPasses",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // Eva Bauer of Bär has a second-club entry for Adler, which allows her Adler row.
         s.d.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) VALUES (1, :P1, :P2, :P3)"),
                  {s.p2, s.adler, s.disziplin});
         return t.kreisligaA(s.d.start(s.ka[2], s.p2, 'H', 380), 2);
     },
     0, 0, 0, nullptr},
    {"NoStartRightForThisClub",
     [](Checks &t, Season &s, FixedCheckEnvironment &) { return t.kreisligaA(s.d.start(s.ka[2], s.p2, 'H', 380), 2); },
     CheckBit::Vereinsmitglied, 3, 70002,
     "Der Schütze 70002-Eva Bauer hat keine Startberechtigung für diesen Verein.\r\nDennoch aufnehmen?\r\nPrüfung:CheckVereinsmitglied"},
    {"OutOfCompetitionOutsideOwnClub",
     [](Checks &t, Season &s, FixedCheckEnvironment &) {
         // AK is set. The bits must match exactly, so the row gets only the AK bit and not
         // Vereinsmitglied too.
         return t.kreisligaA(s.d.start(s.ka[2], s.p2, 'H', 380, QStringLiteral("J"), QStringLiteral("N"), QStringLiteral("N")), 2);
     },
     CheckBit::VereinsmitgliedAK, 3, 70002,
     "AK(Ausser Konkurenz) darf nur im Stammverein starten\r\nSchütze 70002-Eva Bauer\r\nDennoch aufnehmen?\r\n"
     "Prüfung:CheckVereinsmitgliedAK"},
    {"CheckTheDatabaseCannotAnswerFails",
     [](Checks &t, Season &s, FixedCheckEnvironment &env) {
         // The within-league check is switched off so that only the lower-start check reacts. A
         // null text makes the test check the frame of the failure message instead.
         env.checkInnerhalbLiga = QStringLiteral("N");
         // Regular starts in round 1 of two leagues: the lower-start procedure fails.
         s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
         s.d.start(s.kb[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
         return t.kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
     },
     CheckBit::TieferGestartet, 2, 70001, nullptr},
};

TEST_P(BatchChecks, BitLevelAndMessage)
{
    const BatchCase &c = GetParam();
    const Call call = c.setup(*this, s, env);
    const quint32 bits = run(call, false);
    // Bits must match exactly; on failure they are printed in hex.
    EXPECT_EQ(bits, c.bits) << std::hex << bits;
    EXPECT_TRUE(user.shown.empty()) << "a batch run asks nothing";
    if (c.bits == 0) {
        // gtest streams the message only on failure, when MsgItems is not empty, so front() is
        // then valid.
        EXPECT_TRUE(check.MsgItems.empty()) << check.MsgItems.front().Text.toStdString();
        return;
    }
    if (!c.text) {
        // The database could not answer: the check counts as failed and says so.
        ASSERT_FALSE(check.MsgItems.empty());
        const TMsgItem &item = check.MsgItems.front();
        EXPECT_EQ(item.MsgTyp, c.level);
        EXPECT_EQ(item.PassNr, c.msgPassNr);
        // The error text between the frame's start and end comes from the database, so only the
        // start and the end are compared.
        EXPECT_TRUE(item.Text.startsWith(QStringLiteral("Prüfung nicht möglich\r\nSchütze: 70001-Muster, Max\r\nFehler: ")))
            << item.Text.toStdString();
        EXPECT_TRUE(item.Text.endsWith(QStringLiteral("\r\nPrüfung:CheckTieferGestartet"))) << item.Text.toStdString();
        return;
    }
    const QString expected = QString::fromUtf8(c.text);
    bool found = false;
    // A run may add other messages as well, so the expected text is searched for, and its level
    // and pass are checked on the match.
    for (const TMsgItem &item : check.MsgItems) {
        if (item.Text == expected) {
            found = true;
            EXPECT_EQ(item.MsgTyp, c.level);
            EXPECT_EQ(item.PassNr, c.msgPassNr);
        }
    }
    QStringList all;
    for (const TMsgItem &item : check.MsgItems)
        all << item.Text;
    EXPECT_TRUE(found) << all.join(QStringLiteral("\n----\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachCheck, BatchChecks, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- switches

// Max Muster is a regular shooter of the Oberliga in round 1 without scoring there, scored
// in Kreisliga A and now scores in Kreisliga B for Adler 3: both lower-start rules, the fixed
// league and the within-league check would each find him.
TEST_F(Checks, SwitchesChooseTheChecksThatRun)
{
    struct Case {
        const char *v2, *festQuer, *innerhalb;
        quint32 bits;
    };
    // The cases show the switch rules. Rule 1 runs for "N" and rule 2 for "J"; "" and "X" run
    // neither. The fixed-league check runs for "J". The within-league check runs for "J" and ""
    // and is off for "N".
    const Case cases[] = {
        {"N", "N", "J", CheckBit::TieferGestartet | CheckBit::InnerhalbLiga}, // the defaults
        {"J", "J", "N", CheckBit::TieferGestartetV2 | CheckBit::FestLigaQuer},
        {"", "", "", CheckBit::InnerhalbLiga},
        {"X", "N", "N", 0},
    };
    s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
    const Call call = kreisligaB(s.d.start(s.kb[3], s.p1, 'H', 385, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 3);
    for (const Case &c : cases) {
        env.checkStartTieferV2 = QString::fromLatin1(c.v2);
        env.checkFestLigaQuer = QString::fromLatin1(c.festQuer);
        env.checkInnerhalbLiga = QString::fromLatin1(c.innerhalb);
        // Each case starts from an empty message list.
        check.ClearMsgItems();
        EXPECT_EQ(run(call, false), c.bits) << c.v2 << "/" << c.festQuer << "/" << c.innerhalb;
    }
}

// ---------------------------------------------------------------- interactive mode

TEST_F(Checks, InteractiveMissingPassShowsOnlyTheNotice)
{
    Call c = kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380), 2);
    c.row.TEMP_PASSNR = 79999;
    // Unlike the batch run, only the pass bit comes back: the run stops after the notice, and no
    // message is listed.
    EXPECT_EQ(run(c, true), CheckBit::PassNrNichtGefunden);
    EXPECT_EQ(user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Die PassNr 79999 exisitiert nicht")});
    EXPECT_TRUE(check.MsgItems.empty());
}

// Max Muster scored for Adler 2 in Kreisliga A and is a regular shooter of the Oberliga; now
// he is entered as regular shooter for Adler 3 in Kreisliga B.
TEST_F(Checks, InteractiveAnswersDecideWhetherTheRunGoesOn)
{
    s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    s.d.start(s.ka[1], s.p1, 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
    const Call call = kreisligaB(s.d.start(s.kb[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J")), 2);

    // The within-league question is answered Yes, so the run goes on to the regular-shooter check.
    // Its bit is the only one returned, which means the accepted InnerhalbLiga bit is not kept.
    user.questionAnswers = {true};
    EXPECT_EQ(run(call, true), CheckBit::ManyST) << "Yes goes on to the later checks";
    ASSERT_EQ(user.texts(QStringLiteral("question")).size(), 1);
    EXPECT_TRUE(user.texts(QStringLiteral("question")).front().endsWith(QStringLiteral("Prüfung:CheckInnerhalbLiga")));
    EXPECT_EQ(user.texts(QStringLiteral("information")).size(), 1);
    EXPECT_TRUE(user.texts(QStringLiteral("information")).front().endsWith(QStringLiteral("Prüfung:CheckManyST")));
    EXPECT_EQ(user.texts(QStringLiteral("beep")), (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("1")}));

    user.clear();
    // Answering No ends the run at the question: its bit is returned, and no later notice or
    // listed message follows.
    user.questionAnswers = {false};
    EXPECT_EQ(run(call, true), CheckBit::InnerhalbLiga) << "No ends the run";
    EXPECT_TRUE(user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(check.MsgItems.empty());
}

TEST_F(Checks, InteractiveStartRightQuestions)
{
    // Eva Bauer in an Adler row: Yes accepts her with no bits, No returns the start-right bit.
    const Call member = kreisligaA(s.d.start(s.ka[2], s.p2, 'H', 380), 2);
    user.questionAnswers = {true};
    EXPECT_EQ(run(member, true), 0u);
    user.questionAnswers = {false};
    EXPECT_EQ(run(member, true), CheckBit::Vereinsmitglied);
    EXPECT_EQ(user.texts(QStringLiteral("question")).last(),
              QStringLiteral("Der Schütze 70002-Eva Bauer hat keine Startberechtigung für diesen Verein.\r\nDennoch "
                             "aufnehmen?\r\nPrüfung:CheckVereinsmitglied"));
}

TEST_F(Checks, InteractiveDatabaseErrorIsShownAndThePostCancelled)
{
    s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    s.d.start(s.kb[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    const Call call = kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
    // Max is a regular shooter in round 1 of two Kreisliga groups, so the lower-start check cannot
    // be answered. Interactively the error is shown once, and only the check's bit comes back.
    const quint32 bits = run(call, true);
    EXPECT_EQ(bits, CheckBit::TieferGestartet) << "no 0x8000: the caller cancels the post";
    ASSERT_EQ(user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(user.texts(QStringLiteral("error")).front().startsWith(QStringLiteral("Prüfung nicht möglich")));
}

// ---------------------------------------------------------------- violation dialogs

// Answers the next violation dialog with a button, after saving a picture of it.
void AnswerDialog(const QString &button, const QString &picture, int *rowsShown = nullptr)
{
    // The dialog's row count is taken before the click, because clicking ends the dialog. The
    // button is found by its object name.
    AppFixture::whenModal<TfrRegelverstoss>([=](TfrRegelverstoss *dialog) {
        if (rowsShown)
            *rowsShown = dialog->grCheck->model()->rowCount();
        const QString folder = qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath());
        dialog->grab().save(QDir(folder).filePath(picture));
        dialog->findChild<QPushButton *>(button)->click();
    });
}

class ViolationDialogs : public Checks
{
protected:
    // With dialogs set, violations are shown in the rule-violation dialogs instead of plain
    // questions.
    ViolationDialogs() { check.SetDialogs(&dialogs); }
    TCheckViolationDialogs dialogs;
};

TEST_F(ViolationDialogs, LowerStartRule1AcceptedOrCancelled)
{
    s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J"));
    const Call call = kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
    int rows = 0;
    AnswerDialog(QStringLiteral("btUebernehmen"), QStringLiteral("StartUnterhalb.png"), &rows);
    // Accepting adds DennochUebernommen to the check's bit, and the dialog lists one row.
    EXPECT_EQ(run(call, true), CheckBit::TieferGestartet | CheckBit::DennochUebernommen);
    EXPECT_EQ(rows, 1);
    AnswerDialog(QStringLiteral("btAbbrechen"), QStringLiteral("StartUnterhalb.png"));
    // Cancelling returns the check's bit alone and ends the run, so no later notice appears.
    EXPECT_EQ(run(call, true), CheckBit::TieferGestartet);
    EXPECT_TRUE(user.texts(QStringLiteral("information")).isEmpty()) << "the run ended with the dialog";
}

TEST_F(ViolationDialogs, LowerStartRule2ShowsTheMessageInOneLine)
{
    env.checkStartTieferV2 = QStringLiteral("J");
    s.d.start(s.o[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J"));
    const Call call = kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
    QString header;
    AppFixture::whenModal<TfrStartUnterhalb>([&header](TfrStartUnterhalb *dialog) {
        header = dialog->lbText->text();
        dialog->grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("StartUnterhalbV2.png")));
        dialog->btUebernehmen->click();
    });
    EXPECT_EQ(run(call, true), CheckBit::TieferGestartetV2 | CheckBit::DennochUebernommen);
    // The label shows the batch message on one line, with each CR-LF turned into a space:
    // "gestartet. " plus CR-LF gives two spaces, and "Oberliga" plus CR-LF plus three spaces gives
    // four.
    EXPECT_EQ(header, QStringLiteral("Der Schütze 70001-Muster, Max ist tiefer gestartet.  Er ist festgeschrieben auf die "
                                     "Liga: Oberliga    (Prüfung:CheckTieferGestartetV2)"));
}

TEST_F(ViolationDialogs, FixedLeagueOtherGroup)
{
    env.checkFestLigaQuer = QStringLiteral("J");
    s.d.start(s.ka[1], s.p1, 'H', 370, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
    const Call call = kreisligaB(s.d.start(s.kb[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J")), 2);
    int rows = 0;
    // Cancelling the one-row dialog returns only the fixed-league bit.
    AnswerDialog(QStringLiteral("btAbbrechen"), QStringLiteral("StartFestQuer.png"), &rows);
    EXPECT_EQ(run(call, true), CheckBit::FestLigaQuer);
    EXPECT_EQ(rows, 1);
}

// Regular starts in round 1 in two groups make the lower-start procedure fail: the row is not
// blocked for good, the user may take it over despite the check that could not run.
TEST_F(ViolationDialogs, CheckTheDatabaseCannotAnswerIsAViolationToTakeOverAnyway)
{
    s.d.start(s.ka[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    s.d.start(s.kb[1], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    const Call call = kreisligaA(s.d.start(s.ka[2], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("J")), 2);
    // The same call is run once accepted and once cancelled, and each run opens the dialog again.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QString title, text;
        AppFixture::whenModal<TfrPruefungNichtMoeglich>([&title, &text, accept](TfrPruefungNichtMoeglich *dialog) {
            title = dialog->windowTitle();
            text = dialog->lbText->text();
            dialog->grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("PruefungNichtMoeglich.png")));
            (accept ? dialog->btUebernehmen : dialog->btAbbrechen)->click();
        });
        EXPECT_EQ(run(call, true), accept ? CheckBit::TieferGestartet | CheckBit::DennochUebernommen : CheckBit::TieferGestartet);
        EXPECT_EQ(title, QStringLiteral("Prüfung nicht möglich"));
        // The dialog text uses plain LF where the batch message uses CR-LF.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Prüfung nicht möglich\nSchütze: 70001-Muster, Max\nFehler: "))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nPrüfung:CheckTieferGestartet"))) << text.toStdString();
        // The failure is shown only in this dialog: no error box and no listed message.
        EXPECT_TRUE(user.texts(QStringLiteral("error")).isEmpty()) << "shown once, as the violation";
        EXPECT_TRUE(check.MsgItems.empty());
    }
}

TEST_F(ViolationDialogs, HigherStartsTakenOverLetTheRunGoOn)
{
    for (int round = 1; round <= 3; ++round)
        s.d.start(s.o[round], s.p1, 'H', 390, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("J"));
    // Three scoring Oberliga starts fix Max there, and 401 rings also exceed the Kreisliga limit.
    const Call call = kreisligaA(s.d.start(s.ka[4], s.p1, 'H', 401, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")), 4);
    int rows = 0;
    AnswerDialog(QStringLiteral("btUebernehmen"), QStringLiteral("AnalyseStartOberharb.png"), &rows);
    // Once the higher-start dialog is accepted, its bit is not kept and only the rings bit is
    // returned. The dialog lists four rows.
    EXPECT_EQ(run(call, true), CheckBit::MaxRingeUeberschritten) << "taken over: the rings check runs next";
    EXPECT_EQ(rows, 4);
    AnswerDialog(QStringLiteral("btAbbrechen"), QStringLiteral("AnalyseStartOberharb.png"));
    // Cancelling returns the higher-start bit and stops before the rings check.
    EXPECT_EQ(run(call, true), CheckBit::StartHoeher);
}

// ---------------------------------------------------------------- the higher-start rule

TEST(StartHoeherOrder, FixedLeagueOfTheStarts)
{
    // orders are the league orders of a shooter's starts in sequence; fixed is the expected fixed
    // league order, nullopt when there is none.
    struct Case {
        std::vector<int> orders;
        std::optional<int> fixed;
    };
    const Case cases[] = {
        {{1, 1, 1, 2}, 1},            // three starts in league 1, then lower
        {{0, 1, 2, 3}, 2},            // orders 0 to 2 reach three starts together
        {{1, 1, 1, 1, 1}, std::nullopt}, // one league only
        {{2, 2, 2, 1}, std::nullopt},   // a higher start after three lower ones
        {{}, std::nullopt},
        {{3, 1, 2, 5}, 3},
        {{25, 25, 25, 30}, 25},         // orders above 20
        {{19, 20, 21, 22}, 21},
        {{200, 200, 200, 201}, 200},    // beyond a byte
        {{300, 300, 300, 301}, 300},
    };
    for (const Case &c : cases) {
        QStringList text;
        // The orders are joined with commas into the failure message, so a failing case can be
        // identified.
        for (int o : c.orders)
            text << QString::number(o);
        EXPECT_EQ(StartHoeherOrder(c.orders), c.fixed) << text.join(QLatin1Char(',')).toStdString();
    }
}

// ---------------------------------------------------------------- the message list

TEST_F(Checks, MessageListKeepsEachMessageOfAPassOnce)
{
    check.AddMsgItem(2, QStringLiteral("Fehler A"), 70001);
    check.AddMsgItem(2, QStringLiteral("Fehler A"), 70001);
    check.AddMsgItem(3, QStringLiteral("Fehler A"), 70002);
    check.AddMsgItem(2, QStringLiteral("Mannschaft zu klein\r\nPrüfung:X"), 0);
    check.AddMsgItem(2, QStringLiteral("Mannschaft zu klein\r\nPrüfung:X"), 0);
    check.AddMsgItem(2, QStringLiteral("fehler a"), 70001);
    // Four entries are kept: "Fehler A" for 70001 once, "Fehler A" for 70002, the team message
    // once, and "fehler a". Text comparison is case-sensitive.
    ASSERT_EQ(check.MsgItems.size(), 4u);
    EXPECT_EQ(check.MsgItems[1].PassNr, 70002);
    EXPECT_EQ(check.MsgItems[1].MsgTyp, 3);
    // ReadBack returns the text with CR-LF appended.
    EXPECT_EQ(check.MsgItems[2].ReadBack(), QStringLiteral("Mannschaft zu klein\r\nPrüfung:X\r\n"));
    // A pass counts as checked once a message with its number is in the list.
    EXPECT_TRUE(check.IsPassNrChecked(70002));
    EXPECT_FALSE(check.IsPassNrChecked(70003));
    check.ClearMsgItems();
    EXPECT_TRUE(check.MsgItems.empty());
}

// Every row of a side with too few regular shooters gives the same team message: it is kept once.
TEST_F(Checks, TeamMessageOfASideAppearsOnce)
{
    const int first = s.d.start(s.ka[1], s.p1, 'H', 380, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    const int second = s.d.start(s.ka[1], s.mates[0], 'H', 370, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    // Both rows of the side give the same pass-0 team message, and the list keeps it once.
    EXPECT_EQ(run(kreisligaA(first, 1), false), CheckBit::ManschaftsstaerkeMin);
    EXPECT_EQ(run(kreisligaA(second, 1), false), CheckBit::ManschaftsstaerkeMin);
    ASSERT_EQ(check.MsgItems.size(), 1u);
    EXPECT_EQ(check.MsgItems[0].PassNr, 0);
}

// ---------------------------------------------------------------- helpers other windows call

TEST_F(Checks, Helpers)
{
    // An existing pass number gives its PASS_ID; an unknown one gives 0.
    EXPECT_EQ(check.ExistPassNr(70001), s.p1);
    EXPECT_EQ(check.ExistPassNr(79999), 0);
    EXPECT_EQ(check.GetStartberechtigtVerein(s.p1), QStringLiteral("101-Adler"));
    s.d.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) VALUES (1, :P1, :P2, :P3)"),
             {s.p1, s.falke, s.disziplin});
    // A second-club entry for the season's discipline replaces the home club Adler with Falke.
    EXPECT_EQ(check.GetStartberechtigtVerein(s.p1), QStringLiteral("103-Falke"));
    EXPECT_EQ(check.GetStartberechtigtVerein(999999), QString());
    // League names are looked up by league order: 2 is Kreisliga, and 9 matches none.
    EXPECT_EQ(check.GetLigaName(2), QStringLiteral("Kreisliga"));
    EXPECT_EQ(check.GetLigaName(9), QString());
    EXPECT_EQ(check.GetLigaGruppenName(s.gKB), QStringLiteral("Kreisliga Gruppe B"));

    // Four reports exist in Kreisliga A.
    EXPECT_TRUE(check.CheckErfassteDurchgaenge(s.kreisliga, s.gKA));
    s.d.start(s.ka[1], s.p1, 'H', 380);
    s.d.start(s.ka[2], s.p1, 'H', 0);
    int soll = 0;
    int ist = 0;
    // Two starts exist, but the one with 0 rings does not count, so ist is 1. The same pass gives
    // true with 14 and false with 1.
    EXPECT_TRUE(check.CheckSollKaempfe(s.p1, s.saison, 14, 50, soll, ist));
    EXPECT_EQ(soll, 7);
    EXPECT_EQ(ist, 1);
    EXPECT_FALSE(check.CheckSollKaempfe(s.p1, s.saison, 1, 50, soll, ist));

    // The verified mark changes where it differs; an empty one stays.
    check.SetGeprueft(s.ka[1], true);
    EXPECT_EQ(s.d.value(QStringLiteral("SELECT GEPRUEFT FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"), {s.ka[1]}),
              QVariant(QStringLiteral("J")));
    s.d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = NULL WHERE ERGEBNISHEADER_ID = :P1"), {s.ka[2]});
    // A NULL mark is left as NULL (shown as "leer" through COALESCE), while the round-1 header,
    // which held a value, was set to "J".
    check.SetGeprueft(s.ka[2], true);
    EXPECT_EQ(s.d.value(QStringLiteral("SELECT COALESCE(GEPRUEFT, 'leer') FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"),
                        {s.ka[2]}),
              QVariant(QStringLiteral("leer")));
}

} // namespace
