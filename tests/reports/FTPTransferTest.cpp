/*
 * Tests the FTP upload dialog TfrFTPTransfer against local test servers, reading back its protocol
 * text, status widgets and the files the server stored. Each test sets the global Ftp* settings,
 * fills StartFolder, RemoteFolders and UploadFiles, and starts sending through the action, a click
 * on the toolbar button or a direct Senden() call. The FtpUpload fixture runs an FtpTestServer
 * rooted in the temporary home's "server" folder and writes three sample PDFs. The parameterised
 * cases in kDialogFailures check how a failed upload is worded and what follows it. The remaining
 * tests start their own server processes.
 */
#include "FTPTransfer.h"

#include "AppFixture.h"
#include "CurlSession.h"
#include "FtpTestServer.h"
#include "GuardedConnect.h"
#include "QtPrinters.h"
#include "Readini.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

namespace {
class FtpUpload : public ::testing::Test
{
protected:
    // Runs with the server already constructed, since it is a member, so mkpath creates /rwk/2025
    // inside the running server's root.
    void SetUp() override
    {
        QDir().mkpath(home.file(QStringLiteral("server/rwk/2025")));
        ASSERT_TRUE(server.started()) << server.errors().toStdString();
        server.useInSettings();
        // Tabelle1.pdf holds 2000 bytes of 'b', Tabelle2.pdf 4000 of 'c' and Tabelle3.pdf 6000 of
        // 'd', so each file can be told apart by its content on the server.
        for (int i = 1; i <= 3; ++i)
            WriteBytes(home.file(QStringLiteral("out/Tabelle%1.pdf").arg(i)), QByteArray(2000 * i, char('a' + i)));
    }

    // Runs after every fixture test, so settings a test changes, such as FtpPasswort, are reset
    // through ForgetFtpSettings.
    void TearDown() override { ForgetFtpSettings(); }

    // Splits the protocol at line breaks so tests can index its first and last lines and filter
    // them by substring.
    QStringList protocol(const TfrFTPTransfer &w) const { return w.moProtokoll->toPlainText().split(QLatin1Char('\n')); }

    // Declared before server on purpose: members are built in declaration order, and server's
    // initializer already calls home.file.
    TempHome home;
    FtpTestServer server{home.file(QStringLiteral("server"))};
};
} // namespace

TEST_F(FtpUpload, EntersOrCreatesTheFoldersAndSendsEveryFile)
{
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    // Only /rwk/2025 exists on the server, so LG and Kurzform below it must be created before the
    // files can be stored.
    w.RemoteFolders = {QStringLiteral("2025"), QStringLiteral("LG"), QStringLiteral("Kurzform")};
    for (int i = 1; i <= 3; ++i)
        w.UploadFiles << home.file(QStringLiteral("out/Tabelle%1.pdf").arg(i));
    w.Display(QStringLiteral("Bereit zum Übertragen Tabelle1.pdf"));
    w.acSenden->trigger();

    const QStringList lines = protocol(w);
    // At least six lines: the connection line, three "Sende: " lines, "Übertragung abgeschlossen"
    // and the disconnection line.
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Verbindung zum FTP-Server hergestellt "))) << lines.join('|').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Sende: ")).size(), 3);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Übertragung abgeschlossen"));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Verbindung zum FTP-Server getrennt "))) << lines.join('|').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Übertragung abgeschlossen")).size(), 1) << lines.join('|').toStdString();
    // After the third of three files, the counter reads "Übertragung 3 von 3".
    EXPECT_EQ(w.sbCount->text(), QStringLiteral("Übertrage 3 von 3"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/2025/LG/Kurzform/Tabelle%1.pdf").arg(i))),
                  QByteArray(2000 * i, char('a' + i)));
}

