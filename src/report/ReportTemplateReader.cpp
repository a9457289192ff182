/*
 * Reads report templates from XML into a ReportTemplate and writes them back as XML. Reader walks
 * the document in a single pass with one QXmlStreamReader. read checks the <report> root, then
 * readPage, readBand and readObject descend element by element. Each of them first rejects unknown
 * attributes, then turns attributes into values or their fallbacks. Every problem throws AppError
 * naming the file and the current line. Writer builds the text again and leaves out most
 * attributes whose value equals the fallback Reader would use. ReadReportTemplate and
 * WriteReportTemplate put file access around the parsing and the XML text.
 */
#include "ReportTemplateReader.h"

#include "Errors.h"
#include "ReportExpression.h"
#include "TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>
#include <QXmlStreamReader>

namespace {

// Font attributes are allowed on the report, pages, bands and text objects; each element adds its
// own names to these lists before calling checkAttributes.
const QStringList kFontAttributes = {QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("bold"),
                                     QStringLiteral("italic"), QStringLiteral("underline")};
// Used by plain bands and tables. Groups build their own list, without height and visible.
const QStringList kBandAttributes = {QStringLiteral("name"), QStringLiteral("height"), QStringLiteral("visible")};
// readObjectBasics reads color and linewidth for every object kind. A kind whose list leaves them
// out therefore always gets the defaults.
const QStringList kObjectAttributes = {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                                       QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("visible"),
                                       QStringLiteral("anchor")};

struct BandElement {
    const char *tag;
    ReportBandKind kind;
};
// One table serves both directions: BandKindOf maps tags to kinds when reading, and BandTag maps
// kinds to tags when writing and in messages. Tags match case-sensitively.
const BandElement kBandElements[] = {
    {"reporttitle", ReportBandKind::ReportTitle}, {"pageheader", ReportBandKind::PageHeader},
    {"columnheader", ReportBandKind::ColumnHeader}, {"data", ReportBandKind::Data},
    {"group", ReportBandKind::Group}, {"header", ReportBandKind::Header},
    {"footer", ReportBandKind::Footer}, {"table", ReportBandKind::Table},
    {"summary", ReportBandKind::Summary}, {"pagefooter", ReportBandKind::PageFooter},
};

QString BandTag(ReportBandKind kind)
{
    for (const BandElement &e : kBandElements)
        if (e.kind == kind)
            return QString::fromLatin1(e.tag);
    // Every ReportBandKind has an entry, so this is reached only for a value outside the enum's
    // list.
    return QString();
}

bool BandKindOf(const QString &tag, ReportBandKind &kind)
{
    for (const BandElement &e : kBandElements)
        if (tag == QLatin1String(e.tag)) {
            kind = e.kind;
            return true;
        }
    return false;
}

// Body kinds may appear several times on a page or in a data band; every other kind is limited to
// one there.
bool IsBody(ReportBandKind kind)
{
    return kind == ReportBandKind::Data || kind == ReportBandKind::Group || kind == ReportBandKind::Table;
}

// Trims every line and drops leading and trailing blank lines but keeps inner blank lines. For
// example, "\n   Sum [x]\n\n   total\n  " becomes "Sum [x]\n\ntotal", so the XML file's
// indentation never reaches the printed text.
QString ContentLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// readBand counts the open band levels. With 32 levels already open, the next nested band fails,
// so at most 32 levels are read.
constexpr int kMaxBandDepth = 32;

// Reads one file's elements; every complaint names the file and the line.
class Reader
{
public:
    Reader(const QByteArray &xml, const QString &fileName) : m_xml(xml), m_file(fileName) {}

    ReportTemplate read()
    {
        ReportTemplate report;
        report.fileName = m_file;
        // Skips the prolog, such as the XML declaration and comments, up to the first start
        // element.
        while (!m_xml.atEnd() && !m_xml.isStartElement())
            m_xml.readNext();
        // With no start element, the file is empty or not XML at all. It is reported as "not a
        // template" rather than as an error inside a template.
        if (m_xml.hasError() || !m_xml.isStartElement())
            notATemplate(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("leere Datei"));
        if (m_xml.name() != QLatin1String("report"))
            notATemplate(QStringLiteral("Wurzelelement <%1> statt <report>").arg(m_xml.name()));
        // The root takes only a title and font attributes, and its font becomes the outermost
        // level of font inheritance.
        checkAttributes(QStringList{QStringLiteral("title")} + kFontAttributes);
        report.title = attr(QStringLiteral("title"));
        report.font = fontSpec();
        // Only <page> children are allowed under <report>, and at least one must appear.
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("page"))
                fail(QStringLiteral("<page> erwartet statt <%1>").arg(m_xml.name()));
            report.pages.push_back(readPage());
        }
        if (report.pages.empty())
            fail(QStringLiteral("die Vorlage hat keine <page>"));
        return report;
    }

