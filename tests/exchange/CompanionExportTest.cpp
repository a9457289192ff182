/*
 * Checks building a separate season database from a template, uploading it over FTP, and the
 * export window that drives both steps. Isql reads a built file back through the isql-fb tool, so
 * checks see the values and field types as stored. CompanionExport fills the application's
 * database with one season and writes the template; the plain tests call BuildCompanionDatabase
 * directly. The ExportWindow fixtures open the export window against a local FTP test server and
 * drive it with clicks and canned dialog answers. The season's OFFLINEDBERZEUGT flag ties these
 * together: a successful build sets it to J, and a failed build leaves it at N.
 */
#include "AppFixture.h"
#include "CompanionExport.h"
#include "Errors.h"
#include "ExchangeUpload.h"
#include "ExchangeWindowTest.h"
#include "ExportOfflineMelder.h"
#include "FtpTestServer.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "LeagueRules.h"
#include "NumEdit.h"
#include "Readini.h"
#include "ServerProcess.h"
#include "UploadFailures.h"
#include "Wettkampfplan.h"
#include "WindowOpeners.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Rows of a query as isql-fb prints them with SET LIST ON: one map per row.
QList<QMap<QString, QString>> Isql(const QString &database, const QString &sql)
{
    QProcess isql;
    // isql-fb runs quietly with UTF8 as SYSDBA on the given file. Its input is SET LIST ON plus
    // the query, and closing the write channel ends that input so isql can exit. The wait gives up
    // after 30 seconds, and the exit status is not checked; if nothing comes out, the result is an
    // empty list.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    isql.waitForStarted();
    isql.write(("SET LIST ON;\n" + sql + ";\n").toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(30000);
    QList<QMap<QString, QString>> rows;
    QMap<QString, QString> row;
    // In list mode each row is a run of "NAME value" lines with a blank line between rows. Each
    // line splits at its first space, e.g. "GAUNR 7" becomes GAUNR -> 7. A line without a space
    // becomes a key with an empty value, since left(-1) returns the whole line. Nulls arrive as
    // the text <null>.
    for (const QString &line : QString::fromUtf8(isql.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            if (!row.isEmpty())
                rows << row;
            row.clear();
            continue;
        }
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        row.insert(line.left(gap), gap < 0 ? QString() : line.mid(gap).trimmed());
    }
    // The last row is kept even when the output does not end with a blank line.
    if (!row.isEmpty())
        rows << row;
    return rows;
}

// A season of one group with two clubs of the district, two matches and three passes.
class CompanionExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two clubs are in the season's district and one is not. The two matches are home and away
        // between the district clubs' teams, each club has one pass, and the first pass also gets
        // the second district club as its second club in the season's discipline.
        app.connect();
        saison = data.saison(QStringLiteral("Kreisliga"), 2025);
        // District and discipline are read back from the season row that data.saison created.
        gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        data.exec(QStringLiteral("UPDATE LIGEN SET MAXRINGE = 400, MAXST = 4, MINST = 3 WHERE LIGEN_ID = :P1"), {liga});
        gruppe = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
        adler = data.verein(7001, QStringLiteral("Adler"));
        baeren = data.verein(7002, QStringLiteral("Bären"));
        fremd = data.verein(8001, QStringLiteral("Fremd"));
        // Only the first club gets an access code, so the second club's ZUGANG row is expected to
        // have a null password.
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1, OFFLINEMELDERPASSWORT = '4711' WHERE VEREIN_ID = :P2"), {gau, adler});
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau, baeren});
        const int ta = data.mannschaft(gruppe, adler, 1, 1);
        const int tb = data.mannschaft(gruppe, baeren, 2, 2);
        data.wettkampf(gruppe, 1, QDate(2025, 10, 3), ta, tb);
        data.wettkampf(gruppe, 2, QDate(2025, 10, 10), tb, ta);
        huber = data.pass(70001, adler, QStringLiteral("Huber"), QStringLiteral("Anna"));
        data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '1990-05-17' WHERE PASS_ID = :P1"), {huber});
        data.pass(70002, baeren, QStringLiteral("Öz"), QStringLiteral("Jörg"));
        data.pass(80001, fremd, QStringLiteral("Weit"), QStringLiteral("Weg"));
        secondClub(huber, baeren, disziplin);
        // The season was inserted after qrAktiveSaison was opened, so it is refreshed before the
        // season is located in it.
        dmH->qrAktiveSaison->refresh();
        EXPECT_TRUE(dmH->qrAktiveSaison->locateKey(saison));

        QDir().mkpath(app.home.file(QStringLiteral("Vandrello/Quelle")));
        ConnectionParams params;
        params.path = templatePath();
        // The template file is written under Vandrello/Quelle; every build below copies from
        // templatePath().
        CreateCompanionTemplate(params);
        QDir().mkpath(app.home.file(QStringLiteral("Vandrello/Ziel")));
    }

    void secondClub(int pass, int verein, int disziplinId)
    {
        // The key comes from GEN_ZWEITVEREINE_ID, so repeated calls add further rows for the same
        // pass.
        data.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) "
                                 "VALUES (GEN_ID(GEN_ZWEITVEREINE_ID, 1), :P1, :P2, :P3)"),
                  {pass, verein, disziplinId});
    }

    QString templatePath() const { return app.home.file(QStringLiteral("Vandrello/Quelle/OFFLINEMELDER.FDB")); }
    QString target(const QString &name) const { return app.home.file(QStringLiteral("Vandrello/Ziel/") + name); }
    // Reads the flag the build sets: "J" after a successful build, "N" while none has succeeded.
    QString marked() { return data.value(QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toString(); }

    AppFixture app;
    // Declared after app, so app is constructed first and destroyed last.
    LeagueData data{dmH->coTNLX};
    int saison = 0, gau = 0, disziplin = 0, liga = 0, gruppe = 0, adler = 0, baeren = 0, fremd = 0, huber = 0;
};

