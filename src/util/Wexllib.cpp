/*
 * Shared helpers for text splitting and conversion, number formatting, file names and paths, small
 * file edits, and user messages. Paths stored in Windows form go through LocalPath and
 * WithFolderCase, which match each part to the spelling already on disk. SplitFields fills a
 * TFields array that ListFilesOfFolders reads back, including the count kept in element 100.
 * Messages, beeps, key state and the busy state all go through Ui(), and WaitSeconds and
 * DoubleClickGuard end by throwing ProgramEnd or SilentAbort.
 */
#include "Wexllib.h"

#include "Errors.h"
#include "IniFile.h"
#include "ProgramEnd.h"
#include "TextFiles.h"
#include "UserInteraction.h"
#include "WexlDateUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

QString ExceptionText(const std::exception &e)
{
    // An AppError carries its own QString message; any other exception's what() is read as local
    // 8-bit text.
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

// ---------------------------------------------------------------- texts and numbers

namespace {
void StoreField(TFields &fields, int number, QString field)
{
    // number is 1-based, so field n lands in element n-1; a field past the 100th is dropped, while
    // SplitFields still counts it.
    if (number > 100)
        return;
    field = field.trimmed();
    // One leading and one trailing quote are removed independently, so "abc keeps only abc after
    // losing its single quote.
    if (field.startsWith(QLatin1Char('"')))
        field.remove(0, 1);
    if (field.endsWith(QLatin1Char('"')))
        field.chop(1);
    fields[number - 1] = field;
}
} // namespace

int SplitFields(const QString &text, TFields &fields, QChar separator)
{
    for (QString &f : fields)
        f.clear();
    // Example with ';': the text a;"b"; gives a, b and an empty third field, with count 3.
    int count = 0;
    QString current;
    for (QChar ch : text) {
        if (ch == separator) {
            StoreField(fields, ++count, current);
            current.clear();
        } else {
            current.append(ch);
        }
    }
    // The last field has no separator after it, so it is stored here; an empty text therefore
    // still counts one empty field.
    StoreField(fields, ++count, current);
    // The count stays decimal text, so ListFilesOfFolders reads it back with SafeStrToInt.
    fields[100] = QString::number(count);
    return 1;
}

int ByteSum(const QString &text)
{
    int sum = 0;
    // Each character is converted to one Latin-1 byte, and the sum uses the unsigned byte value.
    for (char c : text.toLatin1())
        sum += static_cast<unsigned char>(c);
    return sum;
}

QByteArray OemUmlautsToAnsi(const QByteArray &dosText)
{
    // Each byte is replaced on its own through the table below, and bytes outside the table stay
    // as they are.
    QByteArray out = dosText;
    for (char &c : out) {
        switch (static_cast<unsigned char>(c)) {
        case 0x84: c = char(0xE4); break;
        case 0x94: c = char(0xF6); break;
        case 0x81: c = char(0xFC); break;
        case 0xE1: c = char(0xDF); break;
        case 0x8E: c = char(0xC4); break;
        case 0x99: c = char(0xD6); break;
        case 0x9A: c = char(0xDC); break;
        case 0xEF: c = char(0xB4); break;
        default: break;
        }
    }
    return out;
}

QString OemUmlautsToAnsi(const QString &dosText)
{
    // The text carries the DOS bytes as Latin-1 code points.
    return QString::fromLatin1(OemUmlautsToAnsi(dosText.toLatin1()));
}

QString AlphaNumOnly(const QString &text)
{
    QString out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // Only ASCII digits and letters are kept; umlauts and other non-ASCII letters are dropped.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out.append(ch);
    }
    return out;
}

QString FilterChars(const QString &text, const QString &allowed)
{
    QString out;
    for (QChar ch : text)
        if (allowed.contains(ch))
            out.append(ch);
    return out;
}

QString ReplaceChar(const QString &text, QChar oldChar, QChar newChar)
{
    if (oldChar == newChar)
        return text;
    QString out = text;
    // A null newChar deletes every occurrence instead of replacing it.
    if (newChar.isNull())
        out.remove(oldChar);
    else
        out.replace(oldChar, newChar);
    return out;
}

QString ReplaceAll(const QString &text, const QString &oldPart, const QString &newPart)
{
    // An empty oldPart returns the text unchanged instead of inserting newPart between characters.
    if (oldPart.isEmpty())
        return text;
    QString out = text;
    out.replace(oldPart, newPart, Qt::CaseSensitive);
    return out;
}

