/*
 * Tests the data module reached through dmH against a freshly connected test database: checksums
 * over a query's columns, the services tied to the active season, the bye club, the all-or-nothing
 * copy of disciplines, report query lookup, and the structure work done when a database is opened.
 * Rows are built through LeagueData on dmH->coTNLX after the fixture has connected. Many services
 * read whatever row qrAktiveSaison stands on, so activate must run before them. The parameterised
 * LoginSchema suite snapshots procedures, foreign keys and indexes from the system tables, makes
 * the database differ in one way, runs UpdateDBToActualVersion twice and compares the snapshots
 * and the Qt warnings logged.
 */
#include "AppFixture.h"
#include "Errors.h"
#include "LeagueData.h"
#include "Query.h"
#include "SchemaIndexes.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>

namespace {
// Connects before every test body. data is declared after app, so it is constructed only after
// app's constructor has run, and it works on the module's connection.
class DataModule : public ::testing::Test
{
protected:
    void SetUp() override { app.connect(); }

    // Stands the active-season query on this season.
    void activate(int saisonId)
    {
        // Refreshes first so that seasons inserted after the query was opened can be located. A
        // failed ASSERT returns from this helper only, not from the calling test.
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saisonId));
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
};
} // namespace

TEST_F(DataModule, ChecksumSumsTheNamedTablesColumnsInFixedForms)
{
    const int verein = data.verein(12001, QStringLiteral("Adler"));
    const int pass = data.pass(120011, verein, QStringLiteral("Müller"), QStringLiteral("Jörg"));
    data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '1980-03-05', GESCHLECHT = 'M' WHERE PASS_ID = :P1"), {pass});

    EditableQuery q(dmH->coTNLX);
    q.setSql(QStringLiteral("SELECT P.PASS_ID, P.PASSNR, P.NAMEN, P.VORNAME, P.GEBURTSDATUM, P.GESCHLECHT, P.CHECKSUM, "
                            "P.DBASECHECKSUM, V.VEREIN, V.VEREINSNR FROM PASS P JOIN VEREINE V ON V.VEREIN_ID = P.VEREIN_ID"));
    q.open();
    // Only PASS's own columns count; CHECKSUM never; NULL adds nothing.
    const int expected = ByteSum(QString::number(pass)) + ByteSum(QStringLiteral("120011")) + ByteSum(QStringLiteral("Müller"))
        + ByteSum(QStringLiteral("Jörg")) + ByteSum(QStringLiteral("05.03.1980")) + ByteSum(QStringLiteral("M"));
    // Given in lower case, the name still selects PASS's columns. The birth date counts in the
    // form 05.03.1980, not in the form it was stored in.
    EXPECT_EQ(dmH->GetChecksum(q, QStringLiteral("pass")), expected);
    // ü counts as the single byte 0xFC, so text is summed in an 8-bit encoding; in UTF-8 it would
    // be two bytes.
    EXPECT_EQ(ByteSum(QStringLiteral("ü")), 0xFC);
    // Only the joined VEREINE columns count here: the name and the club number 12001, summed as
    // text.
    EXPECT_EQ(dmH->GetChecksum(q, QStringLiteral("VEREINE")), ByteSum(QStringLiteral("Adler")) + ByteSum(QStringLiteral("12001")));

    // Rings with a decimal comma.
    EditableQuery s(dmH->coTNLX);
    const int saison = data.saison();
    data.exec(QStringLiteral("UPDATE SAISONEN SET ERGEBNIS1ABRINGE = 98.7 WHERE SAISON_ID = :P1"), {saison});
    s.setSql(QStringLiteral("SELECT ERGEBNIS1ABRINGE FROM SAISONEN"));
    s.open();
    // The stored 98.7 is summed as the text "98,7", with a comma as the decimal separator.
    EXPECT_EQ(dmH->GetChecksum(s, QStringLiteral("SAISONEN")), ByteSum(QStringLiteral("98,7")));
}