// Every "Senden" ends in a state that says what happened: a failed attempt leaves no count of
// files and no running bar behind, also when a second one only drops the connection the first
// left standing; a successful one writes "Übertragung abgeschlossen" once.
TEST_F(FtpUpload, EveryAttemptEndsInAStateThatSaysWhatHappened)
{
    // The server cannot store the file: a folder has its name.
    QDir().mkpath(home.file(QStringLiteral("server/rwk/2025/Tabelle1.pdf")));
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025")};
    w.UploadFiles << home.file(QStringLiteral("out/Tabelle1.pdf"));
    w.Display(QStringLiteral("Bereit zum Übertragen Tabelle1.pdf"));
    // Shown because the attempts click the real toolbar button rather than triggering the action
    // directly.
    w.show();
    // One click of "Senden": before changes the server's folder first, and lastLine and done give
    // the expected outcome.
    struct Attempt {
        const char *title;
        std::function<void()> before;
        const char *lastLine; // the protocol's last line begins with it
        bool done;
    };
    // The first two attempts fail because a folder occupies the target name Tabelle1.pdf. The
    // third removes that folder before clicking, so it and the fourth succeed.
    const Attempt attempts[] = {
        {"die Datei wird abgelehnt", [] {}, "Übertragung fehlgeschlagen: ", false},
        {"noch einmal", [] {}, "Übertragung fehlgeschlagen: ", false},
        {"der Ordner ist weg", [&] { QDir(home.file(QStringLiteral("server/rwk/2025/Tabelle1.pdf"))).removeRecursively(); },
         "Verbindung zum FTP-Server getrennt ", true},
        {"und noch einmal", [] {}, "Verbindung zum FTP-Server getrennt ", true},
    };
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.title);
        a.before();
        QTest::mouseClick(w.tbBeenden->widgetForAction(w.acSenden), Qt::LeftButton);
        const QStringList lines = protocol(w);
        EXPECT_TRUE(lines.last().startsWith(QString::fromUtf8(a.lastLine))) << lines.join('|').toStdString();
        // These counts expect one line per attempt, so the protocol must hold only the latest
        // attempt's lines.
        EXPECT_EQ(lines.filter(QStringLiteral("Übertragung abgeschlossen")).size(), a.done ? 1 : 0) << lines.join('|').toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("Übertragung fehlgeschlagen")).size(), a.done ? 0 : 1) << lines.join('|').toStdString();
        // After a failure the counter is empty. After a success it reads "Übertrage 1 von 1".
        EXPECT_EQ(w.sbCount->text(), a.done ? QStringLiteral("Übertrage 1 von 1") : QString());
        if (!a.done) {
            EXPECT_EQ(w.sbSpeed->text(), QString());
        }
        // A QProgressBar with maximum 0 shows a busy indicator, so a positive maximum means the
        // bar was stopped.
        EXPECT_GT(w.pbProgress->maximum(), 0) << "the bar is not left running";
        EXPECT_EQ(w.pbProgress->value(), a.done ? w.pbProgress->maximum() : 0);
    }
    // After the successful attempts, the server's file holds Tabelle1's 2000 bytes of 'b'.
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/2025/Tabelle1.pdf"))), QByteArray(2000, 'b'));
}

TEST_F(FtpUpload, AFileNamedLikeTheFolderIsNoFolder)
{
    // A plain file named LG stands where the folder should be, so entering or creating it must
    // fail with a 550 reply.
    WriteBytes(home.file(QStringLiteral("server/rwk/2025/LG")), "kein Ordner");
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025"), QStringLiteral("LG")};
    w.UploadFiles << home.file(QStringLiteral("out/Tabelle1.pdf"));
    w.Senden();
    const QStringList lines = protocol(w);
    EXPECT_FALSE(lines.contains(QStringLiteral("Übertragung abgeschlossen"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("550")).size() >= 1) << lines.join('|').toStdString();
    // The file that blocked the folder is left unchanged.
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/2025/LG"))), QByteArray("kein Ordner"));
}

TEST_F(FtpUpload, WrongPasswordSendsNothing)
{
    // A wrong password against the fixture server, which is expected to be rejected with 530.
    FtpPasswort = QStringLiteral("falsch");
    TfrFTPTransfer w;
    w.UploadFiles << home.file(QStringLiteral("out/Tabelle1.pdf"));
    w.Senden();
    const QStringList lines = protocol(w);
    ASSERT_GE(lines.size(), 2);
    // The failure must be the second-to-last line, followed by the line saying no connection was
    // possible.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. 530")))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Verbindung zur FTP-Server war nicht möglich "))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("Sende")).isEmpty());
    // Checks that the wrong password's text appears nowhere in the protocol.
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("falsch"))) << "no password in the protocol";
}

