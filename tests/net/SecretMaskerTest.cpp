/*
 * Feeds scripted protocol dialogues through SecretMasker and checks what the protocol log shows of
 * each line the client sends. Incoming server lines are given to the masker too, because whether
 * an outgoing line is secret depends on the challenge before it. A second test checks which reply
 * lines IsRefusalReply counts as refusals.
 */
#include "CurlSession.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
struct Exchange {
    bool incoming;
    const char *line;
    // Left empty for incoming lines, which are only fed in and never checked.
    const char *shown; // what the protocol shows of an outgoing line
};

struct MaskCase {
    const char *title;
    std::vector<Exchange> dialogue;
};

// Lets gtest print a case by its title instead of its raw bytes.
void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << c.title;
}

class SecretMasking : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMasking, ShowsNoSecret)
{
    SecretMasker masker;
    for (const Exchange &e : GetParam().dialogue) {
        if (e.incoming)
            masker.incoming(QString::fromLatin1(e.line));
        else
            EXPECT_EQ(masker.outgoing(QString::fromLatin1(e.line)), QString::fromLatin1(e.shown)) << e.line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, SecretMasking,
    ::testing::Values(
        MaskCase{"ftp_pass", {{false, "USER verein", "USER verein"}, {true, "331 Password required", ""},
                              {false, "PASS geheim", "PASS ****"}, {true, "230 ok", ""},
                              {false, "CWD rwk", "CWD rwk"}}},
        MaskCase{"smtp_auth_login",
                 {{false, "AUTH LOGIN", "AUTH LOGIN"}, {true, "334 VXNlcm5hbWU6", ""},
                  {false, "dXNlcg==", "****"}, {true, "334 UGFzc3dvcmQ6", ""},
                  {false, "Z2VoZWlt", "****"}, {true, "235 2.7.0 Authentication successful", ""},
                  {false, "MAIL FROM:<a@b.de>", "MAIL FROM:<a@b.de>"}}},
        MaskCase{"smtp_auth_refused_then_quit",
                 {{false, "AUTH LOGIN", "AUTH LOGIN"}, {true, "334 VXNlcm5hbWU6", ""}, {false, "dXNlcg==", "****"},
                  {true, "535 5.7.8 Authentication credentials invalid", ""}, {false, "QUIT", "QUIT"}}},
        MaskCase{"auth_plain_initial_response",
                 {{false, "AUTH PLAIN AHVzZXIAZ2VoZWlt", "AUTH PLAIN ****"}, {true, "235 ok", ""},
                  {false, "RCPT TO:<x@y.de>", "RCPT TO:<x@y.de>"}}},
        MaskCase{"pop3_apop", {{false, "APOP verein c4c9334bac560ecc979e58001b3e22fb", "APOP verein ****"}}}),
    [](const ::testing::TestParamInfo<MaskCase> &info) { return std::string(info.param.title); });

TEST(ReplyLines, RefusalsAreRecognised)
{
    // A refusal is a 4xx or 5xx reply code or POP3's -ERR.
    EXPECT_TRUE(IsRefusalReply(QStringLiteral("550 No such file")));
    EXPECT_TRUE(IsRefusalReply(QStringLiteral("-ERR denied")));
    EXPECT_TRUE(IsRefusalReply(QStringLiteral("421 closing")));
    EXPECT_FALSE(IsRefusalReply(QStringLiteral("250-PIPELINING")));
    EXPECT_FALSE(IsRefusalReply(QStringLiteral("+OK 2 320")));
    // A status code inside an HTTP status line does not count; only lines beginning with a code or
    // -ERR are checked.
    EXPECT_FALSE(IsRefusalReply(QStringLiteral("HTTP/1.1 404 Not Found")));
}
} // namespace
