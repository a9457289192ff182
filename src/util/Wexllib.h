#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <array>
#include <functional>

// ---- texts and numbers ----

// Fields 0..99, element 100 holds the field count as decimal text.
using TFields = std::array<QString, 101>;
// Splits at every separator; fields are trimmed and lose one pair of enclosing double quotes.
// A line of more than 100 fields keeps its first 100 and counts all of them.
int SplitFields(const QString &text, TFields &fields, QChar separator);

// Sum of the character codes in the database's single-byte character set.
int ByteSum(const QString &text);
QByteArray OemUmlautsToAnsi(const QByteArray &dosText);
QString OemUmlautsToAnsi(const QString &dosText);
QString AlphaNumOnly(const QString &text);
QString FilterChars(const QString &text, const QString &allowed);
// newChar 0 deletes every occurrence.
QString ReplaceChar(const QString &text, QChar oldChar, QChar newChar);
QString ReplaceAll(const QString &text, const QString &oldPart, const QString &newPart);
// n > 0 fills on the right, n < 0 on the left, a longer text is cut to |n|; n = 0 is refused.
QString PadText(int n, const QString &text, QChar fill);
QString SafeIntToStr(int value);
int SafeStrToInt(const QString &text);
QString FloatToPlainText(double value);
double TextToRoundedFloat(const QString &text, int width, int decimals);
QString FileSizeText(qint64 size);
// A value as the program shows and sums it: dates "dd.mm.yyyy", times "hh:mm:ss", numbers with a
// decimal comma and no thousands separator, NULL as empty text.
QString VariantText(const QVariant &value);

// ---- files, folders and the program ----

// The program folder, without a closing separator: TORNALBEX_HOME when set, else the executable's folder.
QString ExeDir();
// The executable's name without a trailing ".exe".
QString ExeBaseName();
// ExeDir joined with a relative name (backslashes accepted), spelled as WithFolderCase finds it.
QString ProgramFile(const QString &relative);
// base joined with a relative Windows path (backslashes accepted). Windows names ignore case, so
// each part takes the spelling of an entry already there ("export" finds "Export"; of several, the
// first in code order); a part not there yet keeps its own spelling.
QString WithFolderCase(const QString &base, const QString &relative);
// A folder or file as stored in the settings, turned into a path of this system: a leading
// backslash without drive is below the program folder, "c:\temp" is the temporary folder,
// backslashes become "/"; the mapped parts are spelled as WithFolderCase finds them.
QString LocalPath(const QString &stored);
// The folder "c:\temp" of the original layout.
QString TempFolder();

// The name up to its last dot (the whole name when it has none).
QString FileNameWithoutExt(const QString &fileName);
QString AddBackslash(const QString &folder);
// Keeps folder and extension; the base name keeps only - . 0-9 A-Z _ a-z Ä Ö Ü ß ä ö ü.
QString CleanFileName(const QString &path);
// Makes a text from data or typing safe as one file name: no folders, no separators, no "..".
QString SafeFileNamePart(const QString &text);
QString UniqueFileName(const QString &fileName, int digits = 0);
QDateTime FileDateTime(const QString &fileName);
qint64 FileSize64(const QString &fileName);
// Throws AppError "Ungültiges Startverzeichnis" for a missing start folder.
bool ListFiles(const QString &startFolder, const QString &mask, QStringList &list, bool namesOnly, bool recursive);
void ListFilesOfFolders(const QString &folder, const QString &masks, QStringList &list);
bool AppendTextLine(const QString &file, const QString &text, bool timeStamp, bool lineEnd, bool newFile);
// Throws AppError when the file does not exist.
void DeleteIniSection(const QString &iniFile, const QString &section);
void FitIntoBox(int &width, int &height, int boxWidth, int boxHeight);
void ShellOpen(const QString &target);

// ---- messages and keys (through the user interaction) ----

void InfoMessage(const QString &text);
void BeepKind(int kind);
bool CtrlDown();
bool ShiftDown();
bool AltDown();
// Keeps the event loop running while it waits: the window whose code waits holds itself for
// the work (BusyWindow). Throws ProgramEnd when the program is ending (ProgramEnd.h).
void WaitSeconds(double seconds);
// Refuses an operation that is already running: logs it, tells the user, aborts silently.
[[noreturn]] void DoubleClickGuard(const QString &text);
QString GetComputerNameUpper();

// ---- single instance ----

QString InstanceName();
// Takes the instance lock; true when another instance already holds it.
bool AlreadyRunning();
// Set once at start-up by AlreadyRunning.
bool StartedTwice();
// Asks the running instance to bring its main window to the front.
void ActivateRunningInstance();
// The first instance's answer to such a request (the main window restores and raises itself).
void SetActivationHandler(std::function<void()> handler);
// When started twice: activates the first instance and answers true (the caller then ends).
bool ExitIfAlreadyRunning();
