// References between the tables: declared as foreign keys without cascade in a new database,
// named by the delete check, and added to an existing database when it is opened.
#include "DM0.h"
#include "EmptyDatabase.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "Query.h"
#include "Readini.h"
#include "SchemaIndexes.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

namespace {

// One referring column: the table and column that refer, the table referred to, and how the
// delete check names the referring rows.
struct Pair {
    const char *referring;
    const char *column;
    const char *referenced;
    const char *label;
};

// Every reference between the tables, as the structure defines them, apart from the shooter
// rows' report and the pairing keys' group size (both go with their master row) and the active
// season of the settings row (a stale value only leaves no active season).
const Pair kPairs[] = {
    {"VEREINE", "GAU_ID", "GAUE", "Vereine"},
    {"PASS", "VEREIN_ID", "VEREINE", "Pässe"},
    {"ZWEITVEREINE", "PASS_ID", "PASS", "Zweitvereine"},
    {"ZWEITVEREINE", "VEREIN_ID", "VEREINE", "Zweitvereine"},
    {"ZWEITVEREINE", "DISZIPLIN_ID", "DISZIPLINEN", "Zweitvereine"},
    {"SAISONEN", "DISZIPLIN_ID", "DISZIPLINEN", "Saisons"},
    {"SAISONEN", "GAU_ID", "GAUE", "Saisons"},
    {"LIGEN", "SAISON_ID", "SAISONEN", "Ligen"},
    {"LIGENGRUPPEN", "LIGEN_ID", "LIGEN", "Gruppen"},
    {"MANNSCHAFTEN", "LIGAGRUPPE_ID", "LIGENGRUPPEN", "Mannschaften"},
    {"MANNSCHAFTEN", "VEREIN_ID", "VEREINE", "Mannschaften"},
    {"GRUPPEN", "DISZIPLIN_ID", "DISZIPLINEN", "Gruppengrößen"},
    {"TERMINDURCHGANG", "GRUPPEN_ID", "GRUPPEN", "Termindurchgänge"},
    {"WETTKAMPF", "SAISON_ID", "SAISONEN", "Wettkämpfe"},
    {"WETTKAMPF", "LIGAGRUPPE_ID", "LIGENGRUPPEN", "Wettkämpfe"},
    {"WETTKAMPF", "HEIM_MANNSCHAFT_ID", "MANNSCHAFTEN", "Wettkämpfe als Heimmannschaft"},
    {"WETTKAMPF", "GAST_MANNSCHAFT_ID", "MANNSCHAFTEN", "Wettkämpfe als Gastmannschaft"},
    {"ERGEBNISMELDUNGHEADER", "SAISON_ID", "SAISONEN", "Ergebnismeldungen"},
    {"ERGEBNISMELDUNGHEADER", "WETTKAMPF_ID", "WETTKAMPF", "Ergebnismeldungen"},
    {"ERGEBNISMELDUNGHEADER", "LIGEN_ID", "LIGEN", "Ergebnismeldungen"},
    {"ERGEBNISMELDUNGHEADER", "LIGAGRUPPE_ID", "LIGENGRUPPEN", "Ergebnismeldungen"},
    {"ERGEBNISMELDUNGHEADER", "HEIM_MANNSCHAFT_ID", "MANNSCHAFTEN", "Ergebnismeldungen als Heimmannschaft"},
    {"ERGEBNISMELDUNGHEADER", "GAST_MANNSCHAFT_ID", "MANNSCHAFTEN", "Ergebnismeldungen als Gastmannschaft"},
    {"ERGEBNISMELDUNG", "PASS_ID", "PASS", "Ergebnisse"},
    {"ERGEBNISMELDUNG", "HEIM_MANNSCHAFT_ID", "MANNSCHAFTEN", "Ergebnisse als Heimmannschaft"},
    {"ERGEBNISMELDUNG", "GAST_MANNSCHAFT_ID", "MANNSCHAFTEN", "Ergebnisse als Gastmannschaft"},
};

QString KeyOf(const QString &table)
{
    static const QHash<QString, QString> keys = {
        {"GAUE", "GAU_ID"},         {"DISZIPLINEN", "DISZIPLIN_ID"},   {"VEREINE", "VEREIN_ID"},
        {"PASS", "PASS_ID"},        {"ZWEITVEREINE", "ZWEITVEREIN_ID"}, {"SAISONEN", "SAISON_ID"},
        {"LIGEN", "LIGEN_ID"},      {"LIGENGRUPPEN", "LIGAGRUPPE_ID"},  {"MANNSCHAFTEN", "MANNSCHAFT_ID"},
        {"GRUPPEN", "GRUPPEN_ID"},  {"TERMINDURCHGANG", "TERMINDURCHGANG_ID"}, {"WETTKAMPF", "WETTKAMPF_ID"},
        {"ERGEBNISMELDUNGHEADER", "ERGEBNISHEADER_ID"}, {"ERGEBNISMELDUNG", "ERGEBNISMELDUNG_ID"},
    };
    return keys.value(table);
}

// A row of the table that nothing refers to, with the columns its table requires.
QString NewRow(const QString &table)
{
    static const QHash<QString, QString> inserts = {
        {"GAUE", "INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (:P1, 99, 'Neu')"},
        {"DISZIPLINEN", "INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR) VALUES (:P1, '9.99')"},
        {"VEREINE", "INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, SPERREN_MD, MANUELLENEUANLAGE) VALUES (:P1, 9999, 'N', 'N')"},
        {"PASS", "INSERT INTO PASS (PASS_ID, PASSNR, MANUELLENEUANLAGE) VALUES (:P1, 99999, 'N')"},
        {"SAISONEN", "INSERT INTO SAISONEN (SAISON_ID, BEZEICHNUNG, OFFLINEDBERZEUGT) VALUES (:P1, 'Neu', 'N')"},
        {"LIGEN", "INSERT INTO LIGEN (LIGEN_ID, KURZNAME, MINST, MINDESTSTARTS) VALUES (:P1, 'N', 4, 0)"},
        {"LIGENGRUPPEN", "INSERT INTO LIGENGRUPPEN (LIGAGRUPPE_ID, KURZNAME) VALUES (:P1, 'N')"},
        {"MANNSCHAFTEN", "INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, MANNSCHAFTSNR) VALUES (:P1, 9)"},
        {"GRUPPEN", "INSERT INTO GRUPPEN (GRUPPEN_ID, GRUPPENZAHL) VALUES (:P1, 9)"},
        {"WETTKAMPF", "INSERT INTO WETTKAMPF (WETTKAMPF_ID, DURCHGANGNR) VALUES (:P1, 9)"},
    };
    return inserts.value(table);
}

std::string PairName(const ::testing::TestParamInfo<Pair> &info)
{
    return std::string(info.param.referring) + "_" + info.param.column;
}

// A season with one row in every table that refers to another: a match with its report and
// one shooter row, a second club, a group size with a round date.
class References : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int saison = data.saison();
        const int disziplin = data.value("SELECT DISZIPLIN_ID FROM SAISONEN").toInt();
        const int gau = data.value("SELECT GAU_ID FROM SAISONEN").toInt();
        const int gruppe = data.gruppe(data.liga(saison, "Kreisliga", 1), "A", 1);
        const int adler = data.verein(7001, "Adler");
        const int baer = data.verein(7002, "Bär");
        data.exec("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2", {gau, adler});
        const int pass = data.pass(70001, adler);
        const int heim = data.mannschaft(gruppe, adler, 1, 1);
        const int gast = data.mannschaft(gruppe, baer, 1, 2);
        data.start(data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), heim, gast)), pass, 'H', 380);
        data.exec("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) VALUES (1, :P1, :P2, :P3)",
                  {pass, baer, disziplin});
        data.exec("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (1, :P1, 4)", {disziplin});
        data.exec("INSERT INTO TERMINDURCHGANG (TERMINDURCHGANG_ID, GRUPPEN_ID, DURCHGANG) VALUES (1, 1, 1)");
    }

    TempHome home;
    FreshDatabase db;
    LeagueData data{db.connection()};
};

