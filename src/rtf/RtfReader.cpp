/*
 * Turns rich text into a QTextDocument in one pass over the tokenizer's output. RtfParser keeps
 * the current group's destination and its character and paragraph properties in m_state. It pushes
 * a copy at each opening brace and restores it at the matching close, so properties set inside a
 * group end with it. Body text is buffered in m_pending while its properties stay the same, then
 * handed to the builder as one run; each paragraph, cell and row end flushes that buffer first, so
 * runs land in the right paragraph. The font and colour tables fill m_fonts and m_colors, which
 * charFormat later uses to resolve \f and \cf numbers.
 */
#include "RtfReader.h"

#include "RtfDocumentBuilder.h"
#include "RtfTokenizer.h"
#include "TextFiles.h"

#include <QHash>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// Deeper groups are skipped whole; real documents stay far below.
constexpr int kMaxGroupDepth = 200;
// 24 half points is the size before any \fs, after \plain, and for \fs without a parameter: 12
// points once charFormat halves it.
constexpr int kDefaultHalfPoints = 24;
constexpr int kMaxFallbackSkip = 16;

// Where the current group's characters go: Body text to the builder, FontTable names and
// ColorTable semicolons to the tables, and Skip nowhere.
enum class Destination { Body, Skip, FontTable, ColorTable };

// Compared as a whole to decide whether a new run must start; \plain resets it to these defaults.
struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    int font = -1; // -1: the document's default font
    int halfPoints = kDefaultHalfPoints;
    // Index into m_colors; 0 is the automatic colour, which charFormat leaves unset.
    int color = 0;

    bool operator==(const CharProps &) const = default;
};

// Reset by \pard; inTable makes \par end a paragraph of a table cell instead of a body paragraph.
struct ParaProps
{
    Qt::Alignment alignment = Qt::AlignLeft;
    bool inTable = false;
};

// Everything a group restores when it closes, including the destination, so a destination set in a
// group also covers the groups nested in it.
struct GroupState
{
    Destination destination = Destination::Body;
    CharProps chars;
    ParaProps para;
    int fallbackLength = 1; // \ucN
};

enum class Word {
    Par, Line, Tab, Text, Page, Plain, Bold, Italic, Underline, UnderlineNone, Hidden, Color,
    FontSize, Font, Pard, Left, Center, Right, Justify, InTable, TableLevel, Cell, NestedCell,
    Row, RowDefinition, CellEdge, MergeFirst, MergeContinued, Unicode, FallbackLength,
    DefaultFont, Red, Green, Blue, FontTable, ColorTable, SkipDestination,
};

struct WordInfo
{
    Word word;
    char16_t text = 0; // Word::Text: the character it stands for
};

