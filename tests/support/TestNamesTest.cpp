/*
 * Checks TestNameOf on ASCII, German, other accented, binary and empty texts. It also checks that
 * the CaseName generator gives parameterised cases readable suffixes, which
 * ParameterisedTestsWithoutNames then does not report.
 */
#include "TestNames.h"

#include <gtest/gtest.h>

namespace {

TEST(TestNames, MadeOfTheTextInAsciiLettersDigitsAndSingleUnderscores)
{
    struct Case {
        const char *text;
        const char *name;
    };
    const Case cases[] = {
        {"HeadingAndTwoRowsFit", "HeadingAndTwoRowsFit"},
        {"rfAnzahlStarts_ST", "rfAnzahlStarts_ST"},
        {"Liga 2024/25", "Liga_2024_25"},
        {"Gäu-Liga Öhringen, Übersee: Straße", "Gaeu_Liga_Oehringen_Uebersee_Strasse"},
        {"  (1 + 2) * 3  ", "1_2_3"},
        {"__a__b__", "a_b"},
        {"Café – Zoë", "Caf_Zo"},
        {"\x01\x02\x03\xff binary", "binary"},
        {"", "empty"},
        {" /.* ", "empty"},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE puts the input text into any failure message.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TestNameOf(c.text), c.name);
    }
}

struct Sample {
    const char *name;
    int value;
};

class NamedSamples : public ::testing::TestWithParam<Sample>
{
};

TEST_P(NamedSamples, CarryTheirCasesName)
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The value picks the expected suffix: value 1 belongs to "Erster Fall", so "Erster_Fall".
    EXPECT_EQ(name.substr(name.rfind('/') + 1), GetParam().value == 1 ? "Erster_Fall" : "Zweiter_Fall");
}

INSTANTIATE_TEST_SUITE_P(Generator, NamedSamples, ::testing::Values(Sample{"Erster Fall", 1}, Sample{"Zweiter Fall", 2}),
                         CaseName);

TEST(TestNames, NamedCasesAreNotReportedAsUnnamed)
{
    // Holds only while every parameterised suite in this binary, here NamedSamples alone, uses a
    // name generator.
    EXPECT_EQ(ParameterisedTestsWithoutNames(*::testing::UnitTest::GetInstance()), std::vector<std::string>());
}

} // namespace
