// Broken and hostile input: the reader must neither crash nor hang, and keeps what it could read.
#include "RtfReader.h"
#include "RtfTestSupport.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <QTextTable>

#include <random>

namespace {

// Each call reads the bytes into a new document, so no state carries over from one reading to the
// next.
QString PlainText(const QByteArray &rtf)
{
    return ReadRtf(rtf)->toPlainText();
}

// For every prefix of the file that still begins like rich text: the text read from it (white space aside) is the beginning of
// the whole file's text, except for its last character, which a cut \uN may have changed.
void ExpectEveryPrefixReadsABeginning(const QByteArray &rtf, const char *name)
{
    // The whole file's reading is the reference, and it must not be empty, so every prefix is
    // compared against real text.
    const QString whole = WithoutSpace(PlainText(rtf));
    ASSERT_FALSE(whole.isEmpty()) << name;
    // The loop starts at the 5 bytes of "{\rtf", so every prefix starts like rich text. It ends
    // with the whole file, which is then compared with itself. Each prefix is read from scratch,
    // so the run time grows with the square of the file's size.
    for (qsizetype n = qstrlen("{\\rtf"); n <= rtf.size(); ++n) {
        const QString part = WithoutSpace(PlainText(rtf.left(n)));
        // chopped drops the part's last character, or nothing when the part is empty. A part "abX"
        // is therefore only required to make the whole start with "ab".
        ASSERT_TRUE(whole.startsWith(part.chopped(qMin<qsizetype>(1, part.size()))))
            << name << " cut after " << n << " bytes: " << part.toStdString();
    }
}

} // namespace

TEST(RtfNastyInput, EveryTruncationOfRealFilesReadsItsBeginning)
{
    for (const char *name : {"protokoll.rtf", "tabelle.rtf", "nachricht.rtf", "historie.rtf"})
        ExpectEveryPrefixReadsABeginning(Fixture(QString::fromLatin1(name)), name);
}

TEST(RtfNastyInput, EveryTruncationOfOwnOutputReadsItsBeginning)
{
    QTextDocument document;
    // The lines hold letters beyond Latin-1 and a character beyond 16 bits, so the cuts fall
    // through whatever the writer emits for them.
    AppendRtfLines(document,
                   {{QStringLiteral("Grüße aus Łódź"), Qt::red, true}, {QStringLiteral("€ und 𝄞"), Qt::blue, false}},
                   QFont(QStringLiteral("Arial"), 10));
    ExpectEveryPrefixReadsABeginning(DocumentToRtf(document), "own output");
}

TEST(RtfNastyInput, RandomBytesWithFixedSeed)
{
    // A fixed seed makes every run draw the same bytes, so a failure can be repeated.
    std::mt19937 random(20241003);
    for (int i = 0; i < 300; ++i) {
        // Odd rounds start with a rich-text header and reach the rich-text parser. Even rounds are
        // pure noise and almost never look like rich text.
        QByteArray bytes = i % 2 ? QByteArray("{\\rtf1 ") : QByteArray();
        const int length = int(random() % 4096);
        for (int j = 0; j < length; ++j)
            bytes.append(char(random() & 0xFF));
        const auto doc = ReadRtf(bytes);
        // This is the only check; a crash or a hang is what the test is meant to catch.
        EXPECT_GE(doc->blockCount(), 1);
    }
}