QString PadText(int n, const QString &text, QChar fill)
{
    if (n == 0) {
        // n = 0 shows a message and returns empty text.
        Ui().information(QStringLiteral("Länge 0 ist nicht zulässig"));
        return QString();
    }
    const int width = std::abs(n);
    // A text at least |n| long is cut from its left end whatever the sign: n = 3 with "abcd" gives
    // "abc", and n = -5 with "ab" and fill '0' gives "000ab".
    if (text.size() >= width)
        return text.left(width);
    return n > 0 ? text.leftJustified(width, fill) : text.rightJustified(width, fill);
}

QString SafeIntToStr(int value)
{
    return QString::number(value);
}

int SafeStrToInt(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are accepted, but any other non-digit makes the whole value 0: " 12 "
    // gives 12, "12a" gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString FloatToPlainText(double value)
{
    // NaN and infinities come out as "0"; other values use the system locale with two decimals and
    // no grouping.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

double TextToRoundedFloat(const QString &text, int width, int decimals)
{
    Q_UNUSED(width)
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const QLocale locale;
    // Group separators and blanks are removed first, so in a German locale "1.234,567" becomes
    // 1234.567, and with decimals 2 that rounds to 1234.57; unreadable text gives 0.
    t.remove(locale.groupSeparator());
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const double value = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // decimals is clamped to 0..15, so a negative count rounds to whole numbers.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    return std::round(value * scale) / scale;
}

QString FileSizeText(qint64 size)
{
    // From 1048576 bytes the size is shown in MB, below that in KB: 1536 bytes gives 1.50, trimmed
    // to 1.5 KB with a decimal point.
    const bool mega = size >= 1048576;
    const double value = double(size) / (mega ? 1048576.0 : 1024.0);
    // "###,###.##": grouped, at most two decimals, no trailing zeros.
    QString text = QLocale().toString(value, 'f', 2);
    const QChar dec = QLocale().decimalPoint().at(0);
    if (text.contains(dec)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(dec))
            text.chop(1);
    }
    // A value that rounds to zero, such as 4 bytes, loses its number, leaving only " KB".
    if (text == QLatin1String("0"))
        text.clear();
    return text + (mega ? QStringLiteral(" MB") : QStringLiteral(" KB"));
}

QString VariantText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: return DateToStr(value.toDate());
    case QMetaType::QDateTime: return DateTimeToStr(value.toDateTime());
    case QMetaType::QTime: return TimeToStr(value.toTime());
    case QMetaType::Double:
    case QMetaType::Float: {
        // Floating values always use the German locale with up to 15 significant digits and no
        // grouping, whatever the system locale: 1234.5 gives "1234,5".
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german.toString(value.toDouble(), 'g', 15);
    }
    default: return value.toString();
    }
}

// ---------------------------------------------------------------- files, folders, program

QString ExeDir()
{
    const QString home = qEnvironmentVariable("TORNALBEX_HOME");
    QString dir = home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
    // Trailing slashes are cut, but a root "/" stays.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString ExeBaseName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The suffix check ignores case, so "tool.EXE" gives "tool".
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString ProgramFile(const QString &relative)
{
    return WithFolderCase(ExeDir(), relative);
}

QString WithFolderCase(const QString &base, const QString &relative)
{
    QString rel = relative;
    // Backslashes are turned into '/' first, so Windows-style relative paths split into parts
    // here.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString path = base;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty()) {
            // Empty parts from doubled or leading separators are skipped; only a trailing
            // separator is kept as one closing '/'.
            if (i == parts.size() - 1 && i > 0 && !path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/'); // a closing separator stays
            continue;
        }
        QString name = part;
        // "." and ".." are appended as they stand, without any lookup.
        if (part != QLatin1String(".") && part != QLatin1String("..")) {
            // Of several spellings already there, the first in code order wins every time.
            QStringList same;
            const QDir dir(path);
            if (dir.exists())
                for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                    if (entry.compare(part, Qt::CaseInsensitive) == 0)
                        same << entry;
            if (!same.isEmpty())
                name = *std::min_element(same.cbegin(), same.cend());
        }
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name;
    }
    return path;
}

QString TempFolder()
{
    return QDir::tempPath() + QStringLiteral("/temp");
}

