/*
 * Helpers shared by the rich-text tests. They load fixture bytes, read rich text into fresh
 * documents, and look up block texts, formats, alignment, tables and cell text. Lookups use one
 * case-sensitive search from the start of the document, so they see only the first occurrence. A
 * text that is missing fails the current test but still returns, and callers then fall back to an
 * empty format or alignment.
 */
#include "RtfTestSupport.h"

#include "RtfReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

QByteArray Fixture(const QString &name)
{
    // RTF_FIXTURES must expand to a string literal, because it is joined to "/" inside
    // QStringLiteral.
    QFile file(QStringLiteral(RTF_FIXTURES "/") + name);
    // EXPECT rather than ASSERT: a file that cannot be opened fails the test, and readAll then
    // returns empty bytes for the caller to work with.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

std::unique_ptr<QTextDocument> ReadRtf(const QByteArray &rtf)
{
    auto document = std::make_unique<QTextDocument>();
    RtfToDocument(rtf, *document);
    return document;
}

QStringList BlockTexts(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

static QTextCursor Find(const QTextDocument &document, const QString &text)
{
    const QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    EXPECT_FALSE(found.isNull()) << "not found: " << text.toStdString();
    return found;
}

QTextCharFormat FormatOf(const QTextDocument &document, const QString &text)
{
    QTextCursor cursor = Find(document, text);
    if (cursor.isNull())
        return {};
    // Setting the position drops the selection. charFormat gives the format of the character
    // before the cursor, so one past the match start gives the first matched character.
    cursor.setPosition(cursor.selectionStart() + 1);
    return cursor.charFormat();
}

Qt::Alignment AlignmentOf(const QTextDocument &document, const QString &text)
{
    const QTextCursor cursor = Find(document, text);
    return cursor.isNull() ? Qt::Alignment() : cursor.blockFormat().alignment();
}

QTextTable *FirstTable(const QTextDocument &document)
{
    // Only direct children of the root frame are searched, so a table inside another frame or cell
    // is not returned.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

QString CellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    // selectedText separates a cell's paragraphs with U+2029, which becomes '\n' here.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString WithoutSpace(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

QString ForegroundName(const QTextCharFormat &format)
{
    // An unset foreground has no brush style and reads as "none". A set one gives name() as
    // lowercase "#rrggbb".
    if (format.foreground().style() == Qt::NoBrush)
        return QStringLiteral("none");
    return format.foreground().color().name();
}

void ExpectFormats(const QTextDocument &document, const std::vector<ExpectedFormat> &cases)
{
    for (const ExpectedFormat &c : cases) {
        const QTextCharFormat f = FormatOf(document, c.text);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold) << c.text.toStdString();
        EXPECT_EQ(f.fontItalic(), c.italic) << c.text.toStdString();
        EXPECT_EQ(f.fontUnderline(), c.underline) << c.text.toStdString();
        EXPECT_EQ(ForegroundName(f), c.color) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.points) << c.text.toStdString();
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList("Arial")) << c.text.toStdString();
    }
}
