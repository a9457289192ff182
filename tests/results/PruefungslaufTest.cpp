// The check run over a season's reports without a window: which reports it checks, the marks
// it writes, rows without a pass, a run stopped part way, and the messages it collects.
#include "Check.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "Pruefungslauf.h"
#include "Query.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One group of Adler and Biber: four reports (rounds 1 to 4), each with one regular shooter a
// side whose pass belongs to his team's club, so that every report passes the checks.
class CheckRun : public ::testing::Test
{
protected:
    CheckRun()
        : d(db.connection())
        , check(db.connection(), env)
    {
        saison = d.saison(QStringLiteral("RWK 2025"));
        env.saisonId = saison;
        env.disziplinId = d.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        const int liga = d.liga(saison, QStringLiteral("Kreisliga"), 1);
        d.exec(QStringLiteral("UPDATE LIGEN SET MINST = 1, MAXST = 6"));
        const int gruppe = d.gruppe(liga, QStringLiteral("Gruppe A"), 1);
        const int adler = d.verein(7001, QStringLiteral("Adler"));
        const int biber = d.verein(7002, QStringLiteral("Biber"));
        const int a = d.mannschaft(gruppe, adler, 1);
        const int b = d.mannschaft(gruppe, biber, 1);
        passA = d.pass(70101, adler, QStringLiteral("Amann"));
        passB = d.pass(70201, biber, QStringLiteral("Bauer"));
        for (int round = 1; round <= 4; ++round) {
            const bool adlerHeim = round % 2 == 1;
            const int report = d.header(d.wettkampf(gruppe, round, QDate(2025, 10, 4).addDays(7 * (round - 1)),
                                                    adlerHeim ? a : b, adlerHeim ? b : a));
            d.start(report, adlerHeim ? passA : passB, 'H', 370 + round);
            d.start(report, adlerHeim ? passB : passA, 'G', 360 + round);
            reports.push_back(report);
        }
    }

    QString marks()
    {
        QString s;
        for (int report : reports)
            s += d.value(QStringLiteral("SELECT GEPRUEFT FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"), {report})
                     .toString();
        return s;
    }
    void mark(int index, const char *value)
    {
        d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = :P1 WHERE ERGEBNISHEADER_ID = :P2"),
               {QString::fromLatin1(value), reports[size_t(index)]});
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const TMsgItem &item : check.MsgItems)
            texts << item.Text;
        return texts;
    }

    FreshDatabase db;
    LeagueData d;
    FixedCheckEnvironment env;
    TdmCheck check;
    int saison = 0, passA = 0, passB = 0;
    std::vector<int> reports;
};

TEST_F(CheckRun, NormalRunSkipsVerifiedReportsAndTheCompleteRunReChecksThem)
{
    // The report of round 2 was verified before Bauer's pass was blocked.
    mark(1, "J");
    d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70201, 'Doppelstart')"));

    check.AddMsgItem(kMsgFehler, QStringLiteral("vom letzten Lauf"), 1);
    TPruefungslauf normal(db.connection(), check, saison, false);
    EXPECT_TRUE(check.MsgItems.empty()) << "a run starts with an empty list";
    ASSERT_EQ(normal.Anzahl(), 4);
    for (int i = 0; i < normal.Anzahl(); ++i)
        EXPECT_EQ(normal.Pruefe(i), i != 1) << "report " << i;
    normal.Commit();
    EXPECT_EQ(normal.Geprueft(), 3);
    EXPECT_EQ(normal.Bestanden(), 0);
    EXPECT_EQ(marks(), QStringLiteral("NJNN")) << "the verified report was not checked";

    // The complete run finds the block in the verified report too and clears its mark.
    d.exec(QStringLiteral("DELETE FROM GESPERRTEPAESSE"));
    EXPECT_EQ(Pruefung(db.connection(), check, saison, false), 3);
    EXPECT_EQ(marks(), QStringLiteral("JJJJ"));
    d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (2, 70201, 'Doppelstart')"));
    EXPECT_EQ(Pruefung(db.connection(), check, saison, false), 0) << "every report is verified: nothing to check";
    EXPECT_TRUE(check.MsgItems.empty());
    EXPECT_EQ(Pruefung(db.connection(), check, saison, true), 4);
    EXPECT_EQ(marks(), QStringLiteral("NNNN"));
    ASSERT_EQ(check.MsgItems.size(), 1u) << "one message per pass and text";
    EXPECT_TRUE(messages().value(0).startsWith(QStringLiteral("Der Schütze 70201-Bauer, Max ist gesperrt!")))
        << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(check.MsgItems[0].PassNr, 70201);
}