TEST_F(DataModule, ServicesWithoutAnActiveSeason)
{
    // With no current row, every service below behaves as if no season had been chosen.
    dmH->qrAktiveSaison->clearCurrentRow();
    EXPECT_EQ(dmH->ActiveSaisonID(), 0);
    EXPECT_EQ(dmH->GetSportjahr(), 0);
    EXPECT_FALSE(dmH->ExistWettkampfPlan());
    EXPECT_FALSE(dmH->ExistErgebnisse());
    EXPECT_FALSE(dmH->IsOfflineMelderErzeugt());
    EXPECT_EQ(dmH->GetDisziplinInfo(), QStringLiteral("[] "));
    EXPECT_THROW(dmH->OpenErgebnisseAlterVonBis(10, 20), SilentAbort);
    EXPECT_THROW(dmH->GetBlankoVereinID(), SilentAbort);
    // Each of the two SilentAbort calls above showed the notice once, so it is recorded twice.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              (QStringList{QStringLiteral("Saison nicht ausgewählt!"), QStringLiteral("Saison nicht ausgewählt!")}));
    // The aborted GetBlankoVereinID left no bye club behind.
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT COUNT(*) FROM VEREINE")).scalar().toInt(), 0);
}

TEST_F(DataModule, ServicesOnTheActiveSeason)
{
    const int saison = data.saison(QStringLiteral("Herbst"), 2025);
    const int other = data.saison(QStringLiteral("Andere"), 2024);
    const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
    const int a = data.mannschaft(gruppe, data.verein(7001, QStringLiteral("Adler")), 1);
    const int b = data.mannschaft(gruppe, data.verein(7002, QStringLiteral("Bären")), 1);
    const int c = data.mannschaft(gruppe, data.verein(7003, QStringLiteral("Cham")), 1);
    const int w1 = data.wettkampf(gruppe, 1, QDate(2025, 10, 1), a, b);
    const int w2 = data.wettkampf(gruppe, 2, QDate(2025, 10, 8), c, a);
    // Sets the flag that IsOfflineMelderErzeugt reads for this season.
    data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J' WHERE SAISON_ID = :P1"), {saison});

    // The matches belong to saison, so with the other season active no plan is found.
    activate(other);
    EXPECT_FALSE(dmH->ExistWettkampfPlan()) << "only the active season's rows count";
    activate(saison);
    EXPECT_EQ(dmH->GetSportjahr(), 2025);
    EXPECT_TRUE(dmH->ExistWettkampfPlan());
    // Once a plan exists the check shows the notice and then aborts silently.
    EXPECT_THROW(dmH->CheckExistWettkampfPlan(), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(),
              QStringLiteral("Es existiert bereits ein Wettkampfplan. Vorgang nicht möglich!"));
    EXPECT_TRUE(dmH->IsOfflineMelderErzeugt());
    EXPECT_EQ(dmH->GetDisziplinInfo(), QStringLiteral("[1.10] Luftgewehr"));

    // Averages: team a shot 380 at home in round 1 and 390 as guest in round 2.
    EXPECT_FALSE(dmH->ExistErgebnisse());
    // One result header per match; a's home score goes in h1 and its guest score in h2.
    const int h1 = data.header(w1);
    const int h2 = data.header(w2);
    data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_DURCHSCHNITT = 'J', HEIM_RINGE = 380, "
                             "HEIM_NICHTANGETRETTEN = 'N', GAST_NICHTANGETRETTEN = 'N' WHERE ERGEBNISHEADER_ID = :P1"), {h1});
    data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GAST_DURCHSCHNITT = 'J', GAST_RINGE = 390, "
                             "HEIM_NICHTANGETRETTEN = 'N', GAST_NICHTANGETRETTEN = 'N' WHERE ERGEBNISHEADER_ID = :P1"), {h2});
    EXPECT_TRUE(dmH->ExistErgebnisse());
    // Only sides flagged as averaged count: (380 + 390) / 2 = 385 when the limit 3 takes in both
    // rounds. With 0, neither round counts.
    EXPECT_DOUBLE_EQ(dmH->DuchschnittBerechnen(a, 3), 385.0);
    EXPECT_DOUBLE_EQ(dmH->DuchschnittBerechnen(a, 0), 0.0);
    EXPECT_DOUBLE_EQ(dmH->DuchschnittBerechnen(b, 1), 0.0) << "b did not shoot in round 2";
}

