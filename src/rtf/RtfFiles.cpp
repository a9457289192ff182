/*
 * Connects the reader and writer to files: saving converts to bytes and writes them with
 * WriteFileAtomic, while loading reads everything before converting.
 */
#include "RtfFiles.h"

#include "RtfReader.h"
#include "TextFiles.h"

#include <QFile>
#include <QTextDocument>

bool SaveRtfFile(const QString &path, const QTextDocument &document)
{
    return WriteFileAtomic(path, DocumentToRtf(document));
}

bool SaveRtfFile(const QString &path, const QList<RtfLine> &lines, const QFont &font)
{
    return WriteFileAtomic(path, LinesToRtf(lines, font));
}

bool LoadRtfFile(const QString &path, QTextDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A failed read returns before RtfToDocument clears the document, so the document stays
    // unchanged.
    if (file.error() != QFileDevice::NoError)
        return false;
    RtfToDocument(bytes, document);
    return true;
}
