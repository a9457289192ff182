/*
 * Exercises FtpClient against a Python FTP server that ServerProcess starts for each test and that
 * serves a folder inside a TempHome. FtpClientTest runs every test twice, passive and active,
 * through GetParam() in account(). SetUp creates rwk/2025, starts the server for user "gau", sets
 * the account and records every protocol line, so tests can check what was sent. Tests then read
 * and write the served folder directly to check what arrived. FtpTls starts its own server per
 * case, with or without a certificate, and reads the server's log to see whether login and data
 * went encrypted.
 */
#include "FtpClient.h"

#include "NetError.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
class FtpClientTest : public ::testing::TestWithParam<bool>
{
protected:
    // ASSERT_TRUE in SetUp skips the test body when the server did not start and prints its
    // output. The protocol lambda captures this, so lines land in the member list that the tests
    // inspect.
    void SetUp() override
    {
        QDir().mkpath(root() + QStringLiteral("/rwk/2025"));
        server = std::make_unique<ServerProcess>(
            QStringLiteral("ftp_server.py"), QStringList{QStringLiteral("--root"), root(), QStringLiteral("--user"),
                                                         QStringLiteral("gau"), QStringLiteral("--password"),
                                                         QStringLiteral("ftp-geheim")});
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
        client.setAccount(account(QStringLiteral("ftp-geheim")));
        client.onProtocolLine() = [this](const QString &line) { protocol << line; };
    }

    // The served folder lies inside the temporary home, so tests can put files there and read
    // uploads back without going through FTP.
    QString root() const { return home.file(QStringLiteral("server")); }

    // Takes the password as a parameter so WrongPasswordIsRefused can log in with a wrong one.
    // passive comes from the suite parameter: true is the "Passive" instance.
    FtpAccount account(const QString &password) const
    {
        FtpAccount a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = server->port();
        a.user = QStringLiteral("gau");
        a.password = password;
        a.passive = GetParam();
        return a;
    }

    // Returns the first entry whose name matches exactly, or nullptr; the pointer points into the
    // given list.
    static const FtpEntry *Find(const QList<FtpEntry> &entries, const QString &name)
    {
        for (const FtpEntry &e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    TempHome home;
    std::unique_ptr<ServerProcess> server;
    FtpClient client;
    QStringList protocol;
};

TEST_P(FtpClientTest, UploadListDownloadDeleteInACreatedFolder)
{
    // i % 251 repeats the bytes 0 to 250, so every such value occurs, among them 0, CR and LF;
    // byte 251 is 0 again. A transfer that rewrote line ends or stopped at a zero byte would fail
    // the byte-for-byte comparisons below.
    QByteArray content;
    for (int i = 0; i < 50000; ++i)
        content += char(i % 251);
    WriteBytes(home.file(QStringLiteral("Tabelle.pdf")), content);

    client.connect();
    EXPECT_TRUE(client.isConnected());
    client.changeDir(QStringLiteral("/rwk"));
    client.changeDir(QStringLiteral("2025"));
    // Checking that LG is absent first makes the later lookup prove that makeDir created it.
    ASSERT_EQ(Find(client.list(), QStringLiteral("LG")), nullptr);
    client.makeDir(QStringLiteral("LG"));
    const FtpEntry *folder = nullptr;
    const QList<FtpEntry> afterMake = client.list();
    folder = Find(afterMake, QStringLiteral("LG"));
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isFolder());
    client.changeDir(QStringLiteral("LG"));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/rwk/2025/LG"));

    // announced starts at -1 so a begin callback that never fires fails the equality. lastDone
    // keeps the last progress value, which must reach the full 50000 bytes.
    qint64 announced = -1, lastDone = 0;
    bool ended = false;
    client.events().begin = [&](qint64 total, bool upload) {
        announced = total;
        EXPECT_TRUE(upload);
    };
    client.events().work = [&](qint64 done, qint64) { lastDone = done; };
    client.events().end = [&] { ended = true; };
    client.upload(home.file(QStringLiteral("Tabelle.pdf")), QStringLiteral("Tabelle 1.pdf"));
    EXPECT_EQ(announced, content.size());
    EXPECT_EQ(lastDone, content.size());
    EXPECT_TRUE(ended);
    // Read from the served folder, not through the client, so the bytes are checked as the server
    // stored them.
    EXPECT_EQ(ReadBytes(root() + QStringLiteral("/rwk/2025/LG/Tabelle 1.pdf")), content);
    // Cleared because the begin callback expects an upload and would fail on the download below.
    client.events() = {};

    const FtpEntry *file = Find(client.list(), QStringLiteral("Tabelle 1.pdf"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isFile());
    EXPECT_EQ(file->size, content.size());

    client.download(QStringLiteral("Tabelle 1.pdf"), home.file(QStringLiteral("zurueck.pdf")));
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("zurueck.pdf"))), content);

    client.remove(QStringLiteral("Tabelle 1.pdf"));
    EXPECT_TRUE(client.list().isEmpty());
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    // The password must appear in no logged line; PASS is logged masked.
    EXPECT_FALSE(protocol.join('\n').contains(QStringLiteral("ftp-geheim")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("> PASS ****")));
    // One session: logged in once for all the work.
    EXPECT_EQ(protocol.count(QStringLiteral("> USER gau")), 1);
}