private:
    // For files that are not template XML at all; fail covers well-formed templates with a wrong
    // detail. Both always throw, so callers continue only on success.
    [[noreturn]] void notATemplate(const QString &why)
    {
        throw AppError(QStringLiteral("Die Datei \"%1\" ist keine Berichtsvorlage dieses Programms (Zeile %2: %3).")
                           .arg(m_file).arg(m_xml.lineNumber()).arg(why));
    }
    [[noreturn]] void fail(const QString &why)
    {
        throw AppError(QStringLiteral("Fehler in der Berichtsvorlage \"%1\", Zeile %2: %3")
                           .arg(m_file).arg(m_xml.lineNumber()).arg(why));
    }

    // Moves to the next child element of the current one; false at its end.
    bool nextChild()
    {
        // Comments and processing instructions are skipped, and whitespace between elements is
        // ignored; other text is an error. On false, the reader stands on the parent's end element
        // or at the end of the document, so the caller's own loop ends there as well.
        for (;;) {
            m_xml.readNext();
            if (m_xml.hasError())
                notATemplate(m_xml.errorString());
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement() || m_xml.atEnd())
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                fail(QStringLiteral("Text \"%1\" außerhalb von <text>").arg(m_xml.text().trimmed()));
        }
    }

    // Any attribute not in allowed fails, so a misspelled name is reported instead of silently
    // ignored. Names compare case-sensitively.
    void checkAttributes(const QStringList &allowed)
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes())
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("unbekanntes Attribut \"%1\" bei <%2>").arg(a.name(), m_xml.name()));
    }

    bool has(const QString &name) const { return m_xml.attributes().hasAttribute(name); }
    QString attr(const QString &name) const { return m_xml.attributes().value(name).toString(); }

    // A missing attribute gives fallback. A present one must parse, and an empty value fails.
    double number(const QString &name, double fallback)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        // Accepts a decimal comma: "2,5" reads as 2.5.
        const double value = attr(name).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" ist keine Zahl (Attribut %2)").arg(attr(name), name));
        return value;
    }

    // Accepts yes/ja/true/1 and no/nein/false/0 in any case. Anything else, including an empty
    // value, fails.
    bool truth(const QString &name, bool fallback)
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("yes") || v == QLatin1String("ja") || v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("no") || v == QLatin1String("nein") || v == QLatin1String("false") || v == QLatin1String("0"))
            return false;
        fail(QStringLiteral("\"%1\" ist kein Wahrheitswert (Attribut %2, yes oder no)").arg(attr(name), name));
    }

    // QColor::fromString accepts colour names and hex forms such as "#rrggbb"; an invalid result
    // fails.
    QColor color(const QString &name, const QColor &fallback)
    {
        if (!has(name))
            return fallback;
        const QColor c = QColor::fromString(attr(name).trimmed());
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" ist keine Farbe (Attribut %2)").arg(attr(name), name));
        return c;
    }

    // Only attributes that are present become set parts. An absent bold stays unset and inherits
    // through merged, while bold="no" sets it to false and overrides the outer level.
    ReportFontSpec fontSpec()
    {
        ReportFontSpec spec;
        if (has(QStringLiteral("font")))
            spec.family = attr(QStringLiteral("font")).trimmed();
        if (has(QStringLiteral("size"))) {
            // The fallback 10 is never used here, since the attribute is known to exist; a size of
            // 0 or below fails.
            spec.size = number(QStringLiteral("size"), 10);
            if (*spec.size <= 0)
                fail(QStringLiteral("Schriftgröße muss größer als 0 sein"));
        }
        if (has(QStringLiteral("bold")))
            spec.bold = truth(QStringLiteral("bold"), false);
        if (has(QStringLiteral("italic")))
            spec.italic = truth(QStringLiteral("italic"), false);
        if (has(QStringLiteral("underline")))
            spec.underline = truth(QStringLiteral("underline"), false);
        return spec;
    }

    // ReportExpr::parse serves only as a check here: its result is dropped, parse errors become
    // fail messages with file and line, and the trimmed source text is stored.
    QString expression(const QString &name)
    {
        const QString text = attr(name).trimmed();
        try {
            ReportExpr::parse(text);
        } catch (const ReportExprError &e) {
            fail(e.message());
        }
        return text;
    }

    // Same check for literal text with [expression] placeholders; the text is stored as given,
    // without trimming.
    QString placeholders(const QString &text)
    {
        try {
            ReportText::parse(text);
        } catch (const ReportExprError &e) {
            fail(e.message());
        }
        return text;
    }

    // An empty value means A4. Otherwise Qt's page size keys are tried first, case-insensitively
    // (for example "a4"), skipping Custom. Failing that, the value must be width x height in
    // millimetres: "100x150" gives a 100 × 150 mm custom size.
    QPageSize paper()
    {
        const QString text = attr(QStringLiteral("paper")).trimmed();
        if (text.isEmpty())
            return QPageSize(QPageSize::A4);
        for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
            const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
            if (sizeId != QPageSize::Custom && QPageSize::key(sizeId).compare(text, Qt::CaseInsensitive) == 0)
                return QPageSize(sizeId);
        }
        const QStringList wh = text.toLower().split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const double w = wh.value(0).toDouble(&okW);
        const double h = wh.value(1).toDouble(&okH);
        // Rejects more or fewer than two parts, non-numbers, and zero or negative sides, so "100x"
        // and "0x50" both fail.
        if (wh.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
            fail(QStringLiteral("unbekanntes Papierformat \"%1\"").arg(text));
        return QPageSize(QSizeF(w, h), QPageSize::Millimeter);
    }

    QMarginsF margins()
    {
        if (!has(QStringLiteral("margins")))
            return QMarginsF(10, 10, 10, 10);
        // Commas and spaces both separate values. "5" gives 5 mm on every side; "10,15,10,20"
        // gives left 10, top 15, right 10 and bottom 20.
        const QStringList parts = attr(QStringLiteral("margins")).simplified().replace(QLatin1Char(','), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<double> values;
        for (const QString &p : parts) {
            bool ok = false;
            values << p.toDouble(&ok);
            // A negative or non-numeric value fails at once; a count other than 1 or 4 fails after
            // the loop.
            if (!ok || values.last() < 0)
                fail(QStringLiteral("Ränder \"%1\": eine Zahl oder vier Zahlen (links oben rechts unten)").arg(attr(QStringLiteral("margins"))));
        }
        if (values.size() == 1)
            return QMarginsF(values[0], values[0], values[0], values[0]);
        if (values.size() != 4)
            fail(QStringLiteral("Ränder \"%1\": eine Zahl oder vier Zahlen (links oben rechts unten)").arg(attr(QStringLiteral("margins"))));
        return QMarginsF(values[0], values[1], values[2], values[3]);
    }

    ReportPage readPage()
    {
        checkAttributes(QStringList{QStringLiteral("name"), QStringLiteral("paper"), QStringLiteral("orientation"),
                                    QStringLiteral("margins")} + kFontAttributes);
        ReportPage page;
        // A missing name gives "Page1", while a name present but empty stays empty.
        page.name = has(QStringLiteral("name")) ? attr(QStringLiteral("name")) : QStringLiteral("Page1");
        page.pageSize = paper();
        // A missing or empty orientation means portrait; the words compare case-insensitively.
        const QString orientation = attr(QStringLiteral("orientation")).trimmed().toLower();
        if (orientation == QLatin1String("landscape"))
            page.orientation = QPageLayout::Landscape;
        else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
            fail(QStringLiteral("Ausrichtung \"%1\": portrait oder landscape").arg(orientation));
        page.margins = margins();
        page.font = fontSpec();
        // Records each band kind read on this page, to enforce the once-per-page rule below.
        QSet<int> once;
        while (nextChild()) {
            ReportBandKind kind;
            // Header and footer bands belong only inside data or group bands, never directly on a
            // page.
            if (!BandKindOf(m_xml.name().toString(), kind) || kind == ReportBandKind::Header || kind == ReportBandKind::Footer)
                fail(QStringLiteral("<%1> gehört nicht auf eine Seite").arg(m_xml.name()));
            // Data, group and table may repeat, but a second <pageheader>, for example, fails.
            if (!IsBody(kind) && once.contains(static_cast<int>(kind)))
                fail(QStringLiteral("<%1> darf nur einmal je Seite stehen").arg(m_xml.name()));
            once.insert(static_cast<int>(kind));
            page.bands.push_back(readBand(kind));
        }
        return page;
    }

    ReportBand readBand(ReportBandKind kind)
    {
        // Bands nest by recursion here and in the layout: a hostile file must not exhaust the stack.
        if (m_bandDepth >= kMaxBandDepth)
            fail(QStringLiteral("Bänder sind tiefer als %1 Ebenen geschachtelt").arg(kMaxBandDepth));
        // The scope guard lowers the depth on every exit, including when a nested read throws, so
        // the depth counts only the bands still open.
        ++m_bandDepth;
        const auto leave = qScopeGuard([this] { --m_bandDepth; });
        switch (kind) {
        case ReportBandKind::Group:
            return readGroup();
        case ReportBandKind::Table:
            return readTable();
        default:
            return readPlainBand(kind);
        }
    }

    ReportBand readPlainBand(ReportBandKind kind)
    {
        // repeat is allowed only on header bands, and dataset, newpage and continued only on data
        // bands. Elsewhere checkAttributes has already rejected them, so the truth calls below
        // return their fallbacks.
        QStringList allowed = kBandAttributes + kFontAttributes;
        if (kind == ReportBandKind::Header)
            allowed << QStringLiteral("repeat");
        if (kind == ReportBandKind::Data)
            allowed << QStringLiteral("dataset") << QStringLiteral("newpage") << QStringLiteral("continued");
        checkAttributes(allowed);
        ReportBand band;
        band.kind = kind;
        readBandBasics(band);
        band.repeat = truth(QStringLiteral("repeat"), false);
        band.newPage = truth(QStringLiteral("newpage"), false);
        if (kind == ReportBandKind::Data) {
            band.dataset = attr(QStringLiteral("dataset")).trimmed();
            if (band.dataset.isEmpty())
                fail(QStringLiteral("<data> braucht das Attribut dataset"));
            // continued is checked like text with placeholders.
            band.continued = placeholders(attr(QStringLiteral("continued")).trimmed());
        }
        while (nextChild()) {
            ReportBandKind childKind;
            const QString tag = m_xml.name().toString();
            if (BandKindOf(tag, childKind)) {
                // Only data bands take child bands: nested bodies and at most one header and one
                // footer. Other plain bands hold objects only, and every tag that is not a band is
                // read as an object.
                if (kind != ReportBandKind::Data || !(IsBody(childKind) || childKind == ReportBandKind::Header || childKind == ReportBandKind::Footer))
                    fail(QStringLiteral("<%1> gehört nicht in <%2>").arg(tag, BandTag(kind)));
                // child() sees only the children read so far, which is enough to catch a second
                // header or footer.
                if (!IsBody(childKind) && band.child(childKind))
                    fail(QStringLiteral("<%1> darf nur einmal in <data> stehen").arg(tag));
                band.children.push_back(readBand(childKind));
            } else {
                band.objects.push_back(readObject(tag));
            }
        }
        return band;
    }

    // Shared by plain bands and tables. Height falls back to 5 mm, may be 0 and must not be
    // negative; visible is checked as an expression.
    void readBandBasics(ReportBand &band)
    {
        band.name = attr(QStringLiteral("name"));
        band.height = number(QStringLiteral("height"), 5);
        if (band.height < 0)
            fail(QStringLiteral("Höhe darf nicht negativ sein"));
        band.visible = expression(QStringLiteral("visible"));
        band.font = fontSpec();
    }

    // Groups take no height or visible attribute, so a group keeps the default height. condition
    // is required and is checked as an expression.
    ReportBand readGroup()
    {
        checkAttributes(QStringList{QStringLiteral("name"), QStringLiteral("condition"), QStringLiteral("newpage")} + kFontAttributes);
        ReportBand group;
        group.kind = ReportBandKind::Group;
        group.name = attr(QStringLiteral("name"));
        group.condition = expression(QStringLiteral("condition"));
        if (group.condition.isEmpty())
            fail(QStringLiteral("<group> braucht das Attribut condition"));
        group.newPage = truth(QStringLiteral("newpage"), false);
        group.font = fontSpec();
        // A group holds exactly one body, either a data band or a nested group. A second body
        // fails at once, and a missing body fails after the loop.
        int bodies = 0;
        while (nextChild()) {
            ReportBandKind kind;
            const QString tag = m_xml.name().toString();
            if (!BandKindOf(tag, kind) || !(kind == ReportBandKind::Data || kind == ReportBandKind::Group
                                            || kind == ReportBandKind::Header || kind == ReportBandKind::Footer))
                fail(QStringLiteral("<%1> gehört nicht in <group>").arg(tag));
            // Header and footer are limited to one each; the bodies are counted instead.
            if (kind == ReportBandKind::Data || kind == ReportBandKind::Group)
                ++bodies;
            else if (group.child(kind))
                fail(QStringLiteral("<%1> darf nur einmal in <group> stehen").arg(tag));
            if (bodies > 1)
                fail(QStringLiteral("<group> enthält genau ein <data> oder <group>"));
            group.children.push_back(readBand(kind));
        }
        if (bodies != 1)
            fail(QStringLiteral("<group> enthält genau ein <data> oder <group>"));
        return group;
    }

    // Columns are a table's only children, and each <column> must be an empty element.
    ReportBand readTable()
    {
        checkAttributes(kBandAttributes + kFontAttributes
                        + QStringList{QStringLiteral("dataset"), QStringLiteral("x"), QStringLiteral("width"), QStringLiteral("headerfill")});
        ReportBand table;
        table.kind = ReportBandKind::Table;
        readBandBasics(table);
        table.dataset = attr(QStringLiteral("dataset")).trimmed();
        if (table.dataset.isEmpty())
            fail(QStringLiteral("<table> braucht das Attribut dataset"));
        // x falls back to 0 and width to -1, the printable width from x on. headerfill falls back
        // to an invalid colour, meaning no fill.
        table.x = number(QStringLiteral("x"), 0);
        table.width = number(QStringLiteral("width"), -1);
        table.headerFill = color(QStringLiteral("headerfill"), QColor());
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("column"))
                fail(QStringLiteral("<column> erwartet statt <%1>").arg(m_xml.name()));
            checkAttributes({QStringLiteral("caption"), QStringLiteral("width"), QStringLiteral("field"), QStringLiteral("align")});
            ReportTableColumn column;
            column.caption = attr(QStringLiteral("caption"));
            column.width = number(QStringLiteral("width"), 0);
            column.field = attr(QStringLiteral("field"));
            column.align = horizontalAlign(Qt::AlignLeft);
            table.columns.push_back(column);
            skipToEnd();
        }
        return table;
    }

    // For elements that must stay empty: reads up to the element's end and fails on the first
    // child element.
    void skipToEnd()
    {
        if (nextChild())
            fail(QStringLiteral("<%1> darf hier nicht stehen").arg(m_xml.name()));
    }

    // Returns fallback only when align is absent. A present but empty or unknown value fails.
    Qt::Alignment horizontalAlign(Qt::Alignment fallback)
    {
        if (!has(QStringLiteral("align")))
            return fallback;
        const QString a = attr(QStringLiteral("align")).trimmed().toLower();
        if (a == QLatin1String("left"))
            return Qt::AlignLeft;
        if (a == QLatin1String("center"))
            return Qt::AlignHCenter;
        if (a == QLatin1String("right"))
            return Qt::AlignRight;
        fail(QStringLiteral("Ausrichtung \"%1\": left, center oder right").arg(a));
    }

    // An empty or missing valign means top.
    Qt::Alignment verticalAlign()
    {
        const QString a = attr(QStringLiteral("valign")).trimmed().toLower();
        if (a.isEmpty() || a == QLatin1String("top"))
            return Qt::AlignTop;
        if (a == QLatin1String("center"))
            return Qt::AlignVCenter;
        if (a == QLatin1String("bottom"))
            return Qt::AlignBottom;
        fail(QStringLiteral("Ausrichtung \"%1\": top, center oder bottom").arg(a));
    }

    // True for "bottom": the object follows the band's bottom edge when the band grows.
    bool anchor()
    {
        const QString a = attr(QStringLiteral("anchor")).trimmed().toLower();
        if (a.isEmpty() || a == QLatin1String("top"))
            return false;
        if (a == QLatin1String("bottom"))
            return true;
        fail(QStringLiteral("Verankerung \"%1\": top oder bottom").arg(a));
    }

    // Returns the sides in ltrb order, whatever order they were written in, and drops duplicates:
    // "bl" gives "lb" and "ll" gives "l". "all" gives all four sides, "none" gives none, and any
    // other letter fails.
    QString frame()
    {
        const QString f = attr(QStringLiteral("frame")).trimmed().toLower();
        if (f.isEmpty() || f == QLatin1String("none"))
            return QString();
        if (f == QLatin1String("all"))
            return QStringLiteral("ltrb");
        QString sides;
        for (QChar c : QStringLiteral("ltrb"))
            if (f.contains(c))
                sides += c;
        for (QChar c : f)
            if (!QStringLiteral("ltrb").contains(c))
                fail(QStringLiteral("Rahmen \"%1\": all, none oder Buchstaben aus ltrb").arg(f));
        return sides;
    }

    // The tag picks the object kind and its allowed attributes, and an unknown tag fails. Text
    // objects take their content from the element text; all other kinds must be empty elements.
    ReportObject readObject(const QString &tag)
    {
        ReportObject o;
        if (tag == QLatin1String("text")) {
            o.kind = ReportObjectKind::Text;
            checkAttributes(kObjectAttributes + kFontAttributes
                            + QStringList{QStringLiteral("format"), QStringLiteral("color"), QStringLiteral("fill"),
                                          QStringLiteral("fillexpr"), QStringLiteral("align"), QStringLiteral("valign"), QStringLiteral("wrap"),
                                          QStringLiteral("grow"), QStringLiteral("stretch"), QStringLiteral("frame"),
                                          QStringLiteral("framecolor"), QStringLiteral("linewidth")});
        } else if (tag == QLatin1String("line") || tag == QLatin1String("rect")) {
            o.kind = tag == QLatin1String("line") ? ReportObjectKind::Line : ReportObjectKind::Rect;
            checkAttributes(kObjectAttributes + QStringList{QStringLiteral("color"), QStringLiteral("fill"), QStringLiteral("linewidth")});
        } else if (tag == QLatin1String("picture")) {
            o.kind = ReportObjectKind::Picture;
            checkAttributes(kObjectAttributes + QStringList{QStringLiteral("file"), QStringLiteral("field"), QStringLiteral("keepaspect")});
        } else {
            fail(QStringLiteral("unbekanntes Element <%1>").arg(tag));
        }
        readObjectBasics(o);
        if (o.kind == ReportObjectKind::Text) {
            readTextAttributes(o);
            // With ErrorOnUnexpectedElement, any child element inside <text> stops reading and
            // sets that error. That case is reported as a template error before any other stream
            // error is reported as "not a template".
            o.text = placeholders(ContentLines(m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement)));
            if (m_xml.error() == QXmlStreamReader::UnexpectedElementError)
                fail(QStringLiteral("<text> enthält nur Text"));
            if (m_xml.hasError())
                notATemplate(m_xml.errorString());
        } else {
            // Fill, file, field and keepaspect are read for every non-text kind, but
            // checkAttributes already limits which of them may be present on each kind.
            o.fill = color(QStringLiteral("fill"), QColor());
            o.file = attr(QStringLiteral("file"));
            o.field = expression(QStringLiteral("field"));
            o.keepAspect = truth(QStringLiteral("keepaspect"), true);
            skipToEnd();
        }
        return o;
    }

    void readObjectBasics(ReportObject &o)
    {
        o.name = attr(QStringLiteral("name"));
        o.x = number(QStringLiteral("x"), 0);
        o.y = number(QStringLiteral("y"), 0);
        // A width or height of -1 means up to the printable width's right edge or the band's
        // bottom, as the model defines.
        o.width = number(QStringLiteral("w"), -1);
        o.height = number(QStringLiteral("h"), -1);
        o.visible = expression(QStringLiteral("visible"));
        o.anchorBottom = anchor();
        o.color = color(QStringLiteral("color"), Qt::black);
        o.lineWidth = number(QStringLiteral("linewidth"), 0.2);
    }

    void readTextAttributes(ReportObject &o)
    {
        o.font = fontSpec();
        o.format = attr(QStringLiteral("format"));
        o.fill = color(QStringLiteral("fill"), QColor());
        o.fillExpr = expression(QStringLiteral("fillexpr"));
        // The horizontal and vertical flags are read separately and combined; the defaults give
        // left and top.
        o.align = horizontalAlign(Qt::AlignLeft) | verticalAlign();
        o.wrap = truth(QStringLiteral("wrap"), true);
        o.grow = truth(QStringLiteral("grow"), false);
        o.stretch = truth(QStringLiteral("stretch"), false);
        o.frame = frame();
        o.frameColor = color(QStringLiteral("framecolor"), Qt::black);
    }

    // One stream reader for the whole file. Every method reads at its current position, so the
    // calls must follow the document order.
    QXmlStreamReader m_xml;
    QString m_file;
    int m_bandDepth = 0;
};

