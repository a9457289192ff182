/*
 * Drives SmtpClient against smtp_server.py, a local script server whose options turn on STARTTLS,
 * implicit TLS, a login check, a refusal or a stall, and checks both what the client reports and
 * what the server stored. Each test gets a fresh temporary home with an out folder. The server is
 * handed that folder and writes received mail there as numbered .eml files with a .json envelope
 * beside each; tests read those files after send returns. send() installs both client callbacks
 * before every call, so protocol gathers the logged protocol lines and requests gathers one
 * "name=error" entry per finished step. Servers live in a unique_ptr and end with the scope that
 * holds them.
 */
#include "SmtpClient.h"

#include "NetError.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Shared by the server's arguments and the client's settings, so a login succeeds unless a test
// changes one side.
const QString kUser = QStringLiteral("rwkleiter");
// The non-ASCII letter makes the login also exercise how the client encodes text that is not plain
// ASCII.
const QString kPassword = QStringLiteral("Sch\u00FCtzen#2025");

class SmtpClientTest : public ::testing::Test
{
protected:
    // All three paths lie inside the temporary home, so nothing outlives the test.
    QString outDir() const { return home.file(QStringLiteral("out")); }
    QString cert() const { return home.file(QStringLiteral("cert.pem")); }
    QString key() const { return home.file(QStringLiteral("key.pem")); }

    // The out folder must exist before a server starts, since it is passed to the script as --dir.
    void SetUp() override { QDir().mkpath(outDir()); }

    // EXPECT rather than ASSERT: a failed start is reported with the script's stderr, and the test
    // still gets the object back.
    std::unique_ptr<ServerProcess> startServer(QStringList arguments)
    {
        // --dir always comes first; the test's own options follow it.
        auto server = std::make_unique<ServerProcess>(QStringLiteral("smtp_server.py"),
                                                      QStringList{QStringLiteral("--dir"), outDir()} + arguments);
        EXPECT_TRUE(server->started()) << server->errors().toStdString();
        return server;
    }

    QStringList tlsArguments()
    {
        // Writes a new certificate for each call; tests that want verification to pass hand the
        // same cert() file to the client as caFile.
        EXPECT_TRUE(MakeCertificate(cert(), key()));
        return {QStringLiteral("--cert"), cert(), QStringLiteral("--key"), key()};
    }

    QStringList authArguments() const
    {
        return {QStringLiteral("--user"), kUser, QStringLiteral("--password"), kPassword};
    }

    SmtpSettings settings(const ServerProcess &server, bool withUser) const
    {
        SmtpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.port();
        if (withUser) {
            s.user = kUser;
            s.password = kPassword;
        }
        return s;
    }

    // One To and one Bcc address, so the envelope should list two recipients. The body has a line
    // holding only a dot, which in SMTP's DATA phase would mark the end of the message unless the
    // client escapes it.
    static BuiltMail mail()
    {
        MailContent content;
        content.from = QStringLiteral("rwk@gau.de");
        content.to = QStringLiteral("a@verein.de");
        content.bcc = QStringLiteral("b@verein.de");
        content.subject = QStringLiteral("Test");
        content.plainText = QStringLiteral("Hallo\n.\nEnde");
        return BuildMail(content);
    }

    // The default argument builds a new mail on each call. The callbacks are set again each time
    // and append to this fixture's lists.
    SmtpResult send(const SmtpSettings &s, const BuiltMail &m = mail())
    {
        client.onProtocolLine = [this](const QString &line) { protocol << line; };
        client.onRequestDone = [this](const SmtpRequest &r) { requests << r.name + QLatin1Char('=') + QString::number(r.error); };
        return client.send(s, m);
    }