// Built once on first use; the keys view string literals, so a lookup with the token's view needs
// no copy. controlWord ignores any word absent here.
const std::unordered_map<std::string_view, WordInfo> &Words()
{
    static const std::unordered_map<std::string_view, WordInfo> words = [] {
        std::unordered_map<std::string_view, WordInfo> map = {
            {"par", {Word::Par}}, {"line", {Word::Line}}, {"tab", {Word::Tab}},
            {"page", {Word::Page}}, {"sect", {Word::Page}},
            {"emdash", {Word::Text, 0x2014}}, {"endash", {Word::Text, 0x2013}},
            {"emspace", {Word::Text, 0x2003}}, {"enspace", {Word::Text, 0x2002}},
            {"qmspace", {Word::Text, 0x2005}}, {"bullet", {Word::Text, 0x2022}},
            {"lquote", {Word::Text, 0x2018}}, {"rquote", {Word::Text, 0x2019}},
            {"ldblquote", {Word::Text, 0x201C}}, {"rdblquote", {Word::Text, 0x201D}},
            {"plain", {Word::Plain}}, {"b", {Word::Bold}}, {"i", {Word::Italic}},
            {"ulnone", {Word::UnderlineNone}}, {"v", {Word::Hidden}}, {"cf", {Word::Color}},
            {"fs", {Word::FontSize}}, {"f", {Word::Font}}, {"pard", {Word::Pard}},
            {"ql", {Word::Left}}, {"qc", {Word::Center}}, {"qr", {Word::Right}}, {"qj", {Word::Justify}},
            {"intbl", {Word::InTable}}, {"itap", {Word::TableLevel}}, {"cell", {Word::Cell}},
            {"nestcell", {Word::NestedCell}}, {"row", {Word::Row}}, {"trowd", {Word::RowDefinition}},
            {"cellx", {Word::CellEdge}}, {"clvmgf", {Word::MergeFirst}}, {"clvmrg", {Word::MergeContinued}},
            {"u", {Word::Unicode}}, {"uc", {Word::FallbackLength}}, {"deff", {Word::DefaultFont}},
            {"red", {Word::Red}}, {"green", {Word::Green}}, {"blue", {Word::Blue}},
            {"fonttbl", {Word::FontTable}}, {"colortbl", {Word::ColorTable}},
        };
        // Every underline style maps to plain underline, since CharProps has a single flag.
        for (const char *underline : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave",
                                      "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd",
                                      "ulthldash", "ululdbwave", "ulw", "ulwave"})
            map.insert({underline, {Word::Underline}});
        // Destinations whose content is no body text: tables of the document, pictures, objects,
        // field instructions, headers, footers, notes, shapes and meta data.
        for (const char *skip : {"stylesheet", "info", "pict", "object", "objdata", "objclass",
                                 "objname", "result", "shp", "shpinst", "shprslt", "shppict",
                                 "nonshppict", "header", "headerl", "headerr", "headerf", "footer",
                                 "footerl", "footerr", "footerf", "footnote", "annotation", "atnid",
                                 "atnauthor", "atndate", "atnref", "atnicn", "atrfstart", "atrfend",
                                 "fldinst", "xe", "tc", "txe", "rxe", "bkmkstart", "bkmkend",
                                 "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
                                 "themedata", "colorschememapping", "datastore", "latentstyles",
                                 "xmlnstbl", "filetbl", "userprops", "docvar", "template", "ftnsep",
                                 "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "falt",
                                 "panose", "pgdsctbl", "mmathPr", "wgrffmtfilter", "pn", "pnseclvl",
                                 "pntxta", "pntxtb", "listpicture", "fchars", "lchars",
                                 "protusertbl", "passwordhash", "upr", "macpict", "sp", "sn", "sv",
                                 "blipuid", "picprop", "formfield", "datafield", "private", "field_inst"})
            map.insert({skip, {Word::SkipDestination}});
        return map;
    }();
    return words;
}

// Maps a byte to its Windows-1252 character through a table decoded once from all 256 byte values.
QChar Cp1252Char(unsigned char byte)
{
    static const QString table = [] {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        return FromCp1252(all);
    }();
    return table.at(byte);
}

// Colour components outside 0..255 are pinned to the range, e.g. \red300 gives 255.
int ClampColor(int value)
{
    return qBound(0, value, 255);
}

// Used once per input: run drives the whole conversion and ends with the builder's finish.
class RtfParser
{
public:
    RtfParser(QByteArrayView input, RtfDocumentBuilder &builder) : m_tokens(input), m_builder(builder) {}

    void run()
    {
        // Stops at the end of the input or when the outermost group closes (see closeGroup).
        while (!m_done) {
            const RtfToken token = m_tokens.next();
            switch (token.kind) {
            case RtfToken::End:
                m_done = true;
                break;
            case RtfToken::GroupOpen:
                openGroup();
                break;
            case RtfToken::GroupClose:
                closeGroup();
                break;
            case RtfToken::ControlWord:
                // The data after \binN is raw bytes and is stepped over before anything else, even
                // inside skipped groups, so none of it becomes tokens.
                if (token.word == "bin")
                    m_tokens.skipBytes(token.parameter);
                else if (!skipFallback())
                    controlWord(token);
                break;
            case RtfToken::ControlSymbol:
                if (!skipFallback())
                    controlSymbol(token.symbol);
                break;
            case RtfToken::Byte:
                // Each byte, plain or from \'hh, stands for one Windows-1252 character.
                if (!skipFallback())
                    character(Cp1252Char(token.byte));
                break;
            }
        }
        // Buffered text and the last open paragraph, cell or row are still written when the input
        // ends without \par or a closing brace.
        flushText();
        m_builder.finish(m_state.para.alignment, markFormat(), m_state.para.inTable);
    }

private:
    // True inside a destination to drop or inside groups nested too deep; controlWord and
    // controlSymbol then ignore everything.
    bool skipping() const { return m_overflow > 0 || m_state.destination == Destination::Skip; }

