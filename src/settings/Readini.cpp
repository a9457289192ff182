/*
 * Holds the program's settings in globals, read and written by two routines. Each routine runs the
 * same list of calls, and the mode picks the direction. The program INI holds connection, export
 * and general values in plain text, including the key text for the cipher. The security INI holds
 * every value enciphered with the legacy cipher keyed from that text. InitSettings reads the
 * program INI first so the security values are read with the configured key.
 */
#include "Readini.h"

#include "Errors.h"
#include "IniFile.h"
#include "LegacyBlowfish.h"
#include "Wexllib.h"

#include <memory>

QString DataBaseServer;
QString DataBasePort;
QString DataBaseProtocol;
QString DataBasePath;
QString PDFExportPath;
QString HTMLExportPath;
QString ExcelExportPath;
QString EmailExportPath;
// -1 means no remembered position, as LoginPreselection expects.
int Datenbankauswahl = -1;
// Hex key text for the security cipher; empty or unparsable text is handled by SecurityCipher.
QString SecurityIniKey;

QString SMTPServer;
QString SMTPPort;
QString SMTPSignOn;
QString SMTPUsername;
QString SMTPPasswort;
QString DataHttpRoot;
QString DataFtpRoot;
QString ErgebnisseFtpRoot;
QString FtpHost;
int FtpPort = 0;
QString FtpUser;
QString FtpPasswort;
QString FtpPassiveMode;
QString Pop3Host;
int Pop3Port = 0;
QString Pop3User;
QString Pop3Passwort;
QString Pop3User2;
QString Pop3Passwort2;
QString GueltigerBetreff;
QString GueltigerAbsenderEmail;
QString MelderSMTPServer;
QString MelderSMTPTo;
QString MelderSMTPUsername;
QString MelderSMTPPasswort;
int MelderSMTPPort = 0;
QString MelderSMTPServer2;
QString MelderSMTPTo2;
QString MelderSMTPUsername2;
QString MelderSMTPPasswort2;
int MelderSMTPPort2 = 0;
QString HTTPVisRoot;
QString FtpVisRoot;
QString FtpVisHost;
int FtpVisPort = 0;
QString FtpVisUser;
QString FtpVisPasswort;
QString DataBasePasswort;
QString AdminZugangscode;

namespace {
// Cached cipher and the key text it was built from; rebuilt only when the text changes.
std::unique_ptr<LegacyBlowfish> g_cipher;
QString g_cipherKeyText;

const QString kDefaultDataBasePasswort = QStringLiteral("plumbtree");
const QString kDefaultAdminZugangscode = QStringLiteral("zuna");
} // namespace

QString ProgramIni()
{
    // The executable's base name with ".INI", in the folder ExeDir returns.
    return ExeDir() + QLatin1Char('/') + ExeBaseName() + QStringLiteral(".INI");
}

QString SecurityIni()
{
    return ExeDir() + QStringLiteral("/Security.INI");
}

// Unparsable key text gives a zero key, but that text is still remembered, so it is not parsed
// again until it changes. The reference is invalidated by the next call with a different key text.
const LegacyBlowfish &SecurityCipher()
{
    const QString keyText = SecurityIniKey.isEmpty() ? LegacyBlowfish::defaultKeyText() : SecurityIniKey;
    if (!g_cipher || g_cipherKeyText != keyText) {
        QByteArray key;
        if (!LegacyBlowfish::parseKeyText(keyText, key))
            key = QByteArray(16, '\0');
        g_cipher = std::make_unique<LegacyBlowfish>(key);
        g_cipherKeyText = keyText;
    }
    return *g_cipher;
}

void IniString(IniFile &file, int mode, const QString &section, bool enciphered, const QString &defaultValue,
               QString &variable, const QString &key)
{
    // Any mode other than kIniRead writes.
    if (mode == kIniRead) {
        if (!enciphered) {
            variable = file.readString(section, key, defaultValue);
            return;
        }
        const QString raw = file.readString(section, key);
        QString plain;
        // Missing values and values that do not decipher, such as plain text typed by hand, both
        // read as the default.
        variable = (!raw.isEmpty() && SecurityCipher().decryptString(raw, plain)) ? plain : defaultValue;
        return;
    }
    if (!enciphered) {
        file.writeString(section, key, variable);
        return;
    }
    // A cleared value is stored as cleared: its key goes, and reads back as the empty default.
    if (variable.isEmpty())
        file.deleteKey(section, key);
    else
        file.writeString(section, key, SecurityCipher().encryptString(variable));
}