TEST_F(DataModule, ByeClubIsCreatedOnceAndStaysOutOfTheAverages)
{
    const int saison = data.saison();
    activate(saison);
    // The second call finds the club made by the first, so VEREINE ends up with exactly one row.
    const int first = dmH->GetBlankoVereinID();
    const int second = dmH->GetBlankoVereinID();
    EXPECT_EQ(first, second);
    const QList<QVariantMap> rows = data.rows(QStringLiteral(
        "SELECT VEREINSNR, VEREIN, KURZNAME, ZWEITNAME, SPERREN_MD, GAU_ID, CHECKSUM FROM VEREINE"));
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &frei = rows.first();
    EXPECT_EQ(frei.value(QStringLiteral("VEREINSNR")).toInt(), 7999);
    for (const char *column : {"VEREIN", "KURZNAME", "ZWEITNAME"})
        EXPECT_EQ(frei.value(QString::fromLatin1(column)).toString(), QStringLiteral("Frei"));
    EXPECT_EQ(frei.value(QStringLiteral("SPERREN_MD")).toString(), QStringLiteral("J"));
    // The bye club takes its GAU_ID from the active season's row.
    EXPECT_EQ(frei.value(QStringLiteral("GAU_ID")).toInt(), dmH->qrAktiveSaison->value(QStringLiteral("GAU_ID")).toInt());
    // The stored checksum equals the one computed over the bye club query for VEREINE.
    EXPECT_EQ(frei.value(QStringLiteral("CHECKSUM")).toInt(), dmH->GetChecksum(*dmH->qrBlakoVerein, QStringLiteral("VEREINE")));
}

TEST_F(DataModule, CopyDisziplinenCopiesAllOrNothing)
{
    data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (1, '1', 'Quelle')"));
    data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (2, '2', 'Ziel')"));
    data.exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (3, '3', 'Leer')"));
    // Two source groups, of 4 and of 6 teams, each get size-1 rounds of size/2 pairings (pair p
    // against size+1-p). That gives 3*2 + 5*3 = 21 keys under discipline 1.
    for (int size : {4, 6}) {
        const int g = int(dmH->coTNLX.genId(QStringLiteral("GEN_GRUPPEN_ID")));
        data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, 1, :P2)"), {g, size});
        for (int round = 1; round < size; ++round)
            for (int pair = 1; pair <= size / 2; ++pair)
                data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, "
                                         "GASTSETZNR) VALUES (:P1, :P2, :P3, :P4, :P5)"),
                          {g, round, pair, pair, size + 1 - pair});
    }
    auto keysOf = [&](int disziplin) {
        return data.value(QStringLiteral("SELECT COUNT(*) FROM PAARUNGSSCHLUESSEL K JOIN GRUPPEN G ON G.GRUPPEN_ID = "
                                         "K.GRUPPEN_ID WHERE G.DISZIPLIN_ID = :P1"), {disziplin}).toInt();
    };
    auto groupsOf = [&](int disziplin) {
        return data.value(QStringLiteral("SELECT COUNT(*) FROM GRUPPEN WHERE DISZIPLIN_ID = :P1"), {disziplin}).toInt();
    };

    // Discipline 3 has no groups, so the copy succeeds without writing anything.
    EXPECT_TRUE(dmH->CopyDisziplinen(3, 2)) << "nothing to copy is no failure";
    EXPECT_EQ(groupsOf(2), 0);

    // A failure part way: the fifth key of the copy is refused.
    data.exec(QStringLiteral("CREATE EXCEPTION TEST_STOP 'gestoppt'"));
    // The trigger refuses any key insert once discipline 2 already holds four keys, so the fifth
    // insert fails.
    data.exec(QStringLiteral("CREATE TRIGGER TEST_STOP_KEYS FOR PAARUNGSSCHLUESSEL BEFORE INSERT AS BEGIN "
                             "IF ((SELECT COUNT(*) FROM PAARUNGSSCHLUESSEL K JOIN GRUPPEN G ON G.GRUPPEN_ID = K.GRUPPEN_ID "
                             "WHERE G.DISZIPLIN_ID = 2) >= 4) THEN EXCEPTION TEST_STOP; END"));
    EXPECT_FALSE(dmH->CopyDisziplinen(1, 2));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).last().startsWith(QStringLiteral("Das Kopiere war nicht erfolgreich!\n")));
    // After the failure neither the groups nor the four keys already written are left, so the copy
    // was undone as a whole.
    EXPECT_EQ(groupsOf(2), 0);
    EXPECT_EQ(keysOf(2), 0);

    data.exec(QStringLiteral("DROP TRIGGER TEST_STOP_KEYS"));
    EXPECT_TRUE(dmH->CopyDisziplinen(1, 2));
    EXPECT_EQ(groupsOf(2), 2);
    EXPECT_EQ(keysOf(2), keysOf(1));
    // With the trigger gone, both groups and all 21 keys are copied.
    EXPECT_EQ(keysOf(2), 3 * 2 + 5 * 3);
}

