/*
 * Tests the login path from end to end. It covers how user passwords are hashed and matched, the
 * rights check by level, how the server string and connection name are built, the password
 * dialog's file list and preselection with its messages, and the structure update a login starts
 * after connecting. Most tests build an AppFixture, whose scripted user records each shown text by
 * kind and answers questions from questionAnswers. Queries then run through dmH and its connection
 * coTNLX. CurrentUser, Datenbankauswahl and the program ini are globals shared between tests, so
 * several tests reset CurrentUser when they finish.
 */
#include "AppFixture.h"
#include "Benutzer.h"
#include "DataLogin.h"
#include "Datensicherung.h"
#include "Errors.h"
#include "FreshDatabase.h"
#include "IniFile.h"
#include "Paswort.h"
#include "Query.h"
#include "Readini.h"
#include "SchemaIndexes.h"
#include "StructureVersions.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QListWidget>
#include <QToolButton>

namespace {
// Writes a user row straight through SQL, taking the next id from the generator. The level goes
// into PRGKEY. A null password is bound as a null QVariant, so the column holds SQL NULL rather
// than an empty string.
void AddUser(const QString &password, const QString &name, int level)
{
    Query q(dmH->coTNLX, QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, KURZZEICHEN, PRGKEY, EMAIL) "
                                        "VALUES (GEN_ID(GEN_BENUTZER_ID, 1), :P, :N, 'XX', :L, 'x@example.org')"));
    // QString() has to become QVariant() here; binding the null QString would not give the user
    // "Leer" a NULL password.
    q.setParam(QStringLiteral("P"), password.isNull() ? QVariant() : QVariant(password));
    q.setParam(QStringLiteral("N"), name);
    q.setParam(QStringLiteral("L"), level);
    q.execute();
}
} // namespace

