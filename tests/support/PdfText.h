#pragma once

#include <QString>

enum class PdfLayout {
    Physical, // as the page places it: the columns of a row stay on one line
    Reading,  // in reading order
};

// The text of a PDF file as pdftotext reads it.
QString PdfText(const QString &path, PdfLayout layout = PdfLayout::Physical);