// A server that offers TLS with a certificate this computer does not trust: the upload goes plain
// and the protocol says so before the connection line.
TEST(FtpUploadTls, AFailedHandshakeFallsBackAndSaysSo)
{
    TempHome home;
    QDir().mkpath(home.file(QStringLiteral("server/rwk")));
    const QString cert = home.file(QStringLiteral("cert.pem"));
    const QString key = home.file(QStringLiteral("key.pem"));
    ASSERT_TRUE(MakeCertificate(cert, key));
    // Runs a server that offers TLS with a freshly made certificate and logs whether the login and
    // each stored file used TLS.
    ServerProcess server(QStringLiteral("ftp_server.py"),
                         {QStringLiteral("--root"), home.file(QStringLiteral("server")), QStringLiteral("--user"), QStringLiteral("gau"),
                          QStringLiteral("--password"), QStringLiteral("ftp-geheim"), QStringLiteral("--cert"), cert,
                          QStringLiteral("--key"), key, QStringLiteral("--log"), home.file(QStringLiteral("server.log"))});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    FtpHost = QStringLiteral("127.0.0.1");
    FtpPort = server.port();
    FtpUser = QStringLiteral("gau");
    FtpPasswort = QStringLiteral("ftp-geheim");
    WriteBytes(home.file(QStringLiteral("Tabelle.pdf")), "%PDF-1.4");

    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.UploadFiles << home.file(QStringLiteral("Tabelle.pdf"));
    w.show();
    QTest::mouseClick(w.tbBeenden->widgetForAction(w.acSenden), Qt::LeftButton);

    const QStringList lines = w.moProtokoll->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    // The fallback notice must come before the connection line, as the first line of the protocol.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("TLS-Verschlüsselung nicht möglich ("))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("die Verbindung zum FTP-Server läuft unverschlüsselt weiter.")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Verbindung zum FTP-Server hergestellt ")));
    EXPECT_EQ(lines.filter(QStringLiteral("Übertragung abgeschlossen")).size(), 1) << lines.join('|').toStdString();
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server/rwk/Tabelle.pdf"))), QByteArray("%PDF-1.4"));
    // The server's log confirms that both the login and the store ran without TLS.
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("server.log"))), QByteArray("LOGIN tls=no\nSTORED Tabelle.pdf tls=no\n"));
    // This test has no fixture TearDown, so it clears the host and password itself.
    FtpHost.clear();
    FtpPasswort.clear();
}

TEST(FtpUploadText, RemainingTime)
{
    // Hours, minutes and seconds are padded with spaces to width 2. For example, 65 s gives " 0:
    // 1: 5" and 4212 s gives " 1:10:12".
    EXPECT_EQ(TfrFTPTransfer::RemainingTimeText(65), QStringLiteral("Restlaufzeit  0: 1: 5"));
    EXPECT_EQ(TfrFTPTransfer::RemainingTimeText(3600 + 600 + 12), QStringLiteral("Restlaufzeit  1:10:12"));
}