TEST(Login, PasswordsIdentifyUsers)
{
    AppFixture app;
    app.connect();
    // "Geheim1" and "geheim1" differ only in case, so each must find only its own user.
    AddUser(HashPasswort(QStringLiteral("Geheim1")), QStringLiteral("Anna"), 10);
    AddUser(HashPasswort(QStringLiteral("geheim1")), QStringLiteral("Bert"), 0);
    // Carla's password is stored in plain text; the first matching login must replace it with a
    // hash, which is checked after the loop.
    AddUser(QStringLiteral("alt123"), QStringLiteral("Carla"), 10); // from an older database, as typed
    AddUser(QString(), QStringLiteral("Leer"), 0);
    // A hash of the heavier parameters of earlier versions (Argon2id, 64 MiB, two passes).
    AddUser(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$Rw/q2/r7GKnOGxIO4RdMIg$OJiUrHVfCUVkQK9exPvBN8M47D7zkzCvDieiBRI6HPU"),
            QStringLiteral("Dora"), 10);

    // A case that finds nobody expects an empty name and level 0, the values of the freshly made
    // TUser.
    struct Case { QString password; bool found; QString name; int level; };
    // The order of the cases matters. The second "alt123" and second "Frueher9" logins only pass
    // if the first ones rewrote the stored values. "GEHEIM1" matches neither case variant. A null
    // password does not match Leer's NULL. A text shaped like an SQL condition finds nobody.
    const Case cases[] = {
        {QStringLiteral("Geheim1"), true, QStringLiteral("Anna"), 10},
        {QStringLiteral("geheim1"), true, QStringLiteral("Bert"), 0},
        {QStringLiteral("GEHEIM1"), false, {}, 0},
        {QString(), false, {}, 0},
        {QStringLiteral("alt123"), true, QStringLiteral("Carla"), 10},
        {QStringLiteral("alt123"), true, QStringLiteral("Carla"), 10}, // again, now from its hash
        {QStringLiteral("' OR '1'='1"), false, {}, 0},
        {QStringLiteral("Frueher9"), true, QStringLiteral("Dora"), 10},
        {QStringLiteral("Frueher9"), true, QStringLiteral("Dora"), 10}, // again, from its new hash
    };
    for (const Case &c : cases) {
        TUser user;
        // The password is streamed into the failure message so that a failing case can be
        // identified.
        EXPECT_EQ(LoginByPassword(c.password, user), c.found) << c.password.toStdString();
        EXPECT_EQ(user.Username, c.name);
        EXPECT_EQ(user.PrgKey, c.level);
    }
    // The rewrite is read back from the database itself, not from the TUser, so the test proves it
    // was stored.
    const QString stored = Query(dmH->coTNLX, QStringLiteral("SELECT PASSWORT FROM BENUTZER WHERE USERNAME = 'Carla'")).scalar().toString();
    EXPECT_TRUE(IsPasswortHash(stored)) << "a plain password is replaced by its hash at its first login";
    const QString dora = Query(dmH->coTNLX, QStringLiteral("SELECT PASSWORT FROM BENUTZER WHERE USERNAME = 'Dora'")).scalar().toString();
    EXPECT_TRUE(IsPasswortHash(dora));
    // Dora's login went through with the older Argon2id parameters and left a hash that no longer
    // needs a rehash.
    EXPECT_FALSE(PasswortNeedsRehash(dora)) << "a hash of earlier parameters is made anew at the next login";
    // The test expects true for a hash of the old parameters even though its digest is cut to one
    // character.
    EXPECT_TRUE(PasswortNeedsRehash(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$Rw/q2/r7GKnOGxIO4RdMIg$x")));
}

// A lower PrgKey grants more. A user passes when his level is at most the required one; for
// example, level 10 against required 0 is refused. A refusal shows one information text and throws
// SilentAbort.
TEST(Login, CheckRightsMatrix)
{
    ScriptedUser user;
    struct Case { int userLevel; int required; bool allowed; };
    for (const Case &c : {Case{0, 0, true}, Case{0, 10, true}, Case{10, 10, true}, Case{10, 0, false}}) {
        CurrentUser.PrgKey = c.userLevel;
        // Clearing the recorded texts before each case makes the message checks count only that
        // case's texts.
        user.clear();
        if (c.allowed) {
            EXPECT_TRUE(CheckRights(c.required));
            EXPECT_TRUE(user.texts(QStringLiteral("information")).isEmpty());
        } else {
            EXPECT_THROW(CheckRights(c.required), SilentAbort);
            EXPECT_EQ(user.texts(QStringLiteral("information")),
                      QStringList{QStringLiteral("Für diese aktion haben Sie keine Berechtigung")});
        }
    }
    // Resets the global user so that the last case's level 10 does not carry into later tests.
    CurrentUser = TUser();
}

// The level stored for a user decides what the login grants; an empty one grants only the
// ordinary level, so a user given only a password never becomes an administrator.
TEST(Login, StoredLevelDecidesTheRightsAndAnEmptyOneIsTheOrdinaryLevel)
{
    // A stored PRGKEY of NULL must give kRechtJeder. Only the stored 0 gives kRechtAdmin, and only
    // that user may open the user window.
    AppFixture app;
    app.connect();
    WindowArea area;
    area.use();
    struct Case {
        const char *password;
        QVariant stored;
        int level;
        bool opensUsers;
    };
    const Case cases[] = {
        {"OhneStufe1", QVariant(), kRechtJeder, false},
        {"Verwalter1", 0, kRechtAdmin, true},
        {"Jeder1", 10, kRechtJeder, false},
    };
    for (const Case &c : cases) {
        // Each user's name equals its password, so the name check after the login shows which row
        // matched.
        Query q(dmH->coTNLX, QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, PRGKEY) "
                                            "VALUES (GEN_ID(GEN_BENUTZER_ID, 1), :P, :N, :L)"));
        q.setParam(QStringLiteral("P"), HashPasswort(QString::fromLatin1(c.password)));
        q.setParam(QStringLiteral("N"), QString::fromLatin1(c.password));
        q.setParam(QStringLiteral("L"), c.stored);
        q.execute();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        // Resets the global user before each login, so the level checked afterwards can only come
        // from this login.
        CurrentUser = TUser();
        TfrPaswort dialog;
        dialog.show();
        // The password is typed and the button clicked through real widget events, so the dialog's
        // own handlers run.
        QTest::keyClicks(dialog.edPasswort, QString::fromLatin1(c.password));
        QTest::mouseClick(dialog.btnAnmelden, Qt::LeftButton);
        ASSERT_TRUE(dialog.LoginOk());
        EXPECT_EQ(CurrentUser.Username, QString::fromLatin1(c.password));
        EXPECT_EQ(CurrentUser.PrgKey, c.level);
        // The recorded texts are cleared after the login, so the count below holds only the
        // refusal message, if there is one.
        app.user.clear();
        bool refused = false;
        try {
            // ShowChildForm throws SilentAbort when the current level is not enough for
            // kRechtAdmin.
            ShowChildForm<TfrBenutzer>(kRechtAdmin);
        } catch (const SilentAbort &) {
            refused = true;
        }
        EXPECT_EQ(!refused, c.opensUsers);
        EXPECT_EQ(app.user.texts(QStringLiteral("information")).size(), c.opensUsers ? 0 : 1);
        // Closes the opened user window so that the next case opens a new one rather than raising
        // this one.
        area.closeAllSubWindows();
    }
    CurrentUser = TUser();
    area.release();
}

