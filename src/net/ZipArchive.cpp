/*
 * Packs and unpacks ZIP archives with libzip, which is loaded at run time through LoadZip() before
 * any other call. WriteZip() opens the target with truncation, adds each file with its compression
 * level and optional PKWARE encryption, and lets zip_close() write everything, feeding progress
 * and cancellation through one shared state. ZipReader opens an archive read-only, reads its entry
 * list once into m_entries, reads entries into memory and extracts them below a folder after
 * checking every name. libzip's error codes become German sentences with the library's own text
 * appended, and every failure is thrown as ZipError.
 */
#include "ZipArchive.h"

#include "NetError.h"
#include "NetLibraries.h"
#include "TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <zip.h>

#include <cerrno>

namespace {
// ZIP programs on Windows take the password in the ANSI code page.
QByteArray PasswordBytes(const QString &password)
{
    // Writing and reading use the same conversion, so a password typed here matches the bytes
    // stored in the archive.
    return ToCp1252(password);
}

void RequireZip()
{
    // LoadZip() returns an empty text when the library is available; any other text is the reason
    // it is not, and becomes the error.
    if (const QString missing = LoadZip(); !missing.isEmpty())
        throw ZipError(missing);
}

// The library speaks English; the user reads German, with the library's words as the detail.
QString GermanZipText(int code)
{
    // Codes without a sentence of their own get a general one; the library's own text is still
    // appended by ZipErrorText.
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("Die Datei ist kein ZIP-Archiv.");
    case ZIP_ER_INCONS: return QStringLiteral("Das ZIP-Archiv ist beschädigt.");
    case ZIP_ER_CRC: return QStringLiteral("Prüfsummenfehler: die Daten im ZIP-Archiv sind beschädigt.");
    case ZIP_ER_ZLIB: return QStringLiteral("Die Daten im ZIP-Archiv lassen sich nicht entpacken.");
    case ZIP_ER_EOF: return QStringLiteral("Das ZIP-Archiv endet vorzeitig.");
    case ZIP_ER_NOENT: return QStringLiteral("Die Datei wurde nicht gefunden.");
    case ZIP_ER_EXISTS: return QStringLiteral("Die Datei ist bereits vorhanden.");
    case ZIP_ER_OPEN: return QStringLiteral("Die Datei kann nicht geöffnet werden.");
    case ZIP_ER_READ: return QStringLiteral("Die Datei kann nicht gelesen werden.");
    case ZIP_ER_WRITE: return QStringLiteral("Die Datei kann nicht geschrieben werden.");
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return QStringLiteral("In der Datei kann nicht positioniert werden.");
    case ZIP_ER_TMPOPEN: return QStringLiteral("Die temporäre Datei kann nicht angelegt werden.");
    case ZIP_ER_RENAME: return QStringLiteral("Die temporäre Datei kann nicht umbenannt werden.");
    case ZIP_ER_CLOSE: return QStringLiteral("Das ZIP-Archiv kann nicht abgeschlossen werden.");
    case ZIP_ER_REMOVE: return QStringLiteral("Die Datei kann nicht gelöscht werden.");
    case ZIP_ER_MEMORY: return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    case ZIP_ER_NOPASSWD: return QStringLiteral("Für diesen Eintrag ist ein Passwort nötig.");
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("Das Passwort ist falsch.");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("Die Kompressionsart wird nicht unterstützt.");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("Die Verschlüsselungsart wird nicht unterstützt.");
    case ZIP_ER_MULTIDISK: return QStringLiteral("Mehrteilige ZIP-Archive werden nicht unterstützt.");
    case ZIP_ER_CANCELLED: return QStringLiteral("Der Vorgang wurde abgebrochen.");
    case ZIP_ER_RDONLY: return QStringLiteral("Das ZIP-Archiv ist schreibgeschützt.");
    default: return QStringLiteral("Fehler im ZIP-Archiv.");
    }
}

QString ZipErrorText(zip_error_t *error)
{
    QString text = GermanZipText(zip_error_code_zip(error));
    // The usual reason why an archive cannot be written, in the user's words.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) == ENOSPC)
        text += QStringLiteral(" Auf dem Datenträger ist kein Platz mehr frei.");
    // The result reads as the German sentence followed by the library's English text in
    // parentheses.
    return text + QStringLiteral(" (") + QString::fromLocal8Bit(zip_error_strerror(error)) + QLatin1Char(')');
}