TEST_F(DataModule, ReportQueriesWaitForTheirProcedures)
{
    // These four queries must find their procedures in a new database.
    for (const char *name : {"qrErgebnistabelle1", "qrFehlendeErgebnismeldungen", "qrkeineErgebnisse", "qrWettkampf2"})
        EXPECT_TRUE(dmH->ReportQueryAvailable(*dmH->reportQuery(QString::fromLatin1(name)))) << name;
    ReportQueryInfo *missing = dmH->reportQuery(QStringLiteral("qrAvgLigaEinzelrang"));
    ASSERT_NE(missing, nullptr);
    // This query may or may not be available, so the throw is checked only when it is not.
    if (!dmH->ReportQueryAvailable(*missing)) {
        EXPECT_THROW(dmH->requireReportQuery(QStringLiteral("qrAvgLigaEinzelrang")), AppError);
    }
    // An unknown name gives nullptr rather than an error.
    EXPECT_EQ(dmH->reportQuery(QStringLiteral("qrNix")), nullptr);

    // The missing-reports list runs on its data.
    const int saison = data.saison();
    activate(saison);
    EditableQuery *fehlend = dmH->requireReportQuery(QStringLiteral("qrFehlendeErgebnismeldungen"));
    fehlend->setParam(QStringLiteral("SaisonID"), saison);
    fehlend->setParam(QStringLiteral("wettkampftag"), QDate(2025, 12, 31));
    fehlend->open();
    // No matches exist, so the list of missing reports is empty.
    EXPECT_EQ(fehlend->rowCount(), 0);
    dmH->OpenKeineErgebnisse(1);
    EXPECT_TRUE(dmH->reportQuery(QStringLiteral("qrkeineErgebnisse"))->query->isOpen());
}

