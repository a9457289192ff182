/*
 * Tests TfrLeereDatenbank, which builds a new database beside the open one: it exports the
 * structure to an extract file, creates the new file, runs the statements and logs them in moLog,
 * and optionally copies the master data. SetUp fills the open database with a season that is both
 * active and flagged as offline-created, a league, a group, two clubs with teams, a match, a pass,
 * a user and a generator value, so each test can tell what was carried over. build runs the
 * builder directly and opens the result through a new Connection. The window tests click tool bar
 * buttons and read the bold step in lbSchritte.
 */
#include "AppFixture.h"
#include "LeagueData.h"
#include "LeereDatenbank.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Report.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {
class EmptyDatabaseBuilder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        const int saison = data.saison(QStringLiteral("Herbst"), 2025);
        data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J'"));
        data.exec(QStringLiteral("UPDATE EINSTELLUNGEN SET ACTIVESAISON_ID = :P1"), {saison});
        const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        const int gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
        // The apostrophe in the name must come through the copy unchanged.
        const int a = data.mannschaft(gruppe, data.verein(7001, QStringLiteral("Adler's")), 1);
        const int b = data.mannschaft(gruppe, data.verein(7002, QStringLiteral("Bären")), 1);
        data.wettkampf(gruppe, 1, QDate(2025, 10, 1), a, b);
        data.pass(70011, a, QStringLiteral("Müller"), QStringLiteral("Jörg"));
        data.exec(QStringLiteral("INSERT INTO BENUTZER (BENUTZERID, PASSWORT, USERNAME, PRGKEY) VALUES (GEN_ID(GEN_BENUTZER_ID, 1), 'x', 'Karl', 10)"));
        // Generator values are expected to match in the new database whether or not master data is
        // copied.
        data.exec(QStringLiteral("SET GENERATOR GEN_PASS_ID TO 500"));
    }

    // Runs the builder and opens the new database.
    std::unique_ptr<Connection> build(bool stammdaten)
    {
        TfrLeereDatenbank window;
        window.cbStammdaten->setChecked(stammdaten);
        window.NeueDatenbankAnlegen();
        // The log is kept before the window is destroyed at the end of build.
        log = window.moLog->toPlainText();
        EXPECT_FALSE(QFile::exists(window.extractFile())) << "the extract is removed";
        ConnectionParams params;
        params.path = window.newDatabasePath();
        auto db = std::make_unique<Connection>();
        db->open(params);
        return db;
    }

    static int count(Connection &db, const QString &table)
    {
        return Query(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).scalar().toInt();
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    QString log;
};
} // namespace

TEST_F(EmptyDatabaseBuilder, ProposedNameIsUniqueBesideTheOpenFile)
{
    // A file of the default name already lies in the folder, so the proposal gets the suffix (1).
    WriteBytes(app.databaseFolder() + QStringLiteral("/LIGA_Neu.FDB"), "x");
    TfrLeereDatenbank window;
    EXPECT_EQ(window.edDateiname->text(), QStringLiteral("LIGA_Neu(1).FDB"));
    EXPECT_EQ(window.newDatabasePath(), app.databaseFolder() + QStringLiteral("/LIGA_Neu(1).FDB"));
    window.edDateiname->setText(QStringLiteral("anders.FDB"));
    // The path is fixed when the window is constructed, so later edits of the name field are
    // ignored.
    EXPECT_EQ(window.newDatabasePath(), app.databaseFolder() + QStringLiteral("/LIGA_Neu(1).FDB"))
        << "the name proposed at opening is the one used";
}