    // Reads <n>.json from the out folder. A missing or unparsable file yields an empty object, so
    // later value checks fail instead of crashing.
    QJsonObject envelope(int n = 1) const
    {
        QFile f(outDir() + QStringLiteral("/%1.json").arg(n));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

    // The presence of auth.log is all that is checked, not its content.
    bool authAttempted() const { return QFile::exists(outDir() + QStringLiteral("/auth.log")); }

    TempHome home;
    SmtpClient client;
    QStringList protocol;
    QStringList requests;
};

TEST_F(SmtpClientTest, StartTlsAndLoginDeliverTheMessage)
{
    const auto server = startServer(tlsArguments() + authArguments());
    SmtpSettings s = settings(*server, true);
    // Trusting exactly the self-signed certificate lets verification pass without the system
    // store.
    s.caFile = cert();
    const BuiltMail m = mail();
    const SmtpResult result = send(s, m);

    EXPECT_TRUE(result.accepted) << result.reply.toStdString() << protocol.join('\n').toStdString();
    EXPECT_EQ(result.code, 0);
    const QJsonObject env = envelope();
    EXPECT_TRUE(env.value(QStringLiteral("tls")).toBool());
    EXPECT_EQ(env.value(QStringLiteral("auth_user")).toString(), kUser);
    EXPECT_EQ(env.value(QStringLiteral("mail_from")).toString(), QStringLiteral("rwk@gau.de"));
    // Two recipients: the To address plus the Bcc address.
    EXPECT_EQ(env.value(QStringLiteral("rcpt_tos")).toArray().size(), 2);
    // The dot line of the text arrives intact.
    const QJsonObject parsed = ParseMailWithPython(outDir() + QStringLiteral("/1.eml"));
    // Python's parser gives the text part with a trailing newline; the lone dot line must arrive
    // unchanged between the other two lines.
    EXPECT_EQ(parsed.value(QStringLiteral("parts")).toArray().at(0).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("Hallo\n.\nEnde\n"));
    EXPECT_TRUE(requests.contains(QStringLiteral("StartTls=0")));
    EXPECT_TRUE(requests.contains(QStringLiteral("Auth=0")));
    EXPECT_TRUE(requests.contains(QStringLiteral("Data=0")));
    // QUIT is expected as the last step, after the message was accepted.
    EXPECT_EQ(requests.last(), QStringLiteral("Quit=0"));
}

TEST_F(SmtpClientTest, ImplicitTlsDeliversTheMessage)
{
    QStringList arguments = tlsArguments();
    // Implicit TLS has to be set on both sides: the server option here and implicitTls on the
    // client.
    arguments << QStringLiteral("--implicit-tls");
    const auto server = startServer(arguments);
    SmtpSettings s = settings(*server, false);
    s.caFile = cert();
    s.implicitTls = true;
    const SmtpResult result = send(s);
    EXPECT_TRUE(result.accepted) << result.reply.toStdString();
    EXPECT_TRUE(envelope().value(QStringLiteral("tls")).toBool());
}

TEST_F(SmtpClientTest, UntrustedCertificateIsNoSuccess)
{
    const auto server = startServer(tlsArguments());
    // The system's certificates do not vouch for the server's own one.
    const SmtpResult result = send(settings(*server, false));
    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.code, 0);
    // No 1.eml means the message never reached the server.
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/1.eml")));
}

TEST_F(SmtpClientTest, WithoutUserNoAuthentication)
{
    // The server is given credentials, but the client has none.
    const auto server = startServer(authArguments());
    const SmtpResult result = send(settings(*server, false));
    EXPECT_TRUE(result.accepted) << result.reply.toStdString();
    EXPECT_FALSE(authAttempted());
    // No step whose name contains "Auth" may appear at all.
    EXPECT_FALSE(requests.join(',').contains(QStringLiteral("Auth")));
}