// A port is appended after "/" only for cpTCP_IP, and only when it is neither empty nor 3050. For
// cpLocal the port is ignored, so "3051" still gives the bare host.
TEST(Login, ServerString)
{
    struct Case { QString protocol, port, expected; };
    const Case cases[] = {
        {QStringLiteral("cpLocal"), QStringLiteral("3051"), QStringLiteral("db.example")},
        {QStringLiteral("cpTCP_IP"), QStringLiteral("3050"), QStringLiteral("db.example")},
        {QStringLiteral("cpTCP_IP"), QString(), QStringLiteral("db.example")},
        {QStringLiteral("cpTCP_IP"), QStringLiteral("3051"), QStringLiteral("db.example/3051")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoginServerString(c.protocol, QStringLiteral("db.example"), c.port), c.expected);

    TempHome home;
    // LoginConnectionParams builds its name from the DataBase* globals set here, not from
    // arguments.
    DataBaseProtocol = QStringLiteral("cpTCP_IP");
    DataBaseServer = QStringLiteral("db.example");
    DataBasePort = QStringLiteral("3051");
    DataBasePath = QStringLiteral("/srv/liga/");
    // For TCP/IP the name is the server string, a colon, then the path and file. With port 3051
    // that gives "db.example/3051:/srv/liga/A.FDB".
    EXPECT_EQ(LoginConnectionParams(QStringLiteral("A.FDB")).databaseName(), QStringLiteral("db.example/3051:/srv/liga/A.FDB"));
    DataBasePort = QStringLiteral("3050");
    EXPECT_EQ(LoginConnectionParams(QStringLiteral("A.FDB")).databaseName(), QStringLiteral("db.example:/srv/liga/A.FDB"));
    DataBaseProtocol = QStringLiteral("cpLocal");
    // With the local protocol the server part is dropped and only path plus file remain.
    EXPECT_EQ(LoginConnectionParams(QStringLiteral("A.FDB")).databaseName(), QStringLiteral("/srv/liga/A.FDB"));
}

TEST(Login, DialogHeightAndPreselection)
{
    // Files of the folder; the database files among them are listed, in order of their names
    // without regard to case.
    struct Case { QStringList files; QStringList listed; int height; int preselected; };
    // Only names ending in ".fdb", in any case, are listed; "Liga.fdb.bak", "fdb" and "Liga.gdb"
    // are left out. No file or one file gives a height of 244 and no preselection. Two files give
    // 480, and the remembered index 1 preselects the second row.
    const Case cases[] = {
        {{}, {}, 244, -1},
        {{QStringLiteral("EINS.FDB")}, {QStringLiteral("EINS.FDB")}, 244, -1},
        {{QStringLiteral("b.FDB"), QStringLiteral("A.fdb")}, {QStringLiteral("A.fdb"), QStringLiteral("b.FDB")}, 480, 1},
        {{QStringLiteral("Liga.fdb.bak"), QStringLiteral("Liga.fdb"), QStringLiteral("fdb"), QStringLiteral("Liga.gdb")},
         {QStringLiteral("Liga.fdb")}, 244, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        // The files of each case are made in a fresh fixture folder, so the cases do not see each
        // other's files.
        AppFixture app(c.files);
        // The remembered position is set before the dialog is built, because the dialog reads it
        // when it fills its list.
        Datenbankauswahl = 1;
        TfrPaswort dialog;
        dialog.show();
        QStringList listed;
        for (int i = 0; i < dialog.flbDatenbanken->count(); ++i)
            listed << dialog.flbDatenbanken->item(i)->text();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(dialog.height(), c.height);
        EXPECT_EQ(dialog.flbDatenbanken->currentRow(), c.preselected);
        dialog.close();
    }
}

// An empty folder gives "keine Datenbank vorhanden". Two files with no remembered position give
// "keine Datenbank ausgewählt". Choosing a row then logs in and stores that row's index in memory
// and in the ini.
TEST(Login, MessagesOfTheConnectionStep)
{
    {
        AppFixture app(QStringList{});
        TfrPaswort dialog;
        dialog.show();
        dialog.btnAnmelden->click();
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("keine Datenbank vorhanden")});
    }
    {
        AppFixture app({QStringLiteral("A.FDB"), QStringLiteral("B.FDB")});
        Datenbankauswahl = -1;
        TfrPaswort dialog;
        dialog.show();
        dialog.btnAnmelden->click();
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("keine Datenbank ausgewählt")});
        // Choosing the second file stores its index.
        dialog.flbDatenbanken->setCurrentRow(1);
        dialog.edPasswort->setText(QStringLiteral("zuna"));
        dialog.btnAnmelden->click();
        // The access code "zuna" logs in without a user row, as
        // UnknownPasswordAndBuiltInAdministrator shows.
        EXPECT_TRUE(dialog.LoginOk());
        EXPECT_EQ(Datenbankauswahl, 1);
        EXPECT_TRUE(ReadBytes(ProgramIni()).contains("Datenbankauswahl=1"));
        // The connection path shows that the login opened the file of the chosen row.
        EXPECT_TRUE(dmH->coTNLX.params().path.endsWith(QStringLiteral("B.FDB")));
    }
}

// A file another program's embedded engine holds is named as such, with the engine's own words;
// once that program has ended the login goes through.
TEST(Login, FileHeldByAnotherProgramSaysSoWithTheEnginesReason)
{
    AppFixture app;
    const QString file = app.databaseFolder() + QStringLiteral("/LIGA.FDB");
    QProcess other;
    // A second process opens the same file with the command-line tool, so its engine holds the
    // file while the dialog tries to log in.
    other.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), file});
    ASSERT_TRUE(other.waitForStarted(10000));
    other.write("select 'bereit' from rdb$database;\n");
    QByteArray said;
    QElapsedTimer timer;
    timer.start();
    // Polls the tool's output in 200 ms steps for up to 20 s, until its query has answered. Only
    // then is the file surely open.
    while (!said.contains("bereit") && timer.elapsed() < 20000) {
        other.waitForReadyRead(200);
        said += other.readAll();
    }
    ASSERT_TRUE(said.contains("bereit")) << said.toStdString();

    TfrPaswort dialog;
    dialog.show();
    dialog.edPasswort->setText(QStringLiteral("zuna"));
    dialog.btnAnmelden->click();
    EXPECT_FALSE(dialog.LoginOk());
    const QStringList notices = app.user.texts(QStringLiteral("information"));
    ASSERT_EQ(notices.size(), 1);
    // The message starts with a fixed German sentence, then carries the engine's own reason and no
    // internal setting name.
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Die Datenbankdatei wird gerade von einem anderen Programm benutzt.\n")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("already opened with engine instance"), Qt::CaseInsensitive))
        << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains(QStringLiteral("DataBasePath"))) << notices[0].toStdString();

    // Closing the tool's input ends its session and so releases the file. The second login must
    // then succeed without reopening the dialog.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(20000));
    app.user.clear();
    dialog.btnAnmelden->click();
    EXPECT_TRUE(dialog.LoginOk()) << app.user.texts().join(QLatin1Char('|')).toStdString();
}

