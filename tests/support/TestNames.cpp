/*
 * Builds GoogleTest names from UTF-8 texts and finds parameterised tests that still carry
 * GoogleTest's numeric case suffix. TestNameOf walks the bytes once, appending ASCII letters,
 * digits and the listed two-byte spellings, and marks a gap for anything else. A gap becomes one
 * underscore only before the next kept piece, and only once something has been kept.
 */
#include "TestNames.h"

#include <algorithm>
#include <cctype>

namespace {

// Spellings of the two-byte UTF-8 letters a German name may carry; other bytes beyond ASCII fall
// into the separators.
struct Spelling {
    unsigned char second;
    const char *ascii;
};
constexpr Spelling kC3[] = {{0x84, "Ae"}, {0x96, "Oe"}, {0x9c, "Ue"}, {0x9f, "ss"},
                            {0xa4, "ae"}, {0xb6, "oe"}, {0xbc, "ue"}};

bool IsAsciiAlnum(unsigned char c)
{
    // std::isalnum only ever gets ASCII bytes, so the locale cannot count high bytes as letters.
    return c < 0x80 && std::isalnum(c);
}

} // namespace

std::string TestNameOf(std::string_view utf8)
{
    std::string name;
    bool gap = false;
    auto append = [&](std::string_view part) {
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += part;
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (IsAsciiAlnum(c)) {
            append(std::string_view(&utf8[i], 1));
            continue;
        }
        // A lead byte in the last position, or one followed by an unlisted byte, becomes a gap;
        // the following byte is then handled on its own.
        if (c == 0xc3 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            const auto *spelling = std::find_if(std::begin(kC3), std::end(kC3), [next](const Spelling &s) { return s.second == next; });
            if (spelling != std::end(kC3)) {
                append(spelling->ascii);
                ++i;
                continue;
            }
        }
        gap = true;
    }
    return name.empty() ? std::string("empty") : name;
}

std::vector<std::string> ParameterisedTestsWithoutNames(const ::testing::UnitTest &tests)
{
    std::vector<std::string> unnamed;
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite *suite = tests.GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo *info = suite->GetTestInfo(t);
            if (!info->value_param())
                continue;
            const std::string_view test = info->name();
            // With no slash, rfind returns npos and npos + 1 wraps to 0, so the whole name is
            // tested.
            const std::string_view last = test.substr(test.rfind('/') + 1);
            if (std::all_of(last.begin(), last.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                unnamed.push_back(std::string(suite->name()) + '.' + info->name());
        }
    }
    return unnamed;
}