// ---------------------------------------------------------------- writing

// A small writer that puts attributes holding double quotes into single quotes, as people write them.
class Writer
{
public:
    QByteArray result() const { return m_out.toUtf8(); }

    void declaration() { m_out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

    // Only one start tag is pending at a time. open starts it, and attribute calls append to it.
    // beginChildren writes it with ">" and indents further; close writes it as "/>" if it is still
    // pending, or else writes the end tag. m_tags holds the open tag names so close knows which
    // end tag to write.
    void open(const QString &tag) { m_pending = indent() + QLatin1Char('<') + tag; m_tags << tag; }
    void attribute(const QString &name, const QString &value)
    {
        // A value containing " but no ' goes into single quotes unchanged: the value a "b" is
        // written as name='a "b"'. Every other value gets double quotes, with each " written as
        // &quot;.
        const QChar quote = value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\'')) ? QLatin1Char('\'') : QLatin1Char('"');
        QString escaped = escape(value);
        if (quote == QLatin1Char('"'))
            escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
        m_pending += QLatin1Char(' ') + name + QLatin1Char('=') + quote + escaped + quote;
    }
    // Ten significant digits in 'g' form: 2.5 gives "2.5" and 10 gives "10", so whole numbers
    // carry no decimal point.
    void number(const QString &name, double value) { attribute(name, QString::number(value, 'g', 10)); }
    void truth(const QString &name, bool value) { attribute(name, value ? QStringLiteral("yes") : QStringLiteral("no")); }
    // Closes the start tag; children follow.
    void beginChildren() { m_out += m_pending + QStringLiteral(">\n"); m_pending.clear(); ++m_depth; }
    void close()
    {
        const QString tag = m_tags.takeLast();
        // A tag still pending had no children and is written as an empty element. Its depth was
        // never raised, so it is not lowered.
        if (!m_pending.isEmpty()) {
            m_out += m_pending + QStringLiteral("/>\n");
            m_pending.clear();
            return;
        }
        --m_depth;
        m_out += indent() + QStringLiteral("</") + tag + QStringLiteral(">\n");
    }
    // Must follow open while the start tag is still pending. The escaped text sits inline between
    // the tags, without indentation.
    void closeWithText(const QString &text)
    {
        const QString tag = m_tags.takeLast();
        m_out += m_pending + QLatin1Char('>') + escape(text) + QStringLiteral("</") + tag + QStringLiteral(">\n");
        m_pending.clear();
    }

