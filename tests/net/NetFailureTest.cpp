// What the official reads when the network fails: one German sentence on what failed, then the
// client's own words, for every kind of server the program talks to, against real servers.
#include "FtpClient.h"
#include "HttpClient.h"
#include "NetError.h"
#include "Pop3Client.h"
#include "ServerProcess.h"
#include "SmtpClient.h"
#include "TempHome.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

namespace {
// The one account every test server is started with; wrong-password cases pass another password
// instead.
const QString kUser = QStringLiteral("gau");
const QString kPassword = QStringLiteral("netz-geheim");

// How one failure ended: what the client classified and the texts it gave.
struct Outcome {
    NetFailure failure = NetFailure::Other;
    QString message;
    QString clientText;
};

// Runs work and returns the classification and texts of the NetError it throws. If nothing is
// thrown the case is marked failed and a default Outcome, with failure Other, is returned. Other
// exception types propagate.
Outcome Caught(const std::function<void()> &work)
{
    try {
        work();
    } catch (const NetError &e) {
        return {e.failure(), e.message(), e.clientText()};
    }
    ADD_FAILURE() << "the operation must fail";
    return {};
}

class Servers
{
public:
    // Prepares the trees the servers serve. /rwk/Kurzform exists so that creating it, or uploading
    // a file under its name, is refused. gross.bin is 16 MiB, so an upload is still running when
    // the first progress report arrives.
    Servers()
    {
        QDir().mkpath(ftpRoot() + QStringLiteral("/rwk/Kurzform"));
        QDir().mkpath(home.file(QStringLiteral("mailbox")));
        QDir().mkpath(home.file(QStringLiteral("smtp")));
        QDir().mkpath(home.file(QStringLiteral("web")));
        WriteBytes(home.file(QStringLiteral("mailbox/1.eml")), "From: a@b.de\r\nSubject: x\r\n\r\nText\r\n");
        WriteBytes(home.file(QStringLiteral("gross.bin")), QByteArray(16 * 1024 * 1024, 'g'));
    }

    QString ftpRoot() const { return home.file(QStringLiteral("ftp")); }

    // Started on first use, then reused for the rest of the case.
    ServerProcess &ftp()
    {
        if (!m_ftp)
            m_ftp = Started(QStringLiteral("ftp_server.py"), {QStringLiteral("--root"), ftpRoot(), QStringLiteral("--user"), kUser,
                                                              QStringLiteral("--password"), kPassword});
        return *m_ftp;
    }
    ServerProcess &pop3()
    {
        if (!m_pop3)
            m_pop3 = Started(QStringLiteral("pop3_server.py"),
                             {QStringLiteral("--maildir"), home.file(QStringLiteral("mailbox")), QStringLiteral("--user"), kUser,
                              QStringLiteral("--password"), kPassword, QStringLiteral("--log"), home.file(QStringLiteral("pop.log"))});
        return *m_pop3;
    }
    // Unlike the other servers, a new SMTP server is started on every call with the given extra
    // options. Assigning the pointer destroys any previous one, and the destructor kills that
    // process.
    ServerProcess &smtp(const QStringList &options)
    {
        m_smtp = Started(QStringLiteral("smtp_server.py"),
                         QStringList{QStringLiteral("--dir"), home.file(QStringLiteral("smtp")), QStringLiteral("--user"), kUser,
                                     QStringLiteral("--password"), kPassword}
                             + options);
        return *m_smtp;
    }
    ServerProcess &http()
    {
        if (!m_http)
            m_http = Started(QStringLiteral("http_server.py"), {QStringLiteral("--root"), home.file(QStringLiteral("web"))});
        return *m_http;
    }

    // The single client object is reconfigured on each call. A positive port is used as given;
    // only port 0 asks ftp() for its port, so a closed-port case never starts an FTP server.
    FtpClient &ftpClient(const QString &password = kPassword, int port = 0)
    {
        FtpAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port > 0 ? port : ftp().port();
        account.user = kUser;
        account.password = password;
        m_ftpClient.setAccount(account);
        return m_ftpClient;
    }

    TempHome home;

private:
    // Uses EXPECT rather than ASSERT so it can return a value. A server that did not start is
    // still returned, and the failure is recorded.
    static std::unique_ptr<ServerProcess> Started(const QString &script, const QStringList &arguments)
    {
        auto server = std::make_unique<ServerProcess>(script, arguments);
        EXPECT_TRUE(server->started()) << script.toStdString() << server->errors().toStdString();
        return server;
    }

    std::unique_ptr<ServerProcess> m_ftp, m_pop3, m_smtp, m_http;
    FtpClient m_ftpClient;
};

// SmtpClient::send reports failure in its result instead of throwing, so the message is built here
// the same way a NetError would carry it: the German sentence for the failure, then the server's
// reply.
Outcome SmtpOutcome(const SmtpResult &result)
{
    EXPECT_FALSE(result.accepted);
    return {result.failure, NetFailureText(NetService::Smtp, result.failure, result.reply), result.reply};
}

// Account on the local host with the shared user; only port and password vary between cases.
SmtpSettings Smtp(int port, const QString &password = kPassword)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.user = kUser;
    s.password = password;
    return s;
}

