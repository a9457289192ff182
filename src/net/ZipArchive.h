#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Called now and then with the share done (0..1); false stops the work. The event loop may run in it.
using ZipProgress = std::function<bool(double done)>;

// One file to pack: read from sourcePath, stored under name (a bare name or a relative path).
struct ZipSource {
    QString sourcePath;
    QString name;
};

struct ZipWriteOptions {
    int compressionLevel = 9;
    // Traditional PKWARE encryption, which every ZIP program opens; it needs a password.
    bool encrypt = false;
    QString password;
    ZipProgress progress;
    // Keeps the archive to its owner (backups of databases with secrets and personal data).
    bool ownerOnly = false;
};

// Writes a new archive (an existing file of that name is replaced only when the whole archive
// was written). Throws ZipError; encryption with an empty password is refused.
void WriteZip(const QString &archivePath, const QList<ZipSource> &files, const ZipWriteOptions &options = {});

struct ZipEntry {
    QString name;
    qint64 size = 0;
    bool encrypted = false;
    bool folder = false;
};

// Reads an archive; encrypted entries need the password. Every failure throws ZipError.
class ZipReader
{
public:
    explicit ZipReader(const QString &archivePath);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    void setPassword(const QString &password);
    const QList<ZipEntry> &entries() const { return m_entries; }
    // maxSize >= 0: an entry that unpacks to more bytes is refused (a ZIP bomb).
    QByteArray read(int index, qint64 maxSize = -1) const;
    // Writes every entry below folder, replacing files there. Entries whose name would lead
    // out of the folder (absolute, "..", drive letters) are refused before anything is written.
    void extractAll(const QString &folder, const ZipProgress &progress = {}) const;
    // The path below folder where an entry goes; empty for an unsafe name.
    static QString TargetPath(const QString &folder, const QString &entryName);

private:
    struct zip *m_zip = nullptr;
    QString m_path;
    QList<ZipEntry> m_entries;
};
