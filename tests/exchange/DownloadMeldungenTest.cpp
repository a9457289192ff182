/*
 * Exercises the download of result reports from a POP3 mailbox at three levels. The lowest level
 * checks the pure rules of MeldungenDownload: season entries and their folders, the genuine-mail
 * check and attachment file names. The next level unpacks real ZIP archives into a temporary home.
 * The top level drives the download window against a local POP3 server whose maildirs a Python
 * script fills and lists. The window tests share global POP3 and filter settings, which SetUp
 * writes, startServer completes with the port, and TearDown clears again.
 */
#include "AppFixture.h"
#include "DovecotServer.h"
#include "DownloadMeldungen.h"
#include "ImportMeldungen.h"
#include "LeagueData.h"
#include "MeldungenDownload.h"
#include "MldImport.h"
#include "NetError.h"
#include "Readini.h"
#include "QtPrinters.h"
#include "ServerProcess.h"
#include "TempHome.h"
#include "TestScope.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace {
// Installed as the valid subject by the window fixture; a mail counts as genuine only when its
// subject starts with this, case-sensitively.
const QString kSubject = QStringLiteral("RWK-Meldung");
const QString kSender = QStringLiteral("Vandrello");
// Archives encrypted with this password are expected to unpack, while one encrypted with any other
// password is refused, so it has to match the one the download uses.
const QString kZipPassword = QStringLiteral("!7e18fa?");

// Python helper with two commands: "fill" loads a JSON mail list into a maildir, and "list" prints
// the subjects still there as a JSON array.
QString ExchangeScript()
{
    return QStringLiteral(TNX_EXCHANGE_TEST_DIR "/report_mails.py");
}

// Yields empty bytes when the file cannot be opened, so a missing file fails every comparison with
// non-empty expected content.
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first; the ASSERT_TRUE returns only from this helper, so the calling
// test goes on after a failed open.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below a folder, relative to it, sorted.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are included so stray dot files also break the exact listings; each entry is
    // relative to the folder, such as "Saison2025/x.mld".
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// ---------------------------------------------------------------- rules without a server

TEST(DownloadRules, SeasonEntriesAndTheirFolders)
{
    // Semicolon, comma and carriage return become spaces and newline is dropped: "A;B,C\rD\nE"
    // gives "A B C DE".
    EXPECT_EQ(MeldungenDownload::StringCleaner(QStringLiteral("A;B,C\rD\nE")), QStringLiteral("A B C DE"));
    // The cleaned name, the date and the year are joined by commas inside brackets, the same text
    // the window lists for the active season.
    const QString entry = MeldungenDownload::SeasonEntry(QStringLiteral("Kreis;liga,Nord"), QStringLiteral("1.10"), 2025);
    EXPECT_EQ(entry, QStringLiteral("[Kreis liga Nord,1.10,2025]"));

    const QStringList entries{QStringLiteral("[Bezirk,2.10,2025]"), entry};
    struct Case {
        const char *subject;
        bool found;
        const char *folder;
    };
    // A match needs the subject to end in a bracketed group of exactly five fields whose fourth
    // and fifth, trimmed, equal an entry's date and year. The folder is then the entry name
    // without spaces plus the year, e.g. "Bezirk2025". A wrong year, a missing bracket, trailing
    // text, a sixth field or no group at all finds nothing and leaves the folder empty.
    const Case cases[] = {
        {"RWK-Meldung [7001,Adler,1,1.10,2025]", true, "KreisligaNord2025"},
        {"RWK-Meldung [7001,Adler,1, 2.10 ,2025]", true, "Bezirk2025"},
        {"RWK-Meldung [7001,Adler,1,1.10,2024]", false, ""},
        {"RWK-Meldung [7001,Adler,1,1.10,2025", false, ""},
        {"RWK-Meldung [7001,Adler,1,1.10,2025] nachgereicht", false, ""},
        {"RWK-Meldung [7001,Adler,1,1.10,2025,x]", false, ""},
        {"RWK-Meldung", false, ""},
    };
    for (const Case &c : cases) {
        QString folder;
        // Each expectation streams the subject, so a failure names its case.
        EXPECT_EQ(MeldungenDownload::FindSeasonFolder(entries, QString::fromUtf8(c.subject), folder), c.found) << c.subject;
        EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.subject;
    }
    // The folder the import reads.
    QString folder;
    // The result is not checked; this ties the download's folder naming to the importer's
    // SeasonFolderName, so files land where the import looks for them.
    MeldungenDownload::FindSeasonFolder({entry}, QStringLiteral("x,x,x,1.10,2025]"), folder);
    EXPECT_EQ(folder, MldImport::SeasonFolderName(QStringLiteral("Kreis;liga,Nord"), 2025));
}