TEST_F(CheckRun, RowsWithoutAPassOrTwiceInTheReportFailAndAReportWithoutRowsPasses)
{
    // A row taken over from a club's report whose pass number is unknown, and a row whose pass
    // was deleted later (in a database of an older installation, which lacks the reference of
    // the rows to their pass): the entry window does not even list them.
    d.exec(QStringLiteral("ALTER TABLE ERGEBNISMELDUNG DROP CONSTRAINT FK_ERGMELDUNG_PASS"));
    d.exec(QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, "
                          "ERGEBNISTYP, AK, ST, MW, RINGE, GEAENDERT) VALUES (900, :P1, NULL, 79999, 'H', 'N', 'N', 'N', 350, 'N')"),
           {reports[0]});
    const int gone = d.pass(70102, 0, QStringLiteral("Weg"));
    d.start(reports[2], gone, 'G', 300, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));
    d.exec(QStringLiteral("DELETE FROM PASS WHERE PASS_ID = :P1"), {gone});
    d.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :P1"), {reports[3]});
    // Amann twice in the report of round 2.
    d.start(reports[1], passA, 'G', 350, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"));

    EXPECT_EQ(Pruefung(db.connection(), check, saison, true), 4);
    EXPECT_EQ(marks(), QStringLiteral("NNNJ"));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Die PassNr 79999 exisitiert nicht"),
                                       QStringLiteral("Der Schütze 70101-Amann, Max ist bereits in der aktuellen Ergebnismeldung vorhanden"),
                                       QStringLiteral("Die PassNr 70102 exisitiert nicht")}));
}

TEST_F(CheckRun, ARunStoppedPartWayKeepsExactlyTheMarksOfTheReportsChecked)
{
    mark(3, "J");
    {
        TPruefungslauf lauf(db.connection(), check, saison, true);
        lauf.Pruefe(0);
        lauf.Commit();
        lauf.Pruefe(1);
        // Not committed yet: ending the run keeps the report just checked.
    }
    EXPECT_EQ(marks(), QStringLiteral("JJNJ"));
    EXPECT_FALSE(db.connection().inTransaction());

    // The mark of the second report cannot be written: the reports checked before it keep
    // theirs, the run's transaction is closed, and the error reaches the caller.
    mark(0, "N");
    mark(1, "N");
    d.exec(QStringLiteral("CREATE EXCEPTION TEST_KAPUTT 'kaputt'"));
    d.exec(QStringLiteral("CREATE TRIGGER TEST_KAPUTT_BU FOR ERGEBNISMELDUNGHEADER BEFORE UPDATE AS BEGIN "
                          "IF (NEW.ERGEBNISHEADER_ID = %1 AND NEW.GEPRUEFT = 'J') THEN EXCEPTION TEST_KAPUTT; END")
               .arg(reports[1]));
    TPruefungslauf lauf(db.connection(), check, saison, true);
    lauf.Pruefe(0);
    EXPECT_ANY_THROW(lauf.Pruefe(1));
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(marks(), QStringLiteral("JNNJ"));
}

// ---------------------------------------------------------------- the run against single checks

