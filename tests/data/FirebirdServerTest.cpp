// A database on a Firebird server over TCP ("server/port:path"), as the settings may name one.
// The server is the one scripts/test starts on loopback; it announces its port in
// TORNALBEX_TEST_FB_PORT.
#include "DatabaseCopy.h"
#include "EmptyDatabase.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Readini.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets a new temporary folder, and its database is built there through the server; as
// the server runs on this machine's loopback, the same file can also be checked with QFile.
class FirebirdServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running, so every body may assume a port
        // and filled params.
        if (TestServerPort().isEmpty())
            GTEST_SKIP() << kNoTestServer << "; the TCP connection is not tested";
        // The administrator's password is the setting's, here its default.
        params = TestServerParams(dir.filePath(QStringLiteral("SERVER.FDB")));
    }

    TempHome home;
    QTemporaryDir dir;
    ConnectionParams params;
};

TEST_F(FirebirdServerTest, CreatesTheEmptyDatabaseOverTcp)
{
    ASSERT_TRUE(params.databaseName().startsWith("127.0.0.1/" + params.port + ":"));
    CreateEmptyDatabase(params);

    Connection connection;
    connection.open(params);
    EXPECT_EQ(Query(connection, "SELECT DBVERSION FROM EINSTELLUNGEN").scalar().toInt(), 51);
    // The monitoring row of this very attachment names its protocol; TCPv4 shows that the
    // connection went over the network rather than to a local file.
    EXPECT_EQ(Query(connection, "SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS "
                                "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                  .scalar()
                  .toString(),
              "TCPv4");
}

TEST_F(FirebirdServerTest, ComputesTheMatchResultOnTheServer)
{
    CreateEmptyDatabase(params);
    Connection connection;
    connection.open(params);
    LeagueData data(connection);
    const int gruppe = data.gruppe(data.liga(data.saison(), "Oberliga", 1), "Gruppe A", 1);
    const int nord = data.verein(7001, "SV Nörd");
    const int pass = data.pass(70001, nord, "Müller", "Jürgen");
    const int header = data.header(data.wettkampf(gruppe, 1, QDate(2025, 10, 3), data.mannschaft(gruppe, nord, 1),
                                                  data.mannschaft(gruppe, data.verein(7002, "SV Süd"), 1)));
    // Home has 380 + 375 = 755 and the guest has 380 + 370 = 750, so the server's computation must
    // give 2:0.
    data.start(header, pass, 'H', 380);
    data.start(header, pass, 'H', 375);
    data.start(header, pass, 'G', 380);
    data.start(header, pass, 'G', 370);
    const char *points = "SELECT HEIM_PUNKTE || ':' || GAST_PUNKTE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1";
    EXPECT_EQ(data.value(points, {header}).toString(), "2:0");
    // No WHERE is needed, because the database holds only this one report.
    EXPECT_DOUBLE_EQ(data.value("SELECT HEIM_RINGE FROM ERGEBNISMELDUNGHEADER").toDouble(), 755);

    // A home penalty of 2 takes the 2:0 to 0:0, and setting the penalty back to NULL must restore
    // 2:0.
    data.exec("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_STRAFPUNKTE = 2 WHERE ERGEBNISHEADER_ID = :P1", {header});
    EXPECT_EQ(data.value(points, {header}).toString(), "0:0");
    data.exec("UPDATE ERGEBNISMELDUNGHEADER SET HEIM_STRAFPUNKTE = NULL WHERE ERGEBNISHEADER_ID = :P1", {header});
    EXPECT_EQ(data.value(points, {header}).toString(), "2:0");

    // The database forms SCHUETZE as "NAMEN, VORNAME"; the umlauts also check the character set
    // over TCP.
    EXPECT_EQ(data.value("SELECT SCHUETZE FROM PASS").toString(), QStringLiteral("Müller, Jürgen"));
}

TEST_F(FirebirdServerTest, RefusesAWrongPassword)
{
    CreateEmptyDatabase(params);
    // Appending one character makes the password differ from the one the database was created
    // with, so opening must throw DbError.
    params.password += QStringLiteral("x");
    Connection connection;
    EXPECT_THROW(connection.open(params), DbError);
}

// A new database that a build on the server left incomplete goes through the engine: the
// program cannot delete the server's files itself.
TEST_F(FirebirdServerTest, AnIncompleteNewDatabaseIsDroppedOnTheServer)
{
    CreateEmptyDatabase(params);
    Connection source;
    source.open(params);
    DatabaseCopy copy(source, params.password);
    QStringList notices;
    copy.onNotice = [&notices](const QString &text) { notices << text; };
    // The second statement names a table that does not exist, so the build ends with exactly one
    // failed statement while the file itself is still made.
    WriteBytes(copy.extractFile(), "CREATE TABLE A (X INTEGER);\nINSERT INTO NOSUCH VALUES (1);\n");
    copy.createDatabase();
    ASSERT_TRUE(QFile::exists(copy.newDatabasePath()));
    ASSERT_EQ(copy.failedStatements(), 1);
    // Afterwards the file must be gone and exactly one notice must have been given.
    copy.judgeFailedBuild();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Die neue Datenbank ist unvollständig: 1 Anweisungen sind fehlgeschlagen. "
                                                  "Die Datei wurde entfernt; das Protokoll zeigt die Fehler.")});
    EXPECT_FALSE(QFile::exists(copy.newDatabasePath()));
}

} // namespace
