// A new database beside the open one, with or without its master data.
#include "DatabaseCopy.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "ProgramEnd.h"
#include "Query.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// An open database with a season (marked as exported to the companion program), its league,
// two clubs with teams and a match, a pass, a user and a moved generator.
class DatabaseCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saison = data.saison(QStringLiteral("Herbst"), 2025);
        // The open database is marked 'J'; a copy with master data must carry 'N', and the open
        // one must keep 'J'.
        data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J'"));
        // The active season is set, so the copy with master data can keep it, while the copy
        // without it must clear the field.
        data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
        const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("A"), 1);
        // The apostrophe in the club name checks that the exported statements quote text
        // correctly.
        const int adler = data.verein(7001, QStringLiteral("Adler's"));
        const int a = data.mannschaft(gruppe, adler, 1);
        const int b = data.mannschaft(gruppe, data.verein(7002, QStringLiteral("Bären")), 1);
        data.wettkampf(gruppe, 1, QDate(2025, 10, 1), a, b);
        // The name contains umlauts, which checks that non-ASCII text survives the export and the
        // rebuild.
        data.pass(70011, adler, QStringLiteral("Müller"), QStringLiteral("Jörg"));
        data.exec(QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, PRGKEY) "
                                 "VALUES (GEN_ID(GEN_BENUTZER_ID, 1), 'x', 'Karl', 10)"));
        // Moves the generator far from its start, so the copy's value of 500 cannot happen by
        // chance.
        data.exec(QStringLiteral("SET GENERATOR GEN_PASS_ID TO 500"));
    }

    // The folder of the open database file, where the copy proposes its new file and its extract.
    QString folder() const { return QFileInfo(db.path()).absolutePath(); }

    // A copy whose steps, script runs, log and notices are recorded.
    std::unique_ptr<DatabaseCopy> copy()
    {
        // The second constructor argument is an empty string. The copy reads its data through the
        // open connection of db.
        auto c = std::make_unique<DatabaseCopy>(db.connection(), QString());
        // Each callback appends to a fixture field that the tests compare afterwards; the
        // unique_ptr keeps the copy alive while the lambdas hold this.
        c->onStep = [this](int step) { steps.push_back(step); };
        c->onScriptRun = [this](bool running) { scriptRuns.push_back(running); };
        c->onLog = [this](const QString &line) { log.append(line); };
        c->onNotice = [this](const QString &text) { notices.append(text); };
        return c;
    }

    // A separate connection with only the path set, so the tests read the new file independently
    // of the open database.
    static std::unique_ptr<Connection> open(const QString &path)
    {
        ConnectionParams params;
        params.path = path;
        auto connection = std::make_unique<Connection>();
        connection->open(params);
        return connection;
    }

    static QVariant value(Connection &connection, const QString &sql) { return Query(connection, sql).scalar(); }

    FreshDatabase db;
    // Declared after db, so db is constructed first and its connection exists when data binds to
    // it.
    LeagueData data{db.connection()};
    int saison = 0;
    std::vector<int> steps;
    std::vector<bool> scriptRuns;
    QStringList log;
    QStringList notices;
};

TEST_F(DatabaseCopyTest, TheNewFileIsProposedUniqueBesideTheOpenOneAndAnOldExtractGoes)
{
    // Existing files at both names: the proposal skips TEST_Neu.FDB and becomes TEST_Neu(1).FDB,
    // while the stale Extract.sql is already gone once the copy is constructed.
    WriteBytes(folder() + QStringLiteral("/TEST_Neu.FDB"), "x");
    WriteBytes(folder() + QStringLiteral("/Extract.sql"), "alt");
    DatabaseCopy c(db.connection(), QString());
    EXPECT_EQ(c.newDatabasePath(), folder() + QStringLiteral("/TEST_Neu(1).FDB"));
    EXPECT_EQ(c.extractFile(), folder() + QStringLiteral("/Extract.sql"));
    EXPECT_FALSE(QFile::exists(c.extractFile()));
}