QString ArchiveErrorText(zip_t *zip)
{
    return ZipErrorText(zip_get_error(zip));
}

// zip_open() reports only an integer code, so it is wrapped in a temporary zip_error_t to reuse
// the same formatting, then released.
QString OpenErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// libzip reports progress and, separately, asks whether to stop; the callback answers both at once.
struct ProgressState {
    const ZipProgress *progress;
    bool stop = false;
};

void ProgressTrampoline(zip_t *, double done, void *data)
{
    auto *state = static_cast<ProgressState *>(data);
    if (!(*state->progress)(done))
        state->stop = true;
}

int CancelTrampoline(zip_t *, void *data)
{
    return static_cast<ProgressState *>(data)->stop ? 1 : 0;
}

void WatchProgress(zip_t *zip, ProgressState *state)
{
    // Without a progress function, neither callback is registered, so the work cannot be stopped
    // either.
    if (!*state->progress)
        return;
    // With a precision of 0.01, progress is reported about once per hundredth of the work.
    zip_register_progress_callback_with_state(zip, 0.01, &ProgressTrampoline, nullptr, state);
    zip_register_cancel_callback_with_state(zip, &CancelTrampoline, nullptr, state);
}

void AddFile(zip_t *zip, const ZipSource &file, const ZipWriteOptions &options, const QByteArray &password)
{
    // Checked first, so a missing source is reported with its own path rather than with a libzip
    // code.
    if (!QFileInfo(file.sourcePath).isFile())
        throw ZipError(QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(file.sourcePath));
    zip_source_t *source = zip_source_file(zip, QFile::encodeName(file.sourcePath).constData(), 0, -1);
    if (!source)
        throw ZipError(file.name + QStringLiteral(": ") + ArchiveErrorText(zip));
    const zip_int64_t index = zip_file_add(zip, file.name.toUtf8().constData(), source,
                                           ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that was not added still belongs to the caller and is freed here; once added,
        // the archive owns it.
        zip_source_free(source);
        throw ZipError(file.name + QStringLiteral(": ") + ArchiveErrorText(zip));
    }
    // The level is clamped to 0..9, and 0 means stored; 12 gives deflate at level 9, and -3 gives
    // stored.
    const auto level = zip_uint32_t(std::clamp(options.compressionLevel, 0, 9));
    if (zip_set_file_compression(zip, zip_uint64_t(index), level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, level) < 0)
        throw ZipError(file.name + QStringLiteral(": ") + ArchiveErrorText(zip));
    // Encryption is set entry by entry, each with the same password.
    if (options.encrypt
        && zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.constData()) < 0)
        throw ZipError(file.name + QStringLiteral(": ") + ArchiveErrorText(zip));
}

bool UnsafePart(const QString &part)
{
    // ".." climbs out of the folder, and a colon as second character marks a drive such as "C:";
    // either is refused wherever the part appears in the path.
    return part == QLatin1String("..") || (part.size() >= 2 && part[1] == QLatin1Char(':'));
}
} // namespace

