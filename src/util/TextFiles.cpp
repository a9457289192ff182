/*
 * Converts between QString and Windows-1252 one UTF-16 unit per byte, and reads and writes line
 * files in that encoding. ByteOf and FromCp1252 share one table for 0x80..0x9F whose entries are
 * distinct and lie above 0xFF, so any byte read in is written back as the same byte. Saves go
 * through QSaveFile: a failed write or flush cancels it, and the old file stays.
 */
#include "TextFiles.h"

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <cerrno>

namespace {
// Unicode code points of the bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined,
// which map to the C1 control of the same number as Windows itself does.
const char16_t kHighTable[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Gives -1 when the unit has no byte. A unit that matches a table entry gives 0x80 plus that
// entry's index. A code 0x80..0x9F whose slot is 0 gives itself.
int ByteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == c)
            return 0x80 + i;
        if (kHighTable[i] == 0 && c == 0x80 + i)
            return c;
    }
    return -1;
}
} // namespace

QByteArray ToCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    // A character outside the Basic Multilingual Plane is two UTF-16 units and so becomes two '?'.
    for (QChar ch : text) {
        const int b = ByteOf(ch.unicode());
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

QString FromCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A byte of an undefined slot reads as the control of the same number, which ByteOf turns
        // back into that byte.
        if (b >= 0x80 && b < 0xA0 && kHighTable[b - 0x80] != 0)
            out.append(QChar(kHighTable[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

bool FitsCp1252(const QString &text)
{
    for (QChar ch : text)
        if (ByteOf(ch.unicode()) < 0)
            return false;
    return true;
}

bool ReadCp1252Lines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = FromCp1252(file.readAll());
    // CRLF is joined before a lone CR is replaced; the other order would turn each CRLF into two
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    // Only the empty entry after a final break is dropped: "a\r\nb\r\n" gives two lines, an empty
    // file none, "a\n\n" still ends in an empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool CommitSaveFile(QSaveFile &file)
{
    // commit() ignores a failed flush of the buffered tail (a full disk), so flush and check first.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return CancelSaveFile(file);
    return file.commit();
}

bool CancelSaveFile(QSaveFile &file)
{
    // cancelWriting may change errno; restoring it keeps the cause of the failed step for the
    // caller.
    const int error = errno;
    file.cancelWriting();
    errno = error;
    return false;
}

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size())
        return CancelSaveFile(file);
    return CommitSaveFile(file);
}

bool WriteCp1252Lines(const QString &path, const QStringList &lines, bool ownerOnly)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += ToCp1252(line);
        // The last line ends in CRLF too, so ReadCp1252Lines gives back the same list for lines
        // without breaks.
        bytes += "\r\n";
    }
    return WriteFileAtomic(path, bytes, ownerOnly);
}
