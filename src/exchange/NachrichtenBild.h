#pragma once

#include <QImage>
#include <QString>

// The picture file formats the message board offers; JPEG 2000 is read through OpenJPEG.
QStringList MessagePictureFilters();

// Reads a picture file: JPEG 2000 (".jp2" file or bare codestream, told by its first bytes) through
// OpenJPEG, every other format through QImage. A null image when it cannot be read.
QImage LoadMessagePicture(const QString &path);
// Decodes JPEG 2000 bytes; a null image for anything else or a broken file.
QImage DecodeJpeg2000(const QByteArray &bytes);
