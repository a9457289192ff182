// The result-report file's lines as the import reads them, one table per kind of line.
#include "MldFormat.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// File name that the parsers put into every expected error message below.
const QString kFile = QStringLiteral("bericht.mld");

// Joins count copies of fill with ';', for cases where only the number of fields matters.
QString Fields(int count, const QString &fill = QStringLiteral("x"))
{
    QStringList fields;
    for (int i = 0; i < count; ++i)
        fields.append(fill);
    return fields.join(QLatin1Char(';'));
}

// ---------------------------------------------------------------- header

struct HeaderCase {
    const char *name;
    QString line;
    QString error; // empty: the line is read
    // Expected values, compared only when error is empty.
    int vereinsNr = 0, durchgang = 0, wettkampfId = 0, sendeId = 0;
    QDateTime tag{};
    QString unterschrift{}, heim{}, gast{}, prg{}, daten{}, bemerkung{};
};

// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class MldHeaderTable : public ::testing::TestWithParam<HeaderCase>
{
};

// A failing case checks only that no header comes back and the exact message; a passing case
// checks every field.
TEST_P(MldHeaderTable, ReadsOrNamesTheFirstFault)
{
    const HeaderCase &c = GetParam();
    QString error;
    const std::optional<MldHeader> h = ParseMldHeader(c.line, kFile, error);
    if (!c.error.isEmpty()) {
        EXPECT_FALSE(h.has_value());
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(h.has_value()) << error.toStdString();
    EXPECT_EQ(h->vereinsNr, c.vereinsNr);
    EXPECT_EQ(h->unterschrift, c.unterschrift);
    EXPECT_EQ(h->durchgang, c.durchgang);
    EXPECT_EQ(h->wettkampfTag, c.tag);
    EXPECT_EQ(h->wettkampfId, c.wettkampfId);
    EXPECT_EQ(h->heimNichtAngetretten, c.heim);
    EXPECT_EQ(h->gastNichtAngetretten, c.gast);
    EXPECT_EQ(h->sendeId, c.sendeId);
    EXPECT_EQ(h->prgVersion, c.prg);
    EXPECT_EQ(h->datenVersion, c.daten);
    EXPECT_EQ(h->bemerkung, c.bemerkung);
}

// Shared by every case with a wrong field count.
const QString kFieldCount = QStringLiteral("Der Header der Datei bericht.mld hat <> 12 bzw. 14 Felder");

INSTANTIATE_TEST_SUITE_P(
    Lines, MldHeaderTable,
    ::testing::Values(
        HeaderCase{"TwelveFieldsRemarkIsField12", "RWK;7001;Jürgen Größ;3;03.10.2025;42;;;N;J;2;Alles gut", {},
                   7001, 3, 42, 2, QDateTime(QDate(2025, 10, 3), QTime(0, 0)), "Jürgen Größ", "N", "J", "", "",
                   "Alles gut"},
        HeaderCase{"FourteenFieldsCutTheVersions",
                   "RWK;7001;Sig;1;3.1.2026 19:30;42;17;;J;N;5;abcd1.2.3;abcdef20260101;\"Bemerkung\"", {}, 7001, 1,
                   42, 5, QDateTime(QDate(2026, 1, 3), QTime(19, 30)), "Sig", "J", "N", "1.2.3", "20260101",
                   "Bemerkung"},
        HeaderCase{"TimeWithSeconds", "RWK;7001;;2;03.10.2025 19:30:15;42;;;N;N;1;", {}, 7001, 2, 42, 1,
                   QDateTime(QDate(2025, 10, 3), QTime(19, 30, 15)), "", "N", "N", "", "", ""},
        HeaderCase{"ThirteenFields", Fields(13), kFieldCount},
        HeaderCase{"ElevenFields", Fields(11), kFieldCount},
        HeaderCase{"OneHundredFiftyFields", Fields(150), kFieldCount},
        HeaderCase{"EmptyLine", "", kFieldCount},
        HeaderCase{"VereinsNrNoNumber", "RWK;70a1;S;1;03.10.2025;42;;;N;N;1;",
                   "Die VereinsNr in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"VereinsNrBeyond32Bits", "RWK;99999999999;S;1;03.10.2025;42;;;N;N;1;",
                   "Die VereinsNr in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"VereinsNrHex", "RWK;$1F;S;1;03.10.2025;42;;;N;N;1;",
                   "Die VereinsNr in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"FirstFaultWins", "RWK;x;S;y;kein Datum;z;;;j;j;s;",
                   "Die VereinsNr in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"DurchgangNoNumber", "RWK;7001;S;eins;03.10.2025;42;;;N;N;1;",
                   "Der Durch gang  in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"DateOfNoDay", "RWK;7001;S;1;31.02.2025;42;;;N;N;1;",
                   "Der Datum in bericht.mld ist kein gültiges Datum"},
        HeaderCase{"DateInAnotherFormat", "RWK;7001;S;1;2025-10-03;42;;;N;N;1;",
                   "Der Datum in bericht.mld ist kein gültiges Datum"},
        HeaderCase{"TimeOfNoHour", "RWK;7001;S;1;03.10.2025 25:00;42;;;N;N;1;",
                   "Der Datum in bericht.mld ist kein gültiges Datum"},
        HeaderCase{"WettkampfIdEmpty", "RWK;7001;S;1;03.10.2025;;;;N;N;1;",
                   "Die WettkampfID in bericht.mld ist keine gültige Zahl"},
        HeaderCase{"HomeNoShowLowerCase", "RWK;7001;S;1;03.10.2025;42;;;j;N;1;",
                   "\"Heim nicht Angetretten\" ist wäder \"J\" noch \"N\" in bericht.mld"},
        HeaderCase{"GuestNoShowOther", "RWK;7001;S;1;03.10.2025;42;;;N;X;1;",
                   "\"Gast nicht Angetretten\" ist wäder \"J\" noch \"N\" in bericht.mld"},
        HeaderCase{"SendeIdDecimal", "RWK;7001;S;1;03.10.2025;42;;;N;N;1.5;",
                   "Die SendeID in bericht.mld ist keine gültige Zahl"}),
    CaseName);

// ---------------------------------------------------------------- shooter lines

struct LineCase {
    const char *name;
    QString line;
    QString error;
    QString typ{};
    int passNr = 0;
    double ringe = 0;
    // Expected values, compared only when error is empty.
    QString ak{}, st{}, mw{}, se{};
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class MldLineTable : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(MldLineTable, ReadsOrNamesTheFirstFault)
{
    const LineCase &c = GetParam();
    QString error;
    // Every PassNr except 99999 counts as existing, so that one number exercises the unknown-pass
    // error; 4 is the line number that appears in the messages.
    const auto known = [](int passNr) { return passNr != 99999; };
    const std::optional<MldLine> l = ParseMldLine(c.line, 4, kFile, known, error);
    if (!c.error.isEmpty()) {
        EXPECT_FALSE(l.has_value());
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(l.has_value()) << error.toStdString();
    EXPECT_EQ(l->meldeTyp, c.typ);
    EXPECT_EQ(l->passNr, c.passNr);
    EXPECT_DOUBLE_EQ(l->ringe, c.ringe);
    EXPECT_EQ(l->ak, c.ak);
    EXPECT_EQ(l->st, c.st);
    EXPECT_EQ(l->mw, c.mw);
    EXPECT_EQ(l->se, c.se);
}

// Shared by every case with a field count outside six to nine.
const QString kLineCount = QStringLiteral("Die Ergebniszeile 4 in bericht.mld hat <> 7 Felder");
const QString kRinge = QStringLiteral("In der Ergebniszeile 4 in bericht.mld ist kein gültiger Wert für Ringe");

// Six fields have no name, and SE defaults to "N". Seven fields carry a name in third place that
// is skipped. Eight add SE, and a ninth field is ignored. Quotes around a value go, and ringe
// takes a point or a comma. PassUnknownComesBeforeTheRings shows the PassNr lookup runs before
// ringe is parsed. StOther uses the seven-field form, so ST is the sixth field there.
INSTANTIATE_TEST_SUITE_P(
    Lines, MldLineTable,
    ::testing::Values(
        LineCase{"SixFieldsHaveNoNameAndNoSE", "H;70001;9.5;N;J;J", {}, "H", 70001, 9.5, "N", "J", "J", "N"},
        LineCase{"SevenFieldsSkipTheName", "G;70002;Huber, Anna;9,5;J;N;N", {}, "G", 70002, 9.5, "J", "N", "N", "N"},
        LineCase{"EightFieldsCarrySE", "H;70001;Huber;10;N;J;J;J", {}, "H", 70001, 10, "N", "J", "J", "J"},
        LineCase{"NineFieldsIgnoreTheLast", "\"H\";70001;Huber;385,7;N;N;J;N;irgendwas", {}, "H", 70001, 385.7, "N",
                 "N", "J", "N"},
        LineCase{"FiveFields", "H;70001;9.5;N;J", kLineCount},
        LineCase{"TenFields", Fields(10), kLineCount},
        LineCase{"OneHundredFiftyFields", Fields(150), kLineCount},
        LineCase{"BlankLine", "", kLineCount},
        LineCase{"MeldeTypLowerCase", "h;70001;9.5;N;J;J",
                 "In der Ergebniszeile 4 in bericht.mld ist der MeldeTyp wäder H noch G"},
        LineCase{"PassNrNoNumber", "H;7o001;9.5;N;J;J",
                 "In der Ergebniszeile 4 in bericht.mld ist der wert für die PassNr keine gültige Zahl"},
        LineCase{"PassUnknownComesBeforeTheRings", "H;99999;kaputt;N;J;J", "Die PassNr 99999 existiert nicht in bericht.mld"},
        LineCase{"RingsWithTwoSeparators", "H;70001;9.5.1;N;J;J", kRinge},
        LineCase{"RingsMixedSeparators", "H;70001;9,5.1;N;J;J", kRinge},
        LineCase{"RingsEmpty", "H;70001;;N;J;J", kRinge},
        LineCase{"RingsWithExponent", "H;70001;1e3;N;J;J", kRinge},
        LineCase{"AkLowerCase", "H;70001;9.5;j;J;J", "In der Ergebniszeile 4 in bericht.mld ist bei AK wäder J noch N"},
        LineCase{"StOther", "H;70001;Name;9.5;N;X;J", "In der Ergebniszeile 4 in bericht.mld ist bei ST wäder J noch N"},
        LineCase{"MwEmpty", "H;70001;9.5;N;J;", "In der Ergebniszeile 4 in bericht.mld ist bei MW wäder J noch N"},
        LineCase{"SeLowerCase", "G;70001;Name;9.5;N;J;J;n",
                 "In der Ergebniszeile 4 in bericht.mld ist bei SE wäder J noch N"}),
    CaseName);

// ---------------------------------------------------------------- numbers and lines

TEST(MldNumbers, RingsAcceptPointOrCommaOnce)
{
    // One separator, point or comma, and an optional sign are allowed, and ",5" reads as 0.5. A
    // lone ".", spaces, nan, inf, hex and a second separator are refused.
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {{"9.5", true, 9.5}, {"9,5", true, 9.5}, {"10", true, 10}, {"-1,25", true, -1.25}, {",5", true, 0.5},
                 {"9.5.1", false, 0}, {"9,5,1", false, 0}, {"1 0", false, 0}, {"nan", false, 0}, {"inf", false, 0},
                 {"0x10", false, 0}, {"", false, 0}, {".", false, 0}};
    for (const Case &c : cases) {
        // The preset is only compared on success, where the parser must have written the value.
        double value = -99;
        EXPECT_EQ(MldRinge(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(MldNumbers, IntegersAreDecimalAndFitThirtyTwoBits)
{
    // Decimal only, with an optional sign, across the full int range: INT_MIN is accepted, INT_MAX
    // + 1 is refused, and so are a lone sign, a fraction, an exponent, a leading space and hex.
    int value = 0;
    EXPECT_TRUE(MldInteger(QStringLiteral("-2147483648"), value));
    EXPECT_EQ(value, std::numeric_limits<int>::min());
    EXPECT_TRUE(MldInteger(QStringLiteral("+17"), value));
    EXPECT_EQ(value, 17);
    for (const char *bad : {"2147483648", "", "+", "1.0", "1e3", " 1", "0x1"})
        EXPECT_FALSE(MldInteger(QString::fromLatin1(bad), value)) << bad;
}

// CR LF, a lone LF and a lone CR each end a line. A final line ending adds no empty line, but a
// blank line before it stays, and empty input gives one empty line. Bytes 0xFC and 0x80 become ü
// and €, so the bytes are read as Windows-1252.
TEST(MldLines, LineEndsAndTheLastLine)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"k\r\na\r\nb\r\n", {"k", "a", "b"}},
        {"k\r\na", {"k", "a"}},
        {"k\r\na\r\n\r\n", {"k", "a", ""}},
        {"k\na\rb", {"k", "a", "b"}},
        {"M\xfcller \x80", {QStringLiteral("Müller €")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MldFileLines(c.bytes), c.lines) << c.bytes.toStdString();
}

} // namespace