private:
    QString indent() const { return QString(m_depth * 2, QLatin1Char(' ')); }
    // & is replaced first, so the &lt; and &gt; added afterwards are not escaped a second time.
    // Quotes are handled only in attribute.
    static QString escape(const QString &text)
    {
        QString out = text;
        out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        return out;
    }

    QString m_out;
    QString m_pending;
    QStringList m_tags;
    int m_depth = 0;
};

// Only set parts are written, so unset parts read back as unset and keep inheriting.
void WriteFont(Writer &w, const ReportFontSpec &f)
{
    if (f.family)
        w.attribute(QStringLiteral("font"), *f.family);
    if (f.size)
        w.number(QStringLiteral("size"), *f.size);
    if (f.bold)
        w.truth(QStringLiteral("bold"), *f.bold);
    if (f.italic)
        w.truth(QStringLiteral("italic"), *f.italic);
    if (f.underline)
        w.truth(QStringLiteral("underline"), *f.underline);
}

// HCenter is tested before Right, and left covers every other combination of flags.
QString AlignName(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Invalid colours and colours equal to the reader's fallback are left out; others are written as
// #rrggbb.
void WriteColor(Writer &w, const QString &name, const QColor &c, const QColor &fallback)
{
    if (c.isValid() && c != fallback)
        w.attribute(name, c.name(QColor::HexRgb));
}

void WriteObject(Writer &w, const ReportObject &o)
{
    // Indexed by ReportObjectKind, whose four values run in the same order as these tags.
    static const char *tags[] = {"text", "line", "rect", "picture"};
    w.open(QString::fromLatin1(tags[static_cast<int>(o.kind)]));
    if (!o.name.isEmpty())
        w.attribute(QStringLiteral("name"), o.name);
    if (o.x != 0)
        w.number(QStringLiteral("x"), o.x);
    if (o.y != 0)
        w.number(QStringLiteral("y"), o.y);
    if (o.width >= 0)
        w.number(QStringLiteral("w"), o.width);
    if (o.height >= 0)
        w.number(QStringLiteral("h"), o.height);
    if (!o.visible.isEmpty())
        w.attribute(QStringLiteral("visible"), o.visible);
    if (o.anchorBottom)
        w.attribute(QStringLiteral("anchor"), QStringLiteral("bottom"));
    WriteColor(w, QStringLiteral("color"), o.color, Qt::black);
    WriteColor(w, QStringLiteral("fill"), o.fill, QColor());
    if (!o.fillExpr.isEmpty())
        w.attribute(QStringLiteral("fillexpr"), o.fillExpr);
    // For text objects, the line width is written only when a frame is drawn; other kinds write it
    // whenever it differs from 0.2.
    if (o.lineWidth != 0.2 && (o.kind != ReportObjectKind::Text || !o.frame.isEmpty()))
        w.number(QStringLiteral("linewidth"), o.lineWidth);
    if (o.kind == ReportObjectKind::Picture) {
        if (!o.file.isEmpty())
            w.attribute(QStringLiteral("file"), o.file);
        if (!o.field.isEmpty())
            w.attribute(QStringLiteral("field"), o.field);
        if (!o.keepAspect)
            w.truth(QStringLiteral("keepaspect"), false);
    }
    // Non-text objects end as empty elements, because every attribute below applies to text only.
    if (o.kind != ReportObjectKind::Text) {
        w.close();
        return;
    }
    WriteFont(w, o.font);
    if (!o.format.isEmpty())
        w.attribute(QStringLiteral("format"), o.format);
    // The reader falls back to left and top, so only other alignments are written; valign appears
    // only for center or bottom.
    if (!(o.align & Qt::AlignLeft))
        w.attribute(QStringLiteral("align"), AlignName(o.align));
    if (o.align & Qt::AlignVCenter)
        w.attribute(QStringLiteral("valign"), QStringLiteral("center"));
    if (o.align & Qt::AlignBottom)
        w.attribute(QStringLiteral("valign"), QStringLiteral("bottom"));
    if (!o.wrap)
        w.truth(QStringLiteral("wrap"), false);
    if (o.grow)
        w.truth(QStringLiteral("grow"), true);
    if (o.stretch)
        w.truth(QStringLiteral("stretch"), true);
    if (!o.frame.isEmpty())
        w.attribute(QStringLiteral("frame"), o.frame == QLatin1String("ltrb") ? QStringLiteral("all") : o.frame);
    WriteColor(w, QStringLiteral("framecolor"), o.frameColor, Qt::black);
    w.closeWithText(o.text);
}

void WriteBand(Writer &w, const ReportBand &b)
{
    w.open(BandTag(b.kind));
    if (!b.name.isEmpty())
        w.attribute(QStringLiteral("name"), b.name);
    if (!b.dataset.isEmpty())
        w.attribute(QStringLiteral("dataset"), b.dataset);
    if (!b.condition.isEmpty())
        w.attribute(QStringLiteral("condition"), b.condition);
    // The reader takes no height on groups, so none is written for them; 5 is the reader's
    // fallback.
    if (b.kind != ReportBandKind::Group && b.height != 5)
        w.number(QStringLiteral("height"), b.height);
    if (!b.visible.isEmpty())
        w.attribute(QStringLiteral("visible"), b.visible);
    if (b.repeat)
        w.truth(QStringLiteral("repeat"), true);
    if (b.newPage)
        w.truth(QStringLiteral("newpage"), true);
    if (!b.continued.isEmpty())
        w.attribute(QStringLiteral("continued"), b.continued);
    if (b.kind == ReportBandKind::Table) {
        if (b.x != 0)
            w.number(QStringLiteral("x"), b.x);
        if (b.width >= 0)
            w.number(QStringLiteral("width"), b.width);
        WriteColor(w, QStringLiteral("headerfill"), b.headerFill, QColor());
    }
    WriteFont(w, b.font);
    // A band with no objects, children or columns is written as an empty element.
    if (b.objects.empty() && b.children.empty() && b.columns.empty()) {
        w.close();
        return;
    }
    // Children are written as header first, then objects, then columns, then bodies, then footer,
    // whatever their order in the vector; the reader accepts any order.
    w.beginChildren();
    for (const ReportBand &child : b.children)
        if (child.kind == ReportBandKind::Header)
            WriteBand(w, child);
    for (const ReportObject &o : b.objects)
        WriteObject(w, o);
    for (const ReportTableColumn &c : b.columns) {
        w.open(QStringLiteral("column"));
        w.attribute(QStringLiteral("caption"), c.caption);
        w.number(QStringLiteral("width"), c.width);
        w.attribute(QStringLiteral("field"), c.field);
        if (!(c.align & Qt::AlignLeft))
            w.attribute(QStringLiteral("align"), AlignName(c.align));
        w.close();
    }
    for (const ReportBand &child : b.children)
        if (child.kind != ReportBandKind::Header && child.kind != ReportBandKind::Footer)
            WriteBand(w, child);
    for (const ReportBand &child : b.children)
        if (child.kind == ReportBandKind::Footer)
            WriteBand(w, child);
    w.close();
}

// Standard sizes are written by their Qt key, custom sizes as width x height in millimetres, the
// two forms that paper() reads back.
QString PaperName(const QPageSize &size)
{
    if (size.id() != QPageSize::Custom)
        return size.key();
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QString::number(mm.width(), 'g', 10) + QLatin1Char('x') + QString::number(mm.height(), 'g', 10);
}

// One number when all four sides match, otherwise four numbers in left, top, right, bottom order,
// the forms that margins() accepts.
QString MarginsText(const QMarginsF &m)
{
    if (m.left() == m.top() && m.top() == m.right() && m.right() == m.bottom())
        return QString::number(m.left(), 'g', 10);
    return QStringList{QString::number(m.left(), 'g', 10), QString::number(m.top(), 'g', 10),
                       QString::number(m.right(), 'g', 10), QString::number(m.bottom(), 'g', 10)}
        .join(QLatin1Char(' '));
}

} // namespace