// changeDir accepts absolute and relative paths and currentDir reports the absolute result.
// changeDirFromLogin keeps the path as given: after "rwk" currentDir reads "rwk", after
// "/rwk/2025" it reads "/rwk/2025".
TEST_P(FtpClientTest, RootAndRelativeFolders)
{
    client.connect();
    client.changeDir(QStringLiteral("/"));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/"));
    ASSERT_NE(Find(client.list(), QStringLiteral("rwk")), nullptr);
    client.changeDir(QStringLiteral("rwk/2025"));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/rwk/2025"));
    // From the folder the login led to, however deep the session stands.
    client.changeDirFromLogin(QStringLiteral("rwk"));
    EXPECT_EQ(client.currentDir(), QStringLiteral("rwk"));
    ASSERT_NE(Find(client.list(), QStringLiteral("2025")), nullptr);
    client.changeDirFromLogin(QStringLiteral("/rwk/2025"));
    EXPECT_EQ(client.currentDir(), QStringLiteral("/rwk/2025"));
}

// No folder path leads out of itself: one with a ".." is refused before anything is sent, and
// the session stays where it stood.
TEST_P(FtpClientTest, FolderPathsWithTwoDotsAreRefusedBeforeAnythingIsSent)
{
    client.connect();
    client.changeDir(QStringLiteral("rwk"));
    // The protocol size before the loop; if it is unchanged afterwards, no refused path sent any
    // line.
    const qsizetype sent = protocol.size();
    // ".." at the start, middle and end, alone, with a trailing slash and with backslashes as
    // separators.
    for (const char *path : {"..", "../x", "/a/../b", "/ergebnisse/../privat/", "2025/..", "\\web\\..\\x", "/a/.."}) {
        SCOPED_TRACE(path);
        const QString text = QString::fromLatin1(path);
        try {
            client.changeDir(text);
            ADD_FAILURE() << "not refused";
        } catch (const NetError &e) {
            EXPECT_EQ(e.clientText(), QStringLiteral("Der Ordner \"%1\" auf dem FTP-Server enthält \"..\". Bitte tragen Sie "
                                                     "in den Einstellungen einen Ordner ohne \"..\" ein.")
                                          .arg(text));
        }
        EXPECT_THROW(client.changeDirFromLogin(text), NetError);
        // FolderNames is static, so the same refusal holds without any session.
        EXPECT_THROW(FtpClient::FolderNames(text), NetError);
    }
    EXPECT_EQ(client.currentDir(), QStringLiteral("rwk"));
    EXPECT_EQ(protocol.size(), sent) << protocol.mid(sent).join('\n').toStdString();
    // Names that merely hold dots are names.
    EXPECT_EQ(FtpClient::FolderNames(QStringLiteral("/web/..rwk/./x../")),
              (QStringList{QStringLiteral("web"), QStringLiteral("..rwk"), QStringLiteral("x..")}));
}

// 16 MiB in each direction keeps each transfer running until progress is reported; the work
// callback aborts at the first progress above zero. The loop downloads first (upload 0), then
// uploads.
TEST_P(FtpClientTest, LongTransfersCanBeCancelled)
{
    QByteArray big(16 * 1024 * 1024, 'x');
    WriteBytes(root() + QStringLiteral("/gross.bin"), big);
    WriteBytes(home.file(QStringLiteral("gross.bin")), big);
    client.connect();
    client.events().work = [this](qint64 done, qint64) {
        if (done > 0)
            client.abort();
    };
    for (int upload = 0; upload < 2; ++upload) {
        try {
            if (upload)
                client.upload(home.file(QStringLiteral("gross.bin")), QStringLiteral("hoch.bin"));
            else
                client.download(QStringLiteral("gross.bin"), home.file(QStringLiteral("runter.bin")));
            FAIL() << "the transfer must stop";
        } catch (const NetError &e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
        }
    }
    // The aborted download leaves no partial local file behind.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("runter.bin"))));
    client.events() = {};
    // The session goes on after a cancelled transfer.
    EXPECT_NE(Find(client.list(), QStringLiteral("gross.bin")), nullptr);
}