TEST(CompanionNames, ProposalAndFilteredFileName)
{
    // Judged by these cases: the year is appended when the name lacks it (Kreisliga ->
    // Kreisliga2024) and kept as is when it is present.
    EXPECT_EQ(ProposeCompanionDbName(QStringLiteral("Kreisliga 2024"), 2024), QStringLiteral("Kreisliga 2024"));
    EXPECT_EQ(ProposeCompanionDbName(QStringLiteral("Kreisliga"), 2024), QStringLiteral("Kreisliga2024"));
    // The file name keeps letters, digits, '-' and '_' and drops spaces, slashes, dots and
    // umlauts, then appends ".FDB". "Liga 2024/25" gives "Liga202425.FDB" and "../../etc" gives
    // "etc.FDB". A name with nothing left gives an empty string, not a bare ".FDB".
    const std::pair<const char *, const char *> cases[] = {
        {"Liga 2024/25", "Liga202425.FDB"}, {"test.fdb", "testfdb.FDB"}, {"Gäu-Liga_1", "Gu-Liga_1.FDB"},
        {"../../etc", "etc.FDB"}, {" /.ÄÖ ", ""}, {"", ""}};
    for (const auto &[typed, file] : cases)
        EXPECT_EQ(CompanionDbFileName(QString::fromUtf8(typed)), QString::fromUtf8(file)) << typed;
}