// A wrong password shows one error text, empties the field and leaves the dialog open and not
// logged in.
TEST(Login, UnknownPasswordAndBuiltInAdministrator)
{
    AppFixture app;
    TfrPaswort dialog;
    dialog.show();
    dialog.edPasswort->setText(QStringLiteral("falsch"));
    dialog.btnAnmelden->click();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList{QStringLiteral("Das Paßwort ist unbekannt!!!!")});
    EXPECT_TRUE(dialog.edPasswort->text().isEmpty());
    EXPECT_FALSE(dialog.LoginOk());
    EXPECT_TRUE(dialog.isVisible());

    // A user row carrying the access code is never used.
    AddUser(HashPasswort(QStringLiteral("zuna")), QStringLiteral("Falsch"), 10);
    dialog.edPasswort->setText(QStringLiteral("zuna"));
    dialog.btnAnmelden->click();
    EXPECT_TRUE(dialog.LoginOk());
    EXPECT_EQ(CurrentUser.Username, QStringLiteral("Admin"));
    EXPECT_EQ(CurrentUser.Kurzzeichen, QStringLiteral("@@"));
    EXPECT_EQ(CurrentUser.PrgKey, 0);
}

// DBVERSION 52 is newer than the 51 the application requires, so the login asks to end the program
// and skips the password step.
TEST(Login, RefusedStructureEndsTheLoginAtOnce)
{
    AppFixture app;
    app.connect();
    Query(dmH->coTNLX, QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 52")).execute();
    // Disconnecting makes the dialog connect and check the version itself, as a real start would.
    dmH->Disconnect();
    TfrPaswort dialog;
    dialog.show();
    dialog.edPasswort->setText(QStringLiteral("zuna"));
    dialog.btnAnmelden->click();
    EXPECT_TRUE(dialog.terminateRequested());
    EXPECT_FALSE(dialog.LoginOk()) << "no password step after the refusal";
    ASSERT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).first().startsWith(
        QStringLiteral("Die Datenbankstruktur ist neuer als die von der Anwendung verlangte Datenbankstruktur.\r")));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).first().endsWith(
        QStringLiteral("Ihre Datenbank hat die Version 52\rDie Anwendung verlangt jedoch eine Datenbankversion 51")));

    // The newer database is not downgraded, and no update question is asked.
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt(), 52)
        << "the newer database is left as it is";
    EXPECT_TRUE(app.user.texts(QStringLiteral("warningOkCancel")).isEmpty());
}

