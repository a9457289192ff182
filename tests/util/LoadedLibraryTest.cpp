// A library loaded at its first use: found, or a German reason the caller can show; a function
// the library lacks ends the program at once instead of jumping nowhere.
#include "LoadedLibrary.h"

#include <gtest/gtest.h>

namespace {
using Version = const char *(*)();
} // namespace

TEST(LoadedLibrary, AnInstalledLibraryGivesItsFunctions)
{
    const LoadedLibrary zlib("libz.so.1");
    EXPECT_TRUE(zlib.error().isEmpty()) << zlib.error().toStdString();
    const auto version = LoadedFunction<Version>(zlib, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
}

TEST(LoadedLibrary, AMissingLibraryIsNamedInTheReason)
{
    const LoadedLibrary missing("libtornalbex-fehlt.so.9");
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Die Bibliothek libtornalbex-fehlt.so.9 kann nicht geladen werden: ")))
        << missing.error().toStdString();
}

TEST(LoadedLibraryDeathTest, AMissingFunctionEndsTheProgramWithItsName)
{
    const LoadedLibrary zlib("libz.so.1");
    EXPECT_DEATH(zlib.function("zlibGibtEsNicht"), "zlibGibtEsNicht");
}
