#pragma once

#include <QString>

class IniFile;
class LegacyBlowfish;

// ---- program INI file ("<program>.INI", plain values) ----
// [Database]
extern QString DataBaseServer;
extern QString DataBasePort;
extern QString DataBaseProtocol;
extern QString DataBasePath;
// [Drucken]
extern QString PDFExportPath;
extern QString HTMLExportPath;
extern QString ExcelExportPath;
extern QString EmailExportPath;
// [Allgemein]
extern int Datenbankauswahl;
// Key of the "Security.INI" cipher as 32 hex digits; the default is the legacy component's
// initial key, so existing files stay readable.
extern QString SecurityIniKey;

// ---- "Security.INI" (every value enciphered) ----
// [Email]
extern QString SMTPServer;
extern QString SMTPPort;
extern QString SMTPSignOn;
extern QString SMTPUsername;
extern QString SMTPPasswort;
// [DatenUpdate]
extern QString DataHttpRoot;
extern QString DataFtpRoot;
extern QString ErgebnisseFtpRoot;
extern QString FtpHost;
extern int FtpPort;
extern QString FtpUser;
extern QString FtpPasswort;
extern QString FtpPassiveMode;
// [Vandrello]
extern QString Pop3Host;
extern int Pop3Port;
extern QString Pop3User;
extern QString Pop3Passwort;
extern QString Pop3User2;
extern QString Pop3Passwort2;
extern QString GueltigerBetreff;
extern QString GueltigerAbsenderEmail;
extern QString MelderSMTPServer;
extern QString MelderSMTPTo;
extern QString MelderSMTPUsername;
extern QString MelderSMTPPasswort;
extern int MelderSMTPPort;
extern QString MelderSMTPServer2;
extern QString MelderSMTPTo2;
extern QString MelderSMTPUsername2;
extern QString MelderSMTPPasswort2;
extern int MelderSMTPPort2;
// [Web-Visualisierung]
extern QString HTTPVisRoot;
extern QString FtpVisRoot;
extern QString FtpVisHost;
extern int FtpVisPort;
extern QString FtpVisUser;
extern QString FtpVisPasswort;
// [Database]: the password of the database administrator for server connections and the
// update scripts' CONNECT statements; the embedded engine needs none.
extern QString DataBasePasswort;
// The built-in administrator's access code, typed as the login password.
extern QString AdminZugangscode;

constexpr int kIniWrite = 0;
constexpr int kIniRead = 1;

// The program INI file and "Security.INI" in the program folder.
QString ProgramIni();
QString SecurityIni();

// mode 1 reads every key into its variable (missing keys give the defaults), mode 0 writes them back
// (AppError when the file cannot be written; the old file then stays).
void ReadWriteProgramIni(int mode);
void ReadWriteSecurityIni(int mode);

// One key, plain or enciphered, read (mode 1) or written (mode 0).
void IniString(IniFile &file, int mode, const QString &section, bool enciphered, const QString &defaultValue,
               QString &variable, const QString &key);
void IniInteger(IniFile &file, int mode, const QString &section, bool enciphered, int defaultValue, int &variable,
                const QString &key);

// The cipher of "Security.INI", keyed by SecurityIniKey.
const LegacyBlowfish &SecurityCipher();

// Start-up of the settings module: the cipher, then the program INI file, then "Security.INI".
void InitSettings();