TEST_F(CompanionExport, FillsEveryCompanionTableWithTheTypesTheCompanionReads)
{
    const QString path = target(QStringLiteral("Kreisliga2025.FDB"));
    CompanionSettings settings;
    settings.auswerttyp = 2;
    settings.grossterRing = 10.5;
    QStringList seen;
    BuildCompanionDatabase(dmH->coTNLX, templatePath(), path, ConnectionParams(), ReadCompanionSeason(dmH->coTNLX, saison),
                           settings, {}, [&](CompanionTable t, int count) { seen << QStringLiteral("%1:%2").arg(int(t)).arg(count); });
    // "table:count" pairs in call order: table 0 counts to 2 (matches), 1 to 3 (passes), 2 to 1
    // (season), 3 to 2 (access rows).
    EXPECT_EQ(seen, QStringList({"0:1", "0:2", "1:1", "1:2", "1:3", "2:1", "3:1", "3:2"}));
    // A successful build both marks the season and makes SeasonLock report the Vandrello lock.
    EXPECT_EQ(marked(), QStringLiteral("J"));
    EXPECT_EQ(LeagueRules::SeasonLock(dmH->coTNLX, saison), LeagueRules::Lock::Vandrello);

    const auto matches = Isql(path, QStringLiteral("SELECT * FROM WETTKAEMPFE ORDER BY DURCHGANGNR"));
    ASSERT_EQ(matches.size(), 2);
    // Team names are the club name plus the team number. Timestamps come in isql's format with
    // four fractional digits.
    EXPECT_EQ(matches[0]["HEIM_MANNSCHAFT"], QStringLiteral("Adler 1"));
    EXPECT_EQ(matches[0]["GAST_MANNSCHAFT"], QStringLiteral("Bären 2"));
    EXPECT_EQ(matches[0]["WETTKAMPFTAG"], QStringLiteral("2025-10-03 00:00:00.0000"));
    EXPECT_EQ(matches[1]["HEIM_VEREINSNR"], QStringLiteral("7002"));
    EXPECT_EQ(matches[1]["LIGA"], QStringLiteral("Kreisliga"));
    EXPECT_EQ(matches[1]["GRUPPE"], QStringLiteral("Gruppe A"));
    EXPECT_EQ(matches[1]["MAXST"], QStringLiteral("4"));
    EXPECT_EQ(matches[1]["MINST"], QStringLiteral("3"));
    EXPECT_EQ(matches[1]["ZENTELWERTUNG"], QStringLiteral("N"));
    // LIGEN_ID carries the league's id from the application's database.
    EXPECT_EQ(matches[1]["LIGEN_ID"], QString::number(liga));

    // Ordered by pass number. The first pass carries its second club's number and short name; the
    // second shows <null> for having none. The third, from the club of another district, is
    // exported too.
    const auto passes = Isql(path, QStringLiteral("SELECT * FROM PAESSE ORDER BY PASSNR"));
    ASSERT_EQ(passes.size(), 3);
    EXPECT_EQ(passes[0]["SCHUETZE"], QStringLiteral("Huber, Anna"));
    EXPECT_EQ(passes[0]["ZWEITVEREINSNR"], QStringLiteral("7002"));
    EXPECT_EQ(passes[0]["ZWEITKURZNAME"], QStringLiteral("Bären"));
    EXPECT_EQ(passes[0]["GEBURTSDATUM"], QStringLiteral("1990-05-17 00:00:00.0000"));
    EXPECT_EQ(passes[1]["SCHUETZE"], QStringLiteral("Öz, Jörg"));
    EXPECT_EQ(passes[1]["ZWEITVEREIN_ID"], QStringLiteral("<null>"));
    EXPECT_EQ(passes[2]["VEREINSNR"], QStringLiteral("8001"));

    const auto season = Isql(path, QStringLiteral("SELECT * FROM SAISON"));
    ASSERT_EQ(season.size(), 1);
    EXPECT_EQ(season[0]["BEZEICHNUNG"], QStringLiteral("Kreisliga"));
    EXPECT_EQ(season[0]["SPORTJAHR"], QStringLiteral("2025"));
    EXPECT_EQ(season[0]["GAUNR"], QStringLiteral("7"));
    EXPECT_EQ(season[0]["WETTKAMPFNR"], QStringLiteral("1.10"));

    // Clubs of other districts have no access; a club without a code still gets its row.
    const auto access = Isql(path, QStringLiteral("SELECT * FROM ZUGANG ORDER BY VEREINSNR"));
    ASSERT_EQ(access.size(), 2);
    EXPECT_EQ(access[0]["PASSWORT"], QStringLiteral("4711"));
    EXPECT_EQ(access[1]["VEREINSNR"], QStringLiteral("7002"));
    EXPECT_EQ(access[1]["PASSWORT"], QStringLiteral("<null>"));

    // AUSWERTTYP and GROSSTERRING come from settings. DATENVERSION and SCHUSSZAHLDURCHGANG1 keep
    // the values a default-built CompanionSettings leaves. isql prints doubles with 14 decimals.
    const auto settingsRow = Isql(path, QStringLiteral("SELECT * FROM EINSTELLUNGEN"));
    ASSERT_EQ(settingsRow.size(), 1);
    EXPECT_EQ(settingsRow[0]["DATENVERSION"], QStringLiteral("0"));
    EXPECT_EQ(settingsRow[0]["AUSWERTTYP"], QStringLiteral("2"));
    EXPECT_EQ(settingsRow[0]["GROSSTERRING"], QStringLiteral("10.50000000000000"));
    EXPECT_EQ(settingsRow[0]["SCHUSSZAHLDURCHGANG1"], QStringLiteral("15"));

    // Field types: 8 integer, 14 char, 27 double, 35 timestamp, 37 varchar.
    const auto types = Isql(path, QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) AS F, F.RDB$FIELD_TYPE AS T "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$SYSTEM_FLAG = 0"));
    QMap<QString, QString> typeOf;
    for (const auto &row : types)
        typeOf.insert(row["F"], row["T"]);
    const std::pair<const char *, const char *> expected[] = {
        {"WETTKAEMPFE.DURCHGANGNR", "8"}, {"WETTKAEMPFE.WETTKAMPFTAG", "35"}, {"WETTKAEMPFE.HEIM_MANNSCHAFT", "37"},
        {"WETTKAEMPFE.MAXRINGE", "27"}, {"WETTKAEMPFE.SCHEIBENTYP", "8"}, {"WETTKAEMPFE.ZENTELWERTUNG", "14"},
        {"PAESSE.PASSNR", "8"}, {"PAESSE.GEBURTSDATUM", "35"}, {"PAESSE.ZWEITKURZNAME", "37"},
        {"SAISON.SPORTJAHR", "8"}, {"SAISON.WETTKAMPFNR", "37"}, {"ZUGANG.PASSWORT", "8"},
        {"EINSTELLUNGEN.GROSSTERRING", "27"}, {"EINSTELLUNGEN.AUSWERTTYP", "8"}};
    for (const auto &[field, type] : expected)
        EXPECT_EQ(typeOf.value(QString::fromLatin1(field)), QString::fromLatin1(type)) << field;
}

