/*
 * Tests the companion data update end to end: reading the next update number from the web server's
 * list page, building the list address and FTP folders, writing the packed update file against a
 * golden copy, and publishing it from the export window. UpdateServers pairs an FTP test server
 * with a web process whose root is the FTP root's "daten" folder, so a file published under that
 * folder shows both in the FTP tree and in the list page. The CompanionUpdate fixture fills the
 * database with one season and round 1 starts, and UpdateWindow adds the servers and opens the
 * export window on them. The failure tests check that each failed run gives exactly one error, no
 * success notice, and leaves DAT.N.zip in the program folder only when the upload itself failed.
 */
#include "AppFixture.h"
#include "CompanionUpdate.h"
#include "ExchangeUpload.h"
#include "ExchangeWindowTest.h"
#include "FtpTestServer.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "NetError.h"
#include "Readini.h"
#include "ServerProcess.h"
#include "UploadFailures.h"
#include "VandrelloDatenExport.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <QDir>
#include <QFile>
#include <QListWidget>

namespace {
// Compared byte for byte with the update file from each archive; WritesTheGoldenFilePackedAlone
// rewrites it when TNX_WRITE_GOLDEN is set.
const QString kGolden = QStringLiteral(TNX_EXCHANGE_GOLDEN "/DAT.upd");

// The result is the highest number listed plus one, and 0 for a page with no element. Numbers
// compare as integers: 3, 11 and 4 give 12, where comparing them as text would pick 4. The readme
// and DAT.x cases give 1, as though an element whose name carries no number counted as 0.
TEST(CompanionUpdateNumber, ReadsTheHighestNumberOfTheListedElements)
{
    struct Case {
        const char *page;
        int next;
    };
    const Case cases[] = {
        {"", 0},
        {"<html><body>\n</body></html>", 0},
        {"<fl>DAT.3.zip</fl>\n<fl>DAT.11.zip</fl>\n<fl>DAT.4.zip</fl>", 12},
        {"<fl>readme.txt</fl>", 1},
        {"<fl size=\"2048\">DAT.7.zip</fl><fl size=\"10\">DAT.2.zip</fl>", 8},
        // Case-sensitive, one line, the same element name at both ends.
        {"<FL>DAT.5.zip</FL>\n<fl>DAT.6\n.zip</fl>\n<fl>DAT.9.zip</flx>", 0},
        {"<fl>DAT.x.zip</fl><fl>DAT.0.zip</fl>", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextUpdateNumberFromPage(QString::fromUtf8(c.page)), c.next) << c.page;
    // 2147483647 is the largest int, so adding one would overflow; an AppError is expected instead
    // of a wrapped number.
    EXPECT_THROW(NextUpdateNumberFromPage(QStringLiteral("<fl>DAT.2147483647.zip</fl>")), AppError);
}

// The folder value is percent-encoded, so a space, "&", "=", "#" or "/" in it cannot add a query
// parameter or a fragment; only the year follows after a literal "/".
TEST(CompanionUpdateNumber, TheFolderValueCannotChangeTheQuery)
{
    EXPECT_EQ(CompanionUpdateListUrl(QStringLiteral("http://web.example/rwk/"), QStringLiteral("1.10"), 2025),
              QStringLiteral("http://web.example/rwk/getalldat.php?pfad=1.10/2025"));
    EXPECT_EQ(CompanionUpdateListUrl(QStringLiteral("http://web.example/rwk/"), QStringLiteral("1 &x=2#/"), 2025),
              QStringLiteral("http://web.example/rwk/getalldat.php?pfad=1%20%26x%3D2%23%2F/2025"));
    // The folders come back as two entries: the base joined with the discipline folder, then the
    // year.
    EXPECT_EQ(CompanionUpdateFolders(QStringLiteral("/daten/"), QStringLiteral("1.10"), 2025),
              QStringList({"/daten/1.10", "2025"}));
}

// The FTP server and, over its data folder "daten", the web server's update list.
class UpdateServers
{
public:
    // root is declared before ftp, so it is already set when ftp is built from it; keep that
    // order.
    explicit UpdateServers(const QString &root)
        : root(root)
        , ftp(root)
    {
        // The web process gets "daten" as its root, so the folder must exist before the process
        // starts.
        QDir().mkpath(root + QStringLiteral("/daten"));
        web = std::make_unique<ServerProcess>(QStringLiteral("update_list_server.py"),
                                              QStringList{QStringLiteral("--root"), root + QStringLiteral("/daten")});
    }
    // Both servers must be up; a test stops with their collected error output otherwise.
    bool started() const { return ftp.started() && web->started(); }
    QString errors() { return ftp.errors() + web->errors(); }
    // The list address carries the port the web process reports and the "rwk/" path that
    // CompanionUpdateListUrl extends.
    QString httpRoot() const { return QStringLiteral("http://127.0.0.1:%1/rwk/").arg(web->port()); }
    // Writes the status into getalldat.status in "daten"; AsTheWebServerListsTheFolder shows the
    // next fetch then fails with it. The file stays, and shows in files(), until a test removes
    // it.
    void failWith(int status) { WriteBytes(root + QStringLiteral("/daten/getalldat.status"), QByteArray::number(status)); }
    // The content "alt" only makes the file exist; the path is relative to "daten", so it is seen
    // through FTP and in the list page alike.
    void publish(const QString &relative) { WriteBytes(root + QStringLiteral("/daten/") + relative, "alt"); }
    // Every file below the FTP root, relative.
    QStringList files() const { return ftp.files(); }

    QString root;
    FtpTestServer ftp;
    std::unique_ptr<ServerProcess> web;
};

// Only the 1.10/2025 folder counts: DAT.40 under 2024 and DAT.50 under 1.20 leave the result at
// 12, and Liesmich.txt does not raise it.
TEST(CompanionUpdateNumber, AsTheWebServerListsTheFolder)
{
    TempHome home;
    UpdateServers servers(home.file(QStringLiteral("ftp")));
    ASSERT_TRUE(servers.started()) << servers.errors().toStdString();
    const QString url = CompanionUpdateListUrl(servers.httpRoot(), QStringLiteral("1.10"), 2025);

    EXPECT_EQ(FetchNextUpdateNumber(url), 0);
    servers.publish(QStringLiteral("1.10/2025/DAT.3.zip"));
    servers.publish(QStringLiteral("1.10/2025/DAT.11.zip"));
    servers.publish(QStringLiteral("1.10/2025/DAT.4.zip"));
    servers.publish(QStringLiteral("1.10/2025/Liesmich.txt"));
    servers.publish(QStringLiteral("1.10/2024/DAT.40.zip"));
    servers.publish(QStringLiteral("1.20/2025/DAT.50.zip"));
    EXPECT_EQ(FetchNextUpdateNumber(url), 12);

    // The failing status reaches the caller as a NetError whose message carries the number.
    servers.failWith(500);
    try {
        FetchNextUpdateNumber(url);
        FAIL() << "no error";
    } catch (const NetError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("500"))) << e.message().toStdString();
    }
}

