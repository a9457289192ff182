// The login over TCP to a Firebird server, as a district sharing one database sets it up
// (README: "Eine Datenbank für mehrere Computer"). The server is the private one scripts/test
// starts on loopback; it announces its port in TORNALBEX_TEST_FB_PORT.
#include "AppFixture.h"
#include "DataLogin.h"
#include "Gaue.h"
#include "Paswort.h"
#include "Query.h"
#include "Readini.h"
#include "ServerProcess.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProcess>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

namespace {
// File name of the database that SetUp creates in the fixture's database folder; the same name
// appears in the expected connection name and is passed to LoginConnectionParams for the second
// attachment.
const QString kDatabase = QStringLiteral("Liga.FDB");

// Each test gets its own AppFixture, a new database file made by the command-line tool, and a
// program ini that points at the loopback server, so no test sees another test's rows.
class ServerLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept as text because it goes unchanged into the ini and into the expected database name.
        serverPort = qEnvironmentVariable("TORNALBEX_TEST_FB_PORT");
        // GTEST_SKIP in SetUp marks the test as skipped, and its body does not run.
        if (serverPort.isEmpty())
            GTEST_SKIP() << "TORNALBEX_TEST_FB_PORT is not set: no Firebird test server (scripts/test starts one)";
        // mkpath also succeeds when the folder already exists, so repeated setups do not fail
        // here.
        QDir().mkpath(app.databaseFolder());
        // As the README does it: the new database from the command line, into the shared folder.
        QProcess newdb;
        newdb.start(QStringLiteral(TNX_NEWDB_TOOL), {app.databaseFolder() + QLatin1Char('/') + kDatabase});
        // waitForFinished returns false on a timeout of 60 s or when the tool could not be
        // started, so setup stops before the exit code is read.
        ASSERT_TRUE(newdb.waitForFinished(60000));
        // When the exit code is not zero, the tool's stderr is attached to the failure message.
        ASSERT_EQ(newdb.exitCode(), 0) << newdb.readAllStandardError().toStdString();
        // Called only after the database exists, so the ini never names a file that is not there.
        useServer(QStringLiteral("127.0.0.1"), serverPort);
    }

    // The [Database] section the README has the user write.
    void useServer(const QString &server, const QString &port)
    {
        // Lines end in CRLF, and the path gets a trailing slash: for the folder /tmp/x this writes
        // "DataBasePath=/tmp/x/", to which the file name is later joined.
        WriteBytes(ProgramIni(), "[Database]\r\nDataBaseProtocol=cpTCP_IP\r\nDataBaseServer=" + server.toUtf8()
                                     + "\r\nDataBasePort=" + port.toUtf8() + "\r\nDataBasePath="
                                     + (app.databaseFolder() + QLatin1Char('/')).toUtf8() + "\r\n");
        // Reads the file just written back into the program's settings; without this, a second
        // call from the loop below would leave the earlier port in effect.
        ReadWriteProgramIni(kIniRead);
    }

    // Types the access code into the real dialog and presses Enter.
    void login(TfrPaswort &dialog)
    {
        // Shown so that a test can later check whether a refused login leaves the dialog open.
        dialog.show();
        // Exactly one database is listed in the folder. An ASSERT in a void helper returns only
        // from the helper, and the calling test goes on.
        ASSERT_EQ(dialog.flbDatenbanken->count(), 1);
        dialog.edPasswort->setFocus();
        // keyClicks sends each character as its own key press and release to the field.
        QTest::keyClicks(dialog.edPasswort, QStringLiteral("zuna"));
        // Return starts the login through the same path a user's Enter takes.
        QTest::keyClick(dialog.edPasswort, Qt::Key_Return);
    }

    static QString remoteProtocol(Connection &connection)
    {
        // TRIM keeps the comparison with the expected text independent of padding;
        // CURRENT_CONNECTION limits the query to the connection the query runs on.
        return Query(connection, QStringLiteral("SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS "
                                                "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
            .scalar()
            .toString();
    }

    // Built with an empty argument list; it provides databaseFolder() and the user record whose
    // texts() the tests read.
    AppFixture app{QStringList{}};
    QString serverPort;
};
} // namespace

TEST_F(ServerLogin, RightPasswordLogsInOverTcp)
{
    TfrPaswort dialog;
    login(dialog);
    // On failure, all texts shown to the user are printed, which explains why the login was
    // refused.
    ASSERT_TRUE(dialog.LoginOk()) << app.user.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dmH->coTNLX.params().databaseName(),
              QStringLiteral("127.0.0.1/%1:%2/%3").arg(serverPort, app.databaseFolder(), kDatabase));
    // TCPv4 proves the attachment went over the network and did not open the file directly.
    EXPECT_EQ(remoteProtocol(dmH->coTNLX), QStringLiteral("TCPv4"));
    EXPECT_EQ(dmH->CheckDBVersion(), 51);
}

