#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// Windows-1252, the single-byte text of the files exchanged with Windows programs.
QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);
// True when every character of the text has a Windows-1252 byte.
bool FitsCp1252(const QString &text);

// Reads a Windows-1252 text file into lines (CRLF, LF or CR). Returns false when it cannot be read.
bool ReadCp1252Lines(const QString &path, QStringList &lines);
// Writes lines as Windows-1252 text with CRLF under a temporary name and renames it into place,
// so a failure never leaves half a file. ownerOnly restricts the file to its owner (secrets).
bool WriteCp1252Lines(const QString &path, const QStringList &lines, bool ownerOnly = false);
// Writes bytes the same way.
bool WriteFileAtomic(const QString &path, const QByteArray &bytes, bool ownerOnly = false);
// Commits a QSaveFile only when everything written reached the file; otherwise the old file stays.
// These writers leave errno as the failed step set it (a full disk, a refused folder).
bool CommitSaveFile(QSaveFile &file);
// Drops what was written and answers false, errno kept.
bool CancelSaveFile(QSaveFile &file);