TEST_F(CompanionExport, AFailedFillLeavesNoFileAndAnUnmarkedSeason)
{
    // A second second club in the discipline: named, not a raw database error.
    secondClub(huber, fremd, disziplin);
    const QString path = target(QStringLiteral("Kreisliga2025.FDB"));
    try {
        // ReadCompanionSeason is evaluated as an argument inside the try, so an AppError from
        // either it or the build is caught. The message must begin with the named refusal.
        BuildCompanionDatabase(dmH->coTNLX, templatePath(), path, ConnectionParams(), ReadCompanionSeason(dmH->coTNLX, saison),
                               CompanionSettings());
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der Pass 70001 hat in der Disziplin der Saison mehr als einen Zweitverein.")))
            << e.message().toStdString();
    }
    // A refused build leaves no target file and the season unmarked.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(marked(), QStringLiteral("N"));

    // A template without the settings table fails half way: nothing of it stays.
    data.exec(QStringLiteral("DELETE FROM ZWEITVEREINE WHERE VEREIN_ID = :P1"), {fremd});
    {
        // Scoped in braces, so this attachment is closed before the build opens the template file.
        Connection broken;
        ConnectionParams params;
        params.path = templatePath();
        broken.open(params);
        broken.execute(QStringLiteral("DROP TABLE ZUGANG"));
    }
    // With ZUGANG dropped from the template, the build fails with a DbError after it has started.
    // The target file must be gone afterwards, and the season still unmarked.
    EXPECT_THROW(BuildCompanionDatabase(dmH->coTNLX, templatePath(), path, ConnectionParams(),
                                        ReadCompanionSeason(dmH->coTNLX, saison), CompanionSettings()),
                 DbError);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(marked(), QStringLiteral("N"));
}