TEST(DownloadRules, GenuineMailsBySubjectAndSenderPrefix)
{
    struct Case {
        const char *subject, *from, *validSubject, *validSender;
        bool genuine;
    };
    // Subject and sender are compared as case-sensitive prefixes of the header values, so "Re:" in
    // front or lower case fails. Empty filters accept any head, even an empty one.
    const Case cases[] = {
        {"RWK-Meldung [..]", "Vandrello <m@v.de>", "RWK-Meldung", "Vandrello", true},
        {"RWK-Meldung [..]", "Spam <x@y.de>", "RWK-Meldung", "Vandrello", false},
        {"Re: RWK-Meldung", "Vandrello <m@v.de>", "RWK-Meldung", "Vandrello", false},
        {"rwk-meldung [..]", "Vandrello <m@v.de>", "RWK-Meldung", "Vandrello", false},
        {"irgendwas", "wer <a@b.de>", "", "", true},
        {"", "", "", "", true},
    };
    for (const Case &c : cases) {
        ParsedMail head;
        head.subject = QString::fromUtf8(c.subject);
        head.from = QString::fromUtf8(c.from);
        EXPECT_EQ(MeldungenDownload::IsGenuine(head, QString::fromUtf8(c.validSubject), QString::fromUtf8(c.validSender)),
                  c.genuine)
            << c.subject << " / " << c.from;
    }
}