TEST_F(DataModule, OpeningAddsMissingLookupIndexesWithoutAStructureChange)
{
    // Counts the lookup indexes, which are the ones named with the IX_ prefix.
    const auto lookupIndexes = [](Connection &connection) {
        return Query(connection, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'IX_'"))
            .scalar()
            .toInt();
    };
    const int all = lookupIndexes(dmH->coTNLX);
    ASSERT_GT(all, 20) << "a new database carries them";

    // A database of the same version from an older installation: without them.
    const ConnectionParams params = dmH->coTNLX.params();
    // The module lets go of the database, and a separate connection then drops three lookup
    // indexes.
    dmH->Disconnect();
    {
        Connection older;
        older.open(params);
        for (const QString &name : {QStringLiteral("IX_ERGMELDUNG_PASS"), QStringLiteral("IX_ERGHEADER_SAISON"),
                                    QStringLiteral("IX_WETTKAMPF_HEIM")})
            older.execute(QStringLiteral("DROP INDEX %1").arg(name));
        ASSERT_EQ(lookupIndexes(older), all - 3);
    }

    dmH->Connect(params);
    // Reconnecting and updating restores the three indexes.
    ASSERT_TRUE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(lookupIndexes(dmH->coTNLX), all);
    // The recreated index sits on ERGEBNISMELDUNG; trimmed because the system column is padded.
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                                "'IX_ERGMELDUNG_PASS'"))
                  .scalar()
                  .toString()
                  .trimmed(),
              QStringLiteral("ERGEBNISMELDUNG"));
    // The version stays as it was, because only indexes were added.
    EXPECT_EQ(dmH->CheckDBVersion(), TdmH::kDBVersion);

    // Opening again finds nothing to do, and leaves the optimizer's figures as they are: those
    // are taken after the jobs that write many rows.
    EXPECT_TRUE(EnsureSchemaIndexes(dmH->coTNLX).isEmpty());
    const int verein = data.verein(12001, QStringLiteral("Adler"));
    // Four passes with distinct numbers, added after the index figures were last taken.
    for (int nr = 1; nr <= 4; ++nr)
        data.pass(120010 + nr, verein);
    const auto selectivity = [] {
        return Query(dmH->coTNLX, QStringLiteral("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                                 "'IX_PASS_PASSNR'"))
            .scalar()
            .toDouble();
    };
    const double before = selectivity();
    // A second update neither adds indexes nor recomputes the selectivity figure.
    ASSERT_TRUE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(lookupIndexes(dmH->coTNLX), all);
    EXPECT_DOUBLE_EQ(selectivity(), before);
    // Four different pass numbers give a selectivity of 1/4.
    RefreshIndexStatistics(dmH->coTNLX);
    EXPECT_DOUBLE_EQ(selectivity(), 0.25);
}

namespace {
// What the login's work on the structure can change, each entry named "kind:name": the
// procedures with their bodies, the references with what they join, the indexes with their
// table and the optimizer's figure.
QMap<QString, QString> SchemaState(Connection &c)
{
    // Keys carry a kind prefix, so a procedure, a reference and an index of the same name stay
    // separate entries. Only user objects are read, with a system flag of 0 or NULL.
    QMap<QString, QString> state;
    Query procedures(c, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    procedures.open();
    while (procedures.next())
        state.insert(QStringLiteral("procedure:") + procedures.value(0).toString(), procedures.value(1).toString());
    // Maps the constraint name to "TABLE.FIELD->TARGET". A key over several columns gives one row
    // per column, and each insert replaces the previous value under the same key.
    Query references(c, QStringLiteral(
        "SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$RELATION_NAME) || '.' || TRIM(S.RDB$FIELD_NAME) || '->' || "
        "TRIM(UQ.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
        "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
        "JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
        "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    references.open();
    while (references.next())
        state.insert(QStringLiteral("reference:") + references.value(0).toString(), references.value(1).toString());
    Query indexes(c, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), RDB$STATISTICS FROM RDB$INDICES "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    indexes.open();
    while (indexes.next())
        state.insert(QStringLiteral("index:") + indexes.value(0).toString(),
                     indexes.value(1).toString() + QLatin1Char(' ') + QString::number(indexes.value(2).toDouble()));
    return state;
}

// The entries that are not in both, or differ.
QStringList Changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    // First lists keys of before that vanished or changed, then keys that are only in after, so
    // each key appears at most once. Sorting makes the result comparable with the expected lists.
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            changed.append(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            changed.append(it.key());
    changed.sort();
    return changed;
}

// Global because the Qt message handler is a plain function pointer with no context.
QStringList g_loginWarnings;

// Keeps only warnings; other messages are dropped, not passed on to the previous handler.
void CollectLoginWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_loginWarnings.append(message);
}

struct SchemaCase {
    const char *name;
    // Makes the database differ from the schema in force.
    std::function<void(LeagueData &)> differ;
    // Sorted SchemaState keys expected to differ after each login.
    QStringList changed;
    // Qt warnings expected during each single login.
    QStringList warnings;
};

// Lets gtest print a case by its name.
void PrintTo(const SchemaCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoginSchema : public ::testing::TestWithParam<SchemaCase>
{
};

void DropReference(LeagueData &data, const char *name)
{
    // Drops a foreign key of VEREINE by name.
    data.exec(QStringLiteral("ALTER TABLE VEREINE DROP CONSTRAINT %1").arg(QLatin1String(name)));
}
} // namespace

// The login's work on the structure of a database of the program's version changes exactly what
// differs from the schema in force, a current database not at all, and a second login nothing.
TEST_P(LoginSchema, ChangesExactlyWhatDiffers)
{
    // Its own fixture, because a parameterised suite does not use the DataModule class.
    AppFixture app;
    app.connect();
    LeagueData data(dmH->coTNLX);
    // Rows the index figures of the new database do not know yet: a figure taken anew would show.
    const int verein = data.verein(12001, QStringLiteral("Adler"));
    for (int nr = 1; nr <= 4; ++nr)
        data.pass(120010 + nr, verein);
    // The difference is applied after the rows, so the snapshot holds the database as it is before
    // the login.
    GetParam().differ(data);
    const QMap<QString, QString> before = SchemaState(dmH->coTNLX);

    // Both logins are compared with the same snapshot taken before the first. A second login must
    // add nothing, and its warnings must repeat.
    for (int login = 1; login <= 2; ++login) {
        SCOPED_TRACE(login);
        g_loginWarnings.clear();
        // The handler is restored before the ASSERT, so a failure cannot leave it installed.
        const QtMessageHandler previous = qInstallMessageHandler(CollectLoginWarnings);
        const bool opened = dmH->UpdateDBToActualVersion();
        qInstallMessageHandler(previous);
        ASSERT_TRUE(opened);
        EXPECT_EQ(Changed(before, SchemaState(dmH->coTNLX)), GetParam().changed);
        EXPECT_EQ(g_loginWarnings, GetParam().warnings);
    }
    // The login's structure work shows no notices to the user.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(dmH->CheckDBVersion(), TdmH::kDBVersion);
}

// Each case is named after its name field in the test output.
INSTANTIATE_TEST_SUITE_P(
    Databases, LoginSchema,
    ::testing::Values(
        SchemaCase{"AllCurrent", [](LeagueData &) {}, {}, {}},
        SchemaCase{"ProcedureBodyChanged",
                   [](LeagueData &data) {
                       // Finds AVG_SCHUETZEALL among the schema's procedures, replaces the last
                       // occurrence of its body with an empty one and runs the statement, so only
                       // that body differs.
                       for (const SchemaProcedure &p : SchemaProcedures()) {
                           if (p.name != QLatin1String("AVG_SCHUETZEALL"))
                               continue;
                           QString older = p.statement;
                           older.replace(older.lastIndexOf(p.body), p.body.size(), QStringLiteral("BEGIN\n  EXIT;\nEND"));
                           data.exec(older);
                       }
                   },
                   {QStringLiteral("procedure:AVG_SCHUETZEALL")},
                   {}},
        SchemaCase{"ReferenceMissing", [](LeagueData &data) { DropReference(data, "FK_VEREINE_GAU"); },
                   {QStringLiteral("index:FK_VEREINE_GAU"), QStringLiteral("reference:FK_VEREINE_GAU")},
                   {}},
        SchemaCase{"IndexMissing", [](LeagueData &data) { data.exec(QStringLiteral("DROP INDEX IX_PASS_PASSNR")); },
                   {QStringLiteral("index:IX_PASS_PASSNR")},
                   {}},
        SchemaCase{"TableWithOrphanRows",
                   [](LeagueData &data) {
                       // GAU_ID 77 is matched by no row, so the reference cannot be recreated. The
                       // structure stays unchanged, and the one orphan row is reported as a
                       // warning on each login.
                       DropReference(data, "FK_VEREINE_GAU");
                       data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = 77 WHERE VEREINSNR = 12001"));
                   },
                   {},
                   {QStringLiteral("Tabelle VEREINE: Fremdschlüssel FK_VEREINE_GAU nicht angelegt, 1 Datensätze verweisen "
                                   "auf fehlende Datensätze.")}}),
    [](const ::testing::TestParamInfo<SchemaCase> &info) { return std::string(info.param.name); });