class EveryReference : public References, public ::testing::WithParamInterface<Pair>
{
};

// A row that one row refers to is named by the delete check and cannot be deleted, and the
// referring column takes no key that does not exist.
TEST_P(EveryReference, IsCheckedBeforeTheDeleteAndDeclaredWithoutCascade)
{
    const Pair &p = GetParam();
    const QString referring = QLatin1String(p.referring), column = QLatin1String(p.column),
                  referenced = QLatin1String(p.referenced);
    const int key = 90000;
    data.exec(NewRow(referenced), {key});
    EXPECT_EQ(ReferencesTo(db.connection(), referenced, key), QString()) << "a new row is free";

    const QString row = QStringLiteral("(SELECT MIN(%1) FROM %2)").arg(KeyOf(referring), referring);
    data.exec(QStringLiteral("UPDATE %1 SET %2 = :P1 WHERE %3 = %4").arg(referring, column, KeyOf(referring), row), {key});
    EXPECT_EQ(ReferencesTo(db.connection(), referenced, key), QStringLiteral("%1 (1)").arg(QString::fromUtf8(p.label)));

    try {
        data.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :P1").arg(referenced, KeyOf(referenced)), {key});
        ADD_FAILURE() << "the referred row was deleted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Der Datensatz kann nicht gelöscht oder geändert werden: Datensätze der Tabelle %1 "
                                 "verweisen noch darauf.")
                      .arg(referring));
    }
    EXPECT_THROW(data.exec(QStringLiteral("UPDATE %1 SET %2 = :P1 WHERE %3 = %4").arg(referring, column, KeyOf(referring), row),
                           {key + 1}),
                 DbError)
        << "a key that does not exist";

    EXPECT_EQ(data.value("SELECT TRIM(R.RDB$DELETE_RULE) || '/' || TRIM(R.RDB$UPDATE_RULE) FROM RDB$RELATION_CONSTRAINTS RC "
                         "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                         "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                         "WHERE RC.RDB$RELATION_NAME = :P1 AND S.RDB$FIELD_NAME = :P2",
                         {referring, column})
                  .toString(),
              QStringLiteral("RESTRICT/RESTRICT"));
}