TEST(ExchangeUploadTest, StoresInTheCreatedFoldersOrNowhere)
{
    TempHome home;
    // The server's root lies under the temporary home. The old 3-byte file at
    // daten/Datenbanken/2025 is there to be replaced.
    FtpTestServer server(home.file(QStringLiteral("ftp")));
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    const QString file = home.file(QStringLiteral("Liga.zip"));
    WriteBytes(file, QByteArray(70000, 'x'));
    WriteBytes(server.root + QStringLiteral("/daten/Datenbanken/2025/Liga.zip"), "old");

    struct Case {
        const char *name;
        QStringList folders;
        const char *blocker; // a file where a folder must go
        bool ok;
        QStringList files;
    };
    // The cases run in order on the same server, so each expected list includes earlier cases'
    // files. In the third, a plain file stands where folder 2027 must go: FTPConnect fails and
    // disconnects, and nothing is stored. The blocker itself stays listed.
    const Case cases[] = {
        {"existing folders, replaced file", {"/daten/", "Datenbanken", "2025"}, nullptr, true,
         {"daten/Datenbanken/2025/Liga.zip"}},
        {"created folders", {"/neu/tiefer/", "Datenbanken", "2026"}, nullptr, true,
         {"daten/Datenbanken/2025/Liga.zip", "neu/tiefer/Datenbanken/2026/Liga.zip"}},
        {"refused folder", {"/daten/", "Datenbanken", "2027"}, "daten/Datenbanken/2027", false,
         {"daten/Datenbanken/2025/Liga.zip", "daten/Datenbanken/2027", "neu/tiefer/Datenbanken/2026/Liga.zip"}},
    };
    for (const Case &c : cases) {
        if (c.blocker)
            WriteBytes(server.root + QLatin1Char('/') + QString::fromLatin1(c.blocker), "kein Ordner");
        ExchangeUpload upload;
        QStringList shown;
        upload.display = [&](const QString &text) { shown << text; };
        upload.account = server.account();
        upload.folders = c.folders;
        // Uploading happens only after the folder path was reached. On a refusal the client must
        // be disconnected.
        const bool connected = upload.FTPConnect();
        EXPECT_EQ(connected, c.ok) << c.name;
        if (connected)
            EXPECT_TRUE(upload.Upload(file)) << c.name;
        else
            EXPECT_FALSE(upload.client().isConnected()) << c.name;
        // The completion text is displayed exactly when the case succeeds.
        EXPECT_EQ(shown.contains(QStringLiteral("Übertragung abgeschlossen")), c.ok) << c.name << shown.join('|').toStdString();
        EXPECT_EQ(server.files(), c.files) << c.name;
    }
    // The replaced file now has the uploaded 70000 bytes, not the old content.
    EXPECT_EQ(QFileInfo(server.root + QStringLiteral("/daten/Datenbanken/2025/Liga.zip")).size(), 70000);

    // Without its folders the upload refuses instead of storing in the login folder.
    ExchangeUpload unconnected;
    QStringList shown;
    unconnected.display = [&](const QString &text) { shown << text; };
    // Without FTPConnect there are no folders, so Upload returns false and shows no completion.
    EXPECT_FALSE(unconnected.Upload(file));
    EXPECT_FALSE(shown.contains(QStringLiteral("Übertragung abgeschlossen")));
}

// A server offering TLS with a certificate that does not verify: the upload goes plain and the
// status names the fall-back before the transfer's end.
TEST(ExchangeUploadTest, AFailedTlsHandshakeFallsBackAndSaysSo)
{
    TempHome home;
    const QString root = home.file(QStringLiteral("ftp"));
    QDir().mkpath(root);
    const QString cert = home.file(QStringLiteral("cert.pem"));
    const QString key = home.file(QStringLiteral("key.pem"));
    ASSERT_TRUE(MakeCertificate(cert, key));
    // The test server is started with a self-made certificate and its key, and with the FTP
    // account the upload then uses.
    ServerProcess server(QStringLiteral("ftp_server.py"),
                         {QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("gau"), QStringLiteral("--password"),
                          QStringLiteral("ftp-geheim"), QStringLiteral("--cert"), cert, QStringLiteral("--key"), key});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    const QString file = home.file(QStringLiteral("Liga.zip"));
    WriteBytes(file, QByteArray(5000, 'z'));

    ExchangeUpload upload;
    QStringList shown;
    // Status texts are collected in order through showStatusIn, so the first and last entries can
    // be checked.
    upload.showStatusIn([&](const QString &text) { shown << text; });
    upload.account.host = QStringLiteral("127.0.0.1");
    upload.account.port = server.port();
    upload.account.user = QStringLiteral("gau");
    upload.account.password = QStringLiteral("ftp-geheim");
    upload.folders = {QStringLiteral("/daten/"), QStringLiteral("2025")};
    ASSERT_TRUE(upload.FTPConnect()) << shown.join('|').toStdString();
    ASSERT_TRUE(upload.Upload(file)) << shown.join('|').toStdString();
    // ShowOutcome(true) adds the closing status that must come last, after the fall-back notice
    // that comes first.
    upload.ShowOutcome(true);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("TLS-Verschlüsselung nicht möglich ("))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("Übertragung abgeschlossen"));
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/daten/2025/Liga.zip")).size(), 5000);
}

// ExchangeWindowTest opens a TfrExportOfflineMelder on top of the CompanionExport data.
class ExportWindow : public ExchangeWindowTest<CompanionExport, TfrExportOfflineMelder>
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first: the window needs the season, template and folders it
        // creates.
        CompanionExport::SetUp();
        openWindow(server);
    }

    // A member of the derived class, so it is constructed after the base's app, whose home gives
    // its root folder.
    FtpTestServer server{app.home.file(QStringLiteral("ftp"))};
};

