/*
 * Table-driven checks of the text helpers. SplitFields splits at a separator into TFields and
 * stores the field count as text in slot 100. Further checks cover padding and cutting, summing
 * character codes, filtering and replacing characters, and converting numbers with a comma for
 * decimals and a dot for thousands. File sizes are shown in KB or MB, and text is converted to and
 * from CP1252 with "?" for characters that do not fit.
 */
#include "ScriptedUser.h"
#include "TextFiles.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

TEST(SplitFields, Cases)
{
    struct Case {
        QString text;
        QStringList fields;
    };
    // The cases show that spaces around a field and its quotes are removed, that a lone trailing
    // quote goes too, that empty text gives one empty field, and that ";" gives two.
    const Case cases[] = {
        {QStringLiteral("a;\"b\";;c "), {"a", "b", "", "c"}},
        {QString(), {""}},
        {QStringLiteral("no separator"), {"no separator"}},
        {QStringLiteral(" \"quoted\" ; x\""), {"quoted", "x"}},
        {QStringLiteral(";"), {"", ""}},
        {QStringLiteral("\"\""), {""}},
    };
    for (const Case &c : cases) {
        TFields f;
        EXPECT_EQ(SplitFields(c.text, f, QLatin1Char(';')), 1);
        // ASSERT stops the case here, so the field loop never runs against a wrong count.
        ASSERT_EQ(f[100], QString::number(c.fields.size())) << c.text.toStdString();
        for (int i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(f[i], c.fields[i]) << c.text.toStdString() << " field " << i;
    }
}

// Counts around 100 check that slot 100 holds the count and not a field: with 101 fields, field
// 100 would read "100", but the slot must read "101".
TEST(SplitFields, AnyNumberOfFieldsIsSafe)
{
    for (int n : {99, 100, 101, 102, 500}) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QString::number(i);
        TFields f;
        SplitFields(parts.join(QLatin1Char(';')), f, QLatin1Char(';'));
        EXPECT_EQ(f[100], QString::number(n));
        // With 99 fields, the last index is 98, so slot 99 is empty; left(0) gives that empty
        // string.
        EXPECT_EQ(f[99], QStringLiteral("99").left(n > 99 ? 2 : 0));
        EXPECT_EQ(f[0], QStringLiteral("0"));
    }
    // Random text never crashes.
    QRandomGenerator rng(42);
    // Runs 200 strings of up to 399 characters, half of them separators and the rest codes 32 to
    // 255. The fixed seed makes every run repeat the same strings. Only the absence of a crash is
    // checked.
    for (int i = 0; i < 200; ++i) {
        QString s;
        for (int j = 0, len = int(rng.bounded(400)); j < len; ++j)
            s.append(QChar(rng.bounded(2) ? u';' : char16_t(rng.bounded(32, 256))));
        TFields f;
        SplitFields(s, f, QLatin1Char(';'));
    }
}