void WriteZip(const QString &archivePath, const QList<ZipSource> &files, const ZipWriteOptions &options)
{
    // Checked before the library is loaded, so this mistake is reported even when libzip is
    // missing.
    if (options.encrypt && options.password.isEmpty())
        throw ZipError(QStringLiteral("Für die Verschlüsselung ist ein Passwort nötig."));
    RequireZip();
    const QByteArray password = PasswordBytes(options.password);
    int errorCode = 0;
    // ZIP_TRUNCATE: entries of an existing archive at this path are not kept.
    zip_t *zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!zip)
        throw ZipError(QStringLiteral("ZIP-Datei %1: %2").arg(archivePath, OpenErrorText(errorCode)));
    ProgressState state{&options.progress};
    try {
        for (const ZipSource &file : files)
            AddFile(zip, file, options, password);
        // The callbacks are registered after the files are added, since reading and compressing
        // happen in zip_close().
        WatchProgress(zip, &state);
    } catch (...) {
        // Discarding writes nothing, so an earlier file at archivePath is left as it was.
        zip_discard(zip);
        throw;
    }
    // libzip writes into a temporary file and renames it only when everything was written.
    if (zip_close(zip) < 0) {
        // The text is read before zip_discard() frees the archive together with its error.
        const QString text = ArchiveErrorText(zip);
        zip_discard(zip);
        throw ZipError(QStringLiteral("ZIP-Datei %1: %2").arg(archivePath, text));
    }
    // Permissions are set only after the archive exists; if they cannot be set, the archive stays
    // written and the call throws.
    if (options.ownerOnly && !QFile::setPermissions(archivePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ZipError(QStringLiteral("ZIP-Datei %1: Zugriffsrechte können nicht gesetzt werden.").arg(archivePath));
}

ZipReader::ZipReader(const QString &archivePath) : m_path(archivePath)
{
    RequireZip();
    int errorCode = 0;
    m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &errorCode);
    if (!m_zip)
        throw ZipError(QStringLiteral("ZIP-Datei %1: %2").arg(archivePath, OpenErrorText(errorCode)));
    // Entries are appended in libzip's order, so an index into m_entries is also the libzip index
    // used by read().
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &stat) < 0)
            throw ZipError(ArchiveErrorText(m_zip));
        ZipEntry entry;
        entry.name = QString::fromUtf8(stat.name);
        entry.size = qint64(stat.size);
        // An entry counts as encrypted only when libzip reports its method and that method is not
        // "none".
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.folder = entry.name.endsWith(QLatin1Char('/'));
        m_entries.append(entry);
    }
}

ZipReader::~ZipReader()
{
    // The archive was opened read-only, so discarding closes it without writing.
    if (m_zip)
        zip_discard(m_zip);
}

void ZipReader::setPassword(const QString &password)
{
    const QByteArray bytes = PasswordBytes(password);
    // An empty password is passed as null, which removes any default password set earlier.
    zip_set_default_password(m_zip, password.isEmpty() ? nullptr : bytes.constData());
}

QByteArray ZipReader::read(int index, qint64 maxSize) const
{
    if (index < 0 || index >= m_entries.size())
        throw ZipError(QStringLiteral("ZIP-Datei %1: Eintrag %2 fehlt.").arg(m_path).arg(index));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipError(QStringLiteral("%1: %2").arg(m_entries[index].name, ArchiveErrorText(m_zip)));
    // The entry is closed on every exit, thrown errors included.
    const auto closeFile = qScopeGuard([file] { zip_fclose(file); });
    QByteArray data;
    char buffer[65536];
    for (;;) {
        // The check sum is compared once the end is read, so a wrong password ends up here too.
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0)
            throw ZipError(QStringLiteral("%1: %2").arg(m_entries[index].name, ZipErrorText(zip_file_get_error(file))));
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
        // The limit is checked after each chunk, so up to one buffer beyond maxSize may be read;
        // with maxSize 100000, the second full chunk brings 131072 bytes and the entry is refused.
        if (maxSize >= 0 && data.size() > maxSize)
            throw ZipError(QStringLiteral("%1: Der Eintrag ist zu groß.").arg(m_entries[index].name));
    }
    return data;
}

QString ZipReader::TargetPath(const QString &folder, const QString &entryName)
{
    // Backslashes count as separators and empty parts are dropped, so "a//b\c.txt" goes to
    // folder/a/b/c.txt, while "/x", "../x" and "C:/x" give an empty path.
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return {};
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || std::any_of(parts.begin(), parts.end(), UnsafePart))
        return {};
    return QDir(folder).filePath(parts.join(QLatin1Char('/')));
}

void ZipReader::extractAll(const QString &folder, const ZipProgress &progress) const
{
    // Every name is checked before the first file is written, so one bad entry stops extraction
    // with nothing written.
    for (const ZipEntry &entry : m_entries)
        if (TargetPath(folder, entry.name).isEmpty())
            throw ZipError(QStringLiteral("ZIP-Datei %1: unzulässiger Name %2").arg(m_path, entry.name));
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString target = TargetPath(folder, m_entries[i].name);
        // Folder entries only create their directory and do not advance the progress.
        if (m_entries[i].folder) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Each entry is read whole and without a size limit, then written by WriteFileAtomic().
        if (!WriteFileAtomic(target, read(i)))
            throw ZipError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target));
        // Progress is the share of entries handled, 0.75 after the third of four; a false answer
        // stops extraction after the current file has been written.
        if (progress && !progress(double(i + 1) / double(m_entries.size())))
            throw ZipError(QStringLiteral("Entpacken abgebrochen"));
    }
}