    // After \uN the next characters are the fallback for readers without Unicode; a control
    // word or symbol counts as one character, a brace ends the fallback.
    bool skipFallback()
    {
        if (m_fallbackLeft <= 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    void openGroup()
    {
        // A brace ends any pending fallback.
        m_fallbackLeft = 0;
        // Past kMaxGroupDepth only a counter grows and no state is pushed; while the counter is
        // positive, all text and words are ignored.
        if (m_overflow > 0 || m_stack.size() >= kMaxGroupDepth) {
            ++m_overflow;
            return;
        }
        // Pushes the parent's state; m_state itself continues unchanged into the new group.
        m_stack.append(m_state);
    }

    void closeGroup()
    {
        m_fallbackLeft = 0;
        // Closes one of the groups that were only counted, leaving m_state untouched.
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        // The last font entry may end with its brace instead of a semicolon.
        if (m_state.destination == Destination::FontTable)
            commitFont();
        // A close with no open group means unbalanced input, and parsing stops there.
        if (m_stack.isEmpty()) {
            m_done = true;
            return;
        }
        m_state = m_stack.takeLast();
        if (m_stack.isEmpty())
            m_done = true; // the document's own group is closed; what follows is no content
    }

    void controlWord(const RtfToken &token)
    {
        if (skipping())
            return;
        const auto &words = Words();
        // Words are matched case-sensitively by their letters alone; the parameter travels
        // separately in the token.
        const auto it = words.find(std::string_view(token.word.data(), size_t(token.word.size())));
        if (it == words.end())
            return;
        const WordInfo &info = it->second;
        // A known destination to skip takes effect in any destination, and only up to the end of
        // its group.
        if (info.word == Word::SkipDestination) {
            m_state.destination = Destination::Skip;
            return;
        }
        switch (m_state.destination) {
        case Destination::Body:
            bodyWord(info, token);
            break;
        case Destination::FontTable:
            fontTableWord(info.word, token.parameter);
            break;
        case Destination::ColorTable:
            colorTableWord(info.word, token.parameter);
            break;
        case Destination::Skip:
            break;
        }
    }

    void bodyWord(const WordInfo &info, const RtfToken &token)
    {
        // A toggle with no parameter or a non-zero one switches on: \b and \b1 set bold, and \b0
        // clears it.
        const bool on = !token.hasParameter || token.parameter != 0;
        CharProps &chars = m_state.chars;
        ParaProps &para = m_state.para;
        switch (info.word) {
        case Word::Par: endParagraph(); break;
        // U+2028 keeps the break inside the paragraph, the same character the writer turns back
        // into \line.
        case Word::Line: character(QChar(0x2028)); break;
        case Word::Tab: character(QLatin1Char('\t')); break;
        case Word::Text: character(QChar(info.text)); break;
        case Word::Page: pageBreak(); break;
        case Word::Plain: chars = CharProps(); break;
        case Word::Bold: chars.bold = on; break;
        case Word::Italic: chars.italic = on; break;
        case Word::Underline: chars.underline = on; break;
        case Word::UnderlineNone: chars.underline = false; break;
        case Word::Hidden: chars.hidden = on; break;
        case Word::Color: chars.color = token.parameter; break;
        // Sizes are clamped to 2..3276 half points, and \fs without a parameter restores 24.
        case Word::FontSize: chars.halfPoints = token.hasParameter ? qBound(2, token.parameter, 3276) : kDefaultHalfPoints; break;
        // Stored as given; charFormat applies it only if the font table has that number.
        case Word::Font: chars.font = token.parameter; break;
        case Word::Pard: para = ParaProps(); break;
        case Word::Left: para.alignment = Qt::AlignLeft; break;
        case Word::Center: para.alignment = Qt::AlignHCenter; break;
        case Word::Right: para.alignment = Qt::AlignRight; break;
        case Word::Justify: para.alignment = Qt::AlignJustify; break;
        case Word::InTable: para.inTable = true; break;
        // \itap0 leaves the table, and any deeper level counts as a table paragraph.
        case Word::TableLevel: para.inTable = token.parameter > 0; break;
        case Word::Cell: endCell(); break;
        // A cell of a nested table becomes a paragraph of the enclosing table's cell.
        case Word::NestedCell: endParagraph(true); break;
        case Word::Row: endRow(); break;
        // Resets the merge flag so that one from the previous row's definition does not reach the
        // new row.
        case Word::RowDefinition: m_builder.beginRowDefinition(); m_merge = RtfDocumentBuilder::VerticalMerge::None; break;
        // Each \cellx consumes the merge flag given before it, so \clvmgf or \clvmrg applies only
        // to that one cell.
        case Word::CellEdge: m_builder.defineCell(token.parameter, m_merge); m_merge = RtfDocumentBuilder::VerticalMerge::None; break;
        case Word::MergeFirst: m_merge = RtfDocumentBuilder::VerticalMerge::First; break;
        case Word::MergeContinued: m_merge = RtfDocumentBuilder::VerticalMerge::Continued; break;
        case Word::Unicode: unicodeCharacter(token); break;
        case Word::FallbackLength: m_state.fallbackLength = qBound(0, token.parameter, kMaxFallbackSkip); break;
        case Word::DefaultFont: m_defaultFont = token.parameter; break;
        // Only reached in Body; the table destination lasts until the group holding \fonttbl
        // closes, and it covers the nested group of each entry.
        case Word::FontTable: m_state.destination = Destination::FontTable; break;
        case Word::ColorTable: m_state.destination = Destination::ColorTable; break;
        default: break;
        }
    }

    void fontTableWord(Word word, int parameter)
    {
        if (word == Word::Font) {
            commitFont();
            m_fontNumber = parameter;
        } else if (word == Word::Unicode) {
            m_fontName += QChar(char16_t(parameter));
            m_fallbackLeft = m_state.fallbackLength;
        }
    }

    // Components collect until the semicolon that ends the entry, and m_colorGiven tells an entry
    // with values from an empty one.
    void colorTableWord(Word word, int parameter)
    {
        switch (word) {
        case Word::Red: m_red = ClampColor(parameter); m_colorGiven = true; break;
        case Word::Green: m_green = ClampColor(parameter); m_colorGiven = true; break;
        case Word::Blue: m_blue = ClampColor(parameter); m_colorGiven = true; break;
        default: break;
        }
    }

    void controlSymbol(char symbol)
    {
        if (skipping())
            return;
        switch (symbol) {
        case '*':
            m_state.destination = Destination::Skip; // an optional destination we do not know
            break;
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslashes are literal text.
            character(QLatin1Char(symbol));
            break;
        case '~':
            character(QChar(QChar::Nbsp));
            break;
        case '_':
            character(QChar(0x2011));
            break;
        default: // \- optional hyphen, \: index entry, \| formula and the rest: nothing to show
            break;
        }
    }

    void unicodeCharacter(const RtfToken &token)
    {
        // The fallback skip starts even when the character itself is rejected below.
        m_fallbackLeft = m_state.fallbackLength;
        if (!token.hasParameter)
            return;
        const int value = token.parameter < 0 ? token.parameter + 0x10000 : token.parameter;
        if (value >= 0 && value <= 0xFFFF)
            character(QChar(char16_t(value)));
    }

    void character(QChar c)
    {
        if (m_overflow > 0)
            return;
        switch (m_state.destination) {
        case Destination::Body:
            bodyCharacter(c);
            break;
        case Destination::FontTable:
            if (c == QLatin1Char(';'))
                commitFont();
            else
                m_fontName += c;
            break;
        case Destination::ColorTable:
            // Only the semicolon matters here: it appends the collected colour, so colour numbers
            // are entry positions counted from 0.
            if (c == QLatin1Char(';'))
                commitColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    void bodyCharacter(QChar c)
    {
        // Hidden text (\v) is dropped entirely.
        if (m_overflow > 0 || m_state.chars.hidden)
            return;
        const char16_t u = c.unicode();
        // Characters that would change the document's structure instead of its text.
        if ((u < 0x20 && u != u'\t') || u == 0xFDD0 || u == 0xFDD1 || u == QChar::ObjectReplacementCharacter)
            return;
        // A paragraph separator would split the block, so it becomes a line break inside the
        // paragraph.
        if (u == QChar::ParagraphSeparator)
            c = QChar(QChar::LineSeparator);
        // A change of properties closes the buffered run: plain text ab, then \b and c, gives the
        // runs ab and c.
        if (m_pending.isEmpty() || !(m_pendingChars == m_state.chars)) {
            flushText();
            m_pendingChars = m_state.chars;
        }
        m_pending += c;
    }

    void commitFont()
    {
        // Names are trimmed, and an entry with no number or an empty name is not recorded. A later
        // entry with the same number replaces the earlier one.
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty())
            m_fonts.insert(m_fontNumber, name);
        m_fontName.clear();
    }

    void commitColor()
    {
        // An entry without components, such as the leading ; of most tables, stays empty, so index
        // 0 is the automatic colour.
        if (m_colorGiven)
            m_colors.append(QColor(m_red, m_green, m_blue));
        else
            m_colors.append(std::nullopt);
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }

    // Builds the format of a run or paragraph mark. Weight, italic, underline and size are always
    // set. The family is set only when the font number, or \deff for -1, is in the table, and the
    // colour only when its entry has values.
    QTextCharFormat charFormat(const CharProps &props) const
    {
        QTextCharFormat format;
        format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(props.italic);
        format.setFontUnderline(props.underline);
        format.setFontPointSize(props.halfPoints / 2.0);
        const auto font = m_fonts.constFind(props.font < 0 ? m_defaultFont : props.font);
        if (font != m_fonts.constEnd())
            format.setFontFamilies({font.value()});
        if (props.color > 0 && props.color < m_colors.size() && m_colors.at(props.color))
            format.setForeground(*m_colors.at(props.color));
        return format;
    }

    // The mark uses the current properties, not those of the buffered run.
    QTextCharFormat markFormat() const { return charFormat(m_state.chars); }

    void flushText()
    {
        if (m_pending.isEmpty())
            return;
        m_builder.addRun(m_pending, charFormat(m_pendingChars));
        m_pending.clear();
    }

    // forceTable comes from \nestcell, so a nested cell ends as a table paragraph even without
    // \intbl.
    void endParagraph(bool forceTable = false)
    {
        flushText();
        m_builder.endParagraph(m_state.para.alignment, markFormat(), forceTable || m_state.para.inTable);
    }

    void endCell()
    {
        flushText();
        m_builder.endCell(m_state.para.alignment, markFormat());
    }

    // The text is flushed first so that hasOpenParagraph sees the last run.
    void endRow()
    {
        flushText();
        if (m_builder.hasOpenParagraph())
            endCell(); // text between the last \cell and \row
        m_builder.endRow();
    }

    // A page or section break ends a paragraph that has text, and adds no empty one.
    void pageBreak()
    {
        flushText();
        if (m_builder.hasOpenParagraph())
            endParagraph();
    }

    RtfTokenizer m_tokens;
    RtfDocumentBuilder &m_builder;
    bool m_done = false;
    GroupState m_state;
    QList<GroupState> m_stack;
    // Number of groups opened past kMaxGroupDepth and not yet closed.
    int m_overflow = 0;
    int m_fallbackLeft = 0;

    // Text of the current run; all of it has the properties in m_pendingChars.
    QString m_pending;
    CharProps m_pendingChars;

    // Set by \deff and used for characters whose font number is unset (-1).
    int m_defaultFont = 0;
    QHash<int, QString> m_fonts;
    int m_fontNumber = -1;
    QString m_fontName;
    // One entry per semicolon in the colour table, empty for entries without components.
    QList<std::optional<QColor>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;
    // Merge flag for the next \cellx.
    RtfDocumentBuilder::VerticalMerge m_merge = RtfDocumentBuilder::VerticalMerge::None;
};

// Used for input without the rich-text signature: line ends become \n, other control characters
// except tab are removed, and the result is set as plain text.
void PlainTextToDocument(const QByteArray &bytes, QTextDocument &document)
{
    QString text = FromCp1252(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    document.setPlainText(text);
}

} // namespace

// Leading whitespace is skipped, so a file that begins with a line end and then {\rtf1 still
// counts; the match is case-sensitive.
bool LooksLikeRtf(const QByteArray &bytes)
{
    qsizetype start = 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes.at(start))))
        ++start;
    return QByteArrayView(bytes).sliced(start).startsWith("{\\rtf");
}

void RtfToDocument(const QByteArray &rtf, QTextDocument &document)
{
    // Cleared first, so both paths only append.
    document.clear();
    if (!LooksLikeRtf(rtf)) {
        PlainTextToDocument(rtf, document);
        return;
    }
    // Loading is no edit the user could undo, and views lay the document out once at the end.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor batch(&document);
    batch.beginEditBlock();
    RtfDocumentBuilder builder(document);
    // LooksLikeRtf found the brace right after the leading whitespace, so start points at it and
    // the outermost group is the first one opened.
    const qsizetype start = rtf.indexOf('{');
    RtfParser(QByteArrayView(rtf).sliced(start), builder).run();
    batch.endEditBlock();
    // Restores the caller's undo setting.
    document.setUndoRedoEnabled(undo);
}
