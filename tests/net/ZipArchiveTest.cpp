/*
 * Checks WriteZip and ZipReader against outside readers and writers. Archives written here must
 * open with the unzip program and Python's zipfile, and only with the right password when
 * encrypted; an encrypted archive made by the zip program must read here. SetUp writes two source
 * files into the temporary home: a short CRLF text and a large, repetitive one whose size shows
 * whether compression happened. sources() maps them to entry names. Tests expect failing writes to
 * throw ZipError and leave no archive, and extraction to refuse escaping entry names before it
 * writes anything.
 */
#include "ZipArchive.h"

#include "NetError.h"
#include "ServerProcess.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// The length is given as 17 bytes. The CRLF shows whether the bytes come back unchanged, without
// any line-end conversion.
const QByteArray kText("Zeile 1;Zeile 2\r\n", 17);

// Waits up to 30 s. Returns -1 when unzip did not exit normally, otherwise its exit code. Standard
// output is copied only when asked for.
int RunUnzip(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), arguments);
    unzip.waitForFinished(30000);
    if (output)
        *output = unzip.readAllStandardOutput();
    return unzip.exitStatus() == QProcess::NormalExit ? unzip.exitCode() : -1;
}

// Python's zipfile reads one entry; prints the bytes as hex, exits 1 on a refused password.
QByteArray PythonRead(const QString &archive, const QString &entry, const QString &password, int *exitCode)
{
    // An empty password encodes to b'', and `or None` turns that into "no password". The hex
    // output keeps binary bytes intact through text stdout. zipfile raises RuntimeError for a
    // wrong password.
    const QString code = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "try:\n"
        "    sys.stdout.write(z.read(sys.argv[2], pwd=sys.argv[3].encode() or None).hex())\n"
        "except RuntimeError:\n"
        "    sys.exit(1)\n");
    return RunPython({QStringLiteral("-c"), code, archive, entry, password}, exitCode);
}

class ZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteBytes(home.file(QStringLiteral("in/a.mld")), kText);
        QByteArray big;
        // The numbers 0 to 19999, each followed by ';', give about 109 KB of repetitive digits.
        for (int i = 0; i < 20000; ++i)
            big += QByteArray::number(i) + ';';
        WriteBytes(home.file(QStringLiteral("in/liga.fdb")), big);
    }

    QList<ZipSource> sources() const
    {
        return {{home.file(QStringLiteral("in/a.mld")), QStringLiteral("a.mld")},
                {home.file(QStringLiteral("in/liga.fdb")), QStringLiteral("liga.fdb")}};
    }

    TempHome home;
};

TEST_F(ZipArchiveTest, EncryptedArchiveOpensInOtherProgramsOnlyWithThePassword)
{
    const QString archive = home.file(QStringLiteral("Bericht.ZIP"));
    ZipWriteOptions options;
    options.encrypt = true;
    options.password = QStringLiteral("!7e18fa?");
    WriteZip(archive, sources(), options);

    QByteArray output;
    // -P gives the password and -p writes the entry to stdout, so the output must equal the source
    // bytes.
    EXPECT_EQ(RunUnzip({QStringLiteral("-P"), options.password, QStringLiteral("-p"), archive, QStringLiteral("a.mld")}, &output), 0);
    EXPECT_EQ(output, kText);
    EXPECT_NE(RunUnzip({QStringLiteral("-P"), QStringLiteral("falsch"), QStringLiteral("-p"), archive, QStringLiteral("a.mld")}), 0);

    int exitCode = -1;
    // The large entry read back through Python must match its source file byte for byte.
    EXPECT_EQ(QByteArray::fromHex(PythonRead(archive, QStringLiteral("liga.fdb"), options.password, &exitCode)),
              ReadBytes(home.file(QStringLiteral("in/liga.fdb"))));
    EXPECT_EQ(exitCode, 0);
    // Only the exit code matters here: 1 means zipfile refused the password.
    PythonRead(archive, QStringLiteral("a.mld"), QStringLiteral("falsch"), &exitCode);
    EXPECT_EQ(exitCode, 1);
}