// Passes of three clubs and regular shooters of round 1 as the update file reads them.
class CompanionUpdate : public ::testing::Test
{
protected:
    // Builds season 2025 of "Kreisliga" with one group, three clubs, two teams and two rounds.
    // Names carry umlauts, a semicolon and a CR LF, whose written form the golden file fixes.
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Kreisliga"), 2025);
        // The discipline comes from the season and is what WriteCompanionUpdate and the
        // second-club rows are keyed by.
        disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        const int gruppe = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
        const int adler = data.verein(7001, QStringLiteral("Adler"));
        const int baeren = data.verein(7002, QStringLiteral("Bären"));
        const int semi = data.verein(7003, QStringLiteral("Schütz;en"));
        ta = data.mannschaft(gruppe, adler, 1, 1);
        tb = data.mannschaft(gruppe, baeren, 2, 2);
        const int round1 = data.wettkampf(gruppe, 1, QDate(2025, 10, 3), ta, tb);
        const int round2 = data.wettkampf(gruppe, 2, QDate(2025, 10, 10), tb, ta);
        const int huber = data.pass(70001, adler, QStringLiteral("Huber"), QStringLiteral("Anna"));
        data.exec(QStringLiteral("UPDATE PASS SET GEBURTSDATUM = '1990-05-17' WHERE PASS_ID = :P1"), {huber});
        const int oez = data.pass(70002, baeren, QStringLiteral("Öz"), QStringLiteral("Jörg"));
        const int meyer = data.pass(70003, semi, QStringLiteral("Mey;er"), QStringLiteral("Hans\r\nPeter"));
        const int weit = data.pass(80001, semi, QStringLiteral("Weit"), QStringLiteral("Weg"));
        // Huber gets Bären as second club; Meyer below gets his own club, Schütz;en, as second
        // club.
        data.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) "
                                 "VALUES (GEN_ID(GEN_ZWEITVEREINE_ID, 1), :P1, :P2, :P3)"),
                  {huber, baeren, disziplin});
        data.exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) "
                                 "VALUES (GEN_ID(GEN_ZWEITVEREINE_ID, 1), :P1, :P2, :P3)"),
                  {meyer, semi, disziplin});

        // The round 1 report header; every start below hangs on it except the last.
        const int h1 = data.header(round1);
        data.start(h1, oez, 'G', 370);
        data.start(h1, huber, 'H', 380);
        // A second start of Huber in the same header with 0 rings.
        data.start(h1, huber, 'H', 0); // the same shooter twice gives one line
        data.start(h1, meyer, 'G', 360, QStringLiteral("N"), QStringLiteral("N"));
        // Both team columns set: in neither half; both empty: one line without a team.
        const int both = data.start(h1, weit, 'H', 350);
        data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNG SET GAST_MANNSCHAFT_ID = :P1 WHERE ERGEBNISMELDUNG_ID = :P2"), {tb, both});
        const int none = data.start(h1, meyer, 'H', 340);
        data.exec(QStringLiteral("UPDATE ERGEBNISMELDUNG SET HEIM_MANNSCHAFT_ID = NULL WHERE ERGEBNISMELDUNG_ID = :P1"), {none});
        data.start(data.header(round2), weit, 'G', 330);

        // Refreshes the active-season query and moves to this season, so the export works on the
        // data just written.
        dmH->qrAktiveSaison->refresh();
        EXPECT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
    }

    AppFixture app;
    // Declared after app, so the application fixture already exists when LeagueData is built on
    // dmH->coTNLX.
    LeagueData data{dmH->coTNLX};
    int saison = 0, disziplin = 0, ta = 0, tb = 0;
};