TEST(DownloadRules, FileNamesKeepTheirBaseNameOrAreRefused)
{
    // Only the last component after '/' or '\' is kept. A name is refused, by returning empty,
    // when it is empty or blank, ends in a separator, is or ends in "..", contains a control
    // character (including U+0085), or has a drive prefix with no separator, as in "C:x.mld".
    const std::pair<const char *, const char *> cases[] = {
        {"Meldung 7001.mld", "Meldung 7001.mld"},
        {"../../etc/x.mld", "x.mld"},
        {"C:\\Windows\\x.mld", "x.mld"},
        {"Rück.zip", "Rück.zip"},
        {"..", ""},
        {"a/..", ""},
        {"ordner/", ""},
        {"", ""},
        {"  ", ""},
        {"a\x07.mld", ""},
        {"a\r\nb.mld", ""},
        {"C:x.mld", ""},
        {"a\u0085b.mld", ""},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(MeldungenDownload::ReportFileName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

// ---------------------------------------------------------------- archives

class Unpacking : public ::testing::Test
{
protected:
    // Archives are placed in this folder, and the tests expect their entries to be written beside
    // them.
    QString folder() const { return home.file(QStringLiteral("Saison2025")); }
    // An archive made by Info-ZIP's zip; encrypted when a password is given.
    QString zipWith(const QString &name, const QMap<QString, QByteArray> &files, const QString &password)
    {
        // The work folder is deleted when this method returns, so the finished archive is copied
        // out first.
        QTemporaryDir work;
        QStringList names;
        for (auto it = files.begin(); it != files.end(); ++it) {
            Write(work.filePath(it.key()), it.value());
            names << it.key();
        }
        // Needs the zip tool on the PATH; its exit status is not checked, so a missing tool shows
        // up later as an absent archive.
        QProcess zip;
        zip.setWorkingDirectory(work.path());
        QStringList args{QStringLiteral("-q")};
        if (!password.isEmpty())
            args << QStringLiteral("-P") << password;
        zip.start(QStringLiteral("zip"), args << QStringLiteral("out.zip") << names);
        zip.waitForFinished();
        const QString target = folder() + QLatin1Char('/') + name;
        QDir().mkpath(folder());
        // QFile::copy does not overwrite an existing target, which is why each case uses its own
        // archive name.
        QFile::copy(work.filePath(QStringLiteral("out.zip")), target);
        return target;
    }
    // An archive with names Info-ZIP would not write, made by Python's zipfile (not encrypted).
    QString rawZip(const QString &name, const QStringList &entryNames)
    {
        QDir().mkpath(folder());
        const QString target = folder() + QLatin1Char('/') + name;
        int code = -1;
        // Entry names arrive as command-line arguments and each entry holds "x"; this lets tests
        // build names with control characters, ".." parts or trailing slashes.
        QStringList args{QStringLiteral("-c"),
                         QStringLiteral("import sys, zipfile\n"
                                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                        "    for n in sys.argv[2:]: z.writestr(n, 'x')\n"),
                         target};
        RunPython(args + entryNames, &code);
        EXPECT_EQ(code, 0);
        return target;
    }

    TempHome home;
    // The constructor argument is the import root below the temporary home.
    MeldungenDownload download{home.file(QStringLiteral("OfflineImport"))};
    QStringList log;
    void SetUp() override
    {
        // Installed after construction so that every message the download logs can be checked per
        // test.
        download.log = [this](const QString &line) { log << line; };
    }
};

TEST_F(Unpacking, AnExistingFileMakesRoomAndTheArchiveGoes)
{
    // An older a.mld is already there, so the a.mld from the archive has to make room for it.
    Write(folder() + QStringLiteral("/a.mld"), "alt");
    const QString zip = zipWith(QStringLiteral("r.zip"), {{QStringLiteral("a.mld"), "neu"}, {QStringLiteral("b.mld"), "bbb"}},
                                kZipPassword);
    // The existing a.mld is renamed to a(1).mld, the archive's a.mld takes its name, and the
    // archive itself is removed, since it is absent from the listing.
    EXPECT_TRUE(download.UnpackArchive(zip)) << log.join('|').toStdString();
    EXPECT_EQ(FilesBelow(folder()), QStringList({"a(1).mld", "a.mld", "b.mld"}));
    EXPECT_EQ(Read(folder() + QStringLiteral("/a.mld")), QByteArray("neu"));
    EXPECT_EQ(Read(folder() + QStringLiteral("/a(1).mld")), QByteArray("alt"));
}

TEST_F(Unpacking, RefusedArchivesStayAndWriteNothing)
{
    struct Case {
        const char *what;
        std::function<QString()> make;
    };
    // Each refused archive must make UnpackArchive return false, leave only the archive in the
    // folder and log exactly one line starting with "ZIP-Datei ". Cases that mix a good entry with
    // a bad one show that nothing is written before the whole archive is judged.
    const Case cases[] = {
        {"wrong password", [&] { return zipWith(QStringLiteral("p.zip"), {{QStringLiteral("a.mld"), "x"}}, QStringLiteral("anders")); }},
        {"control character", [&] { return rawZip(QStringLiteral("c.zip"), {QStringLiteral("ok.mld"), QStringLiteral("b\x01ä.mld")}); }},
        {"parent only", [&] { return rawZip(QStringLiteral("d.zip"), {QStringLiteral("ok.mld"), QStringLiteral("sub/..")}); }},
        {"too many entries", [&] {
             QStringList names;
             // The bound is inclusive, giving kMaxZipEntries + 1 entries, one more than allowed.
             for (int i = 0; i <= MeldungenDownload::kMaxZipEntries; ++i)
                 names << QStringLiteral("m%1.mld").arg(i);
             return rawZip(QStringLiteral("e.zip"), names);
         }},
        {"no archive", [&] {
             Write(folder() + QStringLiteral("/f.zip"), "kein zip");
             return folder() + QStringLiteral("/f.zip");
         }},
    };
    for (const Case &c : cases) {
        log.clear();
        const QString zip = c.make();
        EXPECT_FALSE(download.UnpackArchive(zip)) << c.what;
        EXPECT_EQ(FilesBelow(folder()), QStringList({QFileInfo(zip).fileName()})) << c.what;
        ASSERT_EQ(log.size(), 1) << c.what;
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("ZIP-Datei "))) << log[0].toStdString();
        // The archive is removed after each case so that the next listing holds only that case's
        // own archive.
        QFile::remove(zip);
    }
}

TEST_F(Unpacking, EntriesInFoldersLandInTheSeasonFolder)
{
    // Folder parts are dropped, so "../../x.mld" and "sub/x.mld" both become x.mld and the second
    // gets x(1).mld. The directory entry "leer/" writes nothing.
    const QString zip = rawZip(QStringLiteral("g.zip"), {QStringLiteral("../../x.mld"), QStringLiteral("sub/x.mld"),
                                                        QStringLiteral("leer/")});
    EXPECT_TRUE(download.UnpackArchive(zip)) << log.join('|').toStdString();
    // Listing from the home root proves that nothing was written above Saison2025.
    EXPECT_EQ(FilesBelow(home.path()).filter(QStringLiteral(".mld")),
              QStringList({"Saison2025/x(1).mld", "Saison2025/x.mld"}));
}

// ---------------------------------------------------------------- the window against dovecot

struct Mail {
    QString subject;
    QJsonObject spec;
};

// JSON spec read by the fill command; other specs use the keys "zip" (an encrypted archive),
// "disposition" (a raw header) and "raw" (the message text as it stands).
QJsonObject ReportMail(const QString &from, const QString &subject, const QJsonArray &attachments)
{
    return {{"from", from}, {"subject", subject}, {"attachments", attachments}};
}

QJsonObject Attachment(const QString &name, const QString &text)
{
    return {{"name", name}, {"text", text}};
}

class DownloadWindow : public ::testing::Test
{
protected:
    // The connection must exist before the season is created. That season is made the active
    // record the window lists. The globals hold two accounts plus the valid subject and sender
    // filters the window reads.
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Kreis;liga,Nord"), 2025);
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        ASSERT_TRUE(serverRoot.isValid());
        Pop3Host = QStringLiteral("127.0.0.1");
        Pop3User = QStringLiteral("rwk");
        Pop3Passwort = QStringLiteral("pop-geheim-1");
        Pop3User2 = QStringLiteral("rwk2");
        Pop3Passwort2 = QStringLiteral("pop-geheim-2");
        GueltigerBetreff = kSubject;
        GueltigerAbsenderEmail = kSender;
        area.use(kRechtJeder);
    }

    // Clears the host, the passwords and the filters so that one test's settings do not carry into
    // the next; the users and the port are rewritten by the next SetUp and startServer.
    void TearDown() override
    {
        area.release();
        Pop3Host.clear();
        Pop3Passwort.clear();
        Pop3Passwort2.clear();
        GueltigerBetreff.clear();
        GueltigerAbsenderEmail.clear();
    }

    // Both accounts always exist; each given mailbox is written as JSON and filled before the
    // server starts. The port the server reports then goes into the global Pop3Port that the
    // window connects to.
    void startServer(const QMap<QString, QJsonArray> &mailboxes, const DovecotServer::Tls &tls = {})
    {
        server = std::make_unique<DovecotServer>(
            serverRoot.path(), QList<DovecotServer::Account>{{Pop3User, Pop3Passwort}, {Pop3User2, Pop3Passwort2}}, tls);
        for (auto it = mailboxes.begin(); it != mailboxes.end(); ++it) {
            const QString json = serverRoot.filePath(it.key() + QStringLiteral(".json"));
            Write(json, QJsonDocument(it.value()).toJson());
            int code = -1;
            RunPython({ExchangeScript(), QStringLiteral("fill"), server->maildir(it.key()), json}, &code);
            ASSERT_EQ(code, 0);
        }
        ASSERT_TRUE(server->start()) << server->errors().toStdString();
        Pop3Port = server->port();
    }

    void openWindow()
    {
        window = ShowChildForm<TfrDownloadMeldungen>(kRechtJeder);
        ASSERT_NE(window, nullptr);
        // Records each step and still forwards it to DisplayMsg, so the status bar text checked
        // later keeps updating.
        window->download().display = [this](const QString &text) {
            steps << text;
            window->DisplayMsg(text);
        };
    }

    void clickDownload()
    {
        // Clicks the toolbar button for acDownload rather than triggering the action directly.
        QTest::mouseClick(window->tbBeenden->widgetForAction(window->acDownload), Qt::LeftButton);
    }

    QStringList left(const QString &user)
    {
        int code = -1;
        // A mail the script cannot parse is listed with the subject "None".
        const QByteArray out = RunPython({ExchangeScript(), QStringLiteral("list"), server->maildir(user)}, &code);
        EXPECT_EQ(code, 0);
        QStringList subjects;
        for (const QJsonValue &v : QJsonDocument::fromJson(out).array())
            subjects << v.toString();
        return subjects;
    }

    // The folder the import reads for the fixture's season: the import root plus the cleaned name
    // without spaces and the year.
    QString seasonFolder() const { return MldImport::ImportRoot() + QStringLiteral("KreisligaNord2025"); }
    QStringList logLines() const { return window->moMsg->toPlainText().split(QLatin1Char('\n')); }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    int saison = 0;
    QTemporaryDir serverRoot;
    std::unique_ptr<DovecotServer> server;
    WindowArea area;
    TfrDownloadMeldungen *window = nullptr;
    QStringList steps;
};

