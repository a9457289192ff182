/*
 * Tests the file helpers on real files below a TempHome, whose path ExeDir reports as the program
 * folder. Stored Windows paths are mapped onto that folder or the temp folder, keeping the
 * spelling of folders already on disk. Text is written as CP1252 with CRLF line ends. INI files
 * are read and written without regard to case, and an unchanged INI file is saved back byte for
 * byte. A write that fails on a full disk leaves the old file in place.
 */
#include "Errors.h"
#include "IniFile.h"
#include "ScriptedUser.h"
#include "TempHome.h"
#include "TextFiles.h"
#include "Wexllib.h"
#include "WexllibUi.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

TEST(FileNames, Cases)
{
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("a.b.txt")), QStringLiteral("a.b"));
    // A dot in a folder name is no extension, so a file name without one leaves the path whole.
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/x.d/name")), QStringLiteral("/x.d/name"));
    EXPECT_EQ(FileNameWithoutExt(QStringLiteral("txt.txt")), QStringLiteral("txt"));
    // An empty path gets no separator, and a path already ending in a backslash gets no second
    // one.
    EXPECT_EQ(AddBackslash(QString()), QString());
    EXPECT_EQ(AddBackslash(QStringLiteral("c:\\x")), QStringLiteral("c:\\x\\"));
    EXPECT_EQ(AddBackslash(QStringLiteral("c:\\x\\")), QStringLiteral("c:\\x\\"));
    EXPECT_EQ(CleanFileName(QStringLiteral("/tmp/a b/Liga (Süd)/2.txt")), QStringLiteral("/tmp/a b/Liga (Süd)/2.txt"));
    // Spaces and parentheses are dropped from the file name only; the folders keep theirs.
    EXPECT_EQ(CleanFileName(QStringLiteral("/tmp/x y/Liga (Süd) 1.Runde.pdf")), QStringLiteral("/tmp/x y/LigaSüd1.Runde.pdf"));
    // In these cases the result holds no slash, and ".." alone becomes "_".
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("../../etc/passwd")), QStringLiteral("_.._etc_passwd"));
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("..")), QStringLiteral("_"));
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("Bericht 1")), QStringLiteral("Bericht 1"));
}

TEST(FileNames, ProgramFolderAndStoredPaths)
{
    TempHome home;
    // Paths stored from a leading backslash land below the program folder that TempHome provides.
    EXPECT_EQ(ExeDir(), home.path());
    EXPECT_EQ(LocalPath(QStringLiteral("\\export\\pdf\\")), home.path() + QStringLiteral("/export/pdf/"));
    // A stored c:\temp maps to the local temp folder whatever its case; other drive-root paths map
    // below the program folder.
    EXPECT_EQ(LocalPath(QStringLiteral("c:\\temp")), TempFolder());
    EXPECT_EQ(LocalPath(QStringLiteral("C:\\Temp\\x.txt")), TempFolder() + QStringLiteral("/x.txt"));
    EXPECT_EQ(LocalPath(QStringLiteral("c:\\script.sql")), home.path() + QStringLiteral("/script.sql"));
    // Unix paths pass unchanged; relative Windows paths only have their separators turned.
    EXPECT_EQ(LocalPath(QStringLiteral("/home/u/out")), QStringLiteral("/home/u/out"));
    EXPECT_EQ(LocalPath(QStringLiteral("sub\\dir")), QStringLiteral("sub/dir"));
    EXPECT_EQ(ProgramFile(QStringLiteral("\\FRReports\\a.fr3")), home.path() + QStringLiteral("/FRReports/a.fr3"));
}