TEST_F(SmtpClientTest, RefusedLoginShowsTheReplyButNeverThePassword)
{
    const auto server = startServer(authArguments());
    SmtpSettings s = settings(*server, true);
    // Only the client's password changes; the server still expects kPassword.
    s.password = QStringLiteral("falsch-und-geheim");
    const SmtpResult result = send(s);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.code, 535) << protocol.join('\n').toStdString();
    EXPECT_TRUE(result.reply.startsWith(QStringLiteral("535"))) << result.reply.toStdString();
    EXPECT_TRUE(requests.contains(QStringLiteral("Auth=535")));
    const QString all = protocol.join('\n');
    // The command itself is logged. What follows it carries the credentials base64-encoded, and
    // neither form may appear.
    EXPECT_TRUE(all.contains(QStringLiteral("AUTH LOGIN")));
    EXPECT_FALSE(all.contains(s.password));
    EXPECT_FALSE(all.contains(QString::fromLatin1(s.password.toUtf8().toBase64())));
    EXPECT_FALSE(all.contains(QString::fromLatin1(kUser.toUtf8().toBase64())));
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/1.eml")));
}

// title names the test instance, serverOption is passed to the script, code is the expected reply
// code, and request is the name of the step expected to fail.
struct RefusalCase {
    const char *title;
    const char *serverOption;
    int code;
    const char *request;
};

// gtest prints a parameter with this; only the title is shown in failure messages.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.title;
}

class SmtpRefusals : public SmtpClientTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SmtpRefusals, RefusalIsAFailureWithTheServersReply)
{
    const RefusalCase &c = GetParam();
    QStringList arguments{QString::fromLatin1(c.serverOption)};
    // --refuse-rcpt takes an address. Refusing the Bcc address makes the second recipient fail.
    if (arguments[0] == QLatin1String("--refuse-rcpt"))
        arguments << QStringLiteral("b@verein.de");
    const auto server = startServer(arguments);
    const SmtpResult result = send(settings(*server, false));
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.code, c.code);
    EXPECT_TRUE(result.reply.startsWith(QString::number(c.code))) << result.reply.toStdString();
    // The failing step is reported as "<request>=<code>", for example "RcptTo=550".
    EXPECT_TRUE(requests.contains(QString::fromLatin1(c.request) + QLatin1Char('=') + QString::number(c.code)));
    EXPECT_FALSE(QFile::exists(outDir() + QStringLiteral("/1.eml")));
}

// The third argument names each instance after its title, for example ".../recipient".
INSTANTIATE_TEST_SUITE_P(Steps, SmtpRefusals,
                         ::testing::Values(RefusalCase{"recipient", "--refuse-rcpt", 550, "RcptTo"},
                                           RefusalCase{"message", "--refuse-data", 554, "Data"}),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.title); });

TEST_F(SmtpClientTest, UnreachableServerIsAFailedConnect)
{
    // The port of a server that has already ended, so nothing listens on it unless another process
    // takes it meanwhile.
    int freePort = 0;
    {
        const auto server = startServer({});
        freePort = server->port();
    }
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = freePort;
    const SmtpResult result = send(s);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.code, int(CURLE_COULDNT_CONNECT));
    // The only step is Connect, with error 7. That is libcurl's CURLE_COULDNT_CONNECT, the same
    // code checked just above.
    EXPECT_EQ(requests, QStringList{QStringLiteral("Connect=7")});
}

TEST_F(SmtpClientTest, AbortStopsAWaitingSendWhileEventsRun)
{
    // The stalling server keeps the send waiting until abort ends it.
    const auto server = startServer({QStringLiteral("--stall")});
    bool timerRan = false;
    QObject context;
    // The timer can only fire if send processes events while it waits; timerRan proves it did. If
    // the timer never fires, destroying context at the end removes it.
    QTimer::singleShot(300, &context, [&] {
        timerRan = true;
        client.abort();
    });
    const SmtpResult result = send(settings(*server, false));
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.accepted);
    // After an abort the client must be ready for a new send.
    EXPECT_FALSE(client.busy());
}

TEST_F(SmtpClientTest, NoRecipientIsRefusedBeforeConnecting)
{
    MailContent content;
    content.from = QStringLiteral("rwk@gau.de");
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    // No recipient is set and no server is started, so the throw must come from checking the mail
    // itself.
    EXPECT_THROW(client.send(s, BuildMail(content)), NetError);
}
} // namespace