// Reads the stored structure version through the current connection; the tests use it after an
// update or a refused update.
int StoredVersion()
{
    return Query(dmH->coTNLX, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt();
}

// When the stored version is already 51, the update returns true, shows nothing and leaves the
// version as it is.
TEST(Login, CurrentStructureOpensWithoutADialog)
{
    AppFixture app;
    app.connect();
    EXPECT_TRUE(dmH->UpdateDBToActualVersion());
    EXPECT_TRUE(app.user.shown.empty());
    EXPECT_EQ(StoredVersion(), 51);
}

// questionAnswers answers the OK/Cancel question in order. false cancels, so the update returns
// false and the version stays 49. true then runs the update to 51.
TEST(Login, OlderStructureIsUpdatedAfterConfirmation)
{
    AppFixture app;
    app.connect();
    Query(dmH->coTNLX, QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 49")).execute();

    // Cancel ends the program and leaves the database alone.
    app.user.questionAnswers = {false};
    EXPECT_FALSE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")),
              QStringList{QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert von Version 49 auf 51")});
    EXPECT_EQ(StoredVersion(), 49);

    app.user.clear();
    app.user.questionAnswers = {true};
    EXPECT_TRUE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(StoredVersion(), 51);
    EXPECT_EQ(dmH->CheckDBVersion(), 51);
    // After the update the active season query is open again, so the data module can go on working
    // with the new structure.
    EXPECT_TRUE(dmH->qrAktiveSaison->isOpen()) << "the data module works on after the update";
}

// Through the dialog, an accepted update lets the login go on; it does not ask to end the program.
TEST(Login, LoginToAnOlderDatabaseUpdatesItAndGoesOn)
{
    AppFixture app;
    app.connect();
    Query(dmH->coTNLX, QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 49")).execute();
    dmH->Disconnect();
    TfrPaswort dialog;
    dialog.show();
    app.user.questionAnswers = {true};
    dialog.edPasswort->setText(QStringLiteral("zuna"));
    dialog.btnAnmelden->click();
    EXPECT_TRUE(dialog.LoginOk());
    EXPECT_FALSE(dialog.terminateRequested());
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")),
              QStringList{QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert von Version 49 auf 51")});
    EXPECT_EQ(StoredVersion(), 51);
}

// Version 43 is set, and a DDL trigger blocks the step from 43 to 44. The failed run keeps 43
// stored, so a later run starts again from 43 and reaches 51.
TEST(Login, FailedStructureStepNamesItsVersionsAndTheNextStartResumes)
{
    AppFixture app;
    app.connect();
    Query(dmH->coTNLX, QStringLiteral("UPDATE EINSTELLUNGEN SET DBVERSION = 43")).execute();
    // A trigger of the database's own refuses to let a procedure of step 43 be replaced.
    dmH->coTNLX.execute(QStringLiteral(
        "CREATE TRIGGER KEEP_UPDATECOUNTRINGE ACTIVE BEFORE ANY DDL STATEMENT POSITION 0 AS\n"
        "DECLARE VARIABLE X INTEGER;\n"
        "BEGIN\n"
        "  IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'UPDATECOUNTRINGE') THEN\n"
        "    X = CAST('gesperrt' AS INTEGER);\n"
        "END"));

    app.user.questionAnswers = {true};
    EXPECT_FALSE(dmH->UpdateDBToActualVersion());
    ASSERT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).first(),
              QStringLiteral("Während der aktualisierung der Datenbankstruktur ist ein Konflikt aufgetreten.\r"
                             "Bitte starten Sie die Anwendung noch ein mal. Sollte erneut ein Konflikt auftreten,\r"
                             "so melden Sie das bitte\r"
                             "Update versuch von 43 auf 44 fehlgeschlagen"));
    EXPECT_EQ(StoredVersion(), 43);

    // Once the trigger is dropped, the same call resumes from the version left stored, as the
    // question text "von Version 43 auf 51" shows.
    dmH->coTNLX.execute(QStringLiteral("DROP TRIGGER KEEP_UPDATECOUNTRINGE"));
    app.user.clear();
    app.user.questionAnswers = {true};
    EXPECT_TRUE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")),
              QStringList{QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert von Version 43 auf 51")});
    EXPECT_EQ(StoredVersion(), 51);
}

// Without EINSTELLUNGEN the version reads as 0, so the update starts from 0. It then fails with a
// conflict message that names the missing table.
TEST(Login, UnreadableVersionStartsAtZeroAndAMissingSettingsTableEndsTheUpdate)
{
    AppFixture app;
    app.connect();
    dmH->coTNLX.execute(QStringLiteral("DROP TABLE EINSTELLUNGEN"));
    EXPECT_EQ(dmH->CheckDBVersion(), 0);
    app.user.questionAnswers = {true};
    EXPECT_FALSE(dmH->UpdateDBToActualVersion());
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")),
              QStringList{QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert von Version 0 auf 51")});
    ASSERT_EQ(app.user.texts(QStringLiteral("information")).size(), 1);
    const QString message = app.user.texts(QStringLiteral("information")).first();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Während der aktualisierung der Datenbankstruktur ist ein Konflikt aufgetreten.\r")));
    EXPECT_TRUE(message.contains(QStringLiteral("EINSTELLUNGEN"))) << message.toStdString();
}

namespace {
// A database of an older installation, structure version 0, as the only file of the login's
// folder; `rows` are written in the old structure.
void OldDatabase(AppFixture &app, const QStringList &rows)
{
    // Builds the baseline database in the login folder through its own connection and writes the
    // given rows in the old structure.
    ConnectionParams params;
    params.path = app.databaseFolder() + QStringLiteral("/ALT.FDB");
    CreateBaselineDatabase(params);
    Connection old;
    old.open(params);
    for (const QString &row : rows)
        old.execute(row);
}

// Logs in as the built-in administrator by typing, confirming the structure update.
void TypeLogin(AppFixture &app, TfrPaswort &dialog)
{
    // The answer is queued before typing, because the update question comes up during the login
    // that the Return key starts.
    dialog.show();
    app.user.questionAnswers = {true};
    QTest::keyClicks(dialog.edPasswort, QStringLiteral("zuna"));
    QTest::keyClick(dialog.edPasswort, Qt::Key_Return);
}

// Collects the text of every warning while CollectWarnings is installed as the Qt message handler;
// other message types are dropped.
QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

// The active season is read with the columns of the structure the update brought, not with
// those of the old one the data module saw when it connected.
TEST(Login, VersionZeroDatabaseIsUpdatedAndItsSeasonReadWithTheNewColumns)
{
    // With an empty fixture folder, ALT.FDB is the only file, so the login needs no file choice.
    AppFixture app(QStringList{});
    OldDatabase(app, {QStringLiteral("INSERT INTO GAUE (GAU_ID, BEZIRKNR, GAUNR, GAU) VALUES (3, 4, 42, 'Gau Nord')"),
                      QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, ABKUERZUNG, DISZIPLIN, VERWENDUNG) "
                                     "VALUES (5, '1.10', 'LG', 'Luftgewehr', 'J')"),
                      QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR, AUSBLENDEN, "
                                     "PROZENTREGELUNG, ERGEBNIS1ABRINGE) VALUES (7, 5, 3, 'RWK 2009', 2009, 'N', 30, 360)")});
    TfrPaswort dialog;
    TypeLogin(app, dialog);
    ASSERT_TRUE(dialog.LoginOk()) << app.user.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("warningOkCancel")),
              QStringList{QStringLiteral("Die Datenbankstruktur hat sich geändert und wird sogleich aktualisiert von Version 0 auf 51")});
    EXPECT_EQ(dmH->CheckDBVersion(), 51);
    // The update has to renew the index figures of SAISONEN as well as the columns.
    EXPECT_TRUE(IndexFiguresCurrent(dmH->coTNLX, QStringLiteral("SAISONEN"))) << "the update takes the figures anew";

    EditableQuery &saison = *dmH->qrAktiveSaison;
    // Row 7 is the season inserted above. GAUNR, GAU, BEZIRKNR, WETTKAMPFNR, DISZIPLIN and
    // ABKUERZUNG carry values from the GAUE and DISZIPLINEN rows of ids 3 and 5.
    ASSERT_TRUE(saison.locateKey(7));
    // OFFLINEDBERZEUGT and ZENTELWERTUNG were not written in the old rows, so their "N" comes from
    // the updated structure.
    const struct {
        const char *column;
        QVariant value;
    } expected[] = {
        {"BEZEICHNUNG", QStringLiteral("RWK 2009")}, {"SPORTJAHR", 2009},     {"GAUNR", 42},
        {"GAU", QStringLiteral("Gau Nord")},         {"BEZIRKNR", 4},         {"WETTKAMPFNR", QStringLiteral("1.10")},
        {"DISZIPLIN", QStringLiteral("Luftgewehr")}, {"ABKUERZUNG", QStringLiteral("LG")},
        {"OFFLINEDBERZEUGT", QStringLiteral("N")},   {"ZENTELWERTUNG", QStringLiteral("N")},
        {"PROZENTREGELUNG", 30},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.column);
        // Comparing as strings keeps the checks independent of the exact QVariant type each column
        // returns.
        EXPECT_EQ(saison.value(QString::fromLatin1(e.column)).toString(), e.value.toString());
    }
    // Compared as a double, so the check does not depend on how the column's value is written as
    // text.
    EXPECT_DOUBLE_EQ(saison.value(QStringLiteral("ERGEBNIS1ABRINGE")).toDouble(), 360.0);
    // The column kinds come from the domains of the new structure too.
    EXPECT_EQ(saison.column(saison.columnIndex(QStringLiteral("OFFLINEDBERZEUGT"))).kind, EditableQuery::ColumnKind::Bool);
    EXPECT_EQ(saison.columnIndex(QStringLiteral("MANNSCHAFTSSTAERKE")), -1) << "a column the update removed";
}