// Windows paths ignore case: every writer and reader of "\export\pdf" lands in the one folder
// already there, whatever its spelling.
TEST(FileNames, OneFolderWhateverTheCase)
{
    struct Case {
        const char *name;
        QStringList existing; // folders below the program folder before the call
        const char *stored;
        const char *expected; // below the program folder
    };
    // With no folder on disk the stored spelling is kept. Otherwise each existing folder's
    // spelling replaces the stored one level by level, and deeper levels that do not exist keep
    // the stored spelling. With two spellings on disk the one first in code order wins, since "E"
    // sorts before "e".
    const Case cases[] = {
        {"none_keeps_the_spelling", {}, "\\export\\pdf\\", "export/pdf/"},
        {"existing_lower_case", {QStringLiteral("export/pdf")}, "\\Export\\PDF\\", "export/pdf/"},
        {"existing_capital", {QStringLiteral("Export")}, "\\export\\pdf\\", "Export/pdf/"},
        {"existing_capital_file", {QStringLiteral("Export/RTF")}, "\\export\\rtf\\Plan.rtf", "Export/RTF/Plan.rtf"},
        {"both_take_the_first_in_code_order", {QStringLiteral("export"), QStringLiteral("Export")}, "\\export\\x", "Export/x"},
        {"drive_root_file", {}, "c:\\script.sql", "script.sql"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        for (const QString &folder : c.existing)
            ASSERT_TRUE(QDir().mkpath(home.file(folder)));
        const QString expected = home.path() + QLatin1Char('/') + QString::fromUtf8(c.expected);
        EXPECT_EQ(LocalPath(QString::fromUtf8(c.stored)), expected);
        if (c.stored[0] == '\\') {
            EXPECT_EQ(ProgramFile(QString::fromUtf8(c.stored)), expected);
        }
    }
    // The temp folder mapping matches case too: a folder created as CaseProbe plus the process id
    // is found from a lower-case spelling under c:\TEMP, and the id makes the name unique to this
    // process.
    const QString probe = TempFolder() + QStringLiteral("/CaseProbe%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(probe));
    EXPECT_EQ(LocalPath(QStringLiteral("c:\\TEMP\\caseprobe%1\\a.txt").arg(QCoreApplication::applicationPid())),
              probe + QStringLiteral("/a.txt"));
    QDir(probe).removeRecursively();
    EXPECT_EQ(WithFolderCase(QStringLiteral("/"), QStringLiteral("/")), QStringLiteral("/"));
}

TEST(UniqueFileName, CountsUpPastTakenNames)
{
    TempHome home;
    const QString a = home.file(QStringLiteral("a.txt"));
    // A free name comes back unchanged, and a taken one gets the first free counter in parentheses
    // before the extension. The second argument pads the counter to that many digits, so with 3
    // the counter 1 gives a(001).txt, which is free even though a(1).txt exists.
    EXPECT_EQ(UniqueFileName(a), a);
    WriteBytes(a, "x");
    WriteBytes(home.file(QStringLiteral("a(1).txt")), "x");
    EXPECT_EQ(UniqueFileName(a), home.file(QStringLiteral("a(2).txt")));
    EXPECT_EQ(UniqueFileName(a, 3), home.file(QStringLiteral("a(001).txt")));
}

TEST(ListFiles, MasksRecursionAndMissingFolder)
{
    TempHome home;
    WriteBytes(home.file(QStringLiteral("x/a.mld")), "1");
    WriteBytes(home.file(QStringLiteral("x/b.txt")), "1");
    WriteBytes(home.file(QStringLiteral("x/sub/c.mld")), "1");
    QStringList list;
    // With (true, false) only names from the top folder come back; with (false, true) full paths
    // from the subfolder as well.
    EXPECT_TRUE(ListFiles(home.file(QStringLiteral("x")), QStringLiteral("*.mld"), list, true, false));
    EXPECT_EQ(list, QStringList{QStringLiteral("a.mld")});
    list.clear();
    EXPECT_TRUE(ListFiles(home.file(QStringLiteral("x")), QStringLiteral("*.mld"), list, false, true));
    list.sort();
    EXPECT_EQ(list, (QStringList{home.file(QStringLiteral("x/a.mld")), home.file(QStringLiteral("x/sub/c.mld"))}));
    list.clear();
    // No match returns false, while a missing start folder throws AppError with its message.
    EXPECT_FALSE(ListFiles(home.file(QStringLiteral("x")), QStringLiteral("*.dbf"), list, true, false));
    try {
        ListFiles(home.file(QStringLiteral("missing")), QStringLiteral("*"), list, true, false);
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ungültiges Startverzeichnis"));
    }
    // Several masks separated by semicolons give the names that match any of them.
    QStringList entries;
    ListFilesOfFolders(home.file(QStringLiteral("x")), QStringLiteral("*.mld;*.txt"), entries);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("a.mld"), QStringLiteral("b.txt")}));
}