TEST_F(EmptyDatabaseBuilder, WithMasterDataCopiesItAndResetsTheCompanionFlag)
{
    auto db = build(true);
    EXPECT_EQ(count(*db, QStringLiteral("SAISONEN")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("VEREINE")), 2);
    EXPECT_EQ(count(*db, QStringLiteral("LIGENGRUPPEN")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("PASS")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("EINSTELLUNGEN")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("MANNSCHAFTEN")), 0) << "teams start empty";
    EXPECT_EQ(count(*db, QStringLiteral("WETTKAMPF")), 0) << "the schedule starts empty";
    // The offline-created flag is reset to N in the copy.
    EXPECT_EQ(Query(*db, QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN")).scalar().toString(), QStringLiteral("N"));
    EXPECT_EQ(Query(*db, QStringLiteral("SELECT VEREIN FROM VEREINE WHERE VEREINSNR = 7001")).scalar().toString(),
              QStringLiteral("Adler's"));
    // SCHUETZE reads "Müller, Jörg", name and first name joined.
    EXPECT_EQ(Query(*db, QStringLiteral("SELECT SCHUETZE FROM PASS")).scalar().toString(), QStringLiteral("Müller, Jörg"));
    EXPECT_EQ(db->genId(QStringLiteral("GEN_PASS_ID"), 0), 500);
    EXPECT_EQ(db->genId(QStringLiteral("GEN_WETTKAMPF_ID"), 0), dmH->coTNLX.genId(QStringLiteral("GEN_WETTKAMPF_ID"), 0));
    EXPECT_EQ(Query(*db, QStringLiteral("SELECT DBVERSION FROM EINSTELLUNGEN")).scalar().toInt(), 51);
    EXPECT_EQ(Query(*db, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().toInt(),
              Query(*db, QStringLiteral("SELECT SAISON_ID FROM SAISONEN")).scalar().toInt())
        << "the active season is copied with the seasons";
    EXPECT_FALSE(log.contains(QStringLiteral("-------   ERROR   --------"))) << log.toStdString();
}

TEST_F(EmptyDatabaseBuilder, ExtractIsTheOwnersAlone)
{
    TfrLeereDatenbank window;
    ASSERT_TRUE(window.exportStructure(TfrLeereDatenbank::kStammdatenTabellen));
    // Ignoring the user bits, which Qt derives from the current user, only owner read and write
    // remain, so group and others get no access.
    EXPECT_EQ(QFileInfo(window.extractFile()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // Removed by the test, since only the export step ran.
    QFile::remove(window.extractFile());
}

TEST_F(EmptyDatabaseBuilder, WithoutMasterDataOnlyUsersPrintersSettingsAndHelp)
{
    auto db = build(false);
    for (const char *table : {"SAISONEN", "VEREINE", "GAUE", "DISZIPLINEN", "PASS", "LIGEN"})
        EXPECT_EQ(count(*db, QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(count(*db, QStringLiteral("BENUTZER")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("DRUCKER")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("EINSTELLUNGEN")), 1);
    // The active season is left NULL, since no seasons were copied.
    EXPECT_TRUE(Query(*db, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().isNull())
        << "no active season that the new database does not hold";
    EXPECT_EQ(db->genId(QStringLiteral("GEN_PASS_ID"), 0), 500) << "generators keep the open database's values";
}

TEST_F(EmptyDatabaseBuilder, LogIsSavedAndPrinted)
{
    TfrLeereDatenbank window;
    window.moLog->setPlainText(QStringLiteral("Zeile 1\nZeile ä"));
    window.SaveLog();
    const QString path = app.home.file(QStringLiteral("LeereDatenbankFehler.txt"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(), path);
    // The log is saved with CRLF line ends and in an 8-bit encoding, so ä becomes the byte 0xE4.
    EXPECT_EQ(ReadBytes(path), QByteArray("Zeile 1\r\nZeile \xE4\r\n"));

    window.PrintLog();
    // Without a form found for it, printing shows a notice instead.
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).last().startsWith(QStringLiteral("Formular nicht gefunden:\r")));

    // The template reads the log as the variable "file".
    Report report;
    // Loads the template directly to check that it shows the variable "file" and the page count.
    ASSERT_TRUE(report.load(QStringLiteral(TNX_FRREPORTS_DIR "/LeereDatenbankBericht.fr3"))) << report.errorText().toStdString();
    report.setVariable(QStringLiteral("file"), QStringLiteral("------- STATEMENT --------\nCREATE TABLE X"));
    const QString text = report.prepare().text();
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE TABLE X"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
}

namespace {
// The button a user clicks for an action of the window's tool bars.
QWidget *ToolButton(QWidget &window, QAction *action)
{
    // Searches every tool bar; returns nullptr if no bar shows the action.
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(action))
            return button;
    return nullptr;
}

// The step the list highlights.
int ShownStep(const QListWidget &steps)
{
    // -1 if no item is bold. A second bold item after the first turns the result to -2.
    int shown = -1;
    for (int i = 0; i < steps.count(); ++i)
        if (steps.item(i)->font().bold())
            shown = shown < 0 ? i : -2;
    return shown;
}
} // namespace

TEST_F(EmptyDatabaseBuilder, TheToolBarBuildsOnceAndTheWindowShowsTheStepsAndTheLog)
{
    TfrLeereDatenbank window;
    window.show();
    EXPECT_EQ(ShownStep(*window.lbSchritte), 0);
    QWidget *button = ToolButton(window, window.acNeueDatenbank);
    ASSERT_NE(button, nullptr);
    // Clicking the button sends the action through the UI, as a user would.
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(ShownStep(*window.lbSchritte), 3) << "Ende";
    EXPECT_FALSE(window.acNeueDatenbank->isEnabled()) << "a second attempt needs a new window";
    // The busy cursor is restored at the end.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.moLog->toPlainText().contains(QStringLiteral("CREATE TABLE PASS"))) << "the build's statements";
    EXPECT_TRUE(QFile::exists(window.newDatabasePath()));
    EXPECT_FALSE(QFile::exists(window.extractFile()));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
}

TEST_F(EmptyDatabaseBuilder, AFileThatCannotBeCreatedStandsInTheLog)
{
    TfrLeereDatenbank window;
    window.show();
    // A foreign file already occupies the target path, so creating the database fails.
    WriteBytes(window.newDatabasePath(), "fremd");
    QTest::mouseClick(ToolButton(window, window.acNeueDatenbank), Qt::LeftButton);

    EXPECT_EQ(ShownStep(*window.lbSchritte), 2) << "the build went on, but not to its end";
    const QString log = window.moLog->toPlainText();
    EXPECT_TRUE(log.contains(QFileInfo(window.newDatabasePath()).fileName())) << log.toStdString();
    // The foreign file is left untouched and named in the log and in the one notice.
    EXPECT_EQ(ReadBytes(window.newDatabasePath()), QByteArray("fremd"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Die neue Datenbank ist unvollständig: 1 Anweisungen sind fehlgeschlagen. "
                                         "Die Datei %1 wurde nicht entfernt; das Protokoll zeigt die Fehler.")
                              .arg(window.newDatabasePath())});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The database folder on a disk that runs full during the build: the statements that failed stand
// in the log, the new file does not stay to be offered at the next login, and the notice says why.
TEST(EmptyDatabaseBuilderOnAFullDisk, RemovesTheIncompleteFileAndSaysSo)
{
    // The room beside the open database: too little for the new file's first pages, or for its
    // tables once their statements run.
    for (const int room : {1400, 3000}) {
    SCOPED_TRACE(std::to_string(room) + " KiB");
    AppFixture app;
    const QString folder = app.databaseFolder();
    const QByteArray database = ReadBytes(folder + QStringLiteral("/LIGA.FDB"));
    // The small disk holds the database plus room KiB. The database is read before the disk is set
    // up and written onto it afterwards.
    SmallTmpfs disk(folder, int(database.size() / 1024) + room);
    ASSERT_TRUE(disk.mounted()) << disk.reason().toStdString();
    WriteBytes(folder + QStringLiteral("/LIGA.FDB"), database);
    app.connect();
    {
        TfrLeereDatenbank window;
        window.show();
        QTest::mouseClick(ToolButton(window, window.acNeueDatenbank), Qt::LeftButton);

        EXPECT_EQ(ShownStep(*window.lbSchritte), 2) << "not \"Ende\"";
        const QString log = window.moLog->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("-------   ERROR   --------"))
                    || log.contains(QStringLiteral("Die Datenbank konnte nicht angelegt werden:")))
            << log.left(3000).toStdString();
        // After a failure on a full disk the incomplete file is removed, unlike the foreign file
        // kept above.
        EXPECT_FALSE(QFile::exists(window.newDatabasePath()));
        EXPECT_FALSE(QFile::exists(window.extractFile()));
        const QStringList notices = app.user.texts(QStringLiteral("information"));
        ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Die neue Datenbank ist unvollständig: "))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].endsWith(QStringLiteral(" Anweisungen sind fehlgeschlagen. Die Datei wurde entfernt; das Protokoll zeigt die Fehler.")))
            << notices[0].toStdString();
        // The log stays to be printed.
        EXPECT_TRUE(ToolButton(window, window.acDrucken)->isEnabled());
    }
    // Closed inside the loop body, so the database file is no longer held when the disk and the
    // fixture go out of scope.
    dmH->coTNLX.close();
    }
}

// A close and the log's "Speichern" while the build shows its steps wait for the build: the new
// database is whole, the log is the whole build's, and then the window closes.
TEST_F(EmptyDatabaseBuilder, ACloseDuringTheBuildComesAfterIt)
{
    TfrLeereDatenbank window;
    window.show();
    bool stayed = false;
    bool saveUsable = true;
    int stepAtClose = -1;
    // The first step the build shows lets the event loop run.
    QTimer::singleShot(0, &window, [&] {
        stepAtClose = ShownStep(*window.lbSchritte);
        QTest::mouseClick(ToolButton(window, window.acSpeichern), Qt::LeftButton);
        QTest::mouseClick(ToolButton(window, window.acBeenden), Qt::LeftButton);
        window.close();
        stayed = window.isVisible();
        saveUsable = ToolButton(window, window.acSpeichern)->isEnabled();
    });
    QTest::mouseClick(ToolButton(window, window.acNeueDatenbank), Qt::LeftButton);

    // The build was at step 1 when the close arrived.
    EXPECT_EQ(stepAtClose, 1) << "Struktur exportieren";
    EXPECT_TRUE(stayed) << "the window stays while it builds";
    EXPECT_FALSE(saveUsable);
    // The save was disabled, so no log file was written during the build.
    EXPECT_FALSE(QFile::exists(app.home.file(QStringLiteral("LeereDatenbankFehler.txt")))) << "nothing saved meanwhile";
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(ShownStep(*window.lbSchritte), 3) << "Ende";
    const QString log = window.moLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("CREATE TABLE PASS"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("-------   ERROR   --------"))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(window.extractFile()));

    ConnectionParams params;
    params.path = window.newDatabasePath();
    Connection db;
    db.open(params);
    EXPECT_EQ(count(db, QStringLiteral("SAISONEN")), 1);
    EXPECT_EQ(count(db, QStringLiteral("PASS")), 1);
    EXPECT_EQ(Query(db, QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN")).scalar().toString(), QStringLiteral("N"));
    db.close();

    // Then the close that was asked for; a second build still needs a new window.
    QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.acNeueDatenbank->isEnabled());
}