// The third field tells the mails of a test apart; the system reads only the fourth and fifth.
QString Subject(const QString &tag, int year = 2025)
{
    return QStringLiteral("RWK-Meldung [7001,Adler,%1,1.10,%2]").arg(tag).arg(year);
}
const QString kOurs = Subject(QStringLiteral("1"));
const QString kOurs2 = QStringLiteral("RWK-Meldung [7002,Bären,1,1.10,2025]");
const QString kLastYear = Subject(QStringLiteral("1"), 2024);
const QString kGenuineFrom = QStringLiteral("Vandrello Adler <melder@adler.example>");

TEST_F(DownloadWindow, SavesTheActiveSeasonsReportsAndClearsTheMailbox)
{
    // The encrypted archive holds an a.mld, which meets the a.mld written into the season folder
    // before the download.
    QJsonObject zipped{{"name", "Meldung.zip"},
                       {"zip", QJsonObject{{"password", kZipPassword}, {"files", QJsonObject{{"a.mld", "aus dem zip"}}}}}};
    QJsonObject hostile = Attachment(QStringLiteral("x"), QStringLiteral("boese"));
    // The raw disposition carries a percent-encoded control byte in the file name, which must be
    // refused while the plain traversal name beside it is flattened and saved.
    hostile.insert("disposition", "attachment; filename*=utf-8''b%07se.mld");
    // The server numbers these 1 to 7. Mails 1 and 4 are reports of the active season, 2 comes
    // from a foreign sender, 3 is from last year, 5 carries the archive, 6 has one good and one
    // refused attachment, and 7 is not a mail at all.
    const QJsonArray mails{
        ReportMail(kGenuineFrom, kOurs, {Attachment(QStringLiteral("x.mld"), QStringLiteral("erste"))}),
        ReportMail(QStringLiteral("Spam <werbung@spam.example>"), Subject(QStringLiteral("fremd")),
                   {Attachment(QStringLiteral("y.mld"), QStringLiteral("fremd"))}),
        ReportMail(kGenuineFrom, kLastYear, {Attachment(QStringLiteral("alt.mld"), QStringLiteral("alt"))}),
        ReportMail(kGenuineFrom, kOurs2, {Attachment(QStringLiteral("x.mld"), QStringLiteral("zweite"))}),
        ReportMail(kGenuineFrom, Subject(QStringLiteral("zip")), {zipped}),
        ReportMail(kGenuineFrom, Subject(QStringLiteral("boese")),
                   {Attachment(QStringLiteral("../../../ausbruch.mld"), QStringLiteral("flach")), hostile}),
        QJsonObject{{"raw", "Dies ist keine Mail\r\n\r\nText\r\n"}},
    };
    startServer({{Pop3User, mails}});
    // Written before the download, so the archive's a.mld has to move this one aside to a(1).mld.
    Write(seasonFolder() + QStringLiteral("/a.mld"), "schon da");
    openWindow();
    // Only the active season is offered, checked by default, with deletion of fetched mails
    // switched on.
    ASSERT_EQ(window->lbDownload->count(), 1);
    EXPECT_EQ(window->lbDownload->item(0)->text(), QStringLiteral("[Kreis liga Nord,1.10,2025]"));
    EXPECT_EQ(window->lbDownload->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(window->cbDeleteFile->isChecked());

    clickDownload();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList()) << server->errors().toStdString();

    // Mail 1 arrives first and keeps x.mld, while mail 4's file of the same name gets x(1).mld.
    EXPECT_EQ(FilesBelow(MldImport::ImportRoot()),
              QStringList({"KreisligaNord2025/a(1).mld", "KreisligaNord2025/a.mld", "KreisligaNord2025/ausbruch.mld",
                           "KreisligaNord2025/x(1).mld", "KreisligaNord2025/x.mld"}));
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/x.mld")), QByteArray("erste"));
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/x(1).mld")), QByteArray("zweite"));
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/a.mld")), QByteArray("aus dem zip"));
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/a(1).mld")), QByteArray("schon da"));
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/ausbruch.mld")), QByteArray("flach"));

    // Another season, the mail with a refused attachment and the unreadable one stay.
    EXPECT_EQ(left(Pop3User), QStringList({kLastYear, Subject(QStringLiteral("boese")), QStringLiteral("None")}));

    // Header fetching counts from 1 of the 7 mails on the server.
    EXPECT_EQ(steps.mid(0, 3), QStringList({"Verbunden", "7 Ergebnismeldung(en) liegen auf dem Server",
                                            "Kopfzeilen abrufen 1 von 7"}));
    // Mail 3 is skipped because of its season, and mail 2 is deleted because it fails the genuine
    // check.
    EXPECT_TRUE(steps.contains(QStringLiteral("Überspringe Nachricht 3")));
    EXPECT_TRUE(steps.contains(QStringLiteral("Lösche Nachricht 2")));
    EXPECT_EQ(steps.last(), QStringLiteral("Alle Ergebnismeldungen abgerufen"));
    EXPECT_EQ(window->sbStep->text(), QStringLiteral("Alle Ergebnismeldungen abgerufen"));

    const QStringList lines = logLines();
    // Only mails 1, 2, 4 and 5 are deleted; mails 3, 6 and 7 each log that they stay on the
    // server.
    EXPECT_EQ(lines.filter(QStringLiteral("gelöscht")),
              QStringList({"Nachricht 1 gelöscht (abgeholt): Absender \"" + kGenuineFrom + "\", Betreff \"" + kOurs + "\"",
                           "Nachricht 2 gelöscht (keine Ergebnismeldung): Absender \"Spam <werbung@spam.example>\", "
                           "Betreff \"" + Subject("fremd") + "\"",
                           "Nachricht 4 gelöscht (abgeholt): Absender \"" + kGenuineFrom + "\", Betreff \"" + kOurs2 + "\"",
                           "Nachricht 5 gelöscht (abgeholt): Absender \"" + kGenuineFrom + "\", Betreff \"" + Subject("zip") + "\""}))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("bleibt auf dem Server")).size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Dateiname")), QStringList({"Anhang \"b se.mld\" abgelehnt: ungültiger Dateiname"}));
    // The account password must never reach the message log.
    EXPECT_FALSE(window->moMsg->toPlainText().contains(Pop3Passwort));
}