TEST(RtfNastyInput, RandomTokenSoupReadsAndWritesAgain)
{
    // "{" and "}" are listed twice, so they are drawn twice as often as other tokens. The list
    // also holds negative and huge parameters, both halves of a surrogate pair, cut escapes, and
    // an overlong control word.
    const char *tokens[] = {
        "{", "}", "{", "}", "\\par ", "\\pard", "\\cell ", "\\row ", "\\trowd", "\\cellx1000", "\\cellx500",
        "\\cellx-20", "\\clvmgf", "\\clvmrg", "\\intbl ", "\\itap2", "\\nestcell ", "\\u-3000?", "\\u55348 ",
        "\\u56606 ", "\\u8233 ", "\\u64976 ", "\\uc5 ", "\\uc-1 ", "\\bin5 ", "\\bin-3 ", "\\'e4", "\\'",
        "\\*", "\\pict ", "\\fonttbl", "\\colortbl;", "\\red300", "\\f1 ", "\\fs-4 ", "\\fs999999999999 ",
        "\\cf7 ", "\\b", "\\i0", "\\ul", "\\v", "\\plain", "\\qc", "\\page", "\\line", "\\tab", "Text ",
        "ä", ";", "\\\\", "\\{", "\\~", "\\\n", "\\field", "\\fldrslt", "\\zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
    };
    std::mt19937 random(42);
    for (int i = 0; i < 500; ++i) {
        QByteArray rtf = "{\\rtf1 ";
        const int count = int(random() % 300);
        for (int j = 0; j < count; ++j)
            rtf += tokens[random() % std::size(tokens)];
        const auto first = ReadRtf(rtf);
        // The second reading is compared with the first, not with the token soup, so only what the
        // reader kept has to survive the writer.
        const auto second = ReadRtf(DocumentToRtf(*first));
        ASSERT_EQ(WithoutSpace(second->toPlainText()), WithoutSpace(first->toPlainText())) << rtf.constData();
    }
}

TEST(RtfNastyInput, DeepNestingIsSkippedNotRecursed)
{
    const QByteArray deep = QByteArray(100000, '{') + "tief" + QByteArray(100000, '}');
    // The 100000 nested groups are dropped together with their text. The space before "flach" is
    // kept, because only the space right after \rtf1 delimits the control word.
    EXPECT_EQ(PlainText("{\\rtf1 " + deep + " flach}"), " flach");
    EXPECT_EQ(PlainText("{\\rtf1 vorher" + QByteArray(100000, '{') + "tief"), "vorher");
    const QByteArray moderate = QByteArray(150, '{') + "innen" + QByteArray(150, '}');
    // 150 levels are still read normally, so the depth at which groups are skipped lies above 150
    // and at most at 100000.
    EXPECT_EQ(PlainText("{\\rtf1 " + moderate + "}"), "innen");
}

TEST(RtfNastyInput, UnbalancedBracesAndBinaryData)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1 a}}}}b", "a"},
        {"{\\rtf1 {{{ a", " a"},
        {"{\\rtf1 a\\bin2147483647 xyz", "a"},
        {"{\\rtf1 a\\bin99999999999999999999 xyz}", "a"},
        {"{\\rtf1 a\\bin-5 xyz}", "axyz"},
        {QByteArrayLiteral("{\\rtf1 a\\bin3 \0\xff}b}"), "ab"},
        {"{\\rtf1 a\\", "a"},
        {"{\\rtf1 a\\'", "a"},
        {"{\\rtf1 a\\u", "a"},
        {"{\\rtf1 \\u99999999?x\\u-99999999?y}", "xy"},
        {"{\\rtf1 \\uc2147483647 \\u8364 abc}", "€"},
        {"{\\rtf1 \\fs999999999999 \\cf-1 \\f-5 x}", "x"},
        {"{\\rtf1\\uc0 \\u0 \\u13 \\u10 \\u8232 \\u8233 \\u64976 \\u65532 x}", "\n\nx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlainText(c.rtf), c.text) << c.rtf.toHex().constData();
}

TEST(RtfNastyInput, HugeTablesStayBounded)
{
    // One row of 63 cells, then very many rows: the table becomes paragraphs.
    QByteArray rtf = "{\\rtf1 \\trowd";
    for (int c = 1; c <= 63; ++c)
        rtf += "\\cellx" + QByteArray::number(c * 100);
    // 63 × 6 = 378 x's, replaced six at a time, give exactly 63 "a\cell " pieces, one per defined
    // edge.
    rtf += "\\intbl " + QByteArray(63 * 6, 'x').replace("xxxxxx", "a\\cell ") + "\\row";
    for (int r = 0; r < 30000; ++r)
        rtf += "\\intbl b\\cell\\row";
    rtf += "}";
    const auto doc = ReadRtf(rtf);
    EXPECT_EQ(FirstTable(*doc), nullptr);
    EXPECT_EQ(doc->toPlainText().count('b'), 30000);
    EXPECT_EQ(doc->toPlainText().count('a'), 63);

    // Many empty paragraphs and cells.
    const auto many = ReadRtf("{\\rtf1 " + QByteArray(200000, 'x').replace("xxxxx", "\\par ") + "}");
    EXPECT_EQ(many->blockCount(), 40000);
}
