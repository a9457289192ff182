/*
 * Runs Pop3Client against the Python POP3 test server over a maildir of two messages. It checks
 * that one login serves stat, top, size, retrieve and remove, that deletions happen only at quit,
 * and that refusals carry the server's -ERR reply. The server logs each login, so the fixture can
 * count sessions.
 */
#include "Pop3Client.h"

#include "MimeMail.h"
#include "NetError.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Headers, blank line, then body; the same call builds both the file content and the expected
// bytes.
QByteArray Message(const char *subject, const char *body)
{
    return QByteArray("From: melder@verein.de\r\nSubject: ") + subject + "\r\n\r\n" + body;
}

class Pop3ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The body line starting with a dot tests POP3 dot-stuffing: retrieve must return the
        // original bytes, not the doubled dot or a cut-off message.
        WriteBytes(maildir() + QStringLiteral("/1.eml"), Message("Erste", "Text\r\n.Punktzeile\r\n"));
        WriteBytes(maildir() + QStringLiteral("/2.eml"), Message("Zweite", "mehr\r\n"));
        server = std::make_unique<ServerProcess>(
            QStringLiteral("pop3_server.py"),
            QStringList{QStringLiteral("--maildir"), maildir(), QStringLiteral("--user"), QStringLiteral("rwk"),
                        QStringLiteral("--password"), QStringLiteral("pop-geheim"), QStringLiteral("--log"),
                        home.file(QStringLiteral("logins.log"))});
        ASSERT_TRUE(server->started()) << server->errors().toStdString();
    }

    QString maildir() const { return home.file(QStringLiteral("mailbox")); }
    // Each login shows up as one LOGIN entry in the server's log file.
    int logins() const { return int(ReadBytes(home.file(QStringLiteral("logins.log"))).count("LOGIN")); }

    TempHome home;
    std::unique_ptr<ServerProcess> server;
    Pop3Client client;
};

TEST_F(Pop3ClientTest, OneSessionReadsAndDeletesOnQuit)
{
    QStringList protocol;
    // Collects every protocol line so the test can check that the password never appears in it.
    client.onProtocolLine() = [&](const QString &line) { protocol << line; };
    client.connect(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("rwk"), QStringLiteral("pop-geheim"));
    qint64 size = 0;
    EXPECT_EQ(client.stat(&size), 2);
    EXPECT_GT(size, 0);

    // Zero body lines gives headers only, which ParseMail still reads for subject and sender.
    const ParsedMail head = ParseMail(client.top(1, 0));
    EXPECT_EQ(head.subject, QStringLiteral("Erste"));
    EXPECT_EQ(head.from, QStringLiteral("melder@verein.de"));
    EXPECT_EQ(client.size(1), Message("Erste", "Text\r\n.Punktzeile\r\n").size());
    EXPECT_EQ(client.retrieve(1), Message("Erste", "Text\r\n.Punktzeile\r\n"));
    EXPECT_EQ(ParseMail(client.top(2, 0)).subject, QStringLiteral("Zweite"));

    client.remove(1);
    // Deletions wait for the end of the session.
    EXPECT_TRUE(QFile::exists(maildir() + QStringLiteral("/1.eml")));
    client.quit();
    EXPECT_FALSE(QFile::exists(maildir() + QStringLiteral("/1.eml")));
    EXPECT_TRUE(QFile::exists(maildir() + QStringLiteral("/2.eml")));
    // All the calls above shared a single login.
    EXPECT_EQ(logins(), 1);
    EXPECT_FALSE(protocol.join('\n').contains(QStringLiteral("pop-geheim")));

    client.connect(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("rwk"), QStringLiteral("pop-geheim"));
    // The second session sees one message: message 1 was deleted at the first quit.
    EXPECT_EQ(client.stat(), 1);
    client.quit();
}

TEST_F(Pop3ClientTest, RefusalsCarryTheServersReply)
{
    try {
        client.connect(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("rwk"), QStringLiteral("falsch"));
        FAIL() << "login must fail";
    } catch (const NetError &e) {
        EXPECT_TRUE(e.clientText().startsWith(QStringLiteral("-ERR"))) << e.clientText().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Der POP3-Server hat die Anmeldung abgelehnt. -ERR")))
            << e.message().toStdString();
    }
    // A refused login leaves the client disconnected, so connect can be called again on the same
    // object.
    EXPECT_FALSE(client.isConnected());

    client.connect(QStringLiteral("127.0.0.1"), server->port(), QStringLiteral("rwk"), QStringLiteral("pop-geheim"));
    EXPECT_THROW(client.retrieve(7), NetError);
    EXPECT_THROW(client.size(7), NetError);
    // POP3 numbers messages from 1, so 0 is refused like the missing number 7.
    EXPECT_THROW(client.remove(0), NetError);
    client.quit();
}
} // namespace