namespace {
// How an upload through the dialog ends when the server fails it: "Übertragung fehlgeschlagen: "
// with what failed in German and the client's words, once, where it failed; what it led to (the
// end of the connection, no connection) follows it.
struct DialogFailure {
    // Serves as the case's test name and picks the case's setup in the test body.
    const char *title;
    // A line before the failure begins with this (empty: none).
    const char *before;
    // The failure's line begins with this sentence; the client's words follow it.
    const char *failure;
    // The lines after the failure begin with these.
    QStringList after;
};

// For RefusedFolder, for example, the failure line is followed by the disconnection line and then
// by the "nicht möglich" line. For ServerGoneMidTransfer, nothing follows it.
const DialogFailure kDialogFailures[] = {
    {"RefusedConnection", "", "Übertragung fehlgeschlagen: Die Verbindung zum FTP-Server kam nicht zustande. ",
     {"Verbindung zur FTP-Server war nicht möglich "}},
    {"WrongPassword", "", "Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. ",
     {"Verbindung zur FTP-Server war nicht möglich "}},
    {"RefusedFolder", "", "Übertragung fehlgeschlagen: Der FTP-Server hat den Ordner \"/rwk/2025/LG\" abgelehnt. ",
     {"Verbindung zum FTP-Server getrennt ", "Verbindung zur FTP-Server war nicht möglich "}},
    // The connection stays for the next "Senden", which drops it.
    {"ServerGoneMidTransfer", "Sende: Gross.pdf", "Übertragung fehlgeschlagen: Die Verbindung zum FTP-Server ist abgebrochen. ", {}},
};

// Makes gtest print a case by its title instead of its raw bytes.
void PrintTo(const DialogFailure &c, std::ostream *os)
{
    *os << c.title;
}

// Derives from FtpUpload, so every case gets the running server and the sample files.
class FtpUploadFailures : public FtpUpload, public ::testing::WithParamInterface<DialogFailure>
{
};

TEST_P(FtpUploadFailures, TheFailureIsWrittenOnceBeforeWhatItLedTo)
{
    const DialogFailure &c = GetParam();
    const QString title = QString::fromLatin1(c.title);
    // A 16 MiB file keeps the transfer running long enough for the server to be killed in the
    // middle of it.
    WriteBytes(home.file(QStringLiteral("out/Gross.pdf")), QByteArray(16 * 1024 * 1024, 'p'));
    if (title == QLatin1String("RefusedConnection"))
        FtpPort = ClosedPort();
    if (title == QLatin1String("WrongPassword"))
        FtpPasswort = QStringLiteral("falsch");
    if (title == QLatin1String("RefusedFolder"))
        WriteBytes(home.file(QStringLiteral("server/rwk/2025/LG")), "kein Ordner");

    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025"), QStringLiteral("LG")};
    w.UploadFiles << home.file(QStringLiteral("out/Gross.pdf"));
    bool killed = false;
    if (title == QLatin1String("ServerGoneMidTransfer")) {
        // Wraps the client's progress callback. The original still runs first, so the dialog keeps
        // updating. The server is killed once, when more than 1 MiB is reported, and killed stops
        // a second kill.
        const auto work = w.client().events().work;
        w.client().events().work = [&](qint64 done, qint64 total) {
            work(done, total);
            // Past the folder listings: the file itself is on its way.
            if (done > 1024 * 1024 && !killed) {
                killed = true;
                server.kill();
            }
        };
    }
    w.show();
    QTest::mouseClick(w.tbBeenden->widgetForAction(w.acSenden), Qt::LeftButton);

    const QStringList lines = protocol(w);
    const QString all = lines.join('|');
    const QString failure = QString::fromUtf8(c.failure);
    const QStringList failures = lines.filter(QStringLiteral("fehlgeschlagen"));
    // Exactly one line may contain "fehlgeschlagen".
    ASSERT_EQ(failures.size(), 1) << all.toStdString();
    ASSERT_TRUE(failures.first().startsWith(failure)) << all.toStdString();
    // The client's words are whatever follows the German sentence. They must not be blank and must
    // appear on only one line.
    const QString words = failures.first().mid(failure.size());
    EXPECT_FALSE(words.trimmed().isEmpty()) << all.toStdString();
    EXPECT_EQ(lines.filter(words).size(), 1) << "the client's words once: " << all.toStdString();
    const qsizetype at = lines.indexOf(failures.first());
    // An empty before string, where the first character is the terminator, means no earlier line
    // is checked.
    if (*c.before) {
        EXPECT_TRUE(lines.mid(0, at).contains(QString::fromUtf8(c.before))) << all.toStdString();
    }
    const QStringList after = lines.mid(at + 1);
    // The lines after the failure must match c.after in number and in their beginnings, in order.
    ASSERT_EQ(after.size(), c.after.size()) << all.toStdString();
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i].startsWith(c.after[i])) << all.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Übertragung abgeschlossen"))) << all.toStdString();
    EXPECT_FALSE(all.contains(FtpPasswort));
    // The interrupted or refused transfer must not leave the complete 16 MiB file on the server.
    EXPECT_FALSE(QFileInfo(home.file(QStringLiteral("server/rwk/2025/LG/Gross.pdf"))).size() == 16 * 1024 * 1024);
    // Clears the callbacks, including the one that captures killed and server by reference, before
    // those locals go out of scope.
    w.client().events() = {};
}

// Names each instantiated case after its title.
INSTANTIATE_TEST_SUITE_P(Servers, FtpUploadFailures, ::testing::ValuesIn(kDialogFailures),
                         [](const ::testing::TestParamInfo<DialogFailure> &info) { return std::string(info.param.title); });
