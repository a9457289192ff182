// The check run over a season's reports without a window: which reports it checks, the marks
// it writes, rows without a pass, a run stopped part way, and the messages it collects.
#include "Check.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "Pruefungslauf.h"

#include <gtest/gtest.h>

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

} // namespace
