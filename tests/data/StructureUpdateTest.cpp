// The update scripts bring a database of structure version 0 to the structure of a new one.
#include "FreshDatabase.h"
#include "Query.h"
#include "SchemaIndexes.h"
#include "ScriptedUser.h"
#include "StructureVersions.h"
#include "TempHome.h"
#include "UpdateScripts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

int StoredVersion(Connection &connection)
{
    return Query(connection, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt();
}

// Runs the scripts from..to-1 and stops at the first failure.
::testing::AssertionResult RunScripts(Connection &connection, int from, int to)
{
    for (int n = from; n < to; ++n) {
        QString log;
        if (!RunUpdateScript(connection, n, log))
            return ::testing::AssertionFailure() << "UpdateV" << n << ":\n" << log.right(3000).toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Lines of one list missing from the other, both ways.
std::string Differences(const QStringList &upgraded, const QStringList &fresh)
{
    std::string text;
    for (const QString &line : upgraded)
        if (!fresh.contains(line))
            text += "only after the update: " + line.left(300).toStdString() + "\n";
    for (const QString &line : fresh)
        if (!upgraded.contains(line))
            text += "only when new: " + line.left(300).toStdString() + "\n";
    return text;
}

ConnectionParams Local(const QString &path)
{
    ConnectionParams params;
    params.path = path;
    return params;
}

// One database of version 0 is brought up once for the suite; a copy of it at version 43
// serves the tests of a failing step.
class StructureUpdate : public ::testing::Test
{
protected:
    // Order matters here: V0.FDB is never touched after creation, the old-structure rows go into
    // UPDATED.FDB before any script runs so the scripts must convert them, and V43.FDB is copied
    // after scripts 0 to 42. If that first run fails, scripts 43 to 50 are skipped and
    // setUpFailure keeps the first message.
    static void SetUpTestSuite()
    {
        // The temporary home is where a script run leaves its inspection copy, which the
        // inspection test later reads back as script.sql.
        home = std::make_unique<TempHome>();
        dir = std::make_unique<QTemporaryDir>();
        CreateBaselineDatabase(Local(dir->filePath(QStringLiteral("V0.FDB"))));
        QFile::copy(dir->filePath(QStringLiteral("V0.FDB")), dir->filePath(QStringLiteral("UPDATED.FDB")));
        Connection connection;
        connection.open(Local(dir->filePath(QStringLiteral("UPDATED.FDB"))));
        // Read before any script runs, so the first test can check that the baseline really starts
        // at version 0.
        baselineVersion = StoredVersion(connection);
        // Rows of the old structure, to be carried over.
        connection.execute(QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, VEREIN, VEREINSNR) VALUES (1, 'Frei', 12999)"));
        connection.execute(QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, VEREIN, VEREINSNR) VALUES (2, 'Adler', 12001)"));
        connection.execute(QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, BEZEICHNUNG) VALUES (1, 'Saison')"));
        connection.execute(QStringLiteral("INSERT INTO LIGEN (LIGEN_ID, SAISON_ID, BEZEICHNUNG, MAXRINGE) VALUES (1, 1, 'Kreisliga', 400)"));
        connection.execute(QStringLiteral("INSERT INTO IMPORTMELDUNG (IMPORTMELDUNG_ID, PASSNR, RINGE) VALUES (1, 120010, 95)"));
        const ::testing::AssertionResult toV43 = RunScripts(connection, 0, 43);
        // An AssertionResult converts to bool; on failure only its message is kept, for SetUp to
        // report in every test.
        setUpFailure = toV43 ? std::string() : toV43.message();
        // Closed before the file copy, so V43.FDB is taken from a file no connection of this suite
        // holds open.
        connection.close();
        QFile::copy(dir->filePath(QStringLiteral("UPDATED.FDB")), dir->filePath(QStringLiteral("V43.FDB")));
        if (setUpFailure.empty()) {
            connection.open(Local(dir->filePath(QStringLiteral("UPDATED.FDB"))));
            const ::testing::AssertionResult toV51 = RunScripts(connection, 43, 51);
            setUpFailure = toV51 ? std::string() : toV51.message();
        }
    }

    // Releases the directory before the home, the reverse of their creation, when the suite ends
    // rather than at program exit.
    static void TearDownTestSuite()
    {
        dir.reset();
        home.reset();
    }

    // An ASSERT in SetUp stops the test body, so every test fails with this message instead of
    // running on a half-updated database.
    void SetUp() override { ASSERT_EQ(setUpFailure, "") << "the update of the version-0 database failed"; }

    // A private copy of one of the suite's databases.
    ConnectionParams copyOf(const QString &name)
    {
        // Each test copies into its own temporary directory, so whatever it writes never reaches
        // the suite's shared files. The copy gets owner read and write and nothing for group or
        // others.
        const QString path = own.filePath(name);
        QFile::copy(dir->filePath(name), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return Local(path);
    }

    QStringList freshSnapshot()
    {
        // A newly created database at the current structure; its snapshot is the target an updated
        // database must match.
        FreshDatabase fresh;
        return StructureSnapshot(fresh.connection());
    }

    static inline std::unique_ptr<TempHome> home;
    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline std::string setUpFailure;
    static inline int baselineVersion = -1;
    QTemporaryDir own;
};

TEST_F(StructureUpdate, VersionZeroReachesTheStructureOfANewDatabase)
{
    EXPECT_EQ(baselineVersion, 0);
    Connection connection;
    connection.open(copyOf(QStringLiteral("UPDATED.FDB")));
    EXPECT_EQ(StoredVersion(connection), 51);
    const QStringList fresh = freshSnapshot();
    // The scripts leave only the references of the key script (and their indexes) to the opening.
    const QStringList declaredAtOpening = [&] {
        QStringList lines;
        for (const SchemaForeignKey &key : SchemaForeignKeys())
            lines << fresh.filter(QRegularExpression(QStringLiteral("^(reference|index) %1\\|").arg(key.constraint)));
        return lines;
    }();
    EXPECT_EQ(declaredAtOpening.size(), 2 * SchemaForeignKeys().size());
    QStringList expected = fresh;
    for (const QString &line : declaredAtOpening)
        expected.removeAll(line);
    EXPECT_EQ(Differences(StructureSnapshot(connection), expected), "");

    // Adding the keys afterwards must make the snapshot equal the fresh one exactly, with every
    // key created and none skipped.
    const ForeignKeyResult keys = EnsureSchemaForeignKeys(connection);
    EXPECT_EQ(keys.created.size(), SchemaForeignKeys().size());
    EXPECT_TRUE(keys.skipped.isEmpty());
    EXPECT_EQ(Differences(StructureSnapshot(connection), fresh), "");
    EXPECT_TRUE(EnsureSchemaForeignKeys(connection).created.isEmpty()) << "a second opening finds them all";
    // The comparison looks at every kind of object.
    for (const char *kind : {"column", "generator", "procedure", "parameter", "trigger", "index", "reference"})
        EXPECT_TRUE(fresh.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(kind)))).size() > 0) << kind;
}

TEST_F(StructureUpdate, TheVersionZeroDatabaseDiffersWhereTheScriptsChangeIt)
{
    Connection connection;
    connection.open(copyOf(QStringLiteral("V0.FDB")));
    const QStringList before = StructureSnapshot(connection);
    const QStringList fresh = freshSnapshot();
    // A few of the changes, one per kind.
    EXPECT_TRUE(before.filter(QStringLiteral("column LIGEN|KURZNAME|")).isEmpty());
    EXPECT_FALSE(fresh.filter(QStringLiteral("column LIGEN|KURZNAME|AS_5|")).isEmpty());
    EXPECT_FALSE(before.filter(QStringLiteral("column SAISONEN|MANNSCHAFTSSTAERKE|")).isEmpty());
    EXPECT_FALSE(before.filter(QStringLiteral("column ERGEBNISMELDUNG|RINGE||8|")).isEmpty()) << "rings are integers";
    EXPECT_TRUE(before.filter(QStringLiteral("procedure AVG_SCHUETZE|")).isEmpty());
}

TEST_F(StructureUpdate, DataOfTheOldStructureIsCarriedOver)
{
    Connection connection;
    connection.open(copyOf(QStringLiteral("UPDATED.FDB")));
    // LIST joins the per-row strings in VEREIN_ID order, so "JN,NN" is the pair of flags for rows
    // 1 and 2 as inserted at version 0.
    EXPECT_EQ(Query(connection, QStringLiteral("SELECT LIST(SPERREN_MD || MANUELLENEUANLAGE) FROM (SELECT * FROM VEREINE ORDER BY VEREIN_ID)"))
                  .scalar()
                  .toString(),
              QStringLiteral("JN,NN"));
    // These are the values the scripts give the one league row inserted at version 0; MAXRINGE is
    // compared as a double, so 400 must survive as 400.0.
    Query liga(connection, QStringLiteral("SELECT KURZNAME, MINST, MINDESTSTARTS, MAXRINGE FROM LIGEN"));
    liga.open();
    ASSERT_TRUE(liga.next());
    EXPECT_EQ(liga.value(0).toString(), QStringLiteral("?"));
    EXPECT_EQ(liga.value(1).toInt(), 4);
    EXPECT_EQ(liga.value(2).toInt(), 0);
    EXPECT_DOUBLE_EQ(liga.value(3).toDouble(), 400.0);
    EXPECT_EQ(Query(connection, QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN")).scalar().toString(), QStringLiteral("N"));
    EXPECT_EQ(Query(connection, QStringLiteral("SELECT AK || ST || MW || SE || ERGEBNISTYP FROM IMPORTMELDUNG")).scalar().toString(),
              QStringLiteral("NNNNH"));
    EXPECT_EQ(Query(connection, QStringLiteral("SELECT CHECKINNERHALBLIGA || CHECKSTARTTIEFER_V2 || CHECKFESTLIGAQUER FROM EINSTELLUNGEN"))
                  .scalar()
                  .toString(),
              QStringLiteral("JNN"));
}

TEST_F(StructureUpdate, AFailedStepKeepsItsVersionAndARunAfterTheCauseIsGoneFinishes)
{
    Connection connection;
    connection.open(copyOf(QStringLiteral("V43.FDB")));
    ASSERT_EQ(StoredVersion(connection), 43);
    // Something of the database's own refuses to let the procedure be replaced.
    connection.execute(QStringLiteral(
        "CREATE TRIGGER KEEP_UPDATECOUNTRINGE ACTIVE BEFORE ANY DDL STATEMENT POSITION 0 AS\n"
        "DECLARE VARIABLE X INTEGER;\n"
        "BEGIN\n"
        "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'UPDATECOUNTRINGE') THEN\n"
        "    X = CAST('gesperrt' AS INTEGER);\n"
        "END"));

    // Script 43 stops at the refused procedure, and the stored version stays 43, so the step is
    // not counted as done.
    QString log;
    EXPECT_FALSE(RunUpdateScript(connection, 43, log));
    EXPECT_EQ(StoredVersion(connection), 43);
    // The failing statement is logged either as the start of its SET TERM block or as the CREATE
    // OR ALTER itself, so both forms are accepted.
    EXPECT_TRUE(log.contains(QStringLiteral("------- STATEMENT --------\nSET TERM ^ ;")) ||
                log.contains(QStringLiteral("------- STATEMENT --------\nCREATE OR ALTER PROCEDURE UPDATECOUNTRINGE")))
        << log.right(2000).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("-------   ERROR   --------")));
    // Each statement's text is in the log, the failing one twice.
    EXPECT_TRUE(log.contains(QStringLiteral("ALTER TABLE ERGEBNISMELDUNG ALTER RINGE TYPE AN_FLOAT")));

    // With the trigger gone, running from 43 again must reach 51, so the statements of script 43
    // that ran before the failure must run a second time without error.
    connection.execute(QStringLiteral("DROP TRIGGER KEEP_UPDATECOUNTRINGE"));
    ASSERT_TRUE(RunScripts(connection, 43, 51));
    EXPECT_EQ(StoredVersion(connection), 51);
    // The opening declares the references.
    EXPECT_TRUE(EnsureSchemaForeignKeys(connection).skipped.isEmpty());
    // After the keys are declared, the result must match a fresh database exactly, like the
    // suite's own update.
    EXPECT_EQ(Differences(StructureSnapshot(connection), freshSnapshot()), "");
}

TEST_F(StructureUpdate, EveryStepCanRunAgain)
{
    // A step broken off anywhere runs again from its first statement: on a database that
    // already has all of its column changes these scripts succeed and change nothing.
    Connection connection;
    connection.open(copyOf(QStringLiteral("UPDATED.FDB")));
    const QStringList before = StructureSnapshot(connection);
    // Only these scripts are rerun on the fully updated copy; each must succeed on a database that
    // already has its changes.
    for (int n : {1, 21, 26, 27, 28, 29, 30, 36}) {
        QString log;
        EXPECT_TRUE(RunUpdateScript(connection, n, log)) << "UpdateV" << n << "\n" << log.right(2000).toStdString();
    }
    // Puts the stored version back to 51 after the reruns, so the comparison below checks the
    // structure alone.
    connection.execute(QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 51"));
    EXPECT_EQ(Differences(StructureSnapshot(connection), before), "");
}

TEST_F(StructureUpdate, TheInspectionCopyNamesTheDatabaseAndKeepsItToItsOwner)
{
    Connection connection;
    ConnectionParams params = copyOf(QStringLiteral("UPDATED.FDB"));
    connection.open(params);
    // Lowering the stored version to 50 lets script 50 run once more on the updated copy.
    connection.execute(QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 50"));
    QString log;
    ASSERT_TRUE(RunUpdateScript(connection, 50, log)) << log.toStdString();
    // The run leaves its expanded script in the temporary home. It must connect to this copy's
    // path as SYSDBA with no password, and give group and others no read or write bit.
    const QString copy = home->file(QStringLiteral("script.sql"));
    const QString text = QString::fromUtf8(ReadBytes(copy));
    EXPECT_TRUE(text.contains(QStringLiteral("CONNECT '%1' USER 'SYSDBA';").arg(params.path))) << text.left(400).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("PASSWORD")));
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE OR ALTER PROCEDURE EXPORTPAESSE")));
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(UpdateScripts, ThereIsOneScriptPerVersionAndEachConnectsWithoutACredential)
{
    // Scripts 0 to 50 must each exist and expand without throwing. Script 36 and later put CONNECT
    // before SET AUTODDL ON; earlier scripts have the reverse order.
    for (int n = 0; n <= 50; ++n) {
        const QString source = UpdateScriptSource(n);
        ASSERT_FALSE(source.isEmpty()) << n;
        const QString header = n < 36 ? QStringLiteral("SET AUTODDL ON;\nCONNECT [ConnectionString] USER 'SYSDBA';\n")
                                      : QStringLiteral("CONNECT [ConnectionString] USER 'SYSDBA';\nSET AUTODDL ON;\n");
        EXPECT_TRUE(source.contains(QStringLiteral("SET NAMES ISO8859_1;\nSET SQL DIALECT 3;\n") + header)) << n;
        EXPECT_FALSE(source.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)) << n;
        EXPECT_NO_THROW(ExpandUpdateScript(source)) << n;
    }
    // There is no script 51, because running script n brings the database from version n, and 51
    // is where the suite's update ends.
    EXPECT_TRUE(UpdateScriptSource(51).isEmpty());
}

TEST(UpdateScripts, DirectivesTakeTheBodiesAndParameterListsOfTheSchema)
{
    // A stub takes the procedure's parameter and RETURNS lists from the schema but an empty body.
    // A procedure with RETURNS gets an IF (1 = 0) SUSPEND body, so it never yields a row.
    const QString stub = ExpandUpdateScript(QStringLiteral("-- @stub CALCDURCHSCHNITT"));
    EXPECT_TRUE(stub.startsWith(QStringLiteral("SET TERM ^ ;\nCREATE OR ALTER PROCEDURE CALCDURCHSCHNITT (")));
    EXPECT_TRUE(stub.contains(QStringLiteral("RETURNS (")));
    EXPECT_TRUE(stub.endsWith(QStringLiteral("AS\nBEGIN\n  IF (1 = 0) THEN\n    SUSPEND;\nEND^\nSET TERM ; ^"))) << stub.toStdString();
    EXPECT_TRUE(ExpandUpdateScript(QStringLiteral("-- @stub UPDATECOUNTRINGE")).endsWith(QStringLiteral("AS\nBEGIN\n  EXIT;\nEND^\nSET TERM ; ^")))
        << "an executable procedure stays executable";

    const QString include = ExpandUpdateScript(QStringLiteral("-- @include ERGEBNISMELDUNGHEADER_AU\n"));
    EXPECT_TRUE(include.contains(QStringLiteral("CREATE OR ALTER TRIGGER ERGEBNISMELDUNGHEADER_AU FOR ERGEBNISMELDUNGHEADER")));
    EXPECT_TRUE(include.contains(QStringLiteral("EXECUTE PROCEDURE UPDATECOUNTRINGE(NEW.ERGEBNISHEADER_ID);")));

    EXPECT_EQ(ExpandUpdateScript(QStringLiteral("-- @grant AVG_SCHUETZELG\n")),
              QStringLiteral("GRANT EXECUTE ON PROCEDURE AVG_SCHUETZELG TO SYSDBA;\n"));
    // An include naming an object the schema does not hold throws AppError instead of expanding to
    // nothing.
    EXPECT_THROW(ExpandUpdateScript(QStringLiteral("-- @include NOSUCHPROCEDURE\n")), AppError);
    // Names are collected from every directive in order, split at commas and upper-cased, so "a,
    // b" gives A and B.
    EXPECT_EQ(UpdateScriptObjectNames(QStringLiteral("-- @stub a, b\nSELECT 1;\n-- @include C\n")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

} // namespace