TEST(PadText, Cases)
{
    struct Case { int n; QString text; QChar fill; QString expected; };
    // A positive width pads on the right and a negative width pads on the left. A text longer than
    // the width is cut to its start whatever the sign, and a text of exactly that length is
    // unchanged.
    const Case cases[] = {
        {5, "ab", '0', "ab000"},
        {-5, "ab", '0', "000ab"},
        {2, "abcd", ' ', "ab"},
        {-2, "abcd", ' ', "ab"},
        {3, "abc", '*', "abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PadText(c.n, c.text, c.fill), c.expected) << c.n;
}

TEST(PadText, WidthZeroIsRefused)
{
    ScriptedUser user;
    EXPECT_EQ(PadText(0, QStringLiteral("x"), QLatin1Char(' ')), QString());
    EXPECT_EQ(user.texts(), QStringList{QStringLiteral("Länge 0 ist nicht zulässig")});
}

TEST(ByteSum, Cases)
{
    EXPECT_EQ(ByteSum(QString()), 0);
    // The sum of character codes: 97 + 98 + 99 = 294; "ä" counts as the single code 0xE4.
    EXPECT_EQ(ByteSum(QStringLiteral("abc")), 294);
    EXPECT_EQ(ByteSum(QStringLiteral("ä")), 0xE4);
    EXPECT_EQ(ByteSum(QStringLiteral("0")), 48);
    EXPECT_EQ(ByteSum(QStringLiteral("Ü1")), 0xDC + 49);
}

TEST(CharRoutines, Cases)
{
    // Only ASCII letters and digits are kept, so the dash, slash, spaces and "ä" are dropped.
    EXPECT_EQ(AlphaNumOnly(QStringLiteral("Herbst-Runde 2024/25 ä")), QStringLiteral("HerbstRunde202425"));
    EXPECT_EQ(FilterChars(QStringLiteral("a1b2c3"), QStringLiteral("123")), QStringLiteral("123"));
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b.c"), '.', ','), QStringLiteral("a,b,c"));
    // QChar(0) as the replacement deletes the character.
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b.c"), '.', QChar(0)), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b"), '.', '.'), QStringLiteral("a.b"));
    // Inserted text is not searched again: each of the three "a" becomes "aa", giving six. The
    // next case shows the match is case-sensitive.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("Aa"), QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("Ab"));
}

TEST(OemUmlauts, EveryTableEntry)
{
    const QByteArray dos("\x84\x94\x81\xE1\x8E\x99\x9A\xEFxy", 10);
    EXPECT_EQ(FromCp1252(OemUmlautsToAnsi(dos)), QStringLiteral("äöüßÄÖÜ´xy"));
}

TEST(Numbers, SafeConversions)
{
    EXPECT_EQ(SafeStrToInt(QStringLiteral("12")), 12);
    EXPECT_EQ(SafeStrToInt(QStringLiteral("12a")), 0);
    EXPECT_EQ(SafeStrToInt(QString()), 0);
    EXPECT_EQ(SafeIntToStr(-7), QStringLiteral("-7"));
    EXPECT_EQ(FloatToPlainText(1234.5), QStringLiteral("1234,50"));
    EXPECT_EQ(FloatToPlainText(std::nan("")), QStringLiteral("0"));
    // Thousands dots and surrounding spaces are accepted, and the result is rounded to the last
    // argument's decimals: 1234,567 becomes 1234.57.
    EXPECT_DOUBLE_EQ(TextToRoundedFloat(QStringLiteral(" 1.234,567 "), 10, 2), 1234.57);
    EXPECT_DOUBLE_EQ(TextToRoundedFloat(QStringLiteral("98,7"), 10, 1), 98.7);
    EXPECT_DOUBLE_EQ(TextToRoundedFloat(QStringLiteral(""), 10, 1), 0);
    EXPECT_DOUBLE_EQ(TextToRoundedFloat(QStringLiteral("abc"), 10, 1), 0);
}

TEST(FileSizeText, KiloAndMega)
{
    // 1048575 bytes is just under 1024 KB and is rounded to "1.024 KB"; from 1048576 on, sizes are
    // shown in MB.
    EXPECT_EQ(FileSizeText(1048575), QStringLiteral("1.024 KB"));
    EXPECT_EQ(FileSizeText(1048576), QStringLiteral("1 MB"));
    EXPECT_EQ(FileSizeText(1536), QStringLiteral("1,5 KB"));
    EXPECT_EQ(FileSizeText(3 * 1048576 + 524288), QStringLiteral("3,5 MB"));
}

TEST(Cp1252, RoundTripAndUnmappable)
{
    const QString text = QStringLiteral("Grüße € „x“ – ©");
    EXPECT_EQ(FromCp1252(ToCp1252(text)), text);
    EXPECT_EQ(ToCp1252(QStringLiteral("€")), QByteArray("\x80"));
    EXPECT_FALSE(FitsCp1252(QStringLiteral("Ω")));
    // Ω has no CP1252 byte, so it becomes "?".
    EXPECT_EQ(ToCp1252(QStringLiteral("Ω")), QByteArray("?"));
}