// The client is disconnected from inside its own progress callback. The isConnected check makes
// that happen once, although work may be called again. A fresh connect afterwards must work on the
// same client.
TEST_P(FtpClientTest, DisconnectWhileATransferRunsEndsItSafely)
{
    WriteBytes(root() + QStringLiteral("/gross.bin"), QByteArray(16 * 1024 * 1024, 'y'));
    client.connect();
    bool disconnected = false;
    client.onDisconnected = [&] { disconnected = true; };
    client.events().work = [this](qint64 done, qint64) {
        if (done > 0 && client.isConnected())
            client.disconnect();
    };
    EXPECT_THROW(client.download(QStringLiteral("gross.bin"), home.file(QStringLiteral("x.bin"))), NetError);
    EXPECT_TRUE(disconnected);
    EXPECT_FALSE(client.isConnected());
    client.events() = {};
    client.connect();
    EXPECT_NE(Find(client.list(), QStringLiteral("gross.bin")), nullptr);
}

// Kurzform is a file, so changing into it gets a 550 reply, reported as FolderRefused with the
// folder as addressed from the login folder. Each refusal below names the first folder that
// failed: "/rwk/Kurzform/tiefer" stops at "/rwk/Kurzform", "/fehlt/rwk" at "/fehlt". After every
// refusal currentDir is still "rwk".
TEST_P(FtpClientTest, FailuresCarryTheServersReply)
{
    client.connect();
    WriteBytes(root() + QStringLiteral("/rwk/Kurzform"), "eine Datei");
    client.changeDir(QStringLiteral("rwk"));
    try {
        client.changeDir(QStringLiteral("Kurzform"));
        FAIL() << "a file is no folder";
    } catch (const NetError &e) {
        EXPECT_TRUE(e.clientText().startsWith(QStringLiteral("550"))) << e.clientText().toStdString();
        EXPECT_EQ(e.failure(), NetFailure::FolderRefused);
        // The folder as the client addressed it, from where the login led.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der FTP-Server hat den Ordner \"rwk/Kurzform\" abgelehnt. 550")))
            << e.message().toStdString();
        EXPECT_EQ(e.folder(), QStringLiteral("rwk/Kurzform"));
    }
    EXPECT_EQ(client.currentDir(), QStringLiteral("rwk"));
    // The refused folder is named, not the path asked for nor the one the client stands in.
    struct Refusal {
        std::function<void()> run;
        QString folder;
    };
    const Refusal refusals[] = {
        {[this] { client.makeDir(QStringLiteral("Kurzform")); }, QStringLiteral("rwk/Kurzform")},
        {[this] { client.changeDir(QStringLiteral("/rwk/Kurzform/tiefer")); }, QStringLiteral("/rwk/Kurzform")},
        {[this] { client.changeDir(QStringLiteral("/fehlt/rwk")); }, QStringLiteral("/fehlt")},
    };
    for (const Refusal &r : refusals) {
        try {
            r.run();
            ADD_FAILURE() << r.folder.toStdString() << " refused";
        } catch (const NetError &e) {
            EXPECT_EQ(e.folder(), r.folder);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der FTP-Server hat den Ordner \"%1\" abgelehnt. 550").arg(r.folder)))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(client.currentDir(), QStringLiteral("rwk"));
    // A download of a missing file throws and must not leave an empty local file.
    EXPECT_THROW(client.download(QStringLiteral("fehlt.pdf"), home.file(QStringLiteral("fehlt.pdf"))), NetError);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("fehlt.pdf"))));
}

// Names given to remove may not climb up, hold a separator, carry a CR LF that would start a
// second command, or be empty; each throws.
TEST_P(FtpClientTest, NamesFromOutsideCannotAddressOtherPlaces)
{
    client.connect();
    for (const char *bad : {"../x", "a/b", "x\r\nDELE y", "..", ""})
        EXPECT_THROW(client.remove(QString::fromLatin1(bad)), NetError) << bad;
}

// A wrong password gets a 530 reply, is reported as LoginRefused and leaves the client
// disconnected.
TEST_P(FtpClientTest, WrongPasswordIsRefused)
{
    client.setAccount(account(QStringLiteral("falsch")));
    try {
        client.connect();
        FAIL() << "login must fail";
    } catch (const NetError &e) {
        EXPECT_TRUE(e.clientText().startsWith(QStringLiteral("530"))) << e.clientText().toStdString();
        EXPECT_EQ(e.failure(), NetFailure::LoginRefused);
    }
    EXPECT_FALSE(client.isConnected());
}

// true runs as "Passive", false as "Active", matching account().
INSTANTIATE_TEST_SUITE_P(Modes, FtpClientTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Passive" : "Active");
                         });
} // namespace