TEST_F(DownloadWindow, KeptReportMailsAndTheSecondMailboxWithCtrl)
{
    const QJsonArray first{ReportMail(kGenuineFrom, kOurs, {Attachment(QStringLiteral("x.mld"), QStringLiteral("erste"))})};
    const QJsonArray second{
        ReportMail(kGenuineFrom, kOurs, {Attachment(QStringLiteral("z.mld"), QStringLiteral("zweites Konto"))}),
        ReportMail(QStringLiteral("Spam <werbung@spam.example>"), kOurs, {}),
    };
    startServer({{Pop3User, first}, {Pop3User2, second}});
    openWindow();

    // Ctrl held and the question answered No: no connection.
    app.user.modifiers = Qt::ControlModifier;
    // The queued answer No meets the confirmation that names the second account, so the status
    // stays at "Verbinden...." and the server never logs a login.
    app.user.questionAnswers = {false};
    clickDownload();
    EXPECT_EQ(app.user.texts(QStringLiteral("question")),
              QStringList({"ACHTUNG: Es werden die Daten vom Konto: rwk2 abgeholt.\r\nSoll ich weitermachen?"}));
    EXPECT_EQ(window->sbStep->text(), QStringLiteral("Verbinden...."));
    EXPECT_FALSE(server->errors().contains(QStringLiteral("Login:"))) << server->errors().toStdString();

    // Yes, the check box cleared: the report is saved and stays, the foreign mail goes anyway.
    window->cbDeleteFile->setFocus();
    // Clearing the box by keyboard keeps fetched reports on the server.
    QTest::keyClick(window->cbDeleteFile, Qt::Key_Space);
    ASSERT_FALSE(window->cbDeleteFile->isChecked());
    app.user.questionAnswers = {true};
    clickDownload();
    // Reset after the second click so that the third click uses the first account again.
    app.user.modifiers = Qt::NoModifier;
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList());
    // From the second account, z.mld is saved and its report mail kept, while the foreign mail is
    // deleted despite the cleared box; the first mailbox is untouched.
    EXPECT_EQ(FilesBelow(seasonFolder()), QStringList({"z.mld"}));
    EXPECT_EQ(left(Pop3User2), QStringList({kOurs}));
    EXPECT_EQ(left(Pop3User), QStringList({kOurs}));

    // The first mailbox without Ctrl.
    clickDownload();
    // The box is still cleared, so the first account's report is saved as x.mld and its mail also
    // stays.
    EXPECT_EQ(FilesBelow(seasonFolder()), QStringList({"x.mld", "z.mld"}));
    EXPECT_EQ(left(Pop3User), QStringList({kOurs}));
}