// The program's end while a file goes to the server is no failed upload: the sending ends with
// the program, and no line says it failed.
TEST_F(FtpUpload, TheProgramsEndDuringTheUploadIsNoFailure)
{
    WriteBytes(home.file(QStringLiteral("out/Gross.pdf")), QByteArray(16 * 1024 * 1024, 'p'));
    TfrFTPTransfer w;
    w.StartFolder = QStringLiteral("/rwk");
    w.RemoteFolders = {QStringLiteral("2025")};
    w.UploadFiles << home.file(QStringLiteral("out/Gross.pdf"));
    // Set up on the dialog's client before the click, so the program's end arrives while Gross.pdf
    // is being sent.
    const ProgramEndDuringUpload ending(w.client());
    // A baseline, so the check afterwards needs exactly one more abort.
    const int aborts = SlotAbortCount();
    w.show();
    QTest::mouseClick(w.tbBeenden->widgetForAction(w.acSenden), Qt::LeftButton);

    EXPECT_EQ(SlotAbortCount(), aborts + 1) << "the sending ends as the program does";
    const QStringList lines = protocol(w);
    EXPECT_EQ(lines.filter(QStringLiteral("fehlgeschlagen")), QStringList()) << lines.join('|').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Übertragung abgeschlossen"))) << lines.join('|').toStdString();
    w.client().events() = {};
}

// An upload the server refused leaves the connection for the next "Senden". The dialog closed
// then goes at once, though the server never answers the goodbye: that is said on a thread of
// its own, sent all the same and cut after five seconds.
TEST(FtpUploadGoodbye, TheDialogClosedAfterARefusedUploadGoesAtOnce)
{
    TempHome home;
    // A server started with the arguments "ftp" and "refused". The test expects it to refuse the
    // upload and never answer the goodbye.
    ServerProcess server(QStringLiteral("stalling_server.py"), {QStringLiteral("ftp"), QStringLiteral("refused")});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    FtpHost = QStringLiteral("127.0.0.1");
    FtpPort = server.port();
    FtpUser = QStringLiteral("rwk");
    FtpPasswort = QStringLiteral("geheim");
    // Resets the settings when the test leaves its scope, also after a failed ASSERT returns
    // early.
    const auto forget = qScopeGuard([] { ForgetFtpSettings(); });
    const QString table = home.file(QStringLiteral("out/Tabelle.pdf"));
    WriteBytes(table, "%PDF-1.4 Tabelle");

    QStringList lines;
    QElapsedTimer closing;
    // Registered before ShowUploadDialog, which opens the dialog. The callback sends, saves the
    // protocol, starts the timer and closes the dialog.
    AppFixture::whenModal<TfrFTPTransfer>([&](TfrFTPTransfer *w) {
        QTest::mouseClick(w->tbBeenden->widgetForAction(w->acSenden), Qt::LeftButton);
        lines = w->moProtokoll->toPlainText().split(QLatin1Char('\n'));
        closing.start();
        QTest::mouseClick(w->tbBeenden->widgetForAction(w->acBeenden), Qt::LeftButton);
    });
    ShowUploadDialog(QStringLiteral("/rwk"), {QStringLiteral("2025")}, table);
    // The timer stays invalid if the callback never ran.
    ASSERT_TRUE(closing.isValid()) << "the dialog never showed";
    // Not a speed: the dialog once waited two minutes here for the server's answer.
    EXPECT_LT(closing.elapsed(), 1000) << "the window's thread waited for the server";
    EXPECT_EQ(lines.filter(QStringLiteral("Übertragung fehlgeschlagen: ")).size(), 1) << lines.join('|').toStdString();
    // No disconnection line, because the refused upload keeps the connection open for the next
    // "Senden".
    EXPECT_TRUE(lines.filter(QStringLiteral("getrennt")).isEmpty()) << "the connection stays for the next Senden";

    // After FinishGoodbyes, the closing time must stay below the goodbye limit plus three seconds,
    // and the server must have received QUIT within five seconds.
    FinishGoodbyes();
    EXPECT_LT(closing.elapsed(), kGoodbyeMilliseconds + 3000);
    EXPECT_TRUE(server.waitForLine("GOT QUIT", 5000)) << server.lines().join(' ').toStdString();
}
} // namespace