namespace {
// The login and the data go encrypted when the server offers TLS and its certificate verifies; a
// handshake that fails falls back to plain FTP and says so; a server without TLS stays plain.
struct TlsCase {
    // Printed by PrintTo and used as the test name suffix.
    const char *title;
    // The server offers TLS.
    bool offersTls;
    // The client trusts the server's certificate.
    bool trusted;
    // Whether the server log must show tls=yes for the login and the upload.
    bool encrypted;
    // Whether exactly one fallback notice is expected; otherwise none may appear.
    bool notice;
};

void PrintTo(const TlsCase &c, std::ostream *os)
{
    *os << c.title;
}

class FtpTls : public ::testing::TestWithParam<TlsCase>
{
protected:
    TempHome home;
};

// With trusted set, the generated certificate is given as caFile, so verification passes. Without
// it, the handshake fails, the client goes on in plain FTP, says so once and stops trying TLS. A
// server without a certificate stays plain and gives no notice. In every case AUTH TLS is sent
// first and the file must arrive unchanged in both directions.
TEST_P(FtpTls, EncryptsWhenItCanAndSaysWhenItCannot)
{
    const TlsCase &c = GetParam();
    const QString root = home.file(QStringLiteral("server"));
    const QString log = home.file(QStringLiteral("server.log"));
    const QString cert = home.file(QStringLiteral("cert.pem"));
    const QString key = home.file(QStringLiteral("key.pem"));
    QDir().mkpath(root + QStringLiteral("/rwk"));
    QStringList arguments{QStringLiteral("--root"), root, QStringLiteral("--user"), QStringLiteral("gau"),
                          QStringLiteral("--password"), QStringLiteral("ftp-geheim"), QStringLiteral("--log"), log};
    if (c.offersTls) {
        ASSERT_TRUE(MakeCertificate(cert, key));
        arguments << QStringLiteral("--cert") << cert << QStringLiteral("--key") << key;
    }
    ServerProcess server(QStringLiteral("ftp_server.py"), arguments);
    ASSERT_TRUE(server.started()) << server.errors().toStdString();

    FtpClient client;
    FtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.user = QStringLiteral("gau");
    account.password = QStringLiteral("ftp-geheim");
    if (c.trusted)
        account.caFile = cert;
    client.setAccount(account);
    QStringList protocol, notices;
    client.onProtocolLine() = [&](const QString &line) { protocol << line; };
    client.onNotice = [&](const QString &text) { notices << text; };

    WriteBytes(home.file(QStringLiteral("Tabelle.pdf")), QByteArray(100000, 't'));
    client.connect();
    client.changeDir(QStringLiteral("rwk"));
    client.upload(home.file(QStringLiteral("Tabelle.pdf")), QStringLiteral("Tabelle.pdf"));
    client.download(QStringLiteral("Tabelle.pdf"), home.file(QStringLiteral("zurueck.pdf")));
    client.disconnect();

    EXPECT_EQ(ReadBytes(root + QStringLiteral("/rwk/Tabelle.pdf")), QByteArray(100000, 't'));
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("zurueck.pdf"))), QByteArray(100000, 't'));
    // Every attempt asks for TLS first.
    EXPECT_TRUE(protocol.contains(QStringLiteral("> AUTH TLS"))) << protocol.join('\n').toStdString();
    // The server's own account of the session.
    const QString seen = QString::fromUtf8(ReadBytes(log));
    const QString yesNo = c.encrypted ? QStringLiteral("yes") : QStringLiteral("no");
    EXPECT_TRUE(seen.contains(QStringLiteral("LOGIN tls=") + yesNo)) << seen.toStdString();
    // Also rules out the opposite entry, so a session that logged in both encrypted and plain
    // fails.
    EXPECT_FALSE(seen.contains(QStringLiteral("LOGIN tls=") + (c.encrypted ? QStringLiteral("no") : QStringLiteral("yes"))))
        << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("STORED Tabelle.pdf tls=") + yesNo)) << seen.toStdString();
    if (c.notice) {
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("TLS-Verschlüsselung nicht möglich ("))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].endsWith(QStringLiteral("die Verbindung zum FTP-Server läuft unverschlüsselt weiter.")));
        EXPECT_FALSE(client.triesTls());
    } else {
        EXPECT_EQ(notices, QStringList());
    }
    EXPECT_FALSE(protocol.join('\n').contains(QStringLiteral("ftp-geheim")));
}

// Trusted: encrypted without notice; untrusted: plain with one notice; plain server: plain without
// notice.
INSTANTIATE_TEST_SUITE_P(Servers, FtpTls,
                         ::testing::Values(TlsCase{"TrustedCertificate", true, true, true, false},
                                           TlsCase{"UntrustedCertificate", true, false, false, true},
                                           TlsCase{"PlainServer", false, false, false, false}),
                         [](const ::testing::TestParamInfo<TlsCase> &info) { return std::string(info.param.title); });
} // namespace