// The update file as the companion reads it, taken out of the archive by Python's zipfile.
QByteArray UpdateInArchive(const QString &archive)
{
    // The Python check asserts the archive holds exactly one entry, named after the archive with
    // ".upd" (DAT.0.zip holds DAT.0.upd), deflated and with ZIP flag bit 0, the encryption bit,
    // clear; then it writes that entry's bytes to stdout.
    return RunPython({QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert [(i.filename, i.compress_type, i.flag_bits & 1) for i in z.infolist()] == "
                                     "[(sys.argv[2], zipfile.ZIP_DEFLATED, 0)], z.infolist()\n"
                                     "sys.stdout.buffer.write(z.read(sys.argv[2]))"),
                      archive, QFileInfo(archive).completeBaseName() + QStringLiteral(".upd")});
}

// With number 0 the archive is DAT.0.zip in the given folder, and no loose DAT.0.upd is left
// beside it.
TEST_F(CompanionUpdate, WritesTheGoldenFilePackedAlone)
{
    const QString archive = WriteCompanionUpdate(dmH->coTNLX, disziplin, 0, app.home.path());
    EXPECT_EQ(archive, app.home.file(QStringLiteral("DAT.0.zip")));
    EXPECT_FALSE(QFile::exists(app.home.file(QStringLiteral("DAT.0.upd"))));
    const QByteArray bytes = UpdateInArchive(archive);
    if (qEnvironmentVariableIsSet("TNX_WRITE_GOLDEN"))
        WriteBytes(kGolden, bytes);
    EXPECT_EQ(bytes, ReadBytes(kGolden)) << bytes.toStdString();
}

class UpdateWindow : public ExchangeWindowTest<CompanionUpdate, TfrVandrelloDatenExport>
{
protected:
    // The database must be filled before the window opens, and DataHttpRoot must point at the web
    // process before the first export asks it for a number.
    void SetUp() override
    {
        CompanionUpdate::SetUp();
        ASSERT_TRUE(servers.started()) << servers.errors().toStdString();
        DataHttpRoot = servers.httpRoot();
        openWindow(servers.ftp);
    }
    // Each export is judged by its own notices and status lines.
    void clickExport()
    {
        // Without clearing, notices and status lines from an earlier export in the same test would
        // count toward the next one.
        status.clear();
        app.user.clear();
        ExchangeWindowTest::clickExport();
    }
    // Update files left in the program folder.
    QStringList localFiles() const { return QDir(app.home.path()).entryList({QStringLiteral("DAT.*")}, QDir::Files); }

    // Built after the base class, so app.home already exists for the FTP root path.
    UpdateServers servers{app.home.file(QStringLiteral("ftp"))};
};

