#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One entry of an FTP folder listing.
struct FtpEntry {
    enum class Kind { File, Folder, Link };
    QString name;
    Kind kind = Kind::File;
    QDateTime modified; // invalid when the listing gives no date
    qint64 size = 0;

    bool isFolder() const { return kind == Kind::Folder; }
    bool isFile() const { return kind == Kind::File; }
};

// Reads a LIST answer in the Unix ("drwxr-xr-x 2 o g 4096 Jan 01 12:00 name") or the
// Windows ("01-31-24  02:15PM  <DIR>  name") layout; lines of neither layout, "." and ".."
// are left out. today decides the year of Unix dates given without one.
QList<FtpEntry> ParseFtpListing(const QString &listing, const QDate &today = QDate::currentDate());