// The run reads what the checks ask about all its passes in a few statements; the messages and
// marks must be those of the checks asking row by row. The season makes every check fail
// somewhere and holds what the run must leave to the single checks: a pass number held by two
// passes, a pass blocked twice, a shooter with two second clubs, a regular shooter of round 1 in
// two leagues (the lower-start procedure refuses him), rows of the season before, a row whose
// pass is gone and one whose typed number names no pass.
struct RunCase {
    const char *name;
    const char *innerhalbLiga, *startTieferV2, *festLigaQuer;
    bool alle;
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunAgainstSingleChecks : public ::testing::TestWithParam<RunCase>
{
protected:
    RunAgainstSingleChecks()
        : d(db.connection())
    {
        const int vorjahr = d.saison(QStringLiteral("RWK 2024"), 2024);
        saison = d.saison(QStringLiteral("RWK 2025"), 2025);
        const int disziplin =
            d.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        const int oberliga = d.liga(saison, QStringLiteral("Oberliga"), 1);
        const int kreisliga = d.liga(saison, QStringLiteral("Kreisliga"), 2);
        const int kreisligaVorjahr = d.liga(vorjahr, QStringLiteral("Kreisliga"), 2);
        d.exec(QStringLiteral("UPDATE LIGEN SET MINST = 3, MAXST = 4"));
        const int gO = d.gruppe(oberliga, QStringLiteral("Gruppe A"), 1);
        const int gKA = d.gruppe(kreisliga, QStringLiteral("Gruppe A"), 1);
        const int gKB = d.gruppe(kreisliga, QStringLiteral("Gruppe B"), 2);
        const int gVorjahr = d.gruppe(kreisligaVorjahr, QStringLiteral("Gruppe A"), 1);
        const int adler = d.verein(101, QStringLiteral("Adler"));
        const int baer = d.verein(102, QStringLiteral("Bär"));
        const int falke = d.verein(103, QStringLiteral("Falke"));
        const int dachs = d.verein(104, QStringLiteral("Dachs"));
        const int adler1 = d.mannschaft(gO, adler, 1), baer1 = d.mannschaft(gO, baer, 1);
        const int adler2 = d.mannschaft(gKA, adler, 2), baer2 = d.mannschaft(gKA, baer, 2);
        const int adler3 = d.mannschaft(gKB, adler, 3), falke1 = d.mannschaft(gKB, falke, 1);
        const int adler5 = d.mannschaft(gVorjahr, adler, 5), baer5 = d.mannschaft(gVorjahr, baer, 5);
        std::map<int, int> o, ka, kb;
        for (int round = 1; round <= 4; ++round) {
            const int day = 14 * (round - 1);
            o[round] = d.header(d.wettkampf(gO, round, QDate(2025, 10, 1).addDays(day), adler1, baer1));
            ka[round] = d.header(d.wettkampf(gKA, round, QDate(2025, 10, 2).addDays(day), adler2, baer2));
            kb[round] = d.header(d.wettkampf(gKB, round, QDate(2025, 10, 3).addDays(day), adler3, falke1));
        }
        const int vorjahrRunde1 = d.header(d.wettkampf(gVorjahr, 1, QDate(2024, 10, 2), adler5, baer5));

        std::vector<int> a, b, f;
        for (int i = 1; i <= 8; ++i)
            a.push_back(d.pass(70100 + i, adler, QStringLiteral("Adler%1").arg(i)));
        for (int i = 1; i <= 4; ++i)
            b.push_back(d.pass(70200 + i, baer, QStringLiteral("Bär%1").arg(i)));
        for (int i = 1; i <= 3; ++i)
            f.push_back(d.pass(70300 + i, falke, QStringLiteral("Falke%1").arg(i)));
        const int doppeltAdler = d.pass(70500, adler, QStringLiteral("Doppelt"), QStringLiteral("Anton"));
        const int doppeltBaer = d.pass(70500, baer, QStringLiteral("Doppelt"), QStringLiteral("Berta"));
        const int umbenannt = d.pass(70600, adler, QStringLiteral("Umbenannt"));
        d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70202, 'Beitrag offen')"));
        d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (2, 70301, 'Sperre A')"));
        d.exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (3, 70301, 'Sperre B')"));
        int zweitverein = 0;
        for (const auto &[pass, verein] : {std::pair{b[2], falke}, std::pair{b[3], falke}, std::pair{b[3], dachs}})
            d.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) "
                                  "VALUES (:P1, :P2, :P3, :P4)"),
                   {++zweitverein, pass, verein, disziplin});

        const QString J = QStringLiteral("J"), N = QStringLiteral("N");
        // Oberliga: Adler1 against Bär1; Adler1, Adler2 and Adler3 are regulars of round 1.
        for (int pass : {a[0], a[1], a[2]})
            d.start(o[1], pass, 'H', 380);
        for (int pass : {b[0], b[1], b[2]})
            d.start(o[1], pass, 'G', 372);
        d.start(o[2], a[2], 'H', 383);
        d.start(o[2], a[0], 'H', 379);
        d.start(o[2], b[0], 'G', 375);
        d.start(o[2], b[3], 'G', 371);
        d.start(o[3], a[2], 'H', 384);
        d.start(o[3], a[4], 'H', 300, N, N, J);
        d.start(o[3], b[0], 'G', 375);
        d.start(o[3], f[2], 'G', 366);
        // Kreisliga A: Adler2 against Bär2. Adler2 is a regular of round 1 here too.
        for (int pass : {a[1], a[3], a[5], a[6]})
            d.start(ka[1], pass, 'H', 360);
        d.start(ka[1], doppeltBaer, 'G', 350);
        d.start(ka[2], a[0], 'H', 377, N, N, J);
        d.start(ka[2], a[3], 'H', 365);
        d.start(ka[2], umbenannt, 'H', 361);
        d.start(ka[2], a[7], 'H', 410);
        d.start(ka[2], a[5], 'H', 362, N, N, N);
        d.start(ka[2], a[5], 'H', 363, N, N, N);
        d.start(ka[2], f[1], 'G', 340, J, N, N);
        d.start(ka[2], doppeltAdler, 'G', 0, N, N, J);
        for (int pass : {a[2], a[4], a[6], a[7]})
            d.start(ka[3], pass, 'H', 370, N, N, J);
        d.start(ka[3], b[0], 'G', 369);
        // Kreisliga B: Adler3 against Falke1.
        d.start(kb[1], a[3], 'H', 350, N, N, J);
        d.start(kb[1], a[4], 'H', 351, N, N, J);
        for (int pass : {f[0], f[1], f[2]})
            d.start(kb[1], pass, 'G', 355);
        d.start(kb[2], a[4], 'H', 349, N, N, J);
        d.exec(QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, "
                              "ERGEBNISTYP, AK, ST, MW, RINGE, GEAENDERT) VALUES (9000, :P1, NULL, 79999, 'H', 'N', 'N', 'N', 350, 'N')"),
               {kb[2]});
        // The report of the fourth Oberliga round holds no rows.
        // The season before: the same shooters elsewhere.
        for (int pass : {a[0], a[3], a[2]})
            d.start(vorjahrRunde1, pass, 'H', 366);
        d.start(vorjahrRunde1, b[0], 'G', 360, N, N, J);
        // A typed number changed after the row was stored.
        d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNG SET TEMP_PASSNR = 70699 WHERE PASS_ID = :P1"), {umbenannt});
        // Verified before: the normal run passes them by.
        for (int report : {o[2], ka[3]})
            d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = :P1"), {report});

        const RunCase &c = GetParam();
        env.saisonId = saison;
        env.disziplinId = disziplin;
        env.checkInnerhalbLiga = QString::fromLatin1(c.innerhalbLiga);
        env.checkStartTieferV2 = QString::fromLatin1(c.startTieferV2);
        env.checkFestLigaQuer = QString::fromLatin1(c.festLigaQuer);
    }

    static QStringList Messages(const TdmCheck &check)
    {
        QStringList lines;
        for (const TMsgItem &item : check.MsgItems)
            lines << QStringLiteral("%1|%2|%3").arg(item.MsgTyp).arg(item.PassNr).arg(item.Text);
        return lines;
    }

    QString marks()
    {
        QString s;
        for (const QVariantMap &row : d.rows(QStringLiteral("SELECT GEPRUEFT FROM ERGEBNISMELDUNGHEADER "
                                                            "WHERE SAISON_ID = :P1 ORDER BY ERGEBNISHEADER_ID"),
                                             {saison}))
            s += row.value(QStringLiteral("GEPRUEFT")).toString();
        return s;
    }

    // The checks of every row one by one, as the entry window lists the rows, with a check
    // module that has no run: each check asks the database for itself. Gives the marks the
    // reports should have afterwards.
    QString rowByRow(TdmCheck &single, bool alle)
    {
        std::map<int, QString> verdicts;
        for (const QVariantMap &row : d.rows(QStringLiteral("SELECT ERGEBNISHEADER_ID, GEPRUEFT FROM ERGEBNISMELDUNGHEADER "
                                                            "WHERE SAISON_ID = :P1"),
                                             {saison}))
            verdicts[row.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt()] = row.value(QStringLiteral("GEPRUEFT")).toString();
        for (const TPruefMeldung &m : TPruefungslauf::Meldungen(db.connection(), saison)) {
            if (!alle && m.Geprueft)
                continue;
            bool verified = true;
            const QList<QVariantMap> rows = d.rows(
                QStringLiteral("SELECT E.*, P.SCHUETZE, P.PASS_ID AS PASS_VORHANDEN FROM ERGEBNISMELDUNG E "
                               "LEFT JOIN PASS P ON (P.PASS_ID = E.PASS_ID) WHERE E.ERGEBNISHEADER_ID = :P1 "
                               "ORDER BY E.ERGEBNISTYP DESC, E.ST DESC, CASE WHEN E.ERGEBNISTYP = 'H' THEN P.PASSNR END, "
                               "P.SCHUETZE, E.ERGEBNISMELDUNG_ID"),
                {m.Kopf.ergebnisHeaderId});
            for (const QVariantMap &r : rows) {
                if (r.value(QStringLiteral("PASS_VORHANDEN")).isNull()) {
                    const int passNr = r.value(QStringLiteral("TEMP_PASSNR")).toInt();
                    single.AddMsgItem(kMsgFehler, QStringLiteral("Die PassNr %1 exisitiert nicht").arg(passNr), passNr);
                    verified = false;
                }
            }
            for (const QVariantMap &r : rows) {
                if (r.value(QStringLiteral("PASS_VORHANDEN")).isNull())
                    continue;
                TCheckRow row;
                row.TEMP_PASSNR = r.value(QStringLiteral("TEMP_PASSNR")).toInt();
                row.SCHUETZE = r.value(QStringLiteral("SCHUETZE")).toString();
                row.ERGEBNISMELDUNG_ID = r.value(QStringLiteral("ERGEBNISMELDUNG_ID")).toInt();
                row.ERGEBNISHEADER_ID = m.Kopf.ergebnisHeaderId;
                row.PASS_ID = r.value(QStringLiteral("PASS_ID")).toInt();
                row.RINGE = r.value(QStringLiteral("RINGE")).toDouble();
                row.MW = r.value(QStringLiteral("MW")).toString() == QLatin1String("J");
                row.ST = r.value(QStringLiteral("ST")).toString() == QLatin1String("J");
                row.AK = r.value(QStringLiteral("AK")).toString() == QLatin1String("J");
                const bool heim = r.value(QStringLiteral("ERGEBNISTYP")).toString() != QLatin1String("G");
                if (single.ChecksBeforePost(row, heim, false, m.Kopf.ligenId, m.Kopf.ligaGruppeId, m.Kopf.maxRinge,
                                            heim ? m.Kopf.heimVereinId : m.Kopf.gastVereinId,
                                            heim ? m.Kopf.heimMannschaftId : m.Kopf.gastMannschaftId,
                                            heim ? m.Kopf.heimMannschaft : m.Kopf.gastMannschaft, m.Kopf.durchgangNr, m.Kopf.maxST, m.Kopf.minST)
                    != 0)
                    verified = false;
            }
            verdicts[m.Kopf.ergebnisHeaderId] = verified ? QStringLiteral("J") : QStringLiteral("N");
        }
        QString s;
        for (const auto &[id, mark] : verdicts)
            s += mark;
        return s;
    }

    FreshDatabase db;
    LeagueData d;
    FixedCheckEnvironment env;
    int saison = 0;
};

