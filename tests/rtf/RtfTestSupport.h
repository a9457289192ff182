#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextDocument>

#include <memory>
#include <vector>

class QTextTable;

// Bytes of a file below tests/rtf/fixtures.
QByteArray Fixture(const QString &name);

// A fresh document read from the rich text.
std::unique_ptr<QTextDocument> ReadRtf(const QByteArray &rtf);

// Texts of all blocks in document order, table cells included.
QStringList BlockTexts(const QTextDocument &document);

// The format of the first character of the first occurrence of the text; fails the test
// when the text is not in the document.
QTextCharFormat FormatOf(const QTextDocument &document, const QString &text);

// The alignment of the block that holds the text.
Qt::Alignment AlignmentOf(const QTextDocument &document, const QString &text);

// The first table of the document, or nullptr.
QTextTable *FirstTable(const QTextDocument &document);

// The text of one table cell, its paragraphs joined by '\n'.
QString CellText(QTextTable *table, int row, int column);

// The text without any white space, to compare texts whose paragraph layout may differ.
QString WithoutSpace(const QString &text);

QString ForegroundName(const QTextCharFormat &format);

// The expected character format of a text of a document.
struct ExpectedFormat {
    QString text;
    bool bold, italic, underline;
    QString color;
    double points;
};

// Checks each text's format, Arial throughout.
void ExpectFormats(const QTextDocument &document, const std::vector<ExpectedFormat> &cases);