// After a successful upload the step list ends on "Ende" and the local archive is deleted.
TEST_F(UpdateWindow, PublishesTheNextNumberInTheYearFolder)
{
    EXPECT_EQ(window->acExport->toolTip(), QStringLiteral("Stellt die aktuellen Schützendaten  ins Internet zum Update bereit"));

    // A first update in a folder the server does not have yet.
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({"Das Update wurde im Internet bereitgestellt"}));
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(servers.files(), QStringList({"daten/1.10/2025/DAT.0.zip"}));
    EXPECT_EQ(UpdateInArchive(servers.root + QStringLiteral("/daten/1.10/2025/DAT.0.zip")), ReadBytes(kGolden));
    EXPECT_TRUE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    EXPECT_EQ(localFiles(), QStringList());

    // Numbers are compared as numbers; a foreign file does not count.
    servers.publish(QStringLiteral("1.10/2025/DAT.3.zip"));
    servers.publish(QStringLiteral("1.10/2025/DAT.11.zip"));
    servers.publish(QStringLiteral("1.10/2025/DAT.4.zip"));
    servers.publish(QStringLiteral("1.10/2025/index.html"));
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({"Das Update wurde im Internet bereitgestellt"}));
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_TRUE(servers.files().contains(QStringLiteral("daten/1.10/2025/DAT.12.zip"))) << servers.files().join('|').toStdString();
    EXPECT_EQ(UpdateInArchive(servers.root + QStringLiteral("/daten/1.10/2025/DAT.12.zip")), ReadBytes(kGolden));
    EXPECT_EQ(localFiles(), QStringList());
}

// The cases run in order on one window, each using the server state the previous one left.
TEST_F(UpdateWindow, EveryFailureEndsWithoutTheSuccessNotice)
{
    // The list answers with an error status: shown as an error, nothing written anywhere.
    servers.failWith(500);
    // The listing fails before any archive is written: the step list stays on row 1, no zip exists
    // locally and only the status file is on the server.
    clickExport();
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("error")).first().contains(QStringLiteral("500")));
    EXPECT_TRUE(app.user.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("Der Web-Server hat die Anfrage abgelehnt. ")))
        << app.user.texts(QStringLiteral("error")).first().toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(window->lbSteps->currentRow(), 1);
    EXPECT_EQ(servers.files(), QStringList({"daten/getalldat.status"}));
    EXPECT_EQ(localFiles(), QStringList());
    // Removed so the later runs can fetch the list again.
    QFile::remove(servers.root + QStringLiteral("/daten/getalldat.status"));

    // The year folder is refused (a file has its name): nothing lands in the discipline folder,
    // the archive stays for a copy by hand.
    servers.publish(QStringLiteral("1.10/2025"));
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(status.filter(QStringLiteral("550")).size() >= 1) << status.join('|').toStdString();
    EXPECT_TRUE(window->sbStatus->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat den Ordner \"/daten/1.10/2025\" abgelehnt. 550")))
        << window->sbStatus->text().toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Übertragung abgeschlossen")));
    EXPECT_EQ(servers.files(), QStringList({"daten/1.10/2025"}));
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    EXPECT_EQ(localFiles(), QStringList({"DAT.0.zip"}));

    // A wrong password: no connection; the next run writes the same number again.
    QFile::remove(servers.root + QStringLiteral("/daten/1.10/2025"));
    FtpPasswort = QStringLiteral("falsch");
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_TRUE(window->sbStatus->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. 530")))
        << window->sbStatus->text().toStdString();
    EXPECT_EQ(servers.files(), QStringList());
    EXPECT_EQ(localFiles(), QStringList({"DAT.0.zip"}));

    // With the server back the same number goes up and the archive goes.
    FtpPasswort = QStringLiteral("ftp-geheim");
    clickExport();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList({"Das Update wurde im Internet bereitgestellt"}));
    EXPECT_EQ(servers.files(), QStringList({"daten/1.10/2025/DAT.0.zip"}));
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(window->sbStatus->text(), QStringLiteral("Übertragung abgeschlossen"));

    // No web server at all.
    DataHttpRoot = QStringLiteral("http://127.0.0.1:1/rwk/");
    clickExport();
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("Die Verbindung zum Web-Server kam nicht zustande. ")))
        << app.user.texts(QStringLiteral("error")).first().toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(servers.files(), QStringList({"daten/1.10/2025/DAT.0.zip"}));
}