// Throws AppError on the first problem; no partial template is returned.
ReportTemplate ParseReportTemplate(const QByteArray &xml, const QString &fileName)
{
    return Reader(xml, fileName).read();
}

// Missing and unreadable files get separate messages, and the whole file is read into memory
// before parsing.
ReportTemplate ReadReportTemplate(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw AppError(QStringLiteral("Die Berichtsvorlage \"%1\" wurde nicht gefunden.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Berichtsvorlage \"%1\" kann nicht gelesen werden.").arg(path));
    return ParseReportTemplate(file.readAll(), path);
}

// Page name, paper, orientation and margins are always written, even when they hold their
// defaults.
QByteArray ReportTemplateXml(const ReportTemplate &report)
{
    Writer w;
    w.declaration();
    w.open(QStringLiteral("report"));
    if (!report.title.isEmpty())
        w.attribute(QStringLiteral("title"), report.title);
    WriteFont(w, report.font);
    w.beginChildren();
    for (const ReportPage &page : report.pages) {
        w.open(QStringLiteral("page"));
        w.attribute(QStringLiteral("name"), page.name);
        w.attribute(QStringLiteral("paper"), PaperName(page.pageSize));
        w.attribute(QStringLiteral("orientation"), page.orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        w.attribute(QStringLiteral("margins"), MarginsText(page.margins));
        WriteFont(w, page.font);
        w.beginChildren();
        for (const ReportBand &band : page.bands)
            WriteBand(w, band);
        w.close();
    }
    w.close();
    return w.result();
}

bool WriteReportTemplate(const QString &path, const ReportTemplate &report)
{
    return WriteFileAtomic(path, ReportTemplateXml(report));
}
