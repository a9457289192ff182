// A library loaded at its first use: found with every function the program asks of it, or a
// German reason the caller can show, naming the library and, for one that loaded but lacks a
// function, that function too. Nothing of a refused library is handed out.
#include "LoadedLibrary.h"

#include <gtest/gtest.h>

namespace {
using Version = const char *(*)();
const QString kZlibLacks = QStringLiteral("Die Bibliothek libz.so.1 kann nicht geladen werden: Ihr fehlt die Funktion ");
} // namespace

TEST(LoadedLibrary, AnInstalledLibraryGivesItsFunctions)
{
    const LoadedLibrary zlib("libz.so.1", {"zlibVersion", "crc32"});
    EXPECT_TRUE(zlib.error().isEmpty()) << zlib.error().toStdString();
    const auto version = LoadedFunction<Version>(zlib, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
}

TEST(LoadedLibrary, AMissingLibraryIsNamedInTheReason)
{
    const LoadedLibrary missing("libtornalbex-fehlt.so.9", {"zlibVersion"});
    EXPECT_TRUE(missing.error().startsWith(QStringLiteral("Die Bibliothek libtornalbex-fehlt.so.9 kann nicht geladen werden: ")))
        << missing.error().toStdString();
    try {
        missing.function("zlibVersion");
        ADD_FAILURE() << "a function of a library that is not there";
    } catch (const LibraryError &e) {
        EXPECT_EQ(e.message(), missing.error());
    }
}

// The library loads, but lacks functions: refused as a whole at the load, the first missing
// function named and the others counted, whichever of its functions is asked for later.
TEST(LoadedLibrary, ALibraryLackingAFunctionIsRefusedNamingIt)
{
    struct Case {
        QList<const char *> functions;
        QString reason;
    };
    const Case cases[] = {
        {{"zlibVersion", "zlibGibtEsNicht"}, kZlibLacks + QStringLiteral("zlibGibtEsNicht.")},
        {{"zlibGibtEsNicht", "crc32", "zlibAuchNicht"}, kZlibLacks + QStringLiteral("zlibGibtEsNicht (und 1 weitere).")},
    };
    for (const Case &c : cases) {
        const LoadedLibrary zlib("libz.so.1", c.functions);
        EXPECT_EQ(zlib.error(), c.reason);
        for (const char *name : {"zlibVersion", "crc32"}) {
            try {
                zlib.function(name);
                ADD_FAILURE() << name << " of a refused library";
            } catch (const LibraryError &e) {
                EXPECT_EQ(e.message(), c.reason);
            }
        }
    }
}