QString LocalPath(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    QString path = stored;
    // A drive letter is recognised only by a letter followed by ':' at the very start.
    const bool hasDrive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
    if (hasDrive) {
        QString rest = path.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (rest.compare(QLatin1String("/temp"), Qt::CaseInsensitive) == 0
            || rest.startsWith(QLatin1String("/temp/"), Qt::CaseInsensitive))
            return WithFolderCase(TempFolder(), rest.mid(5));
        if (!rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        // A file in a drive's root (the update script) lives in the program folder.
        if (rest.count(QLatin1Char('/')) == 1 && rest.size() > 1)
            return WithFolderCase(ExeDir(), rest);
        return WithFolderCase(QStringLiteral("/"), rest);
    }
    if (path.startsWith(QLatin1Char('\\')))
        return WithFolderCase(ExeDir(), path);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString FileNameWithoutExt(const QString &fileName)
{
    // Whichever kind of separator comes last counts, so a dot inside a folder name such as
    // "dir.v2/file" is not taken as the extension.
    const int slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return fileName;
    return fileName.left(dot);
}

QString AddBackslash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

namespace {
void SplitPath(const QString &path, QString &folder, QString &base, QString &ext)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // folder keeps its closing separator and ext keeps its dot: "archive.tar.gz" splits into
    // "archive.tar" and ".gz".
    folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    base = dot < 0 ? name : name.left(dot);
    ext = dot < 0 ? QString() : name.mid(dot);
}
} // namespace

QString CleanFileName(const QString &path)
{
    QString folder, base, ext;
    SplitPath(path, folder, base, ext);
    static const QString allowed = QStringLiteral(
        "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyzÄÖÜßäöü");
    // Only the base name is filtered; folder and extension pass unchanged.
    return folder + FilterChars(base, allowed) + ext;
}

QString SafeFileNamePart(const QString &text)
{
    QString out;
    for (QChar ch : text) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 32
            || QStringLiteral("*?\"<>|").contains(ch))
            out.append(QLatin1Char('_'));
        else
            out.append(ch);
    }
    out = out.trimmed();
    // After separators become '_', leading dots are stripped, so "../x" ends up as "_x"; a text
    // left empty becomes "_".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

