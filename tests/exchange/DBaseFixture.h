#pragma once

// The association's five dBase files, written through shapelib for a test.

#include <QByteArray>
#include <QList>
#include <QString>

struct DBaseFiles
{
    // Raw field texts in the file's field order; numbers and dates as digits ("20050312").
    QList<QList<QByteArray>> disziplinen, gaue, vereine, paesse, zweitvereine;
    // 437 or 850, stored as the files' language driver.
    int codePage = 850;

    // A small district: disciplines "1.10" and "2.10", districts 7 and 8, two clubs of 7 and one
    // of 8, three passes, one second club.
    static DBaseFiles Sample();
    void write(const QString &folder) const;
};

// One dBase file: fields as "NAME:C:width" or "NAME:N:width" or "NAME:D".
void WriteDbf(const QString &path, int codePage, const QStringList &fields, const QList<QList<QByteArray>> &records);