// A minimal valid mail, so SMTP cases fail on connection, login or recipient rather than on
// content.
BuiltMail Mail()
{
    MailContent content;
    content.from = QStringLiteral("rwk@gau.de");
    content.to = QStringLiteral("verein@example.org");
    content.subject = QStringLiteral("Ergebnisse");
    content.plainText = QStringLiteral("Hallo");
    return BuildMail(content);
}

struct FailureCase {
    const char *title;
    // Expected classification, compared as an int.
    NetFailure failure;
    // The German sentence the message starts with.
    const char *sentence;
    // The client's own words begin with this (empty: any).
    const char *clientText;
    // Performs the failing operation on a fresh Servers and returns how it ended.
    std::function<Outcome(Servers &)> run;
};

const FailureCase kCases[] = {
    {"FTP refused connection", NetFailure::NoConnection, "Die Verbindung zum FTP-Server kam nicht zustande.", "",
     [](Servers &s) { return Caught([&] { s.ftpClient(kPassword, ClosedPort()).connect(); }); }},
    {"FTP wrong password", NetFailure::LoginRefused, "Der FTP-Server hat die Anmeldung abgelehnt.", "530",
     [](Servers &s) { return Caught([&] { s.ftpClient(QStringLiteral("falsch")).connect(); }); }},
    {"FTP refused folder", NetFailure::FolderRefused, "Der FTP-Server hat den Ordner \"/rwk/fehlt\" abgelehnt.", "550",
     [](Servers &s) {
         // Connecting succeeds first, so only the change to the missing folder can fail.
         FtpClient &c = s.ftpClient();
         c.connect();
         return Caught([&] { c.changeDir(QStringLiteral("/rwk/fehlt")); });
     }},
    {"FTP refused folder creation", NetFailure::FolderRefused, "Der FTP-Server hat den Ordner \"/rwk/Kurzform\" abgelehnt.", "550",
     [](Servers &s) {
         FtpClient &c = s.ftpClient();
         c.connect();
         c.changeDir(QStringLiteral("/rwk"));
         return Caught([&] { c.makeDir(QStringLiteral("Kurzform")); });
     }},
    {"FTP refused file", NetFailure::FileRefused, "Der FTP-Server hat die Datei abgelehnt.", "550",
     [](Servers &s) {
         FtpClient &c = s.ftpClient();
         c.connect();
         c.changeDir(QStringLiteral("/rwk"));
         // A folder holds the name the file should take.
         return Caught([&] { c.upload(s.home.file(QStringLiteral("gross.bin")), QStringLiteral("Kurzform")); });
     }},
    {"FTP server gone mid-transfer", NetFailure::ConnectionLost, "Die Verbindung zum FTP-Server ist abgebrochen.", "",
     [](Servers &s) {
         FtpClient &c = s.ftpClient();
         c.connect();
         bool killed = false;
         // The progress callback kills the server once, after the first bytes are reported, so the
         // upload breaks off mid-stream rather than before it starts.
         c.events().work = [&](qint64 done, qint64) {
             if (done > 0 && !killed) {
                 killed = true;
                 s.ftp().kill();
             }
         };
         const Outcome outcome = Caught([&] { c.upload(s.home.file(QStringLiteral("gross.bin")), QStringLiteral("gross.bin")); });
         // The callback refers to killed, a local of this lambda. Clearing the events keeps the
         // still-living client from calling it after this lambda returns.
         c.events() = {};
         return outcome;
     }},
    {"FTP server gone between commands", NetFailure::ConnectionLost, "Die Verbindung zum FTP-Server ist abgebrochen.", "",
     [](Servers &s) {
         FtpClient &c = s.ftpClient();
         c.connect();
         // The control connection was open and idle when the server died, so the next command
         // finds it gone.
         s.ftp().kill();
         return Caught([&] { c.list(); });
     }},
    {"POP3 refused connection", NetFailure::NoConnection, "Die Verbindung zum POP3-Server kam nicht zustande.", "",
     [](Servers &) {
         Pop3Client c;
         return Caught([&] { c.connect(QStringLiteral("127.0.0.1"), ClosedPort(), kUser, kPassword); });
     }},
    {"POP3 wrong password", NetFailure::LoginRefused, "Der POP3-Server hat die Anmeldung abgelehnt.", "-ERR",
     [](Servers &s) {
         Pop3Client c;
         return Caught([&] { c.connect(QStringLiteral("127.0.0.1"), s.pop3().port(), kUser, QStringLiteral("falsch")); });
     }},
    {"POP3 refused message", NetFailure::FileRefused, "Der POP3-Server hat die Nachricht abgelehnt.", "-ERR",
     [](Servers &s) {
         Pop3Client c;
         c.connect(QStringLiteral("127.0.0.1"), s.pop3().port(), kUser, kPassword);
         // The mailbox holds only message 1, so number 7 is refused by the server.
         return Caught([&] { c.retrieve(7); });
     }},
    {"POP3 server gone", NetFailure::ConnectionLost, "Die Verbindung zum POP3-Server ist abgebrochen.", "",
     [](Servers &s) {
         Pop3Client c;
         c.connect(QStringLiteral("127.0.0.1"), s.pop3().port(), kUser, kPassword);
         // Killed after a successful login, so retrieving an existing message fails for lack of a
         // connection, not a refusal.
         s.pop3().kill();
         return Caught([&] { c.retrieve(1); });
     }},
    {"SMTP refused connection", NetFailure::NoConnection, "Die Verbindung zum SMTP-Server kam nicht zustande.", "",
     [](Servers &) {
         SmtpClient c;
         return SmtpOutcome(c.send(Smtp(ClosedPort()), Mail()));
     }},
    {"SMTP wrong password", NetFailure::LoginRefused, "Der SMTP-Server hat die Anmeldung abgelehnt.", "535",
     [](Servers &s) {
         SmtpClient c;
         // An empty option list starts a plain server; the wrong password makes AUTH fail.
         return SmtpOutcome(c.send(Smtp(s.smtp({}).port(), QStringLiteral("falsch")), Mail()));
     }},
    {"SMTP refused recipient", NetFailure::FileRefused, "Der SMTP-Server hat die Nachricht abgelehnt.", "550",
     [](Servers &s) {
         SmtpClient c;
         // The server script is told to refuse this one recipient; the refusal counts as
         // FileRefused and uses the "Nachricht" sentence.
         return SmtpOutcome(
             c.send(Smtp(s.smtp({QStringLiteral("--refuse-rcpt"), QStringLiteral("verein@example.org")}).port()), Mail()));
     }},
    {"HTTP refused connection", NetFailure::NoConnection, "Die Verbindung zum Web-Server kam nicht zustande.", "",
     [](Servers &) { return Caught([] { HttpGetText(QStringLiteral("http://127.0.0.1:%1/x.txt").arg(ClosedPort())); }); }},
    {"HTTP missing page", NetFailure::FileRefused, "Der Web-Server hat die Anfrage abgelehnt.", "HTTP-Fehler 404",
     [](Servers &s) { return Caught([&] { HttpGetText(QStringLiteral("http://127.0.0.1:%1/fehlt.txt").arg(s.http().port())); }); }},
};