QString UniqueFileName(const QString &fileName, int digits)
{
    if (!QFileInfo::exists(fileName))
        return fileName;
    QString folder, base, ext;
    SplitPath(fileName, folder, base, ext);
    // The counter starts at 1 and keeps going until a name is free: with "a.txt" taken and digits
    // 3, the next name tried is "a(001).txt".
    for (int n = 1;; ++n) {
        QString number = QString::number(n);
        if (digits > 0)
            number = number.rightJustified(digits, QLatin1Char('0'));
        const QString candidate = folder + base + QLatin1Char('(') + number + QLatin1Char(')') + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QDateTime FileDateTime(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened for reading gives NoDate at midnight instead of a time.
    if (!file.open(QIODevice::ReadOnly))
        return QDateTime(NoDate(), QTime(0, 0));
    return QFileInfo(fileName).lastModified();
}

qint64 FileSize64(const QString &fileName)
{
    return QFileInfo(fileName).size();
}

bool ListFiles(const QString &startFolder, const QString &mask, QStringList &list, bool namesOnly, bool recursive)
{
    const QString start = LocalPath(startFolder);
    // The missing folder is detected before the busy state is set, so the throw leaves that state
    // unchanged.
    if (!QFileInfo(start).isDir())
        throw AppError(QStringLiteral("Ungültiges Startverzeichnis"));
    Ui().setBusy(true);
    bool found = false;
    QDirIterator it(start, {mask}, QDir::Files | QDir::Hidden | QDir::System,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        // Results are appended to list without clearing it; found reports only what this call
        // added.
        list.append(namesOnly ? it.fileName() : it.fileInfo().absolutePath() + QLatin1Char('/') + it.fileName());
        found = true;
    }
    Ui().setBusy(false);
    return found;
}

void ListFilesOfFolders(const QString &folder, const QString &masks, QStringList &list)
{
    TFields fields;
    SplitFields(masks, fields, QLatin1Char(';'));
    // Only the first 100 masks were stored, so the count is capped at 100; the entries are names
    // only, without their folder.
    const int count = std::min(100, SafeStrToInt(fields[100]));
    const QDir dir(LocalPath(folder));
    for (int i = 0; i < count; ++i) {
        if (fields[i].isEmpty())
            continue;
        list.append(dir.entryList({fields[i]}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
}

bool AppendTextLine(const QString &file, const QString &text, bool timeStamp, bool lineEnd, bool newFile)
{
    QFile f(file);
    const QIODevice::OpenMode mode = newFile ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                             : (QIODevice::WriteOnly | QIODevice::Append);
    // If opening in the requested mode fails, a fresh truncating open is tried before giving up.
    if (!f.open(mode) && !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString line = text;
    if (timeStamp)
        line.prepend(DateTimeToStr(QDateTime::currentDateTime()) + QLatin1Char(' '));
    QByteArray bytes = ToCp1252(line);
    if (lineEnd)
        bytes += "\r\n";
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    // The result needs a full write and no error left after close, which flushes the data.
    return written && f.error() == QFileDevice::NoError;
}

void DeleteIniSection(const QString &iniFile, const QString &section)
{
    QStringList lines;
    if (!QFileInfo::exists(iniFile) || !ReadCp1252Lines(iniFile, lines))
        throw AppError(QStringLiteral("Datei %1 nicht gefunden").arg(iniFile));
    QString name;
    int start = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines[i];
        // Only the first header whose name matches case-insensitively is removed, together with
        // all lines up to the next header line or the end of the file.
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))
            && l.mid(1, l.size() - 2).compare(section, Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return;
    int end = start + 1;
    while (end < lines.size() && !(lines[end].startsWith(QLatin1Char('[')) && lines[end].endsWith(QLatin1Char(']'))))
        ++end;
    lines.erase(lines.begin() + start, lines.begin() + end);
    if (!WriteCp1252Lines(iniFile, lines))
        throw AppError(QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(iniFile));
}

void FitIntoBox(int &width, int &height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0)
        return;
    const double r = double(width) / double(height);
    double d = width;
    double f = height;
    // Enlarging happens only when the picture is narrower and lower than the box; for example
    // 100x50 in a 400x400 box gives r = 2 and becomes 400x200.
    if (boxWidth > width && height < boxHeight) {
        if (width >= height) {
            d = boxWidth;
            f = boxWidth / r;
        } else {
            d = r * boxHeight;
            f = boxHeight;
        }
    }
    double o = boxWidth / r;
    const double t = r * boxHeight;
    const bool fitsW = boxWidth >= d;
    if (fitsW)
        o = f;
    const bool fitsH = boxHeight >= o;
    // For 800x600 in a 400x400 box the width does not fit, so o = 400 / 1.333 = 300 and the result
    // is 400x300; when the height does not fit either, the width becomes t, the ratio times the
    // box height.
    const double newWidth = !fitsH ? t : (fitsW ? d : boxWidth);
    const double newHeight = fitsH ? o : boxHeight;
    width = int(std::lround(newWidth));
    height = int(std::lround(newHeight));
}

void ShellOpen(const QString &target)
{
    Ui().shellOpen(target);
}

// ---------------------------------------------------------------- messages, keys, controls

void InfoMessage(const QString &text)
{
    // The message always comes with beep kind 1.
    BeepKind(1);
    Ui().information(text);
}

void BeepKind(int kind)
{
    Ui().beep(kind);
}

bool CtrlDown()
{
    // The key state comes from the user-interaction object, not from a keyboard query made here.
    return Ui().keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool ShiftDown()
{
    return Ui().keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool AltDown()
{
    return Ui().keyboardModifiers().testFlag(Qt::AltModifier);
}

void WaitSeconds(double seconds)
{
    Ui().setBusy(true);
    QElapsedTimer timer;
    timer.start();
    const qint64 ms = qint64(seconds * 1000.0);
    // Events are handled in slices of at most 20 ms with 5 ms pauses, so the wait can overrun by
    // about one slice; ending the program cuts it short.
    while (timer.elapsed() < ms && !ProgramEnding()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    Ui().setBusy(false);
    // The busy state is restored before ProgramEnd is thrown, so callers unwinding through this
    // need not reset it.
    if (ProgramEnding())
        throw ProgramEnd();
}

void DoubleClickGuard(const QString &text)
{
    // The log line gets a timestamp and is appended to a file in the program folder before the
    // user sees the error.
    AppendTextLine(ProgramFile(QStringLiteral("Doppelklickfehler.txt")), text, true, true, false);
    Ui().error(QStringLiteral("Bitte kein Doppelklick!!!"));
    throw SilentAbort();
}

QString GetComputerNameUpper()
{
    // The host name is cut to its first 15 characters and then upper-cased.
    return QSysInfo::machineHostName().left(15).toUpper();
}