TEST_F(ExportWindow, ExportsMarksAndUploadsTheSeason)
{
    EXPECT_TRUE(window->edDuell->isHidden());
    window->cbAuswertung->setFocus();
    QTest::keyClick(window->cbAuswertung, Qt::Key_Down);
    // Two Down keys move the evaluation box to index 2. At that index edDuell, hidden before, and
    // edGroesterRing are shown.
    QTest::keyClick(window->cbAuswertung, Qt::Key_Down);
    ASSERT_EQ(window->cbAuswertung->currentIndex(), 2);
    EXPECT_FALSE(window->edDuell->isHidden());
    EXPECT_FALSE(window->edGroesterRing->isHidden());
    window->edGroesterRing->selectAll();
    QTest::keyClicks(window->edGroesterRing, QStringLiteral("10,5"));
    window->edPraezision->selectAll();
    // The typed values reach the built file as GROSSTERRING 10.5 and SCHUSSZAHLDURCHGANG1 20;
    // SCHUSSZAHLDURCHGANG2 keeps 15.
    QTest::keyClicks(window->edPraezision, QStringLiteral("20"));

    // The canned answer fills the name dialog. Filtered, "Kreis Liga 2025/26" becomes
    // KreisLiga202526 for both the database and the archive.
    app.user.textAnswers = {QStringLiteral("Kreis Liga 2025/26")};
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    // One counter per table, in the order the build fills them.
    EXPECT_EQ(window->sbCounter[0]->text(), QStringLiteral("2 Wettkämpfe"));
    EXPECT_EQ(window->sbCounter[1]->text(), QStringLiteral("3 Pässe"));
    EXPECT_EQ(window->sbCounter[2]->text(), QStringLiteral("1 Saison"));
    EXPECT_EQ(window->sbCounter[3]->text(), QStringLiteral("2 Vereine"));
    EXPECT_TRUE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    EXPECT_EQ(server.files(), QStringList({"daten/Datenbanken/2025/KreisLiga202526.zip"}));

    const QString database = target(QStringLiteral("KreisLiga202526.FDB"));
    // Python's zipfile lists the archive's entries; it must hold exactly the database file,
    // without folders.
    const QByteArray names = RunPython({QStringLiteral("-c"),
                                        QStringLiteral("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())"),
                                        server.root + QStringLiteral("/daten/Datenbanken/2025/KreisLiga202526.zip")});
    EXPECT_EQ(names.trimmed(), QByteArray("['KreisLiga202526.FDB']"));
    const auto settingsRow = Isql(database, QStringLiteral("SELECT * FROM EINSTELLUNGEN"));
    ASSERT_EQ(settingsRow.size(), 1);
    EXPECT_EQ(settingsRow[0]["AUSWERTTYP"], QStringLiteral("2"));
    EXPECT_EQ(settingsRow[0]["GROSSTERRING"], QStringLiteral("10.50000000000000"));
    EXPECT_EQ(settingsRow[0]["SCHUSSZAHLDURCHGANG1"], QStringLiteral("20"));
    EXPECT_EQ(settingsRow[0]["SCHUSSZAHLDURCHGANG2"], QStringLiteral("15"));

    // The season is locked now: the schedule and the leagues refuse changes.
    EXPECT_TRUE(dmH->IsOfflineMelderErzeugt());
    EXPECT_EQ(LeagueRules::SeasonLock(dmH->coTNLX, saison), LeagueRules::Lock::Vandrello);
    auto *plan = ShowChildForm<TfrWettkampfplan>(kRechtJeder);
    ASSERT_NE(plan, nullptr);
    EXPECT_THROW(plan->CreateWettkampf(), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(),
              QStringLiteral("Vandrello Datenbank ist erzeugt. Vorgang nicht möglich!"));
}

TEST_F(ExportWindow, RefusalsAndAFailedUploadLeaveTheirTraces)
{
    // Only removed characters: refused before anything is written.
    app.user.textAnswers = {QStringLiteral("/..//")};
    clickExport();
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).last().startsWith(QStringLiteral("Der Datenbankname enthält kein gültiges Zeichen")));
    EXPECT_EQ(QDir(app.home.file(QStringLiteral("Vandrello/Ziel"))).entryList(QDir::Files), QStringList());

    // Cancelled name dialog: nothing happens.
    app.user.clear();
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(window->lbSteps->currentRow(), 0);

    // No template: the notice with its path.
    QFile::rename(templatePath(), templatePath() + QStringLiteral(".weg"));
    app.user.textAnswers = {QStringLiteral("Liga")};
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(),
              QStringLiteral("Datenbankvorlage für den Vandrello nicht gefunden\r") + templatePath());
    QFile::rename(templatePath() + QStringLiteral(".weg"), templatePath());

    // A refused server folder: the season is marked, the files stay, the status and a notice tell why.
    WriteBytes(server.root + QStringLiteral("/daten/Datenbanken"), "kein Ordner");
    app.user.clear();
    app.user.textAnswers = {QStringLiteral("Liga")};
    clickExport();
    EXPECT_EQ(marked(), QStringLiteral("J"));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("Liga.FDB"))));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("Liga.zip"))));
    EXPECT_FALSE(status.contains(QStringLiteral("Übertragung abgeschlossen")));
    EXPECT_EQ(server.files(), QStringList({"daten/Datenbanken"}));
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("error"))[0].contains(QDir::toNativeSeparators(target(QStringLiteral("Liga.zip")))));

    // No schedule: the notice and the silent abort, no name asked.
    data.exec(QStringLiteral("DELETE FROM WETTKAMPF"));
    app.user.clear();
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({"Es existiert noch kein Wettkampfplan. Aktion nicht möglich!"}));
}