// Enciphered integers keep their digits as text. A missing key reads as the default, but a value
// that does not decipher reads as 0, not as the default.
void IniInteger(IniFile &file, int mode, const QString &section, bool enciphered, int defaultValue, int &variable,
                const QString &key)
{
    if (mode == kIniRead) {
        if (!enciphered) {
            variable = file.readInteger(section, key, defaultValue);
            return;
        }
        const QString raw = file.readString(section, key);
        QString plain;
        if (raw.isEmpty())
            variable = defaultValue;
        else
            variable = SecurityCipher().decryptString(raw, plain) ? SafeStrToInt(plain) : 0;
        return;
    }
    if (!enciphered)
        file.writeInteger(section, key, variable);
    else
        file.writeString(section, key, SecurityCipher().encryptString(SafeIntToStr(variable)));
}

void ReadWriteProgramIni(int mode)
{
    IniFile ini(ProgramIni());
    const QString db = QStringLiteral("Database");
    // Only a write saves the file; a read changes nothing on disk.
    IniString(ini, mode, db, false, QStringLiteral("localhost"), DataBaseServer, QStringLiteral("DataBaseServer"));
    IniString(ini, mode, db, false, QStringLiteral("3050"), DataBasePort, QStringLiteral("DataBasePort"));
    IniString(ini, mode, db, false, QStringLiteral("cpTCP_IP"), DataBaseProtocol, QStringLiteral("DataBaseProtocol"));
    IniString(ini, mode, db, false, QStringLiteral("Tornalbex.fdb"), DataBasePath, QStringLiteral("DataBasePath"));
    const QString print = QStringLiteral("Drucken");
    IniString(ini, mode, print, false, QStringLiteral("\\export\\pdf\\"), PDFExportPath, QStringLiteral("PDFExportPath"));
    IniString(ini, mode, print, false, QStringLiteral("\\export\\html\\"), HTMLExportPath, QStringLiteral("HTMLExportPath"));
    IniString(ini, mode, print, false, QStringLiteral("\\export\\excel\\"), ExcelExportPath, QStringLiteral("ExcelExportPath"));
    IniString(ini, mode, print, false, QStringLiteral("\\export\\email\\"), EmailExportPath, QStringLiteral("EmailExportPath"));
    const QString general = QStringLiteral("Allgemein");
    IniInteger(ini, mode, general, false, -1, Datenbankauswahl, QStringLiteral("Datenbankauswahl"));
    // Absent, this reads as the default key text, which SecurityCipher parses.
    IniString(ini, mode, general, false, LegacyBlowfish::defaultKeyText(), SecurityIniKey, QStringLiteral("SecurityIniKey"));
    // Throws AppError, which ConnectDatabase catches when it stores the choice.
    if (mode == kIniWrite && !ini.save())
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));
}

