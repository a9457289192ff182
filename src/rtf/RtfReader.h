#pragma once

#include <QByteArray>

class QTextDocument;

// Replaces the document's content with the rich text: paragraphs with alignment, bold, italic,
// underline, colours, fonts, sizes and tables. Pictures, objects, fields' instructions, headers,
// footers, footnotes and all other destinations are skipped, never executed or fetched.
// Broken input (truncated, unbalanced, deeply nested, binary) yields the text that could be read.
// Bytes that are no rich text at all are taken as Windows-1252 plain text.
void RtfToDocument(const QByteArray &rtf, QTextDocument &document);

// True when the bytes begin like a rich-text file.
bool LooksLikeRtf(const QByteArray &bytes);