// However the server fails the upload, the season stays marked and the archive on disk, the last
// status says why, and a notice names the file and what to do next.
class ExportWindowFailures : public ExportWindow, public ::testing::WithParamInterface<UploadFailure>
{
};

TEST_P(ExportWindowFailures, AFailedUploadIsAnnouncedWithTheFileLeftOnDisk)
{
    const UploadFailure &c = GetParam();
    // ArrangeUploadFailure sets up the failure kind of this instance. The lambda places the folder
    // blocker for the kinds that need it.
    ArrangeUploadFailure(
        c.failure, FtpPort, FtpPasswort, [this] { WriteBytes(server.root + QStringLiteral("/daten/Datenbanken"), "kein Ordner"); },
        window->upload().client(), server);
    app.user.textAnswers = {QStringLiteral("Liga")};
    clickExport();

    EXPECT_EQ(marked(), QStringLiteral("J"));
    const QString archive = target(QStringLiteral("Liga.zip"));
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    // Reason gives the expected cause text for the failure kind and the remote folder. Both the
    // status panel and the notice must contain it.
    const QString reason = Reason(c, QStringLiteral("/daten/Datenbanken"));
    const QString last = window->sbUpload->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Übertragung fehlgeschlagen: ") + reason)) << last.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    // The panel holds the only error text: no end of the connection replaces it.
    EXPECT_EQ(status.filter(QStringLiteral("Verbindung zum FTP-Server getrennt")), QStringList()) << status.join('|').toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    const QStringList notices = app.user.texts(QStringLiteral("error"));
    ASSERT_EQ(notices.size(), 1);
    const QString notice = notices.first();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("FEHLER: Die Vandrello-Datenbank wurde NICHT auf den Web-Server übertragen!")))
        << notice.toStdString();
    // The notice gives the reason on its own line, the archive's native path, the advice to export
    // again and the quoted target folder, and never the FTP password.
    EXPECT_TRUE(notice.contains(QStringLiteral("\r\n") + reason)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(archive))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Export erneut"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("\"/daten/Datenbanken/2025\""))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QStringLiteral("ftp-geheim")));
}

// One instance per entry of kUploadFailures, named by UploadFailureName.
INSTANTIATE_TEST_SUITE_P(Servers, ExportWindowFailures, ::testing::ValuesIn(kUploadFailures), UploadFailureName);

// The program's end while the archive goes to the server is no failed upload: the run ends with
// the program, without a notice or a failed status; the season stays marked, the archive here.
TEST_F(ExportWindow, TheProgramsEndDuringTheUploadIsNoFailure)
{
    // ProgramEndDuringUpload makes the program end while the client transfers. SlotAbortCount
    // shows that the run ended exactly once through that path.
    const ProgramEndDuringUpload ending(window->upload().client());
    const int aborts = SlotAbortCount();
    app.user.textAnswers = {QStringLiteral("Liga")};
    clickExport();
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the run ends as the program does";
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(status.filter(QStringLiteral("fehlgeschlagen")), QStringList()) << status.join('|').toStdString();
    EXPECT_EQ(marked(), QStringLiteral("J"));
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("Liga.zip"))));
}

// The window is closed while its run lets the event loop turn: in the fill, paced by the helper
// module's wait, and while the archive goes to the server. The window stays until the run has
// ended, the run writes and uploads everything, and then the window goes.
struct CloseMoment {
    // Used as the instance's name suffix and in failure output.
    const char *title;
    // true closes during the transfer, false during the fill.
    bool duringUpload;
};

inline void PrintTo(const CloseMoment &c, std::ostream *os)
{
    *os << c.title;
}

