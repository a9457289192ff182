#pragma once

#include "RtfWriter.h"

#include <QString>

class QTextDocument;

// Saves as rich text under a temporary name renamed into place. False when it cannot be written.
bool SaveRtfFile(const QString &path, const QTextDocument &document);
bool SaveRtfFile(const QString &path, const QList<RtfLine> &lines, const QFont &font);

// Loads a rich-text file into the document. False, with the document unchanged, when the file
// cannot be read.
bool LoadRtfFile(const QString &path, QTextDocument &document);