TEST_F(DownloadWindow, EmptyMailboxNoSeasonAndWrongPassword)
{
    startServer({});
    openWindow();
    clickDownload();
    // With no mail, exactly two steps appear and nothing is fetched.
    EXPECT_EQ(steps, QStringList({"Verbunden", "Es liegen keine Ergebnismeldungen auf dem Server"}));

    // No entry checked: the notice and no connection.
    steps.clear();
    // With no season checked, the download only shows the notice and never connects, so no step is
    // recorded.
    window->lbDownload->item(0)->setCheckState(Qt::Unchecked);
    clickDownload();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList({"Bitte wählen Sie welche Ergebnismeldungen abgerufen werden sollen"}));
    EXPECT_TRUE(steps.isEmpty());
    window->lbDownload->item(0)->setCheckState(Qt::Checked);

    // A wrong password must yield one error that puts the German notice before the server's -ERR
    // reply and leaves the client disconnected.
    Pop3Passwort = QStringLiteral("falsch");
    clickDownload();
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(app.user.texts(QStringLiteral("error"))[0].contains(QStringLiteral("-ERR")))
        << app.user.texts(QStringLiteral("error"))[0].toStdString();
    // What failed in German before the server's words.
    EXPECT_TRUE(app.user.texts(QStringLiteral("error"))[0].startsWith(QStringLiteral("Der POP3-Server hat die Anmeldung abgelehnt. -ERR")))
        << app.user.texts(QStringLiteral("error"))[0].toStdString();
    EXPECT_FALSE(window->download().client().isConnected());
}

