// A library loaded at its first use: found with every function the program asks of it, or a
// German reason the caller can show, naming the library and, for one that loaded but lacks a
// function, that function too. Nothing of a refused library is handed out.
#include "LoadedLibrary.h"
#include "TempHome.h"

#include <QFile>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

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

// A library that could not be loaded is looked for again at the next use: installing it (here:
// a real library where a broken file lay) helps without a restart. Once loaded it stays so.
TEST(LoadedLibrary, ALibraryThatCouldNotBeLoadedIsLoadedAtTheNextUse)
{
    void *zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    link_map *map = nullptr;
    ASSERT_TRUE(zlib && dlinfo(zlib, RTLD_DI_LINKMAP, &map) == 0 && map) << "zlib not found";
    const QString installed = QString::fromLocal8Bit(map->l_name);
    dlclose(zlib);

    TempHome home;
    const QString file = home.file(QStringLiteral("libtornalbex-spaeter.so.1"));
    const QByteArray name = QFile::encodeName(file);
    LoadedLibrary later(name.constData(), {"zlibVersion"});
    const QString missing = later.error();
    EXPECT_TRUE(missing.startsWith(QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: ").arg(file))) << missing.toStdString();
    // Still absent, then a file that is no library: each attempt says why.
    EXPECT_EQ(later.load(), missing);
    WriteBytes(file, "keine Bibliothek");
    EXPECT_FALSE(later.load().isEmpty());
    EXPECT_THROW(later.function("zlibVersion"), LibraryError);

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(installed, file)) << installed.toStdString();
    EXPECT_EQ(later.load(), QString());
    EXPECT_EQ(later.error(), QString());
    const auto version = LoadedFunction<Version>(later, "zlibVersion");
    EXPECT_EQ(version()[0], '1');

    // Loaded: it stays so, whatever happens to the file afterwards.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(later.load(), QString());
    EXPECT_EQ(LoadedFunction<Version>(later, "zlibVersion"), version);
}