TEST_F(ZipArchiveTest, PlainArchiveIsCompressedAndReadable)
{
    const QString archive = home.file(QStringLiteral("plain.zip"));
    WriteZip(archive, sources());
    // Compression must shrink the archive below half of the large source alone.
    EXPECT_LT(QFile(archive).size(), ReadBytes(home.file(QStringLiteral("in/liga.fdb"))).size() / 2);
    int exitCode = -1;
    // An empty QString becomes an empty argument, so Python reads the entry without a password.
    EXPECT_EQ(QByteArray::fromHex(PythonRead(archive, QStringLiteral("a.mld"), QString(), &exitCode)), kText);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(ZipArchiveTest, EmptyPasswordIsRefusedAndNothingWritten)
{
    const QString archive = home.file(QStringLiteral("x.zip"));
    ZipWriteOptions options;
    options.encrypt = true;
    // encrypt is set but the password is left empty.
    EXPECT_THROW(WriteZip(archive, sources(), options), ZipError);
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(ZipArchiveTest, MissingSourceLeavesNoArchive)
{
    const QString archive = home.file(QStringLiteral("x.zip"));
    // The archive's single source does not exist.
    EXPECT_THROW(WriteZip(archive, {{home.file(QStringLiteral("fehlt.txt")), QStringLiteral("fehlt.txt")}}), ZipError);
    EXPECT_FALSE(QFile::exists(archive));
}

TEST_F(ZipArchiveTest, ReadsAnArchiveOfTheZipProgramWithItsPassword)
{
    const QString archive = home.file(QStringLiteral("melder.zip"));
    QProcess zip;
    // Running zip inside "in" stores the entry as "a.mld" with no folder part.
    zip.setWorkingDirectory(home.file(QStringLiteral("in")));
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("!7e18fa?"), archive,
                                      QStringLiteral("a.mld")});
    ASSERT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0);

    ZipReader reader(archive);
    ASSERT_EQ(reader.entries().size(), 1);
    EXPECT_EQ(reader.entries()[0].name, QStringLiteral("a.mld"));
    EXPECT_TRUE(reader.entries()[0].encrypted);
    // Reading the encrypted entry must fail both without a password and with a wrong one.
    EXPECT_THROW(reader.read(0), ZipError);
    reader.setPassword(QStringLiteral("falsch!!"));
    EXPECT_THROW(reader.read(0), ZipError);
    reader.setPassword(QStringLiteral("!7e18fa?"));
    EXPECT_EQ(reader.read(0), kText);

    const QString target = home.file(QStringLiteral("ziel"));
    // A file already at the target path, with other content, must be replaced by extraction.
    WriteBytes(target + QStringLiteral("/a.mld"), "alt");
    reader.extractAll(target);
    EXPECT_EQ(ReadBytes(target + QStringLiteral("/a.mld")), kText);
}

TEST_F(ZipArchiveTest, EntriesLeadingOutOfTheFolderAreRefusedBeforeWriting)
{
    const QString archive = home.file(QStringLiteral("boese.zip"));
    // The good entry comes first. If the reader wrote entries as it went, gut.txt would exist
    // afterwards.
    const QString code = QStringLiteral("import sys, zipfile\n"
                                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                        "    z.writestr('gut.txt', 'gut')\n"
                                        "    z.writestr('../boese.txt', 'boese')\n");
    int exitCode = -1;
    RunPython({QStringLiteral("-c"), code, archive}, &exitCode);
    ASSERT_EQ(exitCode, 0);

    const QString target = home.file(QStringLiteral("ziel"));
    QDir().mkpath(target);
    ZipReader reader(archive);
    EXPECT_THROW(reader.extractAll(target), ZipError);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/gut.txt")));
    // "../" from ziel would land in the home folder itself.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("boese.txt"))));
}

TEST(ZipTargetPath, OnlyNamesBelowTheFolder)
{
    const QString folder = QStringLiteral("/tmp/ziel");
    EXPECT_EQ(ZipReader::TargetPath(folder, QStringLiteral("a.mld")), QStringLiteral("/tmp/ziel/a.mld"));
    // A backslash counts as a folder separator and becomes '/'.
    EXPECT_EQ(ZipReader::TargetPath(folder, QStringLiteral("sub\\b.mld")), QStringLiteral("/tmp/ziel/sub/b.mld"));
    // Each of these must give an empty path: parent steps anywhere, absolute paths with either
    // slash, drive letters with or without a slash, and an empty name.
    for (const char *bad : {"../a", "/etc/passwd", "\\abs", "a/../../b", "c:/x", "C:evil", ""})
        EXPECT_TRUE(ZipReader::TargetPath(folder, QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(ZipArchiveTest, ProgressIsReportedAndCanStop)
{
    const QString archive = home.file(QStringLiteral("p.zip"));
    double last = 0;
    ZipWriteOptions options;
    // The callback receives the share done; returning true lets writing go on.
    options.progress = [&](double done) {
        last = done;
        return true;
    };
    WriteZip(archive, sources(), options);
    // The last report must be exactly 1.0, the end of the work.
    EXPECT_DOUBLE_EQ(last, 1.0);

    // Returning false stops the write, which must then throw and leave no file.
    options.progress = [](double) { return false; };
    EXPECT_THROW(WriteZip(home.file(QStringLiteral("q.zip")), sources(), options), ZipError);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("q.zip"))));
}
} // namespace