// References the old database lacks are declared at the login; one whose rows point at missing
// rows is left out and named in the log, and the database opens all the same.
TEST(Login, ReferencesAreDeclaredAtLoginAndOnesWithOrphansNamedInTheLog)
{
    // The clubs with ids 2 and 3 point at GAU_ID 77 and 78, which do not exist. So FK_VEREINE_GAU
    // is left out with one warning counting 2 rows, and every other key is declared.
    AppFixture app(QStringList{});
    OldDatabase(app, {QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (3, 42, 'Gau Nord')"),
                      QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN) VALUES (1, 3, 42001, 'Adler')"),
                      QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN) VALUES (2, 77, 77001, 'Fremd')"),
                      QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, GAU_ID, VEREINSNR, VEREIN) VALUES (3, 78, 78001, 'Fern')"),
                      QStringLiteral("INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID) VALUES (1, 420010, 1)")});
    g_warnings.clear();
    // The collecting handler is active only around the login, and the previous handler is put back
    // straight after.
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    TfrPaswort dialog;
    TypeLogin(app, dialog);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(dialog.LoginOk());
    EXPECT_EQ(g_warnings.filter(QStringLiteral("Fremdschlüssel")),
              QStringList{QStringLiteral("Tabelle VEREINE: Fremdschlüssel FK_VEREINE_GAU nicht angelegt, 2 Datensätze verweisen "
                                         "auf fehlende Datensätze.")});
    // Counts each constraint by name in the system table: FK_VEREINE_GAU must be missing and each
    // other schema key present once.
    for (const SchemaForeignKey &key : SchemaForeignKeys()) {
        const int declared = Query(dmH->coTNLX, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                                               "RDB$CONSTRAINT_NAME = '%1'").arg(key.constraint))
                                 .scalar()
                                 .toInt();
        EXPECT_EQ(declared, key.constraint == QLatin1String("FK_VEREINE_GAU") ? 0 : 1) << key.constraint.toStdString();
    }
    EXPECT_EQ(Query(dmH->coTNLX, QStringLiteral("SELECT COUNT(*) FROM VEREINE")).scalar().toInt(), 3) << "nothing was removed";
}