void ReadWriteSecurityIni(int mode)
{
    IniFile ini(SecurityIni());
    // Empty default: a missing or undecipherable value reads as empty.
    const QString none;
    const QString mail = QStringLiteral("Email");
    IniString(ini, mode, mail, true, none, SMTPServer, QStringLiteral("SMTPServer"));
    IniString(ini, mode, mail, true, none, SMTPPort, QStringLiteral("SMTPPort"));
    IniString(ini, mode, mail, true, none, SMTPSignOn, QStringLiteral("SMTPSignOn"));
    IniString(ini, mode, mail, true, none, SMTPUsername, QStringLiteral("SMTPUsername"));
    IniString(ini, mode, mail, true, none, SMTPPasswort, QStringLiteral("SMTPPasswort"));
    const QString upd = QStringLiteral("DatenUpdate");
    IniString(ini, mode, upd, true, none, DataHttpRoot, QStringLiteral("DataHttpRoot"));
    IniString(ini, mode, upd, true, none, DataFtpRoot, QStringLiteral("DataFtpRoot"));
    IniString(ini, mode, upd, true, none, ErgebnisseFtpRoot, QStringLiteral("ErgebnisseFtpRoot"));
    IniString(ini, mode, upd, true, none, FtpHost, QStringLiteral("FtpHost"));
    IniInteger(ini, mode, upd, true, 0, FtpPort, QStringLiteral("FtpPort"));
    IniString(ini, mode, upd, true, none, FtpUser, QStringLiteral("FtpUser"));
    IniString(ini, mode, upd, true, none, FtpPasswort, QStringLiteral("FtpPasswort"));
    IniString(ini, mode, upd, true, none, FtpPassiveMode, QStringLiteral("FtpPassiveMode"));
    const QString van = QStringLiteral("Vandrello");
    IniString(ini, mode, van, true, none, Pop3Host, QStringLiteral("Pop3Host"));
    IniInteger(ini, mode, van, true, 0, Pop3Port, QStringLiteral("Pop3Port"));
    IniString(ini, mode, van, true, none, Pop3User, QStringLiteral("Pop3User"));
    IniString(ini, mode, van, true, none, Pop3Passwort, QStringLiteral("Pop3Passwort"));
    IniString(ini, mode, van, true, none, Pop3User2, QStringLiteral("Pop3User2"));
    IniString(ini, mode, van, true, none, Pop3Passwort2, QStringLiteral("Pop3Passwort2"));
    IniString(ini, mode, van, true, none, GueltigerBetreff, QStringLiteral("GueltigerBetreff"));
    IniString(ini, mode, van, true, none, GueltigerAbsenderEmail, QStringLiteral("GueltigerAbsenderEmail"));
    IniString(ini, mode, van, true, none, MelderSMTPServer, QStringLiteral("MelderSMTPServer"));
    IniString(ini, mode, van, true, none, MelderSMTPTo, QStringLiteral("MelderSMTPTo"));
    IniString(ini, mode, van, true, none, MelderSMTPUsername, QStringLiteral("MelderSMTPUsername"));
    IniString(ini, mode, van, true, none, MelderSMTPPasswort, QStringLiteral("MelderSMTPPasswort"));
    IniInteger(ini, mode, van, true, 0, MelderSMTPPort, QStringLiteral("MelderSMTPPort"));
    IniString(ini, mode, van, true, none, MelderSMTPServer2, QStringLiteral("MelderSMTPServer2"));
    IniString(ini, mode, van, true, none, MelderSMTPTo2, QStringLiteral("MelderSMTPTo2"));
    IniString(ini, mode, van, true, none, MelderSMTPUsername2, QStringLiteral("MelderSMTPUsername2"));
    IniString(ini, mode, van, true, none, MelderSMTPPasswort2, QStringLiteral("MelderSMTPPasswort2"));
    IniInteger(ini, mode, van, true, 0, MelderSMTPPort2, QStringLiteral("MelderSMTPPort2"));
    const QString web = QStringLiteral("Web-Visualisierung");
    IniString(ini, mode, web, true, none, HTTPVisRoot, QStringLiteral("HTTPVisRoot"));
    IniString(ini, mode, web, true, none, FtpVisRoot, QStringLiteral("FtpVisRoot"));
    IniString(ini, mode, web, true, none, FtpVisHost, QStringLiteral("FtpVisHost"));
    IniInteger(ini, mode, web, true, 0, FtpVisPort, QStringLiteral("FtpVisPort"));
    IniString(ini, mode, web, true, none, FtpVisUser, QStringLiteral("FtpVisUser"));
    IniString(ini, mode, web, true, none, FtpVisPasswort, QStringLiteral("FtpVisPasswort"));
    // These two have non-empty defaults, used whenever the key is missing or does not decipher.
    IniString(ini, mode, QStringLiteral("Database"), true, kDefaultDataBasePasswort, DataBasePasswort,
              QStringLiteral("DataBasePasswort"));
    IniString(ini, mode, QStringLiteral("Database"), true, kDefaultAdminZugangscode, AdminZugangscode,
              QStringLiteral("AdminZugangscode"));
    if (mode == kIniWrite && !ini.save(true))
        throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(ini.path()));
}

void InitSettings()
{
    // Must come first: the security INI is deciphered with SecurityIniKey from the program INI.
    ReadWriteProgramIni(kIniRead);
    ReadWriteSecurityIni(kIniRead);
}
