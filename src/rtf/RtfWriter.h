#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QTextDocument;

// One line of a protocol: its text, colour and weight; the font is the protocol's.
struct RtfLine
{
    QString text;
    QColor color = Qt::black;
    bool bold = false;
};

// The document as rich text that word processors open: Windows-1252 with \uN? beyond it,
// font and colour tables, paragraphs with alignment, bold, italic, underline, colours,
// font sizes and tables. Pictures are left out.
QByteArray DocumentToRtf(const QTextDocument &document);

// Appends each line as a paragraph of its own at the end of the document.
void AppendRtfLines(QTextDocument &document, const QList<RtfLine> &lines, const QFont &font);

// The lines as rich text, one paragraph each.
QByteArray LinesToRtf(const QList<RtfLine> &lines, const QFont &font);