TEST_F(ServerLogin, WrongDataBasePasswortShowsTheRefusalInGerman)
{
    DataBasePasswort = QStringLiteral("Falsch-123");
    // Writing and then reading the security ini makes the login use the wrong value as if it came
    // from the file.
    ReadWriteSecurityIni(kIniWrite);
    ReadWriteSecurityIni(kIniRead);
    TfrPaswort dialog;
    login(dialog);
    EXPECT_FALSE(dialog.LoginOk());
    EXPECT_TRUE(dialog.isVisible()) << "the user may correct the setting and try again";
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), QStringLiteral("Verbindung zur Datenbank nicht möglich!"));
    // value(0) yields an empty string when nothing was recorded, so a missing beep fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(app.user.texts(QStringLiteral("beep")).value(0), QStringLiteral("3")) << "the error sound first";
    const QStringList notices = app.user.texts(QStringLiteral("information"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral(
        "Der Datenbankserver hat die Anmeldung abgelehnt: Benutzer oder Passwort sind falsch.\n"
        "Das Passwort des Datenbankservers muss der Einstellung DataBasePasswort entsprechen.")))
        << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains(QStringLiteral("Falsch-123"))) << "the password itself is never shown";
    // After the refusal, the main connection is not left open.
    EXPECT_FALSE(dmH->coTNLX.isOpen());
}

TEST_F(ServerLogin, ServerThatDoesNotAnswerIsReportedWithinSeconds)
{
    ServerProcess silent(QStringLiteral("silent_server.py"), {});
    ASSERT_TRUE(silent.started()) << silent.errors().toStdString();
    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    struct Case { int port; QString message; };
    const Case cases[] = {
        {silent.port(), QStringLiteral("Der Datenbankserver 127.0.0.1 (Port %1) antwortet nicht.").arg(silent.port())},
        {closedPort, QStringLiteral("Der Datenbankserver 127.0.0.1 (Port %1) ist nicht erreichbar").arg(closedPort)},
    };
    // For each case, the recorded texts are cleared and the ini is rewritten with that port before
    // a new dialog is opened.
    for (const Case &c : cases) {
        app.user.clear();
        useServer(QStringLiteral("127.0.0.1"), QString::number(c.port));
        TfrPaswort dialog;
        QElapsedTimer timer;
        timer.start();
        login(dialog);
        // Both the silent server and the closed port must be reported within ten seconds.
        EXPECT_LT(timer.elapsed(), 10000) << "no hang on port " << c.port;
        EXPECT_FALSE(dialog.LoginOk());
        EXPECT_EQ(dialog.StatusBar1->currentMessage(), QStringLiteral("Verbindung zur Datenbank nicht möglich!"));
        const QStringList notices = app.user.texts(QStringLiteral("information"));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(c.message)) << notices[0].toStdString();
    }
}

TEST_F(ServerLogin, TwoConnectionsSeeEachOthersCommittedRowsAfterRefreshing)
{
    TfrPaswort dialog;
    login(dialog);
    ASSERT_TRUE(dialog.LoginOk());
    // The second computer: its own attachment to the same server database.
    Connection other;
    // A separate attachment to the same database, so its inserts reach the window only through the
    // server.
    other.open(LoginConnectionParams(kDatabase));
    EXPECT_EQ(remoteProtocol(other), QStringLiteral("TCPv4"));

    WindowArea area;
    // The area becomes the window area, so ShowChildForm opens the window inside it.
    area.use();
    auto *window = ShowChildForm<TfrGaue>(10);
    // ShowChildForm yields nullptr when no window was opened; the ASSERT stops before it is
    // dereferenced.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->qr1->rowCount(), 0);

    // GEN_ID advances the generator by one, so the key of this row cannot clash with the row the
    // window inserts later.
    Query(other, QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (GEN_ID(GEN_GAUE_ID, 1), 7, 'Nordgau')")).execute();
    // The window's rows change only when it re-reads them, which happens here through its refresh
    // action.
    window->acAktualisieren->trigger();
    ASSERT_EQ(window->qr1->rowCount(), 1);
    EXPECT_EQ(window->qr1->value(QStringLiteral("GAU")).toString(), QStringLiteral("Nordgau"));

    window->acEinfuegen->trigger();
    window->qr1->setValue(QStringLiteral("GAUNR"), 8);
    window->qr1->setValue(QStringLiteral("GAU"), QStringLiteral("Südgau"));
    window->acBestaetigen->trigger();
    // The other attachment reads the confirmed row, which shows that the window's insert reached
    // the server.
    EXPECT_EQ(Query(other, QStringLiteral("SELECT GAU FROM GAUE WHERE GAUNR = 8")).scalar().toString(), QStringLiteral("Südgau"));

    window->close();
    // Releases the area before its destructor, which would delete any sub-windows still open
    // without asking.
    area.release();
}