TEST(NetFailures, OneGermanSentenceBeforeTheClientsWords)
{
    // Each case gets its own Servers, and with it a fresh temporary home and freshly started
    // servers, so a killed server cannot affect the next case.
    for (const FailureCase &c : kCases) {
        SCOPED_TRACE(c.title);
        Servers servers;
        const Outcome outcome = c.run(servers);
        // Compared as ints so gtest can print values of the enum.
        EXPECT_EQ(int(outcome.failure), int(c.failure)) << outcome.message.toStdString();
        const QString sentence = QString::fromUtf8(c.sentence);
        EXPECT_TRUE(outcome.message.startsWith(sentence + QLatin1Char(' '))) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.clientText.startsWith(QString::fromUtf8(c.clientText))) << outcome.clientText.toStdString();
        EXPECT_FALSE(outcome.clientText.trimmed().isEmpty());
        // The client's words follow the sentence unchanged.
        EXPECT_EQ(outcome.message, sentence + QLatin1Char(' ') + outcome.clientText.trimmed());
        // Checked for every case, including the wrong-password ones.
        EXPECT_FALSE(outcome.message.contains(kPassword));
    }
}

TEST(NetFailures, ACancelledTransferSaysSoOnly)
{
    // A cancellation returns the client's text alone, with no German sentence in front.
    EXPECT_EQ(NetFailureText(NetService::Ftp, NetFailure::Cancelled, QStringLiteral("Übertragung abgebrochen")),
              QStringLiteral("Übertragung abgebrochen"));
    // With no client text the sentence stands alone, without a trailing space.
    EXPECT_EQ(NetFailureText(NetService::Ftp, NetFailure::LoginRefused, QString()),
              QStringLiteral("Der FTP-Server hat die Anmeldung abgelehnt."));
    // TransferOutcomeText puts a fixed German prefix before a failure message, and gives a fixed
    // German text on success.
    EXPECT_EQ(TransferOutcomeText(false, QStringLiteral("Der FTP-Server hat die Anmeldung abgelehnt. 530 Login incorrect.")),
              QStringLiteral("Übertragung fehlgeschlagen: Der FTP-Server hat die Anmeldung abgelehnt. 530 Login incorrect."));
    EXPECT_EQ(TransferOutcomeText(true, QString()), QStringLiteral("Übertragung abgeschlossen"));
}
} // namespace