// One download at a time: started from the pool window while the main window's waits on the
// server, it shows why it starts nothing and opens no second session on the mailbox; once the
// first has ended, the next starts again.
TEST_F(DownloadWindow, ASecondDownloadWhileOneRunsStartsNothing)
{
    // This server stops answering after the first request and prints "HOLD", so the first download
    // blocks while the event loop keeps running.
    ServerProcess stalling(QStringLiteral("stalling_server.py"), {QStringLiteral("pop3"), QStringLiteral("request")});
    ASSERT_TRUE(stalling.started()) << stalling.errors().toStdString();
    Pop3Port = stalling.port();
    openWindow();
    auto *pool = ShowChildForm<TfrImportMeldungen>(kRechtJeder);
    ASSERT_NE(pool, nullptr);
    QAction *fromThePool = pool->findChild<QAction *>(QStringLiteral("miOfflineMeldungenImportieren"));
    ASSERT_NE(fromThePool, nullptr);

    bool secondShown = false;
    QString secondStep = QStringLiteral("?");
    QList<QByteArray> serverSaw;
    // Parented to the test scope and polled every 20 ms without waiting, from inside the event
    // loop the blocked download keeps running.
    auto *during = new QTimer(TestScope());
    during->setInterval(20);
    QObject::connect(during, &QTimer::timeout, [&] {
        if (!stalling.waitForLine("HOLD", 0))
            return;
        during->stop();
        // The handler is registered before the pool action opens the window modally; the modal
        // window's own click must show the notice and leave its status empty.
        AppFixture::whenModal<TfrDownloadMeldungen>([&](TfrDownloadMeldungen *second) {
            secondShown = true;
            QTest::mouseClick(second->tbBeenden->widgetForAction(second->acDownload), Qt::LeftButton);
            secondStep = second->sbStep->text();
            second->close();
        });
        fromThePool->trigger();
        // The server's lines are captured before the kill; a single "GOT USER" shows that no
        // second session was opened.
        serverSaw = stalling.lines();
        // The first download waits on until its server is gone.
        stalling.kill();
    });
    during->start();
    clickDownload();

    ASSERT_TRUE(secondShown);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{QStringLiteral("Es läuft bereits ein Abruf der Meldungen.")});
    EXPECT_EQ(secondStep, QString()) << "the second one started";
    EXPECT_EQ(serverSaw.count("GOT USER"), 1) << serverSaw.join(' ').toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1) << "the first one ends with its server";

    // Over: the next one starts (and finds no server).
    app.user.clear();
    // Once the first download has ended, a click connects again: no notice appears, and the absent
    // server gives one error.
    clickDownload();
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
}

