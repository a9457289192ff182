#include "ReportLayout.h"

#include "Errors.h"
#include "Report.h"
#include "ReportExpression.h"
#include "ReportFormat.h"
#include "ReportTextMeasure.h"
#include "Wexllib.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

constexpr double kFitTolerance = 0.01;
constexpr double kTableFrameWidth = 0.1;
constexpr double kSmallestNumberSize = 4;
// A heading stays at the foot of a page only with this many of its rows below it.
constexpr int kRowsKeptWithHeading = 2;

// Digits with their signs and separators and no letter: a number, a rank, a score, a date.
bool IsNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[-+\\d.,:/%()\\s]*\\d[-+\\d.,:/%()\\s]*$"));
    return number.match(text).hasMatch();
}

// The words of a text, as a heading may wrap between them.
QStringList Words(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

bool IsHeading(const ReportBand &band)
{
    return band.kind == ReportBandKind::ColumnHeader || band.kind == ReportBandKind::Header;
}

// ---------------------------------------------------------------- compiled template

struct CompiledObject {
    ReportText text;
    ReportExpr visible;
    ReportExpr field;
    ReportExpr fill;
    ReportFont font;
    QImage picture;
};

struct CompiledBand {
    ReportExpr visible;
    ReportExpr condition;
    ReportFontSpec font; // merged with everything around it
    std::vector<const ReportAggregate *> feeds;  // data: aggregates that count its rows
    std::vector<const ReportAggregate *> resets; // data, group: aggregates restarted with it
    QSet<QString> snapshotFields;                // data: fields its headers and footers read (lower case)
};

struct Compiled {
    std::unordered_map<const ReportObject *, CompiledObject> objects;
    std::unordered_map<const ReportBand *, CompiledBand> bands;
    // data with details: its continuation line as a band of one text (node addresses stay put)
    std::unordered_map<const ReportBand *, ReportBand> continuations;
    bool usesTotalPages = false;
    QStringList errors;
};

bool IsBody(const ReportBand &b)
{
    return b.kind == ReportBandKind::Data || b.kind == ReportBandKind::Group || b.kind == ReportBandKind::Table;
}

const ReportBand *GroupBody(const ReportBand &group)
{
    for (const ReportBand &c : group.children)
        if (c.kind == ReportBandKind::Data || c.kind == ReportBandKind::Group)
            return &c;
    return nullptr;
}

// The data band a group chain ends in.
const ReportBand *InnerData(const ReportBand &band)
{
    const ReportBand *b = &band;
    while (b && b->kind == ReportBandKind::Group)
        b = GroupBody(*b);
    return b;
}

const ReportBand *FirstData(const std::vector<ReportBand> &bands)
{
    for (const ReportBand &b : bands)
        if (b.kind == ReportBandKind::Data || b.kind == ReportBandKind::Group)
            return InnerData(b);
    return nullptr;
}

// A colour computed per row: a number of the report engine (blue-green-red, 0xBBGGRR) or a
// "#rrggbb" text; anything else is no colour.
QColor FillColor(const QVariant &value)
{
    const QString text = ReportValueText(value).trimmed();
    if (text.startsWith(QLatin1Char('#')))
        return QColor(text);
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    if (!ok || number < 0 || number > 0xFFFFFF)
        return {};
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

// The widest right edge the page's objects and tables are drawn to, measured from the left margin.
double ContentWidth(const std::vector<ReportBand> &bands)
{
    double right = 0;
    for (const ReportBand &b : bands) {
        if (b.kind == ReportBandKind::Table && b.width >= 0)
            right = std::max(right, b.x + b.width);
        for (const ReportObject &o : b.objects)
            right = std::max(right, o.x + std::max(0.0, o.width));
        right = std::max(right, ContentWidth(b.children));
    }
    return right;
}

const ReportBand *FindData(const std::vector<ReportBand> &bands, const QString &name)
{
    for (const ReportBand &b : bands) {
        if (b.kind == ReportBandKind::Data && b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
        if (const ReportBand *inner = FindData(b.children, name))
            return inner;
    }
    return nullptr;
}

class Compiler
{
public:
    Compiler(const ReportTemplate &tpl, Compiled &out) : m_tpl(tpl), m_out(out) {}

    void compile()
    {
        for (const ReportPage &page : m_tpl.pages) {
            m_page = &page;
            const ReportFontSpec font = m_tpl.font.merged(page.font);
            Target defaults{FirstData(page.bands), nullptr, nullptr};
            for (const ReportBand &band : page.bands)
                compileBand(band, font, defaults);
        }
    }

private:
    // Where aggregates of a band's objects count rows, what restarts them, and the data band
    // whose last row they read while a group closes (headers and footers: the row snapshot).
    struct Target {
        const ReportBand *data;
        const ReportBand *resetOwner;
        const ReportBand *lastRowOf;
    };

    [[noreturn]] void fail(const QString &what) const
    {
        throw AppError(QStringLiteral("Fehler in der Berichtsvorlage \"%1\": %2").arg(m_tpl.fileName, what));
    }

    ReportExpr expr(const QString &text)
    {
        try {
            return ReportExpr::parse(text);
        } catch (const ReportExprError &e) {
            fail(e.message());
        }
    }

    ReportText text(const QString &text)
    {
        try {
            return ReportText::parse(text);
        } catch (const ReportExprError &e) {
            fail(e.message());
        }
    }

    void compileBand(const ReportBand &band, const ReportFontSpec &outer, const Target &target)
    {
        CompiledBand &cb = m_out.bands[&band];
        cb.visible = expr(band.visible);
        cb.condition = expr(band.condition);
        readsLastRow(cb.visible, target);
        cb.font = outer.merged(band.font);
        const ReportFontSpec font = cb.font;
        switch (band.kind) {
        case ReportBandKind::Data:
            for (const ReportObject &o : band.objects)
                compileObject(o, font, {&band, nullptr, nullptr});
            // A group closing over the band's last row may carry that row's details to a new
            // sheet: the line then reads the row from the snapshot, the data having moved on.
            if (!band.continued.trimmed().isEmpty() && std::any_of(band.children.begin(), band.children.end(), IsBody))
                compileBand(continuationOf(band), font, {&band, nullptr, &band});
            for (const ReportBand &child : band.children) {
                if (IsBody(child))
                    compileBand(child, font, target);
                else
                    compileBand(child, font, {&band, &band, &band});
            }
            break;
        case ReportBandKind::Group: {
            const ReportBand *inner = InnerData(band);
            for (const ReportBand &child : band.children) {
                if (IsBody(child))
                    compileBand(child, font, target);
                else
                    compileBand(child, font, {inner, &band, inner});
            }
            break;
        }
        case ReportBandKind::Table:
            break;
        default:
            for (const ReportObject &o : band.objects)
                compileObject(o, font, target);
        }
    }

    // One bold line of the printable width, growing when its text wraps.
    ReportBand &continuationOf(const ReportBand &data)
    {
        ReportBand &line = m_out.continuations[&data];
        line.kind = ReportBandKind::Header;
        line.name = data.name;
        line.height = 6;
        line.font.bold = true;
        ReportObject text;
        text.y = 1;
        text.height = 5;
        text.grow = true;
        text.text = data.continued.trimmed();
        line.objects = {text};
        return line;
    }

    void compileObject(const ReportObject &o, const ReportFontSpec &font, const Target &target)
    {
        CompiledObject &co = m_out.objects[&o];
        co.text = text(o.text);
        co.visible = expr(o.visible);
        co.field = expr(o.field);
        co.fill = expr(o.fillExpr);
        co.font = ReportFont::from(font.merged(o.font));
        if (o.kind == ReportObjectKind::Picture && !o.file.isEmpty())
            co.picture = loadPicture(o.file);
        if (co.text.usesName(QStringLiteral("TotalPages")) || co.visible.usesName(QStringLiteral("TotalPages")))
            m_out.usesTotalPages = true;
        std::vector<const ReportExpr *> exprs{&co.visible, &co.field, &co.fill};
        for (const ReportText::Segment &s : co.text.segments())
            exprs.push_back(&s.expr);
        for (const ReportExpr *e : exprs) {
            for (const ReportAggregate *a : e->aggregates())
                link(a, target);
            readsLastRow(*e, target);
        }
    }

    // The data has moved to the next group's first row when a group closes: its footer, and its
    // header repeated on a new sheet meanwhile, read the fields of its last row from a snapshot.
    void readsLastRow(const ReportExpr &e, const Target &target)
    {
        if (!target.lastRowOf)
            return;
        for (const auto &[dataset, field] : e.fields())
            if (dataset.compare(target.lastRowOf->dataset, Qt::CaseInsensitive) == 0)
                m_out.bands[target.lastRowOf].snapshotFields.insert(field.toLower());
    }

    void link(const ReportAggregate *aggregate, const Target &target)
    {
        const ReportBand *data = target.data;
        if (!aggregate->band.isEmpty())
            data = FindData(m_page->bands, aggregate->band);
        if (!data) {
            m_out.errors << QStringLiteral("Kein Datenband \"%1\" für eine Summe gefunden").arg(aggregate->band);
            return;
        }
        m_out.bands[data].feeds.push_back(aggregate);
        if (target.resetOwner)
            m_out.bands[target.resetOwner].resets.push_back(aggregate);
    }

    QImage loadPicture(const QString &file)
    {
        const QString folder = m_tpl.fileName.isEmpty() ? ProgramFile(QStringLiteral("FRReports"))
                                                        : QFileInfo(m_tpl.fileName).absolutePath();
        const QString path = QDir(folder).filePath(file);
        QImage image(path);
        if (image.isNull())
            m_out.errors << QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden.").arg(path);
        return image;
    }

    const ReportTemplate &m_tpl;
    Compiled &m_out;
    const ReportPage *m_page = nullptr;
};

// ---------------------------------------------------------------- layout

struct Accumulator {
    double sum = 0;
    qlonglong count = 0;
    double min = 0;
    double max = 0;
};

struct Snapshot {
    QString dataset; // lower case
    QHash<QString, std::pair<QVariant, QString>> values;
};

// A band printed again at the top of every new sheet while what it heads goes on.
struct Repeat {
    std::function<void()> print;
    bool continuation = false; // a row's continuation line above its details
};

class LayoutRun : public ReportExprContext
{
public:
    LayoutRun(Report &report, const Compiled &compiled, int totalPages)
        : m_report(report), m_tpl(report.reportTemplate()), m_compiled(compiled), m_totalPages(totalPages)
    {
        m_out.errors = compiled.errors;
    }

    PreparedReport run()
    {
        for (const ReportPage &page : m_tpl.pages)
            runPage(page);
        return std::move(m_out);
    }

    QVariant fieldValue(const QString &dataset, const QString &field) override
    {
        if (const auto *v = snapshotValue(dataset, field))
            return v->first;
        ReportDataset *ds = datasetNamed(dataset);
        return ds ? ds->value(field) : QVariant();
    }

    QString fieldText(const QString &dataset, const QString &field) override
    {
        if (const auto *v = snapshotValue(dataset, field))
            return v->second;
        ReportDataset *ds = datasetNamed(dataset);
        return ds ? ds->displayText(field) : QString();
    }

    QVariant nameValue(const QString &name) override
    {
        const QString key = name.toLower();
        if (key == QLatin1String("page"))
            return m_pageNo;
        if (key == QLatin1String("totalpages"))
            return m_totalPages;
        if (key == QLatin1String("line"))
            return m_lines.empty() ? 0 : m_lines.back();
        if (key == QLatin1String("date"))
            return QDate::currentDate();
        if (key == QLatin1String("time"))
            return QTime::currentTime();
        return m_report.variable(name);
    }

    QVariant aggregateValue(const ReportAggregate &aggregate) override
    {
        const auto it = m_acc.find(&aggregate);
        const Accumulator acc = it == m_acc.end() ? Accumulator() : it->second;
        switch (aggregate.kind) {
        case ReportAggregateKind::Sum:
            return acc.sum;
        case ReportAggregateKind::Count:
            return acc.count;
        case ReportAggregateKind::Min:
            return acc.count ? QVariant(acc.min) : QVariant();
        case ReportAggregateKind::Max:
            return acc.count ? QVariant(acc.max) : QVariant();
        case ReportAggregateKind::Avg:
            return acc.count ? QVariant(acc.sum / acc.count) : QVariant();
        }
        return {};
    }

private:
    // ---- data access

    ReportDataset *datasetNamed(const QString &name)
    {
        ReportDataset *ds = m_report.dataset(name);
        if (!ds && !m_missing.contains(name.toLower())) {
            m_missing.insert(name.toLower());
            m_out.errors << QStringLiteral("Die Datenmenge \"%1\" ist nicht vorhanden.").arg(name);
        }
        return ds;
    }

    const std::pair<QVariant, QString> *snapshotValue(const QString &dataset, const QString &field) const
    {
        for (auto it = m_snapshots.rbegin(); it != m_snapshots.rend(); ++it) {
            if (it->dataset != dataset.toLower())
                continue;
            const auto v = it->values.find(field.toLower());
            if (v != it->values.end())
                return &v.value();
        }
        return nullptr;
    }

    Snapshot takeSnapshot(const ReportBand &data, ReportDataset *ds) const
    {
        Snapshot s;
        s.dataset = data.dataset.toLower();
        for (const QString &field : m_compiled.bands.at(&data).snapshotFields)
            s.values.insert(field, {ds->value(field), ds->displayText(field)});
        return s;
    }

    bool truth(const ReportExpr &e)
    {
        return e.isEmpty() || ReportTruth(e.evaluate(*this));
    }

    // ---- aggregates

    void feed(const std::vector<const ReportAggregate *> &aggregates)
    {
        for (const ReportAggregate *a : aggregates) {
            Accumulator &acc = m_acc[a];
            if (a->kind == ReportAggregateKind::Count) {
                ++acc.count;
                continue;
            }
            const QVariant v = ReportExpr::evaluateArgument(*a, *this);
            if (!v.isValid() || v.isNull())
                continue;
            const double n = ReportNumber(v);
            acc.min = acc.count ? std::min(acc.min, n) : n;
            acc.max = acc.count ? std::max(acc.max, n) : n;
            acc.sum += n;
            ++acc.count;
        }
    }

    void reset(const std::vector<const ReportAggregate *> &aggregates)
    {
        for (const ReportAggregate *a : aggregates)
            m_acc[a] = Accumulator();
    }

    // ---- pages

    void runPage(const ReportPage &page)
    {
        m_page = &page;
        // Margins of a printer definition come on top of the template's own: a page laid out for
        // more width than is left shrinks as a whole, fonts included, so nothing leaves the paper.
        const double content = ContentWidth(page.bands);
        m_scale = content > page.printableWidth() + kFitTolerance && page.printableWidth() > 0
                      ? page.printableWidth() / content
                      : 1.0;
        startPage(true);
        if (const ReportBand *title = pageBand(ReportBandKind::ReportTitle)) {
            placeBand(*title, true); // content: what follows may go to the next sheet
            placePageHeaders();
        }
        for (const ReportBand &band : page.bands)
            if (IsBody(band))
                runBody(band);
        for (const ReportBand &band : page.bands)
            if (band.kind == ReportBandKind::Summary)
                placeBand(band, true);
        finishPage();
    }

    const ReportBand *pageBand(ReportBandKind kind) const
    {
        for (const ReportBand &b : m_page->bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }

    void startPage(bool first)
    {
        ++m_pageNo;
        m_current = PreparedPage();
        m_current.pageSize = m_page->pageSize;
        m_current.orientation = m_page->orientation;
        m_current.margins = m_page->margins;
        m_current.firstPageBin = m_page->firstPageBin;
        m_current.otherPagesBin = m_page->otherPagesBin;
        m_current.duplex = m_page->duplex;
        m_y = m_page->margins.top();
        const ReportBand *footer = pageBand(ReportBandKind::PageFooter);
        m_bodyBottom = m_page->sizeMm().height() - m_page->margins.bottom() - (footer ? footer->height : 0);
        m_pageHasBody = false;
        // On a template page's first sheet the report title comes before the page header.
        if (!first || !pageBand(ReportBandKind::ReportTitle))
            placePageHeaders();
    }

    void placePageHeaders()
    {
        if (const ReportBand *header = pageBand(ReportBandKind::PageHeader))
            placeBand(*header, false);
        if (const ReportBand *columns = pageBand(ReportBandKind::ColumnHeader))
            placeBand(*columns, false);
    }

    void finishPage()
    {
        if (const ReportBand *footer = pageBand(ReportBandKind::PageFooter)) {
            PreparedBand band = renderBand(*footer);
            if (band.height > 0 || !band.items.empty())
                put(std::move(band), m_page->sizeMm().height() - m_page->margins.bottom() - footer->height);
        }
        m_out.pages.push_back(std::move(m_current));
    }

    // `above`: the repeats to print instead of those registered now (a footer took along a row
    // that stood under headers closed since).
    void newPage(const std::vector<Repeat> *above = nullptr)
    {
        // What stands on the finished sheet stays there.
        m_keep.reset();
        finishPage();
        startPage(false);
        // A copy: a repeated header may itself be interrupted while printing.
        printRepeats(above ? *above : m_repeats);
    }

    static void printRepeats(const std::vector<Repeat> repeats)
    {
        // Rows with details continue as one line, the innermost one's, where the outermost stood.
        const auto last = std::find_if(repeats.rbegin(), repeats.rend(), [](const Repeat &r) { return r.continuation; });
        bool continued = false;
        for (const Repeat &r : repeats) {
            if (!r.continuation)
                r.print();
            else if (!std::exchange(continued, true))
                last->print();
        }
    }

    // The height a new sheet leaves for the body: below its page header, column header and the
    // headings repeated on it, above its page footer. Measured by printing them aside.
    double freshRoom()
    {
        PreparedPage page = std::exchange(m_current, PreparedPage());
        const double y = std::exchange(m_y, m_page->margins.top());
        const int pageNo = m_pageNo++;
        placePageHeaders();
        printRepeats(m_repeats);
        const double top = m_y;
        m_current = std::move(page);
        m_y = y;
        m_pageNo = pageNo;
        return m_bodyBottom - top;
    }

    void breakIfBody()
    {
        if (m_pageHasBody)
            newPage();
    }

    // ---- placing bands

    void put(PreparedBand band, double top)
    {
        band.top = top;
        for (PreparedItem &item : band.items)
            item.rect.translate(m_page->margins.left(), top);
        m_current.bands.push_back(std::move(band));
    }

    // Places a band of objects at the cursor; a body band that does not fit goes onto a new
    // sheet first, a footer taking the last row before it along. False when the band printed
    // nothing.
    bool placeBand(const ReportBand &band, bool body)
    {
        PreparedBand prepared = renderBand(band);
        if (prepared.height <= 0 && prepared.items.empty())
            return false;
        if (body && !fits(prepared.height)) {
            // Whole onto the next sheet when it fits there; one taller starts where it stands.
            if (m_pageHasBody && prepared.height <= freshRoom() + kFitTolerance) {
                if (band.kind == ReportBandKind::Footer)
                    keepLastRow();
                breakPage();
                prepared = renderBand(band);
            }
            if (!fits(prepared.height)) {
                placeInParts(prepared);
                return true;
            }
        }
        placeRendered(std::move(prepared), body);
        return true;
    }

    bool fits(double height) const { return m_y + height <= m_bodyBottom + kFitTolerance; }

    // ---- bands taller than a sheet

    // The lines that fit stay on this sheet above its page footer; the rest goes on at the top
    // of the next sheets, under their headers. Objects go with the part their top stands in;
    // texts are cut between their lines, frames and rules where the parts meet.
    void placeInParts(const PreparedBand &band)
    {
        double from = 0;
        for (;;) {
            // A text going on keeps its inner distance above its first line.
            const double lift = from > 0 ? kReportTextPadY : 0;
            const double room = m_bodyBottom - m_y - lift;
            if (band.height - from <= room + kFitTolerance) {
                placeRendered(PartOf(band, from, band.height, lift), true);
                return;
            }
            // Empty room at the band's foot does not go on.
            if (!HasContentBetween(band, from, band.height)) {
                placeRendered(PartOf(band, from, from + std::max(0.0, room), lift), true);
                return;
            }
            double to = CutAbove(band, from, from + room);
            if (!HasContentBetween(band, from, to)) {
                if (m_pageHasBody) {
                    breakPage();
                    continue;
                }
                // Not one line fits below the headers: it goes over the footer rather than nowhere.
                to = EndOfFirstContent(band, from);
            }
            placeRendered(PartOf(band, from, to, lift), true);
            if (!HasContentBetween(band, to, band.height))
                return;
            from = to;
            newPage();
        }
    }

    // The band's height above which a part ending near `limit` must end: never inside a line of
    // text or a picture.
    static double CutAbove(const PreparedBand &band, double from, double limit)
    {
        double cut = limit;
        for (bool moved = true; moved && cut > from;) {
            moved = false;
            for (const PreparedItem &item : band.items) {
                const QRectF r = item.rect.normalized();
                if (r.top() >= cut - kFitTolerance || r.bottom() <= cut + kFitTolerance)
                    continue;
                double above = cut;
                if (item.kind == ReportObjectKind::Text) {
                    for (int i = 0; i < item.lines.size(); ++i) {
                        const double top = item.lineTop(i);
                        if (top < cut - kFitTolerance && top + item.lineHeight > cut + kFitTolerance) {
                            above = top;
                            break;
                        }
                    }
                } else if (!IsCuttable(item)) {
                    above = r.top();
                }
                if (above < cut) {
                    cut = above;
                    moved = true;
                }
            }
        }
        return std::max(cut, from);
    }

    // Frames and upright rules may be cut where two parts meet.
    static bool IsCuttable(const PreparedItem &item)
    {
        return item.kind == ReportObjectKind::Rect || (item.kind == ReportObjectKind::Line && item.rect.width() == 0);
    }

    static bool LineIn(const PreparedItem &item, int line, double from, double to)
    {
        const double top = item.lineTop(line);
        return top >= from - kFitTolerance && top < to - kFitTolerance;
    }

    // A line of text begins, or an object that cannot be cut, between `from` and `to`.
    static bool HasContentBetween(const PreparedBand &band, double from, double to)
    {
        for (const PreparedItem &item : band.items) {
            if (item.kind == ReportObjectKind::Text) {
                for (int i = 0; i < item.lines.size(); ++i)
                    if (LineIn(item, i, from, to))
                        return true;
            } else if (!IsCuttable(item) && item.rect.normalized().top() >= from - kFitTolerance
                       && item.rect.normalized().top() < to - kFitTolerance) {
                return true;
            }
        }
        return false;
    }

    // Where the first line or object from `from` on ends.
    static double EndOfFirstContent(const PreparedBand &band, double from)
    {
        double end = band.height;
        for (const PreparedItem &item : band.items) {
            if (item.kind == ReportObjectKind::Text) {
                for (int i = 0; i < item.lines.size(); ++i)
                    if (item.lineTop(i) >= from - kFitTolerance)
                        end = std::min(end, item.lineTop(i) + item.lineHeight);
            } else if (!IsCuttable(item) && item.rect.normalized().top() >= from - kFitTolerance) {
                end = std::min(end, item.rect.normalized().bottom());
            }
        }
        return std::max(end, from + kFitTolerance);
    }

    // The part of a band from `from` to `to` (its own coordinates) as a band of its own; what
    // goes on from an earlier part moves down by `lift`.
    static PreparedBand PartOf(const PreparedBand &band, double from, double to, double lift)
    {
        const bool last = to >= band.height - kFitTolerance;
        PreparedBand part;
        part.kind = band.kind;
        part.name = band.name;
        part.height = to - from + lift;
        for (const PreparedItem &item : band.items) {
            const QRectF r = item.rect.normalized();
            const bool startsHere = r.top() >= from - kFitTolerance && (last || r.top() < to - kFitTolerance);
            const bool endsHere = last || r.bottom() <= to + kFitTolerance;
            const bool crosses = r.top() < to - kFitTolerance && r.bottom() > from + kFitTolerance;
            std::optional<PreparedItem> piece;
            if (startsHere && (endsHere || (item.kind != ReportObjectKind::Text && !IsCuttable(item)))) {
                piece = item;
            } else if (crosses && item.kind == ReportObjectKind::Text) {
                piece = item;
                piece->lines.clear();
                for (int i = 0; i < item.lines.size(); ++i)
                    if (LineIn(item, i, from, to))
                        piece->lines << item.lines.at(i);
                if (piece->lines.isEmpty() && !item.fill.isValid() && item.frame.isEmpty())
                    continue;
                // The piece's lines stand where they stood; the vertical alignment is spent.
                piece->align = (item.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
                piece->rect.setTop(std::max(r.top(), from - lift));
                piece->rect.setBottom(std::min(r.bottom(), to));
            } else if (crosses && IsCuttable(item)) {
                piece = item;
                piece->rect = QRectF(r.left(), std::max(r.top(), from - lift), r.width(), 0);
                piece->rect.setBottom(std::min(r.bottom(), to));
            } else {
                continue;
            }
            piece->rect.translate(0, lift - from);
            part.height = std::max(part.height, piece->rect.bottom());
            part.items.push_back(std::move(*piece));
        }
        if (last)
            part.height = std::max(part.height, band.height - from + lift);
        return part;
    }

    // ---- headings kept with their first rows

    // Headings (headers, and master rows whose details follow) stand at the foot of a page only
    // with kRowsKeptWithHeading rows below them. A heading placed while an outer one still
    // waits for its rows waits with it.

    // A group, a data band's run or a master row's details begin and end.
    void beginScope() { ++m_scope; }
    void endScope()
    {
        // Fewer rows than asked for: the heading has them all.
        if (m_keep && m_keep->level >= m_scope)
            m_keep.reset();
        --m_scope;
    }

    // False when the band printed nothing.
    bool placeHeading(const ReportBand &band)
    {
        const size_t repeats = m_repeats.size();
        if (!placeBand(band, true))
            return false;
        if (m_keep)
            return true;
        m_keep = Keep{m_scope, m_current.bands.back().top, m_current.bands.size() - 1, repeats, m_bodyAboveLast,
                      kRowsKeptWithHeading, std::nullopt};
        return true;
    }

    void rowPlaced()
    {
        if (m_keep && --m_keep->rowsToCome <= 0)
            m_keep.reset();
        m_lastRow = LastRow{m_pageNo, m_current.bands.size() - 1, m_current.bands.back().top, m_repeats.size(),
                            m_bodyAboveLast, m_repeats};
    }

    // The counterpart of a heading: a footer never stands alone at the top of a sheet, the last
    // row above it goes along (with what followed that row), unless a heading already waits.
    void keepLastRow()
    {
        if (m_keep || !m_lastRow || m_lastRow->page != m_pageNo)
            return;
        m_keep = Keep{m_scope, m_lastRow->top, m_lastRow->band, std::min(m_lastRow->repeats, m_repeats.size()),
                      m_lastRow->bodyAbove, 0, m_lastRow->above};
    }

    // A new sheet; a heading waiting for its rows at the foot of this one goes along with
    // what followed it (unless it began the page's body or would fill most of a new one).
    void breakPage()
    {
        std::optional<Keep> keep = std::move(m_keep);
        m_keep.reset();
        const double moved = keep ? m_y - keep->top : 0;
        if (!keep || !keep->bodyAbove || moved > (m_bodyBottom - m_page->margins.top()) / 2) {
            newPage();
            return;
        }
        std::vector<PreparedBand> bands(std::make_move_iterator(m_current.bands.begin() + long(keep->firstBand)),
                                        std::make_move_iterator(m_current.bands.end()));
        m_current.bands.resize(keep->firstBand);
        // Their own repeated headers travel with them and print on the new sheet only once.
        std::vector<Repeat> inner(m_repeats.begin() + long(keep->repeats), m_repeats.end());
        m_repeats.resize(keep->repeats);
        // A row taken along by a footer stands under every heading open over it, also those of
        // inner groups the footers before closed.
        newPage(keep->above ? &*keep->above : nullptr);
        m_repeats.insert(m_repeats.end(), inner.begin(), inner.end());
        const double shift = m_y - keep->top;
        for (PreparedBand &band : bands) {
            band.top += shift;
            for (PreparedItem &item : band.items)
                item.rect.translate(0, shift);
            m_current.bands.push_back(std::move(band));
        }
        m_y += moved;
        m_pageHasBody = true;
    }

    void placeRendered(PreparedBand prepared, bool body)
    {
        const double height = prepared.height;
        put(std::move(prepared), m_y);
        m_y += height;
        if (body) {
            m_bodyAboveLast = m_pageHasBody;
            m_pageHasBody = true;
        }
    }

    // ---- rendering a band's objects

    PreparedBand renderBand(const ReportBand &band)
    {
        PreparedBand out;
        out.kind = band.kind;
        out.name = band.name;
        if (!truth(m_compiled.bands.at(&band).visible))
            return out;
        std::vector<const ReportObject *> objects;
        std::vector<double> nominal; // heights as laid out in the template
        for (const ReportObject &o : band.objects) {
            const CompiledObject &co = m_compiled.objects.at(&o);
            if (!truth(co.visible))
                continue;
            PreparedItem item = renderObject(o, co, band.height, IsHeading(band));
            nominal.push_back(o.kind == ReportObjectKind::Line && o.height < 0 ? 0
                              : o.height >= 0                                  ? o.height
                                                                               : std::max(0.0, band.height - o.y));
            objects.push_back(&o);
            out.items.push_back(std::move(item));
        }
        shiftBelowGrown(objects, nominal, out.items);
        // The band grows as far as its objects moved or grew: each keeps the room below it.
        double height = band.height;
        for (size_t i = 0; i < out.items.size(); ++i)
            if (!objects[i]->anchorBottom)
                height = std::max({height, out.items[i].rect.bottom(),
                                   band.height + out.items[i].rect.bottom() - (objects[i]->y + nominal[i])});
        const double growth = height - band.height;
        for (size_t i = 0; i < out.items.size(); ++i) {
            if (objects[i]->anchorBottom)
                out.items[i].rect.translate(0, growth);
            if (objects[i]->stretch)
                out.items[i].rect.setBottom(height);
        }
        out.height = height;
        return out;
    }

    // Objects below a text that grew (and beside none of it) move down by its growth, so lines
    // laid out one under the other stay so.
    static void shiftBelowGrown(const std::vector<const ReportObject *> &objects, const std::vector<double> &nominal,
                                std::vector<PreparedItem> &items)
    {
        const auto grew = [&](size_t i) { return items[i].rect.height() > nominal[i] + kFitTolerance; };
        bool any = false;
        for (size_t i = 0; i < items.size() && !any; ++i)
            any = grew(i) && !objects[i]->anchorBottom;
        if (!any)
            return;
        std::vector<size_t> order(items.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return objects[a]->y < objects[b]->y; });
        std::vector<double> shift(items.size(), 0);
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t j = order[k];
            if (objects[j]->anchorBottom)
                continue;
            for (size_t m = 0; m < k; ++m) {
                const size_t i = order[m];
                const double grown = items[i].rect.height() - nominal[i];
                const bool below = objects[i]->y + nominal[i] <= objects[j]->y + kFitTolerance;
                const bool overlap = items[i].rect.left() < items[j].rect.right() - kFitTolerance
                                     && items[j].rect.left() < items[i].rect.right() - kFitTolerance;
                if (below && overlap && !objects[i]->anchorBottom)
                    shift[j] = std::max(shift[j], shift[i] + std::max(0.0, grown));
            }
        }
        for (size_t i = 0; i < items.size(); ++i)
            items[i].rect.translate(0, shift[i]);
    }

    PreparedItem renderObject(const ReportObject &o, const CompiledObject &co, double bandHeight, bool heading)
    {
        PreparedItem item;
        item.kind = o.kind;
        item.name = o.name;
        const double x = o.x * m_scale;
        const double width = o.width >= 0 ? o.width * m_scale : std::max(0.0, m_page->printableWidth() - x);
        double height = o.height >= 0 ? o.height : std::max(0.0, bandHeight - o.y);
        if (o.kind == ReportObjectKind::Line && o.height < 0)
            height = 0;
        item.rect = QRectF(x, o.y, width, height);
        item.color = o.color;
        item.fill = o.fill;
        item.lineWidth = o.lineWidth;
        if (!co.fill.isEmpty())
            if (const QColor fill = FillColor(co.fill.evaluate(*this)); fill.isValid())
                item.fill = fill;
        if (o.kind == ReportObjectKind::Text)
            fillText(item, o, co, heading);
        else if (o.kind == ReportObjectKind::Picture)
            item.image = pictureOf(co);
        item.keepAspect = o.keepAspect;
        return item;
    }

    QImage pictureOf(const CompiledObject &co)
    {
        if (co.field.isEmpty())
            return co.picture;
        const QVariant v = co.field.evaluate(*this);
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        return QImage::fromData(v.toByteArray());
    }

    void fillText(PreparedItem &item, const ReportObject &o, const CompiledObject &co, bool heading)
    {
        ReportTextMeasure &measure = ReportTextMeasure::instance();
        item.font = co.font;
        item.font.size *= m_scale;
        item.align = o.align;
        item.frame = o.frame;
        item.frameColor = o.frameColor;
        item.format = o.format;
        const QVariant single = co.text.singleValue(*this);
        if (IsReportNumber(single))
            item.number = single;
        const double inner = std::max(0.0, item.rect.width() - 2 * kReportTextPadX);
        const QString text = co.text.evaluate(*this, o.format);
        const bool number = IsNumberText(text);
        const bool wrap = o.wrap && !number;
        if (number)
            shrinkToWidth(item.font, text.split(QLatin1Char('\n')), inner);
        else if (heading && wrap)
            shrinkToWidth(item.font, Words(text), inner, 0);
        item.lineHeight = measure.lineHeight(item.font);
        // One line more than fits tells whether anything was left out.
        item.lines = measure.lines(item.font, text, inner, wrap, o.grow ? 0 : fittingLines(item) + 1);
        fitLines(item, o.grow);
        if (!wrap)
            for (const QString &line : std::as_const(item.lines))
                if (measure.width(item.font, line) > inner + kFitTolerance)
                    item.clip = true;
    }

    // A number is never broken or cut, nor is a word of a heading: the font gets smaller until
    // the widest of the pieces (a number's lines, a heading's words) fits. A word to be wrapped
    // must fit exactly, a number that never wraps within the tolerance.
    static void shrinkToWidth(ReportFont &font, const QStringList &lines, double inner, double tolerance = kFitTolerance)
    {
        ReportTextMeasure &measure = ReportTextMeasure::instance();
        const auto widest = [&] {
            double w = 0;
            for (const QString &line : lines)
                w = std::max(w, measure.width(font, line));
            return w;
        };
        const double width = widest();
        if (width <= inner + tolerance || width <= 0)
            return;
        font.size = std::max(kSmallestNumberSize, std::floor(font.size * inner / width * 10) / 10);
        while (font.size > kSmallestNumberSize && widest() > inner + tolerance)
            font.size = std::max(kSmallestNumberSize, font.size - 0.1);
    }

    // Lines that fit into the object's height; at least one.
    static int fittingLines(const PreparedItem &item)
    {
        const double room = item.rect.height() - 2 * kReportTextPadY + kFitTolerance;
        return std::max(1, static_cast<int>(std::floor(room / item.lineHeight)));
    }

    // A growing text takes the height of its lines; any other keeps the lines that fit.
    static void fitLines(PreparedItem &item, bool grow)
    {
        const double needed = item.lines.size() * item.lineHeight + 2 * kReportTextPadY;
        if (grow)
            item.rect.setHeight(std::max(item.rect.height(), needed));
        else
            while (item.lines.size() > fittingLines(item)) {
                item.lines.removeLast();
                item.cut = true;
            }
    }

    // ---- body: data, groups, tables

    void runBody(const ReportBand &band)
    {
        switch (band.kind) {
        case ReportBandKind::Data:
            runData(band, {});
            break;
        case ReportBandKind::Group: {
            std::vector<const ReportBand *> groups;
            const ReportBand *b = &band;
            while (b && b->kind == ReportBandKind::Group) {
                groups.push_back(b);
                b = GroupBody(*b);
            }
            if (b)
                runData(*b, groups);
            break;
        }
        case ReportBandKind::Table:
            runTable(band);
            break;
        default:
            break;
        }
    }

    void placeHeader(const ReportBand *header)
    {
        if (!header)
            return;
        placeHeading(*header);
        if (header->repeat)
            m_repeats.push_back({[this, header] { placeBand(*header, false); }});
    }

    void dropHeader(const ReportBand *header)
    {
        if (header && header->repeat)
            m_repeats.pop_back();
    }

    std::vector<QString> groupKeys(const std::vector<const ReportBand *> &groups)
    {
        std::vector<QString> keys;
        for (const ReportBand *g : groups) {
            const QVariant v = m_compiled.bands.at(g).condition.evaluate(*this);
            keys.push_back(ReportValueText(v));
        }
        return keys;
    }

    void openGroups(const std::vector<const ReportBand *> &groups, size_t from)
    {
        for (size_t i = from; i < groups.size(); ++i) {
            const ReportBand *g = groups[i];
            reset(m_compiled.bands.at(g).resets);
            if (g->newPage)
                breakIfBody();
            beginScope();
            placeHeader(g->child(ReportBandKind::Header));
        }
        m_lines.back() = 0;
    }

    void closeGroups(const std::vector<const ReportBand *> &groups, size_t downTo, const Snapshot &last)
    {
        m_snapshots.push_back(last);
        for (size_t i = groups.size(); i-- > downTo;) {
            // While its footer is placed the group goes on: on a new sheet its header repeats
            // above the rows the footer takes along, naming the group of those rows.
            if (const ReportBand *footer = groups[i]->child(ReportBandKind::Footer))
                placeBand(*footer, true);
            dropHeader(groups[i]->child(ReportBandKind::Header));
            endScope();
        }
        m_snapshots.pop_back();
    }

    void runData(const ReportBand &data, const std::vector<const ReportBand *> &groups)
    {
        ReportDataset *ds = datasetNamed(data.dataset);
        if (!ds)
            return;
        ds->first();
        if (ds->eof())
            return;
        const CompiledBand &cd = m_compiled.bands.at(&data);
        reset(cd.resets);
        if (data.newPage && groups.empty())
            breakIfBody();
        const ReportBand *header = data.child(ReportBandKind::Header);
        beginScope();
        placeHeader(header);
        m_lines.push_back(0);
        std::vector<QString> keys;
        Snapshot last;
        bool started = false;
        while (!ds->eof()) {
            if (m_report.masterRowHook())
                m_report.masterRowHook()(data.dataset);
            const std::vector<QString> now = groupKeys(groups);
            size_t changed = started ? groups.size() : 0;
            for (size_t i = 0; started && i < groups.size(); ++i)
                if (now[i] != keys[i]) {
                    changed = i;
                    break;
                }
            if (started && changed < groups.size())
                closeGroups(groups, changed, last);
            if (changed < groups.size())
                openGroups(groups, changed);
            started = true;
            keys = now;
            printRow(data, cd);
            if (!cd.snapshotFields.isEmpty())
                last = takeSnapshot(data, ds);
            ds->next();
        }
        closeGroups(groups, 0, last);
        if (const ReportBand *footer = data.child(ReportBandKind::Footer))
            placeBand(*footer, true);
        m_lines.pop_back();
        dropHeader(header);
        endScope();
    }

    void printRow(const ReportBand &data, const CompiledBand &cd)
    {
        ++m_lines.back();
        const bool master = std::any_of(data.children.begin(), data.children.end(), IsBody);
        if (master)
            beginScope();
        bool continues = false;
        if (truth(cd.visible)) {
            feed(cd.feeds);
            if (!master) {
                if (placeBand(data, true))
                    rowPlaced();
            } else if (placeHeading(data)) {
                const auto line = m_compiled.continuations.find(&data);
                continues = line != m_compiled.continuations.end();
                if (continues)
                    m_repeats.push_back({[this, band = &line->second] { placeBand(*band, false); }, true});
            }
        }
        for (const ReportBand &child : data.children)
            if (IsBody(child))
                runBody(child);
        if (continues)
            m_repeats.pop_back();
        if (master)
            endScope();
    }

    // ---- tables

    std::vector<ReportTableColumn> tableColumns(const ReportBand &table, ReportDataset *ds, double available)
    {
        std::vector<ReportTableColumn> columns;
        if (const auto *own = m_report.tableColumns(table.name))
            columns = *own;
        else if (!table.columns.empty())
            columns = table.columns;
        else if (const auto *general = m_report.tableColumns(QString()))
            columns = *general;
        else
            for (const QString &field : ds->fieldNames())
                columns.push_back({field, 0, field, Qt::AlignLeft});
        double total = 0;
        int unsized = 0;
        for (const ReportTableColumn &c : columns) {
            total += std::max(0.0, c.width);
            unsized += c.width <= 0 ? 1 : 0;
        }
        const double share = unsized ? std::max(0.0, available - total) / unsized : 0;
        total = 0;
        for (ReportTableColumn &c : columns) {
            if (c.width <= 0)
                c.width = share > 0 ? share : available / columns.size();
            total += c.width;
        }
        if (total > available && total > 0)
            for (ReportTableColumn &c : columns)
                c.width *= available / total;
        return columns;
    }

    // The caption row (heading) is a table's header: its captions wrap between words only.
    PreparedBand renderTableRow(const ReportBand &table, const std::vector<ReportTableColumn> &columns,
                                const QStringList &texts, const ReportFont &font, const QColor &fill, bool heading = false)
    {
        ReportTextMeasure &measure = ReportTextMeasure::instance();
        PreparedBand row;
        row.kind = heading ? ReportBandKind::Header : ReportBandKind::Table;
        row.name = table.name;
        row.height = table.height;
        double x = table.x * m_scale;
        for (size_t i = 0; i < columns.size(); ++i) {
            PreparedItem cell;
            cell.font = font;
            cell.align = columns[i].align | Qt::AlignTop;
            cell.fill = fill;
            cell.frame = QStringLiteral("ltrb");
            cell.lineWidth = kTableFrameWidth;
            cell.rect = QRectF(x, 0, columns[i].width, table.height);
            cell.padX = kReportCellPadX;
            const QString text = texts.value(static_cast<int>(i));
            const double inner = std::max(0.0, columns[i].width - 2 * cell.padX);
            if (heading)
                shrinkToWidth(cell.font, Words(text), inner, 0);
            cell.lines = measure.lines(cell.font, text, inner, true);
            cell.lineHeight = measure.lineHeight(cell.font);
            fitLines(cell, true);
            row.height = std::max(row.height, cell.rect.height());
            x += columns[i].width;
            row.items.push_back(std::move(cell));
        }
        for (PreparedItem &cell : row.items)
            cell.rect.setHeight(row.height);
        return row;
    }

    void placeTableRow(PreparedBand row, bool body)
    {
        if (body && !fits(row.height)) {
            if (m_pageHasBody && row.height <= freshRoom() + kFitTolerance)
                newPage();
            if (!fits(row.height)) {
                placeInParts(row);
                return;
            }
        }
        placeRendered(std::move(row), body);
    }

    void runTable(const ReportBand &table)
    {
        ReportDataset *ds = datasetNamed(table.dataset);
        if (!ds || !truth(m_compiled.bands.at(&table).visible))
            return;
        ds->first();
        if (ds->eof())
            return;
        ReportFont font = ReportFont::from(m_compiled.bands.at(&table).font);
        font.size *= m_scale;
        ReportFont bold = font;
        bold.bold = true;
        const double available = table.width >= 0 ? table.width * m_scale : m_page->printableWidth() - table.x * m_scale;
        const std::vector<ReportTableColumn> columns = tableColumns(table, ds, available);
        QStringList captions;
        for (const ReportTableColumn &c : columns)
            captions << c.caption;
        const PreparedBand header = renderTableRow(table, columns, captions, bold, table.headerFill, true);
        if (m_pageHasBody && m_y + 2 * header.height > m_bodyBottom + kFitTolerance)
            newPage();
        placeRendered(header, true);
        m_repeats.push_back({[this, header] { placeRendered(header, false); }});
        while (!ds->eof()) {
            if (m_report.masterRowHook())
                m_report.masterRowHook()(table.dataset);
            QStringList texts;
            for (const ReportTableColumn &c : columns)
                texts << ds->displayText(c.field);
            placeTableRow(renderTableRow(table, columns, texts, font, QColor()), true);
            ds->next();
        }
        m_repeats.pop_back();
    }

    Report &m_report;
    const ReportTemplate &m_tpl;
    const Compiled &m_compiled;
    const int m_totalPages;
    PreparedReport m_out;

    const ReportPage *m_page = nullptr;
    double m_scale = 1.0; // horizontal fit of the page's content into its printable width
    PreparedPage m_current;
    int m_pageNo = 0;
    double m_y = 0;
    double m_bodyBottom = 0;
    bool m_pageHasBody = false;

    struct Keep {
        size_t level;      // nesting of the heading
        double top;        // where it begins on the sheet
        size_t firstBand;  // its band on the sheet
        size_t repeats;    // repeated headers registered before it
        bool bodyAbove;    // body printed above it on this sheet
        int rowsToCome;
        std::optional<std::vector<Repeat>> above; // a carried last row: the repeats open over it
    };
    std::optional<Keep> m_keep;
    struct LastRow {
        int page;
        size_t band;    // its band on the sheet
        double top;
        size_t repeats; // repeated headers registered before it
        bool bodyAbove;
        std::vector<Repeat> above; // the repeats open over it
    };
    std::optional<LastRow> m_lastRow; // the data row placed last
    size_t m_scope = 0;
    bool m_bodyAboveLast = false; // body stood above the body band placed last

    std::vector<int> m_lines; // row numbers of the data bands running, innermost last
    std::vector<Snapshot> m_snapshots;
    std::vector<Repeat> m_repeats;
    std::unordered_map<const ReportAggregate *, Accumulator> m_acc;
    QSet<QString> m_missing;
};

} // namespace

PreparedReport LayOutReport(Report &report)
{
    Compiled compiled;
    Compiler(report.reportTemplate(), compiled).compile();
    PreparedReport result = LayoutRun(report, compiled, 0).run();
    if (compiled.usesTotalPages)
        result = LayoutRun(report, compiled, result.pageCount()).run();
    return result;
}
