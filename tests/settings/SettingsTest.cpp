/*
 * Checks the legacy Blowfish string cipher against fixed values and round trips. It then checks
 * reading and writing of the program INI and the enciphered security INI through the global
 * settings variables. Each Readini test runs in its own TempHome, so files and defaults start
 * fresh. ReadBoth loads both files into the globals, and kIniWrite writes them back. Values that
 * cannot be deciphered or parsed fall back to their defaults instead of failing the read.
 */
#include "Errors.h"
#include "IniFile.h"
#include "LegacyBlowfish.h"
#include "Readini.h"
#include "TempHome.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

TEST(LegacyBlowfish, ReferenceValuesOfExistingFiles)
{
    // A default cipher must turn each plain text into exactly this text and back, because files
    // already written depend on it.
    const LegacyBlowfish cipher;
    const struct { const char *plain; const char *cipher; } cases[] = {
        {"", "fX61aSRp544="},
        {"abc", "HBzWaSRp540="},
        {"21", "T0+1aSRp54w="},
        {"Passwort1", "LR/GGlMGlfpMfrVpJGnnjw=="},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cipher.encryptString(QString::fromLatin1(c.plain)), QString::fromLatin1(c.cipher)) << c.plain;
        QString plain;
        // decryptString reports success and fills plain through its second argument.
        ASSERT_TRUE(cipher.decryptString(QString::fromLatin1(c.cipher), plain));
        EXPECT_EQ(plain, QString::fromLatin1(c.plain));
    }
}

TEST(LegacyBlowfish, RoundTripsOfEveryLength)
{
    QByteArray key;
    // parseKeyText turns the hex text into key bytes and reports whether it could.
    ASSERT_TRUE(LegacyBlowfish::parseKeyText(QStringLiteral("00112233445566778899aabbccddeeff"), key));
    for (const LegacyBlowfish &cipher : {LegacyBlowfish(), LegacyBlowfish(key)}) {
        QString text;
        // Lengths 0 to 20 with both the default and the keyed cipher. The round trip runs before
        // the append, so the empty string is tested first.
        for (int len = 0; len <= 20; ++len) {
            QString plain;
            ASSERT_TRUE(cipher.decryptString(cipher.encryptString(text), plain)) << len;
            EXPECT_EQ(plain, text);
            // Positions not divisible by 3 get ä, the others ASCII letters: a at 0, d at 3, g at
            // 6.
            text.append(len % 3 ? QChar(u'ä') : QChar(u'a' + len));
        }
    }
    // A different key gives a different cipher text for the same input.
    EXPECT_NE(LegacyBlowfish(key).encryptString(QStringLiteral("x")), LegacyBlowfish().encryptString(QStringLiteral("x")));
}

TEST(LegacyBlowfish, UndecipherableTextIsRefused)
{
    const LegacyBlowfish cipher;
    QString plain = QStringLiteral("unchanged");
    // Each of these is refused, and a failed decrypt leaves the output argument untouched.
    for (const char *bad : {"smtp.example.org", "fX61aSRp54", "!!!!", "", "AAAAAAAAAAA=", "fX61aSRp544AAAAAAAAAAAA="}) {
        EXPECT_FALSE(cipher.decryptString(QString::fromLatin1(bad), plain)) << bad;
        EXPECT_EQ(plain, QStringLiteral("unchanged"));
    }
}

namespace {
void ReadBoth()
{
    ReadWriteProgramIni(kIniRead);
    ReadWriteSecurityIni(kIniRead);
}
} // namespace

TEST(Readini, FreshFolderGivesAllDefaults)
{
    TempHome home;
    // Reading with no files present gives the defaults.
    ReadBoth();
    EXPECT_EQ(DataBaseServer, QStringLiteral("localhost"));
    EXPECT_EQ(DataBasePort, QStringLiteral("3050"));
    EXPECT_EQ(DataBaseProtocol, QStringLiteral("cpTCP_IP"));
    EXPECT_EQ(DataBasePath, QStringLiteral("Tornalbex.fdb"));
    EXPECT_EQ(PDFExportPath, QStringLiteral("\\export\\pdf\\"));
    EXPECT_EQ(HTMLExportPath, QStringLiteral("\\export\\html\\"));
    EXPECT_EQ(ExcelExportPath, QStringLiteral("\\export\\excel\\"));
    EXPECT_EQ(EmailExportPath, QStringLiteral("\\export\\email\\"));
    EXPECT_EQ(Datenbankauswahl, -1);
    EXPECT_TRUE(SMTPServer.isEmpty());
    EXPECT_TRUE(FtpHost.isEmpty());
    EXPECT_EQ(FtpPort, 0);
    EXPECT_EQ(Pop3Port, 0);
    EXPECT_TRUE(FtpVisHost.isEmpty());
    EXPECT_EQ(DataBasePasswort, QStringLiteral("plumbtree"));
    EXPECT_FALSE(QFileInfo::exists(ProgramIni())) << "reading creates no file";
}