// The status text is the first panel of the status bar and takes the room the others leave:
// "Übertragung abgeschlossen" stands on one line, and a failure's whole reason shows without
// pushing a step out of the step list.
TEST_F(UpdateWindow, StatusStandsInTheFirstPanelAndLeavesEveryStepInSight)
{
    // A fixed size and a shown window make the layout real; processEvents lets it settle before
    // geometry is measured.
    area.resize(1362, 680);
    area.show();
    QCoreApplication::processEvents();
    QLabel *panel = window->sbStatus;
    // Counts visible direct children of the status bar that sit left of the status panel; 0 means
    // the panel comes first.
    const auto panelsLeftOf = [&] {
        int left = 0;
        for (QWidget *w : window->sb1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w != panel && w->isVisible() && w->x() < panel->x())
                ++left;
        return left;
    };
    // True only when every item's rectangle lies fully inside the list's viewport, so no step is
    // scrolled or cut off.
    const auto everyStepInSight = [&] {
        const QRect room = window->lbSteps->viewport()->rect();
        for (int i = 0; i < window->lbSteps->count(); ++i)
            if (!room.contains(window->lbSteps->visualItemRect(window->lbSteps->item(i))))
                return false;
        return true;
    };
    // One line's height, the measure for the single-line check below.
    const int line = panel->fontMetrics().lineSpacing();

    clickExport();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->text(), QStringLiteral("Übertragung abgeschlossen"));
    EXPECT_EQ(panelsLeftOf(), 0) << "the first panel";
    EXPECT_GT(panel->width(), window->sb1->width() / 3) << "it stretches";
    EXPECT_LT(panel->heightForWidth(panel->width()), 2 * line) << "one line";
    EXPECT_TRUE(everyStepInSight());

    // A closed FTP port gives a long failure reason to test wrapping with.
    FtpPort = ClosedPort();
    clickExport();
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->text().startsWith(QStringLiteral("Übertragung fehlgeschlagen: Die Verbindung zum FTP-Server kam nicht zustande. ")))
        << panel->text().toStdString();
    // The height the wrapped text needs fits the panel's current height.
    EXPECT_LE(panel->heightForWidth(panel->width()), panel->height()) << "the whole reason shows";
    EXPECT_TRUE(everyStepInSight()) << "\"Ende\" stays in the step list";
    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
}

// However the server fails the upload, the last status says why and a notice names the archive
// left in the program folder and what to do next.
class UpdateWindowFailures : public UpdateWindow, public ::testing::WithParamInterface<UploadFailure>
{
};

TEST_P(UpdateWindowFailures, AFailedUploadIsAnnouncedWithTheFileLeftOnDisk)
{
    const UploadFailure &c = GetParam();
    // Arranges the failure named by the case; the callback blocks the year folder with a file for
    // cases that need it.
    ArrangeUploadFailure(
        c.failure, FtpPort, FtpPasswort, [this] { servers.publish(QStringLiteral("1.10/2025")); }, window->upload().client(),
        servers.ftp);
    clickExport();

    EXPECT_EQ(window->lbSteps->currentItem()->text(), QStringLiteral("Ende"));
    // The expected reason text for this case, naming the refused folder.
    const QString reason = Reason(c, QStringLiteral("/daten/1.10/2025"));
    const QString last = window->sbStatus->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Übertragung fehlgeschlagen: ") + reason)) << last.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Übertragung abgeschlossen"))) << status.join('|').toStdString();
    // The panel holds the only error text: no end of the connection replaces it.
    EXPECT_EQ(status.filter(QStringLiteral("Verbindung zum FTP-Server getrennt")), QStringList()) << status.join('|').toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    const QString archive = app.home.file(QStringLiteral("DAT.0.zip"));
    EXPECT_TRUE(QFile::exists(archive));
    const QStringList notices = app.user.texts(QStringLiteral("error"));
    ASSERT_EQ(notices.size(), 1);
    const QString notice = notices.first();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("FEHLER: Das Daten-Update wurde NICHT im Internet bereitgestellt!"))) << notice.toStdString();
    // The reason stands on its own line after a CR LF.
    EXPECT_TRUE(notice.contains(QStringLiteral("\r\n") + reason)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(archive))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Daten-Update erneut"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("\"/daten/1.10/2025\""))) << notice.toStdString();
}

// One instance per entry of kUploadFailures, named by UploadFailureName.
INSTANTIATE_TEST_SUITE_P(Servers, UpdateWindowFailures, ::testing::ValuesIn(kUploadFailures), UploadFailureName);

// The program's end while the update goes to the server is no failed upload: the run ends with
// the program, without a notice or a failed status, and the archive stays here.
TEST_F(UpdateWindow, TheProgramsEndDuringTheUploadIsNoFailure)
{
    // Makes the program end during the upload through the window's client.
    const ProgramEndDuringUpload ending(window->upload().client());
    const int aborts = SlotAbortCount();
    clickExport();
    // Exactly one aborted slot marks the run ending with the program, not as a failed upload.
    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the run ends as the program does";
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList());
    EXPECT_EQ(status.filter(QStringLiteral("fehlgeschlagen")), QStringList()) << status.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(app.home.file(QStringLiteral("DAT.0.zip"))));
}
} // namespace
