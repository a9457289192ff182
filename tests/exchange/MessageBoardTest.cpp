/*
 * Tests the message-naming helpers on fixed listings, then MessageBoardSession against a Python
 * FTP server that ServerProcess starts for each test. The fixture builds a server root with a
 * daten/Nachrichten folder and puts a hostile "../x.rtf" entry into every listing through an
 * extra-listing file. It also records the client's protocol lines so tests can check which
 * commands were sent. Tests log in, act through the session by listing index, and check the files
 * on disk under the temporary home.
 */
#include "Errors.h"
#include "MessageBoard.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
// An FtpEntry with only its name set; the tests that need a kind set it themselves.
FtpEntry File(const QString &name)
{
    FtpEntry entry;
    entry.name = name;
    return entry;
}

// Builds a listing in the order of the given names.
QList<FtpEntry> Files(const QStringList &names)
{
    QList<FtpEntry> entries;
    for (const QString &name : names)
        entries.append(File(name));
    return entries;
}
} // namespace

// Each case gives a listing, a verein number and the expected next name. Example: 0007 and 0012
// lead the numbered names, readme.txt has no number, so 12 + 1 gives "0013_1042" with the number
// padded to four digits. The other rows require five digits past 9999, a signed prefix such as
// "+009" to count as 9, and a run of digits too long to count to be ignored.
TEST(MessageNames, NextNumberOverTheListing)
{
    struct Case {
        QStringList names;
        int verein;
        QString next;
    };
    const Case cases[] = {
        {{}, 1042, "0001_1042"},
        {{"0007_123.rtf", "0012_45.png", "readme.txt"}, 1042, "0013_1042"},
        {{"0007_123.rtf"}, 0, "0008_0"},
        {{"abcd_1.rtf", "12", "x"}, 7, "0013_7"},          // the first four characters as before
        {{"9999_1.rtf"}, 5, "10000_5"},                      // no wrap to 1000 after 9999
        {{"10000_5.rtf", "9999_1.rtf"}, 5, "10001_5"},       // five digits keep counting
        {{"99999999999999_1.rtf", "0003_1.rtf"}, 5, "0004_5"}, // a run no count reaches is no number
        {{"-005_1.rtf", "+009_2.rtf"}, 1, "0010_1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextMessageName(Files(c.names), c.verein), c.next) << c.names.join(',').toStdString();
}

TEST(MessageNames, HostileListingNamesNeverBecomeLocalNames)
{
    // Names that must never become local file names: empty, "." and "..", any forward slash or
    // backslash, a drive path, a trailing slash, and the control characters tab, newline and DEL.
    const QStringList refused = {"../x.rtf", "..", ".", "", "/etc/passwd", "a/b.rtf", "..\\x.rtf",
                                 "C:\\temp\\x.rtf", "x.rtf/", "a\tb.rtf", QStringLiteral("a\nb.rtf"),
                                 QString("a") + QChar(0x7f) + "b"};
    for (const QString &name : refused)
        EXPECT_TRUE(LocalMessageName(File(name)).isEmpty()) << name.toStdString();
    // Leading dots without a separator, spaces and non-ASCII letters pass through unchanged.
    for (const QString &name : {QStringLiteral("0013_1042.rtf"), QStringLiteral("..x.rtf"), QStringLiteral("Grüße 1.png")})
        EXPECT_EQ(LocalMessageName(File(name)), name);

    // Folder and link entries are refused even when their names are ordinary message names.
    FtpEntry folder = File("0001_1.rtf");
    folder.kind = FtpEntry::Kind::Folder;
    FtpEntry link = File("0002_1.rtf");
    link.kind = FtpEntry::Kind::Link;
    EXPECT_TRUE(LocalMessageName(folder).isEmpty());
    EXPECT_TRUE(LocalMessageName(link).isEmpty());
}

TEST(MessageNames, Folders)
{
    // Backslashes become slashes and "Nachrichten/" is appended; an empty root gives a relative
    // folder.
    EXPECT_EQ(ServerMessageFolder("/www/daten/"), "/www/daten/Nachrichten/");
    EXPECT_EQ(ServerMessageFolder("\\www\\daten\\"), "/www/daten/Nachrichten/");
    EXPECT_EQ(ServerMessageFolder(""), "Nachrichten/");
    TempHome home;
    // The local folder lies in the temporary home and exists after the call.
    const QString local = LocalMessageFolder();
    EXPECT_EQ(local, home.file("Nachrichten"));
    EXPECT_TRUE(QDir(local).exists());
}

namespace {
class MessageServer : public ::testing::Test
{
protected:
    // Each test gets a fresh home, server root and server process; the ASSERT ends the test here
    // when the server did not start.
    void SetUp() override
    {
        QDir().mkpath(home.file("server/daten/Nachrichten"));
        QDir().mkpath(home.file("local"));
        // The file's line is given to the server as --extra-listing, and the tests require
        // "../x.rtf" to appear in every listing.
        WriteBytes(home.file("extra.txt"), "../x.rtf\n");
        server = std::make_unique<ServerProcess>(
            "ftp_server.py", QStringList{"--root", home.file("server"), "--user", "gau", "--password", "ftp-geheim",
                                         "--extra-listing", home.file("extra.txt")});
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
        account.host = "127.0.0.1";
        account.port = server->port();
        account.user = "gau";
        account.password = "ftp-geheim";
        // The lambda captures this, so dialogue keeps every protocol line of the fixture's client.
        client.onProtocolLine() = [this](const QString &line) { dialogue << line; };
    }

    // Path of a message on the server's own disk, for writing and checking files outside the FTP
    // session.
    QString serverFile(const QString &name) const { return home.file("server/daten/Nachrichten/" + name); }
    // Position of a name in the session's current listing, or -1; tests hand this index to fetch
    // and remove.
    int indexOf(const QString &name) const
    {
        for (int i = 0; i < session.listing().size(); ++i)
            if (session.listing().at(i).name == name)
                return i;
        return -1;
    }

    TempHome home;
    std::unique_ptr<ServerProcess> server;
    FtpAccount account;
    // session is built with a reference to client, so client must be declared before it.
    FtpClient client;
    MessageBoardSession session{client};
    QStringList dialogue;
};
} // namespace

TEST_F(MessageServer, ListsInActiveModeAndNumbersFromTheFolder)
{
    WriteBytes(serverFile("0007_123.rtf"), "{\\rtf1 a}");
    WriteBytes(serverFile("0012_45.png"), "png");
    WriteBytes(serverFile("readme.txt"), "text");
    // Login lists the folder, so numbering runs over the real listing.
    session.login(account, ServerMessageFolder("/daten/"));
    ASSERT_TRUE(session.isConnected());
    EXPECT_EQ(NextMessageName(session.listing(), 1042), "0013_1042");
    EXPECT_GE(indexOf("../x.rtf"), 0) << "the listing shows the hostile name";
    // Data connections are opened by the server (EPRT/PORT), never by the client (EPSV/PASV).
    EXPECT_FALSE(dialogue.filter(QRegularExpression("^> (EPRT|PORT) ")).isEmpty()) << dialogue.join('|').toStdString();
    EXPECT_TRUE(dialogue.filter(QRegularExpression("^> (EPSV|PASV)")).isEmpty()) << dialogue.join('|').toStdString();
    session.logout();
    EXPECT_FALSE(session.isConnected());
}

TEST_F(MessageServer, EmptyFolderGivesTheFirstNumber)
{
    // A relative folder must still work when login and listServer enter it repeatedly.
    session.login(account, "daten/Nachrichten/"); // a relative root, entered again and again
    session.listServer();
    QStringList names;
    for (const FtpEntry &entry : session.listing())
        names << entry.name;
    EXPECT_EQ(names, QStringList{"../x.rtf"});
    EXPECT_EQ(NextMessageName({}, 5), "0001_5");
}

TEST_F(MessageServer, FetchDeleteAndRefusedNames)
{
    WriteBytes(serverFile("0003_7.rtf"), "{\\rtf1 neu}");
    WriteBytes(home.file("local/0003_7.rtf"), "alt");
    QDir().mkpath(serverFile("0004_7.rtf"));
    session.login(account, "/daten/Nachrichten/");

    // A local file of the same name already exists with other bytes.
    const QString fetched = session.fetch(indexOf("0003_7.rtf"), home.file("local"));
    EXPECT_EQ(fetched, home.file("local/0003_7.rtf"));
    EXPECT_EQ(ReadBytes(fetched), "{\\rtf1 neu}") << "a local file of the name is replaced";

    // A folder on the server is neither fetched nor removed.
    EXPECT_TRUE(session.fetch(indexOf("0004_7.rtf"), home.file("local")).isEmpty()) << "folders are not fetched";
    EXPECT_FALSE(session.remove(indexOf("0004_7.rtf")));
    // An index equal to the listing size is out of range and gives an empty path.
    EXPECT_TRUE(session.fetch(session.listing().size(), home.file("local")).isEmpty());

    // A hostile name throws AppError and leaves no file in the home or the local folder.
    EXPECT_THROW(session.fetch(indexOf("../x.rtf"), home.file("local")), AppError);
    EXPECT_FALSE(QFile::exists(home.file("x.rtf")));
    EXPECT_FALSE(QFile::exists(home.file("local/x.rtf")));

    // Remove lists the folder again, so the removed name is gone from listing().
    ASSERT_TRUE(session.remove(indexOf("0003_7.rtf")));
    EXPECT_FALSE(QFile::exists(serverFile("0003_7.rtf")));
    EXPECT_EQ(indexOf("0003_7.rtf"), -1) << "listed again";
}

TEST_F(MessageServer, SendingListsFirstAndNeverOverwrites)
{
    WriteBytes(serverFile("0002_1.rtf"), "x");
    session.login(account, "/daten/Nachrichten/");
    // Another official sends in the meantime.
    WriteBytes(serverFile("0003_9.rtf"), "von nebenan");
    // writer returns a callback that writes fixed bytes to whatever path send passes it.
    const auto writer = [](const QByteArray &bytes) {
        return [bytes](const QString &path) { WriteBytes(path, bytes); };
    };
    // send lists before naming, so the file added after login raises the next number to 0004; a
    // nullptr image callback means no PNG is written.
    EXPECT_EQ(session.send(1042, home.file("local"), writer("{\\rtf1 Text}"), nullptr), "0004_1042");
    EXPECT_EQ(ReadBytes(serverFile("0003_9.rtf")), "von nebenan");
    EXPECT_EQ(ReadBytes(serverFile("0004_1042.rtf")), "{\\rtf1 Text}");
    EXPECT_FALSE(QFile::exists(serverFile("0004_1042.png")));

    // With an image, both files reach the server, the PNG also stays in the local folder, and the
    // listing is refreshed to show it.
    EXPECT_EQ(session.send(0, home.file("local"), writer("{\\rtf1 Bild}"), writer("PNG")), "0005_0");
    EXPECT_EQ(ReadBytes(serverFile("0005_0.rtf")), "{\\rtf1 Bild}");
    EXPECT_EQ(ReadBytes(serverFile("0005_0.png")), "PNG");
    EXPECT_EQ(ReadBytes(home.file("local/0005_0.png")), "PNG");
    EXPECT_GE(indexOf("0005_0.png"), 0);
}

TEST_F(MessageServer, WrongPasswordLeavesTheSessionClosed)
{
    account.password = "falsch";
    // A failed login throws and leaves the session closed.
    EXPECT_THROW(session.login(account, "/daten/Nachrichten/"), std::exception);
    EXPECT_FALSE(session.isConnected());
}

TEST_F(MessageServer, MissingFolderIsAnError)
{
    // A root whose folder does not exist on the server makes login throw.
    EXPECT_THROW(session.login(account, "/fehlt/Nachrichten/"), std::exception);
}