INSTANTIATE_TEST_SUITE_P(Pairs, EveryReference, ::testing::ValuesIn(kPairs), PairName);

// The delete check, the key script and the structure name the same references.
TEST_F(References, TheDeleteCheckKnowsEveryDeclaredReference)
{
    QSet<QString> expected, checked, declared, inDatabase;
    for (const Pair &p : kPairs)
        expected.insert(QStringLiteral("%1.%2>%3").arg(QLatin1String(p.referring), QLatin1String(p.column), QLatin1String(p.referenced)));
    for (const CheckedReference &r : CheckedReferences())
        checked.insert(QStringLiteral("%1.%2>%3").arg(r.referring, r.column, r.table));
    for (const SchemaForeignKey &k : SchemaForeignKeys())
        declared.insert(QStringLiteral("%1.%2>%3").arg(k.table, k.column, k.referenced));
    for (const QVariantMap &r : data.rows("SELECT TRIM(RC.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME) || '>' || "
                                          "TRIM(UQ.RDB$RELATION_NAME) AS PAIR FROM RDB$RELATION_CONSTRAINTS RC "
                                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                                          "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                                          "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                                          "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND R.RDB$DELETE_RULE <> 'CASCADE'"))
        inDatabase.insert(r.value("PAIR").toString());
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(declared, expected);
    EXPECT_EQ(inDatabase, expected);
}

