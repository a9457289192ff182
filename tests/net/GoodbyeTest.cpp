// The polite goodbye (QUIT) to a server that never answers it: it is sent, its answer waited for
// five seconds at most, and never on the window's thread: the events run meanwhile, and a session
// destroyed while connected goes at once, its goodbye said on a thread of its own.
#include "CurlSession.h"
#include "FtpClient.h"
#include "MimeMail.h"
#include "Pop3Client.h"
#include "ServerProcess.h"
#include "SmtpClient.h"

#include <QElapsedTimer>
#include <QTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Far below the two minutes a server's silence used to cost, and well above the five seconds
// the goodbye may take with the machine under load.
constexpr qint64 kWholeGoodbyeMs = kGoodbyeMilliseconds + 3000;
// The window's thread never waits longer than this for its events.
constexpr qint64 kLongestWaitMs = 1000;

// The longest time the events waited while it lived: a timer that fires every 20 ms whenever
// the events run.
class EventWaits
{
public:
    EventWaits()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
        m_timer.start();
        m_sinceTick.start();
    }

    qint64 longest()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_sinceTick.restart());
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

enum class Ending {
    // The client ends its session (QUIT, "Abmelden", the end of a send).
    Close,
    // The window that holds the client goes while the session stands.
    Destroy,
};

struct GoodbyeCase {
    const char *name;
    const char *protocol;
    Ending ending;
};

void PrintTo(const GoodbyeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Goodbye : public ::testing::TestWithParam<GoodbyeCase>
{
};

// A session that stands, with work done on it: the goodbye is all that is left.
struct Session {
    std::unique_ptr<FtpClient> ftp;
    std::unique_ptr<Pop3Client> pop3;
    std::unique_ptr<SmtpClient> smtp;
    SmtpSettings smtpSettings;
};

Session Open(const QString &protocol, int port)
{
    Session s;
    if (protocol == QLatin1String("ftp")) {
        s.ftp = std::make_unique<FtpClient>();
        FtpAccount account;
        account.host = QStringLiteral("127.0.0.1");
        account.port = port;
        account.user = QStringLiteral("rwk");
        account.password = QStringLiteral("geheim");
        s.ftp->setAccount(account);
        s.ftp->connect();
        s.ftp->makeDir(QStringLiteral("2025"));
    } else if (protocol == QLatin1String("pop3")) {
        s.pop3 = std::make_unique<Pop3Client>();
        s.pop3->connect(QStringLiteral("127.0.0.1"), port, QStringLiteral("rwk"), QStringLiteral("geheim"));
        EXPECT_EQ(s.pop3->stat(), 1);
        s.pop3->remove(1);
    } else {
        s.smtp = std::make_unique<SmtpClient>();
        s.smtpSettings.host = QStringLiteral("127.0.0.1");
        s.smtpSettings.port = port;
    }
    return s;
}

TEST_P(Goodbye, IsSentAndWaitedForFiveSecondsAtMostWithTheEventsRunning)
{
    const GoodbyeCase &c = GetParam();
    const QString protocol = QString::fromLatin1(c.protocol);
    ServerProcess server(QStringLiteral("stalling_server.py"), {protocol, QStringLiteral("quit")});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    Session session = Open(protocol, server.port());
    ASSERT_FALSE(HasFailure());

    QElapsedTimer goodbye;
    goodbye.start();
    EventWaits waits;
    qint64 longestWait = 0;
    if (c.ending == Ending::Close) {
        if (session.ftp) {
            session.ftp->disconnect();
            EXPECT_FALSE(session.ftp->isConnected());
        } else if (session.pop3) {
            session.pop3->quit();
            EXPECT_FALSE(session.pop3->isConnected());
        } else {
            MailContent content;
            content.from = QStringLiteral("rwk@gau.de");
            content.to = QStringLiteral("a@verein.de");
            content.subject = QStringLiteral("Tabelle");
            content.plainText = QStringLiteral("als Anlage");
            QStringList requests;
            session.smtp->onRequestDone = [&](const SmtpRequest &r) { requests << r.name; };
            const SmtpResult result = session.smtp->send(session.smtpSettings, BuildMail(content));
            // Taken by the server: sent, however the goodbye ended.
            EXPECT_TRUE(result.accepted) << result.reply.toStdString();
            EXPECT_EQ(result.code, 0);
            EXPECT_TRUE(requests.contains(QStringLiteral("Data"))) << requests.join(' ').toStdString();
            EXPECT_FALSE(requests.contains(QStringLiteral("Quit"))) << "the server never answered it";
        }
        longestWait = waits.longest();
    } else {
        session.ftp.reset();
        session.pop3.reset();
        longestWait = waits.longest();
        EXPECT_LT(goodbye.elapsed(), kLongestWaitMs) << "the window's thread waited for the server";
        // As the program's end does: the goodbyes on their threads have their time.
        FinishGoodbyes();
    }
    const qint64 took = goodbye.elapsed();
    EXPECT_LT(longestWait, kLongestWaitMs) << "the events waited that long";
    EXPECT_LT(took, kWholeGoodbyeMs);
    RecordProperty("goodbye_ms", int(took));
    // Sent all the same: POP3 deletes the marked messages only at QUIT.
    EXPECT_TRUE(server.waitForLine("GOT QUIT", 5000)) << server.lines().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, Goodbye,
                         ::testing::Values(GoodbyeCase{"FtpDisconnect", "ftp", Ending::Close},
                                           GoodbyeCase{"FtpClientDestroyed", "ftp", Ending::Destroy},
                                           GoodbyeCase{"Pop3Quit", "pop3", Ending::Close},
                                           GoodbyeCase{"Pop3ClientDestroyed", "pop3", Ending::Destroy},
                                           GoodbyeCase{"SmtpSend", "smtp", Ending::Close}),
                         [](const ::testing::TestParamInfo<GoodbyeCase> &info) { return std::string(info.param.name); });

// A server that answers its goodbye: the session ends as soon as it does, and SMTP reports the
// answer as the last step of the conversation.
TEST(GoodbyeAnswered, EndsWithTheAnswer)
{
    ServerProcess server(QStringLiteral("stalling_server.py"), {QStringLiteral("smtp"), QStringLiteral("none")});
    ASSERT_TRUE(server.started()) << server.errors().toStdString();
    SmtpClient client;
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    MailContent content;
    content.from = QStringLiteral("rwk@gau.de");
    content.to = QStringLiteral("a@verein.de");
    content.plainText = QStringLiteral("als Anlage");
    QStringList requests;
    client.onRequestDone = [&](const SmtpRequest &r) { requests << r.name + QLatin1Char('=') + QString::number(r.error); };
    QElapsedTimer sending;
    sending.start();
    EXPECT_TRUE(client.send(settings, BuildMail(content)).accepted);
    EXPECT_LT(sending.elapsed(), kGoodbyeMilliseconds) << "waited for more than the answer";
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last(), QStringLiteral("Quit=0")) << requests.join(' ').toStdString();
    EXPECT_EQ(server.lines().count("GOT QUIT"), 1) << server.lines().join(' ').toStdString();
}
} // namespace