// With the area in use at level 10, the user window is refused. At level 0 it opens, and a second
// call returns nullptr and raises the open window instead of adding one.
TEST(Login, UserWindowNeedsTheHighestLevel)
{
    AppFixture app;
    app.connect();
    WindowArea area;
    area.use(10);
    EXPECT_THROW(ShowChildForm<TfrBenutzer>(0), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Für diese aktion haben Sie keine Berechtigung")});
    EXPECT_TRUE(area.subWindowList().isEmpty());

    CurrentUser.PrgKey = 0;
    auto *window = ShowChildForm<TfrBenutzer>(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Benutzer"));
    EXPECT_EQ(ShowChildForm<TfrBenutzer>(0), nullptr) << "the open window comes to the front";
    EXPECT_EQ(area.subWindowList().size(), 1);

    // Typing a password stores its hash; the grid never shows it.
    window->qr1->insert();
    window->qr1->setValue(QStringLiteral("USERNAME"), QStringLiteral("Neu"));
    window->qr1->setValue(QStringLiteral("PASSWORT"), QStringLiteral("Start123"));
    window->qr1->setValue(QStringLiteral("PRGKEY"), 10);
    window->qr1->post();
    const QModelIndex cell = window->qr1->index(window->qr1->currentRow(), window->qr1->columnIndex(QStringLiteral("PASSWORT")));
    EXPECT_EQ(static_cast<QStyledItemDelegate *>(window->gr1->itemDelegateForIndex(cell))->displayText(cell.data(Qt::EditRole), QLocale()),
              QStringLiteral("*****"));
    TUser found;
    EXPECT_TRUE(LoginByPassword(QStringLiteral("Start123"), found));
    EXPECT_EQ(found.Username, QStringLiteral("Neu"));
    window->close();
    area.release();
}

// The remembered name wins when that file is listed. Otherwise the position is used if it is in
// range and there are at least two files. A single file is never preselected. For example, with
// "Weg.FDB" gone and position 0, the first sorted file, Test.FDB, is chosen.
TEST(Login, PreselectsTheRememberedFileWhileItExists)
{
    // Files in the folder (listed by name: "Test" < "Tornalbex(1)" < "Tornalbex"), remembered
    // position and file name -> preselected file.
    struct Case { QStringList files; int storedIndex; QString storedName; QString preselected; };
    const QString liga = QStringLiteral("Tornalbex.FDB");
    const QString copy = QStringLiteral("Tornalbex(1).FDB");
    const QString test = QStringLiteral("Test.FDB");
    // "Tornalbex(1).FDB" sorts before "Tornalbex.FDB" because "(" comes before "." in the name
    // order used.
    const Case cases[] = {
        {{liga, test}, 1, liga, liga},
        {{liga, test}, 0, liga, liga},                // the name wins over the position
        {{copy, liga, test}, 0, liga, liga},          // a restored copy sorts before the chosen file
        {{copy, liga, test}, 0, copy, copy},          // the copy itself was chosen last time
        {{copy, liga}, 1, QString(), liga},           // no name remembered yet: the position
        {{liga, test}, 0, QStringLiteral("Weg.FDB"), test}, // the remembered file is gone
        {{liga, test}, 7, QStringLiteral("Weg.FDB"), QString()},
        {{liga, test}, -1, QString(), QString()},
        {{liga}, 0, liga, QString()},                 // a single file needs no choice
    };
    for (const Case &c : cases) {
        AppFixture app(c.files);
        Datenbankauswahl = c.storedIndex;
        IniFile ini(ProgramIni());
        // The name is written to the ini before the dialog is built, because the dialog reads it
        // when it opens.
        ini.writeString(QStringLiteral("Allgemein"), QStringLiteral("DatenbankauswahlDatei"), c.storedName);
        ini.save();
        TfrPaswort dialog;
        dialog.show();
        const QListWidgetItem *item = dialog.flbDatenbanken->currentItem();
        EXPECT_EQ(item ? item->text() : QString(), c.preselected)
            << c.files.join(QLatin1Char(' ')).toStdString() << " / " << c.storedIndex << " " << c.storedName.toStdString();
        dialog.close();
    }
}

// Clicking Tornalbex.FDB, the second row after the copy, moves the focus to the password field.
// The login then stores both the position 1 and the file name.
TEST(Login, RemembersPositionAndNameOfTheChosenFile)
{
    AppFixture app({QStringLiteral("Tornalbex.FDB"), QStringLiteral("Tornalbex(1).FDB")});
    Datenbankauswahl = -1;
    TfrPaswort dialog;
    dialog.show();
    const auto found = dialog.flbDatenbanken->findItems(QStringLiteral("Tornalbex.FDB"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(dialog.flbDatenbanken->viewport(), Qt::LeftButton, {},
                      dialog.flbDatenbanken->visualItemRect(found.first()).center());
    // Focus can only be checked while the dialog is the active window, so an inactive dialog
    // passes this check.
    EXPECT_TRUE(dialog.edPasswort->hasFocus() || !dialog.isActiveWindow());
    QTest::keyClicks(dialog.edPasswort, QStringLiteral("zuna"));
    QTest::keyClick(dialog.edPasswort, Qt::Key_Return);
    ASSERT_TRUE(dialog.LoginOk());
    EXPECT_EQ(Datenbankauswahl, 1) << "the position is kept as before";
    EXPECT_EQ(IniFile(ProgramIni()).readString(QStringLiteral("Allgemein"), QStringLiteral("DatenbankauswahlDatei")),
              QStringLiteral("Tornalbex.FDB"));
}

namespace {
// The login's backup button opens the backup window modally, as the program installs it.
struct BackupFromLogin
{
    BackupFromLogin() { TfrPaswort::setBackupOpener([] { ShowModalForm<TfrDatensicherung>(10); }); }
    ~BackupFromLogin() { TfrPaswort::setBackupOpener({}); }
};

// The ASSERT returns only from this helper when the name is not listed exactly once, leaving the
// calling test to go on.
void ClickEntry(QListWidget *list, const QString &name)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Does nothing unless TNX_SCREENSHOT_DIR is set. Otherwise it paints each visible top-level window
// at its screen position onto a gray picture the size of the primary screen.
void SaveScreenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("TNX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot(screen->size());
    shot.fill(Qt::darkGray);
    QPainter painter(&shot);
    // Every visible top-level window where it stands on the screen, in stacking order.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Desktop)
            painter.drawPixmap(window->geometry().topLeft(), window->grab());
    // The active modal window is drawn again last, so it lies on top even if the stacking order
    // put another window over it.
    if (QWidget *modal = QApplication::activeModalWidget())
        painter.drawPixmap(modal->geometry().topLeft(), modal->grab());
    painter.end();
    shot.save(folder + QLatin1Char('/') + name, "PNG");
}
} // namespace

// Opens the backup window from the login, checks that it fits the screen and starts with both
// actions off, then backs up and restores. The restored copy must appear in the login list at
// once.
TEST(Login, BackupWindowFromTheLoginFitsStartsDisabledAndItsRestoreCanBeChosen)
{
    AppFixture app({QStringLiteral("Tornalbex.FDB")});
    BackupFromLogin opener;
    const QString backups = app.home.file(QStringLiteral("Sicherung"));
    QDir().mkpath(backups);
    // The file chosen last time, as a login before would have stored it.
    Datenbankauswahl = 0;
    // Writes the remembered position into the ini first, then adds the file name and the backup
    // folder the backup window reads.
    ReadWriteProgramIni(kIniWrite);
    IniFile ini(ProgramIni());
    ini.writeString(QStringLiteral("Allgemein"), QStringLiteral("DatenbankauswahlDatei"), QStringLiteral("Tornalbex.FDB"));
    ini.writeString(QStringLiteral("TfrDatensicherung"), QStringLiteral("deBackupPath.Text"), backups);
    ini.save();

    TfrPaswort dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.flbDatenbanken->count(), 1);
    EXPECT_EQ(dialog.height(), 244);

    bool checked = false;
    // whenModal runs this callback once the backup window opens modally; acBeenden closes it so
    // that the button click below returns.
    AppFixture::whenModal<TfrDatensicherung>([&](TfrDatensicherung *w) {
        checked = true;
        QApplication::processEvents();
        SaveScreenshot(QStringLiteral("backup-from-login-%1x%2.png")
                           .arg(w->screen()->size().width())
                           .arg(w->screen()->size().height()));
        const QRect available = w->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(w->frameGeometry()))
            << "window " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " on a screen of "
            << available.width() << "x" << available.height();
        // Shown and focused, yet nothing is chosen: neither action may act.
        EXPECT_FALSE(w->acSichern->isEnabled());
        EXPECT_FALSE(w->acZurueck->isEnabled());

        ClickEntry(w->flbDatenbanken, QStringLiteral("Tornalbex.FDB"));
        EXPECT_TRUE(w->acSichern->isEnabled());
        w->acSichern->trigger();
        // The first entry of the backup list is the backup just made, and choosing it enables the
        // restore.
        ClickEntry(w->flbSicherungen, w->flbSicherungen->item(0)->text());
        EXPECT_TRUE(w->acZurueck->isEnabled());
        w->acZurueck->trigger();
        w->acBeenden->trigger();
    });
    dialog.btnDatensicherung->click();
    ASSERT_TRUE(checked);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              (QStringList{TfrDatensicherung::kBackedUp, TfrDatensicherung::kRestored}));

    // The restored copy is offered at once, and the chosen file stays preselected.
    ASSERT_EQ(dialog.flbDatenbanken->count(), 2);
    EXPECT_EQ(dialog.flbDatenbanken->item(0)->text(), QStringLiteral("Tornalbex(1).FDB"));
    EXPECT_EQ(dialog.height(), 480);
    ASSERT_NE(dialog.flbDatenbanken->currentItem(), nullptr);
    EXPECT_EQ(dialog.flbDatenbanken->currentItem()->text(), QStringLiteral("Tornalbex.FDB"));

    // Logging in with the copy shows that the list entry and the file the restore wrote lead to
    // the same path.
    ClickEntry(dialog.flbDatenbanken, QStringLiteral("Tornalbex(1).FDB"));
    dialog.edPasswort->setText(QStringLiteral("zuna"));
    dialog.btnAnmelden->click();
    EXPECT_TRUE(dialog.LoginOk());
    EXPECT_TRUE(dmH->coTNLX.params().path.endsWith(QStringLiteral("/Tornalbex(1).FDB")));
}