TEST_P(RunAgainstSingleChecks, GivesTheMessagesAndMarksOfTheChecksRowByRow)
{
    TdmCheck single(db.connection(), env);
    const QString expectedMarks = rowByRow(single, GetParam().alle);
    const QStringList expected = Messages(single);
    ASSERT_GE(expected.size(), 12) << "the season makes many checks fail";
    for (const char *check : {"CheckPassGesperrt", "CheckManyST", "CheckStartHoeher", "CheckZweitvereineintrag",
                              "CheckVereinsmitglied", "MaxRingeÜberschritten", "CheckManschaftsstärke"})
        EXPECT_TRUE(expected.join(QLatin1Char('\n')).contains(QString::fromUtf8(check))) << check;

    TdmCheck check(db.connection(), env);
    Pruefung(db.connection(), check, saison, GetParam().alle);
    EXPECT_EQ(Messages(check), expected);
    EXPECT_EQ(marks(), expectedMarks);
    EXPECT_FALSE(db.connection().inTransaction());
}

const RunCase kRunCases[] = {
    {"DefaultSwitches", "J", "N", "N", true},
    {"DefaultSwitchesUnverifiedOnly", "J", "N", "N", false},
    {"RuleTwoAndFixedLeague", "J", "J", "J", true},
    {"RuleTwoAndFixedLeagueUnverifiedOnly", "J", "J", "J", false},
    {"NoOptionalCheck", "N", "", "N", true},
};

INSTANTIATE_TEST_SUITE_P(Switches, RunAgainstSingleChecks, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

} // namespace