// A database that lacks keys gets them when it is opened; a key whose rows point at missing rows
// is skipped and named with their number; a key declared under another name counts as there.
TEST_F(References, OpeningDeclaresWhatIsMissingAndSkipsKeysWithOrphans)
{
    for (const char *key : {"FK_ERGMELDUNG_PASS", "FK_VEREINE_GAU", "FK_SAISONEN_GAU", "FK_WETTKAMPF_SAISON"})
        data.exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                      .arg(data.value("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :P1",
                                      {QString::fromLatin1(key)})
                               .toString(),
                           QLatin1String(key)));
    data.exec("ALTER TABLE LIGEN DROP CONSTRAINT FK_LIGEN_SAISON");
    data.exec("ALTER TABLE LIGEN ADD CONSTRAINT LIGA_DER_SAISON FOREIGN KEY (SAISON_ID) REFERENCES SAISONEN (SAISON_ID)");
    // Shooter rows of a pass that is gone, and a club of a district that is gone.
    data.exec("UPDATE ERGEBNISMELDUNG SET PASS_ID = 4711");
    data.start(data.value("SELECT ERGEBNISHEADER_ID FROM ERGEBNISMELDUNGHEADER").toInt(),
               data.value("SELECT PASS_ID FROM PASS").toInt(), 'G', 370);
    data.exec("UPDATE ERGEBNISMELDUNG SET PASS_ID = 4712 WHERE ERGEBNISTYP = 'G'");
    data.exec("UPDATE VEREINE SET GAU_ID = 99 WHERE VEREINSNR = 7001");

    const ForeignKeyResult result = EnsureSchemaForeignKeys(db.connection());
    EXPECT_EQ(result.created, (QStringList{"FK_SAISONEN_GAU", "FK_WETTKAMPF_SAISON"}));
    ASSERT_EQ(result.skipped.size(), 2);
    EXPECT_EQ(SkippedForeignKeyText(result.skipped[0]),
              QStringLiteral("Tabelle VEREINE: Fremdschlüssel FK_VEREINE_GAU nicht angelegt, 1 Datensätze verweisen auf "
                             "fehlende Datensätze."));
    EXPECT_EQ(result.skipped[1].table, QStringLiteral("ERGEBNISMELDUNG"));
    EXPECT_EQ(result.skipped[1].constraint, QStringLiteral("FK_ERGMELDUNG_PASS"));
    EXPECT_EQ(result.skipped[1].orphans, 2);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_LIGEN_SAISON'").toInt(), 0);
    EXPECT_THROW(data.exec("DELETE FROM GAUE WHERE GAU_ID = (SELECT GAU_ID FROM SAISONEN)"), DbError)
        << "the key just declared holds";

    // The rows put right, the next opening declares the rest.
    data.exec("DELETE FROM ERGEBNISMELDUNG");
    data.exec("UPDATE VEREINE SET GAU_ID = NULL WHERE VEREINSNR = 7001");
    const ForeignKeyResult next = EnsureSchemaForeignKeys(db.connection());
    EXPECT_EQ(next.created, (QStringList{"FK_VEREINE_GAU", "FK_ERGMELDUNG_PASS"}));
    EXPECT_TRUE(next.skipped.isEmpty());
    EXPECT_TRUE(EnsureSchemaForeignKeys(db.connection()).created.isEmpty());
}

// On a server where another official is entering results, the opening neither waits for him
// nor fails: the key is declared now or left for a later opening.
TEST(ReferencesOnAServer, TheOpeningDoesNotWaitForAnotherConnectionsUncommittedRows)
{
    if (TestServerPort().isEmpty())
        GTEST_SKIP() << kNoTestServer;
    TempHome home;
    QTemporaryDir dir;
    const ConnectionParams params = TestServerParams(dir.filePath(QStringLiteral("LIGA.FDB")));
    CreateEmptyDatabase(params);
    int header = 0, pass = 0;
    {
        Connection setUp;
        setUp.open(params);
        setUp.execute(QStringLiteral("ALTER TABLE ERGEBNISMELDUNG DROP CONSTRAINT FK_ERGMELDUNG_PASS"));
        LeagueData data(setUp);
        const int g = data.gruppe(data.liga(data.saison(), "Liga", 1), "A", 1);
        const int heim = data.mannschaft(g, data.verein(7001, "Adler"), 1, 1);
        header = data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), heim, data.mannschaft(g, data.verein(7002, "Bär"), 1, 2)));
        pass = data.pass(70001, 0);
    }

    Connection theirs;
    theirs.open(params);
    theirs.startTransaction();
    LeagueData(theirs).start(header, pass, 'H', 380);

    Connection mine;
    mine.open(params);
    QElapsedTimer clock;
    clock.start();
    const ForeignKeyResult whileInUse = EnsureSchemaForeignKeys(mine);
    EXPECT_LT(clock.elapsed(), 10000) << "the opening waited for the other connection";
    EXPECT_TRUE(whileInUse.skipped.isEmpty());
    theirs.commit();
    theirs.close();
    mine.close();
    mine.open(params);
    const ForeignKeyResult later = EnsureSchemaForeignKeys(mine);
    EXPECT_EQ(whileInUse.created + later.created, QStringList{QStringLiteral("FK_ERGMELDUNG_PASS")});
    EXPECT_EQ(LeagueData(mine).value("SELECT COUNT(*) FROM ERGEBNISMELDUNG").toInt(), 1);
}

} // namespace