TEST(AppendTextLine, AppendsCp1252WithCrLf)
{
    TempHome home;
    const QString f = home.file(QStringLiteral("log.txt"));
    // "ä" becomes the single CP1252 byte E4. The second flag decides the CRLF, so "b" is written
    // without one.
    EXPECT_TRUE(AppendTextLine(f, QStringLiteral("ä"), false, true, false));
    EXPECT_TRUE(AppendTextLine(f, QStringLiteral("b"), false, false, false));
    EXPECT_EQ(ReadBytes(f), QByteArray("\xE4\r\nb"));
    EXPECT_TRUE(AppendTextLine(f, QStringLiteral("neu"), true, true, true));
    // The file now has the size of one stamped line, 25 bytes, so this call replaced the earlier
    // content and put a date and time in front of the text.
    const QByteArray stamped = ReadBytes(f);
    EXPECT_TRUE(stamped.endsWith(" neu\r\n"));
    EXPECT_EQ(stamped.size(), QByteArray("dd.mm.yyyy hh:mm:ss neu\r\n").size());
    // A file in a missing folder gives false rather than an exception.
    EXPECT_FALSE(AppendTextLine(home.file(QStringLiteral("no/such/dir/x.txt")), QStringLiteral("x"), false, true, false));
}

TEST(DeleteIniSection, RemovesExactlyTheSection)
{
    TempHome home;
    const QString f = home.file(QStringLiteral("FormDefaults.ini"));
    // The name matches regardless of case, yet only the first matching section goes, along with
    // the blank line after it; the later [gaue] stays.
    WriteBytes(f, "[Gaue]\r\na=1\r\n\r\n[Vereine]\r\nb=2\r\n[gaue]\r\nc=3\r\n");
    DeleteIniSection(f, QStringLiteral("GAUE"));
    EXPECT_EQ(ReadBytes(f), QByteArray("[Vereine]\r\nb=2\r\n[gaue]\r\nc=3\r\n"));
    // The modification time is set back 100 seconds, so any rewrite of the file would show as a
    // newer time.
    const QDateTime before = QFileInfo(f).lastModified();
    {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(before.addSecs(-100), QFileDevice::FileModificationTime);
    }
    DeleteIniSection(f, QStringLiteral("Nix"));
    EXPECT_EQ(QFileInfo(f).lastModified(), before.addSecs(-100)) << "untouched when nothing was deleted";
    // A missing file throws AppError instead of returning quietly.
    EXPECT_THROW(DeleteIniSection(home.file(QStringLiteral("missing.ini")), QStringLiteral("x")), AppError);
}

TEST(DoubleClickGuard, LogsWarnsAndAborts)
{
    TempHome home;
    ScriptedUser user;
    // The guard shows one error to the scripted user, appends a stamped line ending in the
    // caller's name to Doppelklickfehler.txt, and then throws SilentAbort.
    EXPECT_THROW(DoubleClickGuard(QStringLiteral("Hilfe")), SilentAbort);
    EXPECT_EQ(user.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bitte kein Doppelklick!!!")});
    EXPECT_TRUE(ReadBytes(home.file(QStringLiteral("Doppelklickfehler.txt"))).endsWith(" Hilfe\r\n"));
}

TEST(FitIntoBox, KeepsProportionsAndFits)
{
    // The picture is scaled by the smaller ratio of box to side. For 400x100 in 100x50 that ratio
    // is min(0.25, 0.5), giving 100x25. Smaller pictures are enlarged until one side meets the
    // box, and a zero width leaves both sides as they were.
    struct Case { int w, h, boxW, boxH, expW, expH; };
    const Case cases[] = {
        {200, 100, 100, 100, 100, 50},
        {100, 200, 100, 100, 50, 100},
        {50, 25, 100, 100, 100, 50},   // enlarged to the box width
        {25, 50, 100, 100, 50, 100},   // enlarged to the box height
        {400, 100, 100, 50, 100, 25},
        {0, 10, 100, 100, 0, 10},
    };
    for (const Case &c : cases) {
        int w = c.w, h = c.h;
        FitIntoBox(w, h, c.boxW, c.boxH);
        EXPECT_EQ(w, c.expW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expH) << c.w << "x" << c.h;
    }
}

TEST(ResizeImageFile, WritesScaledPicture)
{
    TempHome home;
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(home.file(QStringLiteral("in.png"))));
    EXPECT_TRUE(ResizeImageFile(home.file(QStringLiteral("in.png")), home.file(QStringLiteral("out.jpg")), 100, 100));
    // 400x200 fitted into 100x100 gives 100x50, and a missing source gives false.
    EXPECT_EQ(QImage(home.file(QStringLiteral("out.jpg"))).size(), QSize(100, 50));
    EXPECT_FALSE(ResizeImageFile(home.file(QStringLiteral("none.png")), home.file(QStringLiteral("o.png")), 10, 10));
}