struct BuildCase {
    const char *name;
    bool masterData;
    // Rows of the new database per table.
    std::map<std::string, int> rows;
};

void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.name;
}

class DatabaseCopyBuild : public DatabaseCopyTest, public ::testing::WithParamInterface<BuildCase>
{
};

TEST_P(DatabaseCopyBuild, CopiesTheChosenRowsAndTheGeneratorsAndLeavesTheOpenDatabaseAlone)
{
    auto c = copy();
    // MasterDataTables() or BaseTables() chooses which rows are exported along with the structure.
    ASSERT_TRUE(c->Build(GetParam().masterData ? DatabaseCopy::MasterDataTables() : DatabaseCopy::BaseTables()));
    // All three steps, in order, show that the build reached its end.
    EXPECT_EQ(steps, (std::vector<int>{DatabaseCopy::StepExport, DatabaseCopy::StepCreate, DatabaseCopy::StepEnd}));
    // One true/false pair each for the export run and for the creation run.
    EXPECT_EQ(scriptRuns, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
    // This marker appears in the log only when a statement has failed.
    EXPECT_FALSE(log.contains(QStringLiteral("-------   ERROR   --------"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(c->extractFile())) << "the extract is removed";

    auto copied = open(c->newDatabasePath());
    for (const auto &[table, rows] : GetParam().rows)
        EXPECT_EQ(value(*copied, QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromStdString(table)).toInt(), rows)
            << table;
    EXPECT_EQ(value(*copied, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).toInt(), 51);
    // The copy must continue every generator from where the open database stands, or new keys
    // could repeat old ones.
    for (const char *generator : {"GEN_PASS_ID", "GEN_WETTKAMPF_ID", "GEN_MANNSCHAFTEN_ID"})
        EXPECT_EQ(copied->genId(QString::fromLatin1(generator), 0), db.connection().genId(QString::fromLatin1(generator), 0))
            << generator;
    EXPECT_EQ(copied->genId(QStringLiteral("GEN_PASS_ID"), 0), 500);

    if (GetParam().masterData) {
        EXPECT_EQ(value(*copied, QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN")).toString(), QStringLiteral("N"));
        EXPECT_EQ(value(*copied, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).toInt(), saison);
        EXPECT_EQ(value(*copied, QStringLiteral("SELECT VEREIN FROM VEREINE WHERE VEREINSNR = 7001")).toString(),
                  QStringLiteral("Adler's"));
        EXPECT_EQ(value(*copied, QStringLiteral("SELECT SCHUETZE FROM PASS")).toString(), QStringLiteral("Müller, Jörg"));
        // The index figures of the table must match the rows that were copied.
        EXPECT_TRUE(IndexFiguresCurrent(*copied, QStringLiteral("VEREINE"))) << "the figures are those of the copied rows";
    } else {
        EXPECT_TRUE(value(*copied, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).isNull())
            << "no active season that the new database does not hold";
    }
    // The open database keeps its 'J' mark and its one match, so the build only reads from it.
    EXPECT_EQ(value(db.connection(), QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN")).toString(), QStringLiteral("J"));
    EXPECT_EQ(value(db.connection(), QStringLiteral("SELECT COUNT(*) FROM WETTKAMPF")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DatabaseCopyBuild,
    ::testing::Values(
        BuildCase{"WithMasterData", true,
                  {{"SAISONEN", 1}, {"LIGEN", 1}, {"LIGENGRUPPEN", 1}, {"VEREINE", 2}, {"PASS", 1}, {"BENUTZER", 1},
                   {"DRUCKER", 1}, {"EINSTELLUNGEN", 1}, {"MANNSCHAFTEN", 0}, {"WETTKAMPF", 0}}},
        BuildCase{"WithoutMasterData", false,
                  {{"SAISONEN", 0}, {"LIGEN", 0}, {"VEREINE", 0}, {"GAUE", 0}, {"DISZIPLINEN", 0}, {"PASS", 0},
                   {"BENUTZER", 1}, {"DRUCKER", 1}, {"EINSTELLUNGEN", 1}, {"MANNSCHAFTEN", 0}, {"WETTKAMPF", 0}}}),
    [](const ::testing::TestParamInfo<BuildCase> &info) { return std::string(info.param.name); });

TEST_F(DatabaseCopyTest, TheExtractIsTheOwnersAlone)
{
    auto c = copy();
    ASSERT_TRUE(c->exportStructure(DatabaseCopy::MasterDataTables()));
    // ReadUser and WriteUser are masked out because on Unix they mirror the owner's bits; what
    // remains must be exactly owner read and write, with nothing for group or others.
    EXPECT_EQ(QFileInfo(c->extractFile()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // Only the export ran, so there is a single true/false pair.
    EXPECT_EQ(scriptRuns, (std::vector<bool>{true, false}));
}

TEST_F(DatabaseCopyTest, AFailedExportIsANoticeAndNothingIsBuilt)
{
    auto c = copy();
    // With the connection closed, the export fails, and Build returns false after the first step.
    db.connection().close();
    EXPECT_FALSE(c->Build(DatabaseCopy::MasterDataTables()));
    ASSERT_EQ(notices.size(), 2) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(notices[0].isEmpty()) << "the failure's own text";
    EXPECT_EQ(notices[1], QStringLiteral("Extract.sql wurde nicht angelegt!"));
    EXPECT_EQ(steps, std::vector<int>{DatabaseCopy::StepExport});
    // The run still reports its end, so the true/false pairs stay balanced after a failure.
    EXPECT_EQ(scriptRuns, (std::vector<bool>{true, false})) << "the run ends however it is left";
    EXPECT_FALSE(QFile::exists(c->newDatabasePath()));
}

// The build logs a failure and goes on to its end without reaching it: the user saves or prints
// the log, and the notice names the file, which was there before and stays as it was.
TEST_F(DatabaseCopyTest, AFileThatCannotBeCreatedIsLoggedAndNamedAndStays)
{
    auto c = copy();
    // A file written at the proposed path after construction stands in the way of the creation
    // step.
    WriteBytes(c->newDatabasePath(), "fremd");
    // Build still returns true, but StepEnd is missing from the steps, and the notice reports one
    // failed statement.
    EXPECT_TRUE(c->Build(DatabaseCopy::BaseTables()));
    EXPECT_EQ(steps, (std::vector<int>{DatabaseCopy::StepExport, DatabaseCopy::StepCreate}));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QFileInfo(c->newDatabasePath()).fileName())) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Die neue Datenbank ist unvollständig: 1 Anweisungen sind fehlgeschlagen. "
                                                  "Die Datei %1 wurde nicht entfernt; das Protokoll zeigt die Fehler.")
                                       .arg(c->newDatabasePath())});
    EXPECT_FALSE(QFile::exists(c->extractFile()));
    // The file that was there before keeps its bytes and is not deleted.
    EXPECT_EQ(ReadBytes(c->newDatabasePath()), QByteArray("fremd")) << "a file that was there stays as it was";
}

// A build with failed statements is judged against the program's own schema: a database that
// lacks part of it goes, one that is whole stays; the notice says which and how many failed.
TEST_F(DatabaseCopyTest, ABuildWithFailuresKeepsTheNewDatabaseOnlyWhenItIsWhole)
{
    struct Case {
        const char *name;
        bool wholeSchema;
        const char *failing;
        int failed;
        bool kept;
    };
    const Case cases[] = {
        {"a part of the schema", false, "INSERT INTO NOSUCH VALUES (1);\n", 1, false},
        {"the whole schema", true, "INSERT INTO NOSUCH VALUES (1);\nDROP TABLE NOSUCH;\n", 2, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        notices.clear();
        auto c = copy();
        // A minimal extract that lacks almost all of the program's schema.
        QByteArray extract = "CREATE TABLE A (X INTEGER);\n";
        if (k.wholeSchema) {
            // For the whole case, the real export provides the full schema, and the failing
            // statements are appended after it.
            ASSERT_TRUE(c->exportStructure(DatabaseCopy::BaseTables()));
            extract = ReadBytes(c->extractFile());
        }
        WriteBytes(c->extractFile(), extract + k.failing);
        // createDatabase and judgeFailedBuild are called separately, so the count of failures can
        // be checked before the judgement acts on it.
        c->createDatabase();
        ASSERT_EQ(c->failedStatements(), k.failed);
        c->judgeFailedBuild();
        EXPECT_EQ(QFile::exists(c->newDatabasePath()), k.kept);
        const QString said = k.kept ? QStringLiteral("Die neue Datenbank wurde angelegt, aber %1 Anweisungen sind "
                                                     "fehlgeschlagen; das Protokoll zeigt die Fehler.")
                                    : QStringLiteral("Die neue Datenbank ist unvollständig: %1 Anweisungen sind "
                                                     "fehlgeschlagen. Die Datei wurde entfernt; das Protokoll zeigt die Fehler.");
        EXPECT_EQ(notices, QStringList{said.arg(k.failed)});
        if (k.kept) {
            // The kept database holds the same number of users as the open one, which shows the
            // real rows went in.
            EXPECT_EQ(value(*open(c->newDatabasePath()), QStringLiteral("SELECT COUNT(*) FROM BENUTZER")),
                      value(db.connection(), QStringLiteral("SELECT COUNT(*) FROM BENUTZER")));
        }
        // Removes a kept file before the next case builds its own.
        QFile::remove(c->newDatabasePath());
    }
}

TEST_F(DatabaseCopyTest, StatementErrorsStandInTheLogAndTheRunGoesOn)
{
    auto c = copy();
    WriteBytes(c->extractFile(), "CREATE TABLE A (X INTEGER);\nINSERT INTO NOSUCH VALUES (1);\nINSERT INTO A VALUES (2);\n");
    c->createDatabase();
    // Seven log lines: each statement as it runs, then for the failed one the STATEMENT marker,
    // the statement again, the ERROR marker and the error text, followed by the next statement.
    ASSERT_EQ(log.size(), 7) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.mid(0, 5), (QStringList{QStringLiteral("CREATE TABLE A (X INTEGER)"), QStringLiteral("INSERT INTO NOSUCH VALUES (1)"),
                                          QStringLiteral("------- STATEMENT --------"),
                                          QStringLiteral("INSERT INTO NOSUCH VALUES (1)"),
                                          QStringLiteral("-------   ERROR   --------")}));
    EXPECT_TRUE(log[5].contains(QStringLiteral("NOSUCH"))) << log[5].toStdString();
    EXPECT_EQ(log[6], QStringLiteral("INSERT INTO A VALUES (2)"));
    EXPECT_FALSE(QFile::exists(c->extractFile()));
    // The insert after the failure still ran, so table A holds one row.
    EXPECT_EQ(value(*open(c->newDatabasePath()), QStringLiteral("SELECT COUNT(*) FROM A")).toInt(), 1);
}

// The program's end during the creation takes the new file along: half built, it would pass for
// a database.
TEST_F(DatabaseCopyTest, TheProgramsEndDuringTheCreationLeavesNoFile)
{
    auto c = copy();
    WriteBytes(c->extractFile(), "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (2);\n");
    // Throws ProgramEnd when the INSERT is logged, that is, while the creation is under way.
    c->onLog = [](const QString &line) {
        if (line.startsWith(QStringLiteral("INSERT")))
            throw ProgramEnd();
    };
    EXPECT_THROW(c->createDatabase(), ProgramEnd);
    // The exception passes out of createDatabase, and the half-built file is removed on the way.
    EXPECT_FALSE(QFile::exists(c->newDatabasePath()));
}

} // namespace