class ExportWindowClosed : public ExportWindow, public ::testing::WithParamInterface<CloseMoment>
{
};

// The MDI area is shown so the window's frame can be closed as a user would close it. alive
// becomes null once the window is deleted.
TEST_P(ExportWindowClosed, TheRunCompletesAndTheWindowGoesAfterwards)
{
    area.show();
    QMdiSubWindow *sub = area.subWindowList().first();
    QPointer<TfrExportOfflineMelder> alive(window);
    int stepAtClose = -1;
    bool stayed = false;
    bool exportUsable = true;
    // As a user closes it: the window's "Abbrechen" and the frame's close button.
    const auto closeWindow = [&] {
        stepAtClose = window->lbSteps->currentRow();
        QTest::mouseClick(window->tbBeenden->widgetForAction(window->acBeenden), Qt::LeftButton);
        sub->close();
        // Captured right after both close requests: the window must still be visible and the
        // area's only subwindow. The export action must be disabled, so no second run can start.
        stayed = alive && window->isVisible() && area.subWindowList().size() == 1;
        exportUsable = window->tbBeenden->widgetForAction(window->acExport)->isEnabled();
    };
    if (GetParam().duringUpload) {
        FtpClient &client = window->upload().client();
        // The client's progress callback is wrapped, and the previous one is still called first.
        const auto work = client.events().work;
        auto closed = std::make_shared<bool>(false);
        client.events().work = [&client, work, closed, closeWindow, context = &area](qint64 done, qint64 total) {
            if (work)
                work(done, total);
            // From the event loop the transfer keeps turning, as a click would arrive.
            if (done > 0 && !*closed && client.busy()) {
                *closed = true;
                QTimer::singleShot(0, context, closeWindow);
            }
        };
    } else {
        // The first turn of the event loop of the run is the wait before the first row.
        QTimer::singleShot(0, &area, closeWindow);
    }
    app.user.textAnswers = {QStringLiteral("Liga")};
    clickExport();

    // Step 7 while the archive goes up; somewhere in steps 2 to 6 for a close during the fill.
    if (GetParam().duringUpload)
        EXPECT_EQ(stepAtClose, 7) << "closed while the archive went up";
    else
        EXPECT_TRUE(stepAtClose >= 2 && stepAtClose <= 6) << "closed at step " << stepAtClose;
    EXPECT_TRUE(stayed) << "the window stays while its run goes on";
    EXPECT_FALSE(exportUsable);
    ASSERT_TRUE(alive);
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    EXPECT_EQ(window->sbCounter[1]->text(), QStringLiteral("3 Pässe"));
    EXPECT_EQ(window->sbCounter[3]->text(), QStringLiteral("2 Vereine"));
    EXPECT_EQ(window->sbUpload->text(), QStringLiteral("Übertragung abgeschlossen"));
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());

    // The run's data: the season marked, the database whole, the archive on the server.
    EXPECT_EQ(marked(), QStringLiteral("J"));
    EXPECT_EQ(server.files(), QStringList({"daten/Datenbanken/2025/Liga.zip"}));
    const QString database = target(QStringLiteral("Liga.FDB"));
    EXPECT_EQ(Isql(database, QStringLiteral("SELECT COUNT(*) AS N FROM WETTKAEMPFE"))[0]["N"], QStringLiteral("2"));
    EXPECT_EQ(Isql(database, QStringLiteral("SELECT COUNT(*) AS N FROM PAESSE"))[0]["N"], QStringLiteral("3"));
    EXPECT_EQ(Isql(database, QStringLiteral("SELECT COUNT(*) AS N FROM ZUGANG"))[0]["N"], QStringLiteral("2"));
    const QByteArray names = RunPython({QStringLiteral("-c"),
                                        QStringLiteral("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist())"),
                                        server.root + QStringLiteral("/daten/Datenbanken/2025/Liga.zip")});
    EXPECT_EQ(names.trimmed(), QByteArray("['Liga.FDB']"));

    // Then the close the user asked for.
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// One moment inside the fill and one during the upload.
const CloseMoment kCloseMoments[] = {{"InTheFill", false}, {"DuringTheUpload", true}};

// Instances are named after each moment's title.
INSTANTIATE_TEST_SUITE_P(Moments, ExportWindowClosed, ::testing::ValuesIn(kCloseMoments),
                         [](const ::testing::TestParamInfo<CloseMoment> &info) { return std::string(info.param.title); });
} // namespace