TEST(IniFile, WindowsSemanticsAndByteExactRoundTrip)
{
    TempHome home;
    const QString f = home.file(QStringLiteral("x.INI"));
    // The content holds a comment line, a value ending in a backslash and a CP1252 ü with quotes,
    // so an unchanged save must reproduce every byte.
    const QByteArray original("; kept comment\r\n[Database]\r\nDataBasePath=C:\\Daten\\Liga\\\r\n\r\n[Other]\r\nName=M\xFCller, \"Karl\"\r\n");
    WriteBytes(f, original);
    IniFile ini(f);
    // Section and key names match regardless of case, and a value that is no number, read as an
    // integer, gives the default.
    EXPECT_EQ(ini.readString(QStringLiteral("database"), QStringLiteral("DATABASEPATH")), QStringLiteral("C:\\Daten\\Liga\\"));
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("Name")), QStringLiteral("Müller, \"Karl\""));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Other"), QStringLiteral("Name"), 7), 7);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(f), original);

    // Writing an existing key replaces its line in place and takes the new spelling of the key. A
    // new key goes at the end of its section, before the blank line. A new section is appended
    // after a blank line, and its value may contain "=".
    ini.writeString(QStringLiteral("DATABASE"), QStringLiteral("databasepath"), QStringLiteral("D:\\x"));
    ini.writeString(QStringLiteral("Database"), QStringLiteral("Port"), QStringLiteral("3050"));
    ini.writeString(QStringLiteral("Neu"), QStringLiteral("a"), QStringLiteral("b=c"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadBytes(f), QByteArray("; kept comment\r\n[Database]\r\ndatabasepath=D:\\x\r\nPort=3050\r\n\r\n[Other]\r\n"
                                       "Name=M\xFCller, \"Karl\"\r\n\r\n[Neu]\r\na=b=c\r\n"));
    IniFile again(f);
    EXPECT_EQ(again.readString(QStringLiteral("Neu"), QStringLiteral("A")), QStringLiteral("b=c"));
    // A deleted key and an erased section, named in any case, leave sections() with the remaining
    // names in file order.
    again.deleteKey(QStringLiteral("Database"), QStringLiteral("Port"));
    EXPECT_FALSE(again.hasKey(QStringLiteral("Database"), QStringLiteral("Port")));
    again.eraseSection(QStringLiteral("other"));
    EXPECT_EQ(again.sections(), (QStringList{QStringLiteral("Database"), QStringLiteral("Neu")}));
}

// Small files go through a buffer whose last flush a full disk makes fail: the old file must stay.
TEST(WriteFileAtomic, FullDiskKeepsTheOldFile)
{
    TempHome home;
    SmallTmpfs disk(home.path());
    // SmallTmpfs could not give the folder a small disk here, so the test is skipped with its
    // reason.
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString path = home.file(QStringLiteral("x.INI"));
    const QByteArray original(579, 'a');
    ASSERT_TRUE(WriteFileAtomic(path, original));
    // With the disk full, every write below is expected to fail and to leave x.INI as it was.
    disk.fill();
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {{"small", QByteArray(600, 'b')}, {"one byte", QByteArray("c")}, {"large", QByteArray(300000, 'd')}};
    for (const auto &c : cases) {
        EXPECT_FALSE(WriteFileAtomic(path, c.bytes)) << c.what;
        EXPECT_EQ(ReadBytes(path), original) << c.what;
    }
    EXPECT_FALSE(WriteCp1252Lines(path, {QStringLiteral("[Database]")}));
    IniFile ini(path);
    ini.writeString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
    // The line writer and an INI save fail as well, and neither touches the original.
    EXPECT_FALSE(ini.save(true));
    EXPECT_EQ(ReadBytes(path), original);
    // Only the filler and the original remain, so no temporary file is left behind by any failed
    // write.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), (QStringList{QStringLiteral("filler"), QStringLiteral("x.INI")}));
}