// The password goes over TLS when the server offers it; an unverifiable certificate ends the
// session before the password is sent.
TEST_F(DownloadWindow, PasswordOnlyOverTls)
{
    const QString cert = serverRoot.filePath(QStringLiteral("cert.pem"));
    const QString key = serverRoot.filePath(QStringLiteral("key.pem"));
    // The first run has no CA for this self-signed certificate, so the session ends after STLS
    // with no AUTH, USER or PASS sent and the mail left on the server.
    ASSERT_TRUE(MakeCertificate(cert, key));
    startServer({{Pop3User, QJsonArray{ReportMail(kGenuineFrom, kOurs, {Attachment(QStringLiteral("x.mld"), QStringLiteral("tls"))})}}},
                {cert, key});
    openWindow();
    QStringList protocol;
    // Collects the protocol lines the client logs; lines it sent start with "> ".
    window->download().client().onProtocolLine() = [&](const QString &line) { protocol << line; };

    clickDownload();
    ASSERT_EQ(app.user.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(protocol.contains(QStringLiteral("> STLS"))) << protocol.join('\n').toStdString();
    EXPECT_TRUE(protocol.filter(QRegularExpression(QStringLiteral("^> (AUTH|USER|PASS)"))).isEmpty())
        << protocol.join('\n').toStdString();
    EXPECT_TRUE(left(Pop3User).size() == 1);

    protocol.clear();
    app.user.clear();
    // With the certificate as its CA, the second run verifies the server, saves the report and
    // empties the mailbox, and the password never appears in the protocol.
    window->caFile = cert;
    clickDownload();
    EXPECT_EQ(app.user.texts(QStringLiteral("error")), QStringList()) << server->errors().toStdString();
    EXPECT_EQ(Read(seasonFolder() + QStringLiteral("/x.mld")), QByteArray("tls"));
    EXPECT_TRUE(left(Pop3User).isEmpty());
    EXPECT_FALSE(protocol.join('\n').contains(Pop3Passwort)) << protocol.join('\n').toStdString();
}
} // namespace

namespace {
// The pool window opens the download modally, with the ordinary rights level.
TEST(DownloadOpener, ModalForThePoolWindow)
{
    AppFixture app;
    app.connect();
    // The rights level is set before opening, since the opener checks the current user's key.
    CurrentUser.PrgKey = kRechtJeder;
    bool shown = false;
    // Registered before the call because the modal window blocks until it is closed; the handler
    // checks the enabled download action and the default deletion box.
    AppFixture::whenModal<TfrDownloadMeldungen>([&shown](TfrDownloadMeldungen *w) {
        shown = w->acDownload->isEnabled() && w->cbDeleteFile->isChecked();
        w->close();
    });
    ShowDownloadMeldungen(true);
    EXPECT_TRUE(shown);
    // Opening the window also leaves the import root in place as a folder.
    EXPECT_TRUE(QFileInfo(MldImport::ImportRoot()).isDir());
}
} // namespace