TEST(Readini, WriteThenReadIsExactAndSecretsAreEnciphered)
{
    TempHome home;
    ReadBoth();
    DataBasePath = QStringLiteral("C:\\Daten\\Ligen\\");
    DataBaseProtocol = QStringLiteral("cpLocal");
    Datenbankauswahl = 2;
    SMTPServer = QStringLiteral("mail.schützen.de");
    SMTPPasswort = QStringLiteral("geheim");
    FtpPort = 0;
    Pop3Port = 110;
    ReadWriteProgramIni(kIniWrite);
    ReadWriteSecurityIni(kIniWrite);

    EXPECT_EQ(ProgramIni(), home.file(QStringLiteral("settings_tests.INI")));
    const QByteArray programIni = ReadBytes(ProgramIni());
    // Keys are written with CRLF line ends and the path's backslashes unchanged.
    EXPECT_TRUE(programIni.contains("[Database]\r\n"));
    EXPECT_TRUE(programIni.contains("DataBasePath=C:\\Daten\\Ligen\\\r\n"));
    const QByteArray security = ReadBytes(SecurityIni());
    EXPECT_FALSE(security.contains("geheim"));
    EXPECT_FALSE(security.contains("mail."));
    EXPECT_EQ(QFileInfo(SecurityIni()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "Security.INI is the owner's alone";
    IniFile ini(SecurityIni());
    // Even a zero port is stored enciphered in the DatenUpdate section rather than left out.
    EXPECT_EQ(ini.readString(QStringLiteral("DatenUpdate"), QStringLiteral("FtpPort")),
              SecurityCipher().encryptString(QStringLiteral("0")));

    // Clearing before reading proves the values come from the files.
    DataBasePath.clear();
    SMTPServer.clear();
    SMTPPasswort.clear();
    Pop3Port = 0;
    ReadBoth();
    EXPECT_EQ(DataBasePath, QStringLiteral("C:\\Daten\\Ligen\\"));
    EXPECT_EQ(DataBaseProtocol, QStringLiteral("cpLocal"));
    EXPECT_EQ(Datenbankauswahl, 2);
    EXPECT_EQ(SMTPServer, QStringLiteral("mail.schützen.de"));
    EXPECT_EQ(SMTPPasswort, QStringLiteral("geheim"));
    EXPECT_EQ(Pop3Port, 110);
}

TEST(Readini, ClearedValueStaysCleared)
{
    TempHome home;
    ReadBoth();
    // A value written, then cleared and written again, must read back empty rather than reviving
    // the old one; "x" proves the read overwrote the variable.
    FtpPasswort = QStringLiteral("alt");
    ReadWriteSecurityIni(kIniWrite);
    FtpPasswort.clear();
    ReadWriteSecurityIni(kIniWrite);
    FtpPasswort = QStringLiteral("x");
    ReadBoth();
    EXPECT_TRUE(FtpPasswort.isEmpty());
}

TEST(Readini, HandEditedValuesReadAsDefaults)
{
    TempHome home;
    const LegacyBlowfish cipher;
    // A hand-written file with a plain SMTP server, an enciphered non-numeric FTP port, a plain
    // non-number POP3 port and a properly enciphered POP3 host.
    WriteBytes(home.file(QStringLiteral("Security.INI")),
               "[Email]\r\nSMTPServer=smtp.example.org\r\n[DatenUpdate]\r\nFtpPort=" + cipher.encryptString(QStringLiteral("21a")).toLatin1()
                   + "\r\n[Vandrello]\r\nPop3Port=kaputt\r\nPop3Host=" + cipher.encryptString(QStringLiteral("pop.example.org")).toLatin1()
                   + "\r\n");
    ReadBoth();
    // Only the properly enciphered host survives; the rest read as defaults.
    EXPECT_TRUE(SMTPServer.isEmpty());
    EXPECT_EQ(FtpPort, 0);
    EXPECT_EQ(Pop3Port, 0);
    EXPECT_EQ(Pop3Host, QStringLiteral("pop.example.org"));
}

TEST(Readini, ConfiguredKeyReplacesTheLegacyKey)
{
    TempHome home;
    // A SecurityIniKey in the program INI makes the security file use that key.
    WriteBytes(home.file(ExeBaseName() + QStringLiteral(".INI")),
               "[Allgemein]\r\nSecurityIniKey=00112233445566778899aabbccddeeff\r\n");
    ReadBoth();
    SMTPServer = QStringLiteral("mail.example.org");
    ReadWriteSecurityIni(kIniWrite);
    const QString stored = IniFile(SecurityIni()).readString(QStringLiteral("Email"), QStringLiteral("SMTPServer"));
    QString plain;
    // The stored value must not decipher to the server name with the default key.
    EXPECT_FALSE(LegacyBlowfish().decryptString(stored, plain) && plain == SMTPServer);
    SMTPServer.clear();
    ReadBoth();
    EXPECT_EQ(SMTPServer, QStringLiteral("mail.example.org"));
}

TEST(Readini, FullDiskKeepsBothFilesAndReportsIt)
{
    TempHome home;
    // A small tmpfs over the home folder lets the disk be filled; the test is skipped where it
    // cannot be mounted.
    SmallTmpfs disk(home.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    ReadBoth();
    SMTPServer = QStringLiteral("mail.example.org");
    SMTPPasswort = QStringLiteral("geheim");
    ReadWriteProgramIni(kIniWrite);
    ReadWriteSecurityIni(kIniWrite);
    const QByteArray program = ReadBytes(ProgramIni());
    const QByteArray security = ReadBytes(SecurityIni());
    ASSERT_FALSE(security.isEmpty());

    // After filling, both writes must throw AppError and leave each file byte for byte as before.
    disk.fill();
    SMTPServer = QStringLiteral("other.example.org");
    EXPECT_THROW(ReadWriteSecurityIni(kIniWrite), AppError);
    EXPECT_THROW(ReadWriteProgramIni(kIniWrite), AppError);
    EXPECT_EQ(ReadBytes(SecurityIni()), security);
    EXPECT_EQ(ReadBytes(ProgramIni()), program);
    QStringList files = QDir(home.path()).entryList(QDir::Files);
    files.sort();
    // Besides both INI files, only the filler file remains, so no temporary file is left.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Security.INI"), QStringLiteral("filler"), QStringLiteral("settings_tests.INI")}))
        << "no temporary file is left behind";
}
