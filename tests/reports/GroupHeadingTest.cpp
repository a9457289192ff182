// Every template with a group band, its groups running over the ends of the sheets: a heading
// repeated on a new sheet names the group of the rows beneath it, when a sheet ends inside a
// group and when a group's last row goes over with its footer. The PDF is read back by pdftotext.
#include "PdfText.h"
#include "ReportCatalogue.h"
#include "ReportData.h"
#include "ReportExport.h"
#include "ReportExpression.h"
#include "ReportFormular.h"
#include "ReportTemplateReader.h"
#include "TempHome.h"
#include "TemplateSample.h"
#include "TestNames.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

QString TemplatePath(const std::string &file)
{
    return QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(file);
}

void FindGroups(const std::vector<ReportBand> &bands, std::vector<const ReportBand *> &groups)
{
    for (const ReportBand &b : bands) {
        if (b.kind == ReportBandKind::Group)
            groups.push_back(&b);
        FindGroups(b.children, groups);
    }
}

std::vector<const ReportBand *> GroupsOf(const ReportTemplate &tpl)
{
    std::vector<const ReportBand *> groups;
    for (const ReportPage &page : tpl.pages)
        FindGroups(page.bands, groups);
    return groups;
}

std::vector<std::string> TemplatesWithGroups()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(TNX_FRREPORTS_DIR));
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("rf*.fr3")}, QDir::Files, QDir::Name))
        if (!GroupsOf(ReadReportTemplate(f.filePath())).empty())
            files.push_back(f.fileName().toStdString());
    return files;
}

// What a template's group band reads of the rows it groups.
struct GroupShape {
    QString dataset;
    QSet<QString> fields;      // condition, header and footer (upper case)
    QStringList headingFields; // header
    bool repeats = false;
};

void AddFields(const ReportExpr &e, const QString &dataset, QSet<QString> &fields)
{
    for (const auto &[ds, field] : e.fields())
        if (ds.compare(dataset, Qt::CaseInsensitive) == 0)
            fields.insert(field.toUpper());
}

void AddFields(const ReportBand &band, const QString &dataset, QSet<QString> &fields)
{
    AddFields(ReportExpr::parse(band.visible), dataset, fields);
    for (const ReportObject &o : band.objects) {
        AddFields(ReportExpr::parse(o.visible), dataset, fields);
        const ReportText text = ReportText::parse(o.text);
        for (const ReportText::Segment &s : text.segments())
            AddFields(s.expr, dataset, fields);
    }
}

GroupShape ShapeOf(const ReportBand &group)
{
    const ReportBand *data = &group;
    while (data && data->kind == ReportBandKind::Group) {
        const ReportBand *body = nullptr;
        for (const ReportBand &c : data->children)
            if (!body && (c.kind == ReportBandKind::Data || c.kind == ReportBandKind::Group))
                body = &c;
        data = body;
    }
    GroupShape shape;
    shape.dataset = data ? data->dataset : QString();
    AddFields(ReportExpr::parse(group.condition), shape.dataset, shape.fields);
    if (const ReportBand *header = group.child(ReportBandKind::Header)) {
        QSet<QString> heading;
        AddFields(*header, shape.dataset, heading);
        shape.headingFields = heading.values();
        shape.fields += heading;
        shape.repeats = header->repeat;
    }
    if (const ReportBand *footer = group.child(ReportBandKind::Footer))
        AddFields(*footer, shape.dataset, shape.fields);
    return shape;
}

enum class ValueKind { Text, Integer, Decimal, Date };

ValueKind KindOf(const QString &field)
{
    const QString f = field.toUpper();
    if (f.contains(QLatin1String("TAG")) || f.contains(QLatin1String("DATUM")))
        return ValueKind::Date;
    if (f.contains(QLatin1String("RINGE")) || f.contains(QLatin1String("DURCHSCHNITT")) || f == QLatin1String("MAX")
        || f == QLatin1String("BEST"))
        return ValueKind::Decimal;
    for (const char *part : {"ANZAHL", "STARTS", "PUNKTE", "REIHENFOLGE", "DURCHG", "STAENDE", "PROZENT", "GEBJAHR", "AALTER"})
        if (f.contains(QLatin1String(part)))
            return ValueKind::Integer;
    if (f.endsWith(QLatin1String("ID")) || f.endsWith(QLatin1String("NR")))
        return ValueKind::Integer;
    return ValueKind::Text;
}

// The one of the values given that fits the field.
QVariant ValueOfKind(const QString &field, const QDate &date, double decimal, int integer, const QString &text)
{
    switch (KindOf(field)) {
    case ValueKind::Date:
        return date;
    case ValueKind::Decimal:
        return decimal;
    case ValueKind::Integer:
        return integer;
    case ValueKind::Text:
        break;
    }
    return text;
}

// Group g's value of a field its group band reads: a text carries its group as "-G<g>" after the
// start of the field's name. Texts stay short: every row prints on one line.
QVariant GroupValue(const QString &field, int group)
{
    return ValueOfKind(field, QDate(2025, 10, 1).addDays(group), 300.0 + group, 70 + group,
                       QStringLiteral("%1-G%2").arg(field.left(3).toLower()).arg(group));
}

// Any other field of a grouped row: a text is the row's group as "Z<g>", so every printed row
// tells its group.
QVariant RowValue(const QString &field, int group)
{
    return ValueOfKind(field, QDate(2025, 9, 1), 350.5, 5, QStringLiteral("Z%1").arg(group));
}

// A field of any other dataset; the details of a grouped row show "Detail".
QVariant OtherValue(const QString &field, bool detail)
{
    return ValueOfKind(field, QDate(2025, 9, 1), 1, 1, detail ? QStringLiteral("Detail") : field.toLower());
}

// The first group has `first` rows, every other one five.
constexpr int kGroupSize = 5;
constexpr int kOtherGroups = 16;

int GroupOfRow(int row, int first)
{
    return row < first ? 0 : 1 + (row - first) / kGroupSize;
}

// A printed line or band: a group's heading, a grouped row, a detail of the row above it, or
// anything else.
enum class LineKind { Other, Heading, Row, Detail };

struct Line {
    LineKind kind = LineKind::Other;
    int group = -1;
    QString text;
};
using Sheet = std::vector<Line>;

// The group a row's text shows; -1 for none, -2 for several.
int RowGroupOf(const QString &text)
{
    static const QRegularExpression rowMark(QStringLiteral("\\bZ(\\d+)\\b"));
    QSet<int> groups;
    for (auto m = rowMark.globalMatch(text); m.hasNext();)
        groups.insert(m.next().captured(1).toInt());
    return groups.isEmpty() ? -1 : groups.size() > 1 ? -2 : *groups.begin();
}

bool IsDetail(const QString &text)
{
    static const QRegularExpression detail(QStringLiteral("\\bDetail\\b"));
    return detail.match(text).hasMatch();
}

QRegularExpression TokenPattern(const QString &token)
{
    return QRegularExpression(QStringLiteral("(?<![\\w.])%1(?!\\w)").arg(QRegularExpression::escape(token)));
}

// The printed lines of each sheet, told apart by the values they show. A detail belongs to the
// group of the row it follows, also at the top of the next sheet.
class LineReader
{
public:
    LineReader(const GroupShape &shape, int groups)
    {
        for (int g = 0; g < groups; ++g) {
            std::vector<QRegularExpression> tokens;
            for (const QString &field : shape.headingFields)
                tokens.push_back(TokenPattern(ReportValueText(GroupValue(field, g))));
            m_headings.push_back(tokens);
        }
    }

    std::vector<Sheet> read(const QStringList &pages, std::string &problems) const
    {
        std::vector<Sheet> sheets;
        int lastRow = -1;
        for (const QString &page : pages) {
            Sheet sheet;
            for (const QString &text : page.split(QLatin1Char('\n'))) {
                Line line;
                line.text = text.simplified();
                const int row = RowGroupOf(text);
                if (row == -2)
                    problems += "a line shows rows of several groups: " + line.text.toStdString() + "\n";
                if (row >= 0) {
                    line.kind = LineKind::Row;
                    line.group = lastRow = row;
                } else if (IsDetail(text)) {
                    line.kind = LineKind::Detail;
                    line.group = lastRow;
                } else if (const QList<int> groups = headingGroups(text); !groups.isEmpty()) {
                    if (groups.size() > 1)
                        problems += "a heading fits several groups: " + line.text.toStdString() + "\n";
                    line.kind = LineKind::Heading;
                    line.group = groups.first();
                }
                sheet.push_back(line);
            }
            sheets.push_back(sheet);
        }
        return sheets;
    }

private:
    QList<int> headingGroups(const QString &text) const
    {
        QList<int> groups;
        for (size_t g = 0; g < m_headings.size(); ++g) {
            bool all = !m_headings[g].empty();
            for (const QRegularExpression &token : m_headings[g])
                all = all && token.match(text).hasMatch();
            if (all)
                groups << int(g);
        }
        return groups;
    }

    std::vector<std::vector<QRegularExpression>> m_headings;
};

// Each heading names the group of the rows (and details) beneath it, up to the next heading;
// where headings repeat, every sheet's rows begin under one.
std::string WrongHeadings(const std::vector<Sheet> &sheets, bool repeats)
{
    std::string problems;
    for (size_t s = 0; s < sheets.size(); ++s) {
        int heading = -1;
        for (const Line &line : sheets[s]) {
            if (line.kind == LineKind::Heading) {
                heading = line.group;
                continue;
            }
            if (line.kind != LineKind::Row && line.kind != LineKind::Detail)
                continue;
            if (heading < 0 && repeats)
                problems += "sheet " + std::to_string(s + 1) + ": rows of group " + std::to_string(line.group)
                            + " begin without a heading\n";
            else if (heading >= 0 && heading != line.group)
                problems += "sheet " + std::to_string(s + 1) + ": the heading of group " + std::to_string(heading)
                            + " stands above \"" + line.text.toStdString() + "\" of group " + std::to_string(line.group) + "\n";
            heading = line.group;
        }
    }
    return problems;
}

// Where sheets end, as laid out: inside a group, before a group's last row (or its details),
// and where that row would have fitted on the sheet before but went over with the group's
// footer while another group follows (the data then stands on the next group's first row).
struct Breaks {
    bool insideGroup = false;
    bool beforeLastRow = false;
    bool footerTookLastRow = false;

    // Whether these breaks add one to those already covered.
    bool addsTo(const Breaks &covered) const
    {
        return (insideGroup && !covered.insideGroup) || (beforeLastRow && !covered.beforeLastRow)
            || (footerTookLastRow && !covered.footerTookLastRow);
    }
    void add(const Breaks &other)
    {
        insideGroup = insideGroup || other.insideGroup;
        beforeLastRow = beforeLastRow || other.beforeLastRow;
        footerTookLastRow = footerTookLastRow || other.footerTookLastRow;
    }
};

QString BandText(const PreparedBand &band)
{
    QStringList texts;
    for (const PreparedItem &item : band.items)
        texts << item.text();
    return texts.join(QLatin1Char(' '));
}

double BodyBottom(const PreparedPage &page)
{
    for (const PreparedBand &band : page.bands)
        if (band.kind == ReportBandKind::PageFooter)
            return band.top;
    return page.sizeMm().height() - page.margins.bottom();
}

double ContentBottom(const PreparedPage &page)
{
    double bottom = 0;
    for (const PreparedBand &band : page.bands)
        if (band.kind != ReportBandKind::PageFooter)
            bottom = std::max(bottom, band.top + band.height);
    return bottom;
}

Breaks BreaksOf(const PreparedReport &prepared, int first)
{
    const auto sizeOf = [first](int group) { return group == 0 ? first : kGroupSize; };
    Breaks breaks;
    std::map<int, int> seen; // rows of each group so far
    int lastRow = -1;
    for (size_t p = 0; p < prepared.pages.size(); ++p) {
        const std::vector<PreparedBand> &bands = prepared.pages[p].bands;
        bool opening = p > 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            if (bands[i].kind != ReportBandKind::Data)
                continue;
            const int row = RowGroupOf(BandText(bands[i]));
            const bool detail = row < 0 && IsDetail(BandText(bands[i]));
            if (row < 0 && !detail)
                continue;
            const int group = row >= 0 ? row : lastRow;
            // The row's number in its group; a detail continues the row above it.
            const int index = row >= 0 ? seen[group] : seen[group] - 1;
            if (opening && group >= 0 && (detail || index > 0)) {
                const bool last = index == sizeOf(group) - 1;
                breaks.insideGroup = breaks.insideGroup || !last;
                breaks.beforeLastRow = breaks.beforeLastRow || last;
                double height = bands[i].height;
                size_t next = i + 1; // past the row's details
                while (next < bands.size() && bands[next].kind == ReportBandKind::Data && IsDetail(BandText(bands[next])))
                    height += bands[next++].height;
                const PreparedPage &before = prepared.pages[p - 1];
                const bool fitted = ContentBottom(before) + height <= BodyBottom(before) + 0.01;
                const bool footer = next < bands.size() && bands[next].kind == ReportBandKind::Footer;
                breaks.footerTookLastRow = breaks.footerTookLastRow || (last && fitted && footer && group < kOtherGroups);
            }
            opening = false;
            if (row >= 0) {
                ++seen[row];
                lastRow = row;
            }
        }
    }
    return breaks;
}

// The report written as PDF and read back by pdftotext, page by page.
void PrintedPages(const PreparedReport &prepared, const QString &pdf, QStringList &pages)
{
    ASSERT_TRUE(ExportPdf(prepared, pdf));
    pages = PdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), prepared.pageCount());
}

class GroupHeadings : public ::testing::TestWithParam<std::string> {};

TEST_P(GroupHeadings, NameTheGroupOfTheRowsBeneathThemOnEverySheet)
{
    const QString path = TemplatePath(GetParam());
    const ReportTemplate tpl = ReadReportTemplate(path);
    const std::vector<const ReportBand *> groups = GroupsOf(tpl);
    ASSERT_EQ(groups.size(), 1u) << "the sample data groups rows on one level";
    const GroupShape shape = ShapeOf(*groups.front());
    ASSERT_FALSE(shape.headingFields.isEmpty()) << "a group heading names its group";

    const bool footer = groups.front()->child(ReportBandKind::Footer) != nullptr;
    QStringList details;
    for (const ReportDetailLink &link : ReportCatalogue(ReportFormularFromName(QFileInfo(path).completeBaseName())).details)
        details << link.details;
    const LineReader reader(shape, kOtherGroups + 1);

    // The sheets end at other rows as the first group grows, and at other places inside a row's
    // height as a printer definition adds to the top margin.
    TempHome home;
    Breaks covered;
    const auto done = [&] { return covered.insideGroup && covered.beforeLastRow && (covered.footerTookLastRow || !footer); };
    for (int halfMm = 0; halfMm <= 20 && !done(); ++halfMm)
        for (int first = 1; first <= 2 * kGroupSize && !done(); ++first) {
            const double top = halfMm / 2.0;
            SCOPED_TRACE("top margin +" + std::to_string(top) + " mm, first group of " + std::to_string(first) + " rows");
            const int rows = first + kOtherGroups * kGroupSize;
            const PreparedReport prepared = LayOutTemplateSample(
                path,
                [&](const QString &dataset, const QString &field, int row) {
                    if (dataset.compare(shape.dataset, Qt::CaseInsensitive) != 0)
                        return OtherValue(field, details.contains(dataset));
                    const int group = GroupOfRow(row, first);
                    return shape.fields.contains(field.toUpper()) ? GroupValue(field, group) : RowValue(field, group);
                },
                [&](const QString &dataset) { return dataset.compare(shape.dataset, Qt::CaseInsensitive) == 0 ? rows : 1; },
                QMarginsF(0, top, 0, 0),
                [](const QString &name) {
                    // Every row of a ranking prints.
                    return name.compare(QLatin1String("RangTiefe"), Qt::CaseInsensitive) == 0 ? QVariant(-1) : QVariant();
                });
            ASSERT_EQ(prepared.errors, QStringList());

            QStringList pages;
            for (const PreparedPage &page : prepared.pages)
                pages << page.text();
            std::string problems;
            const std::vector<Sheet> laidOut = reader.read(pages, problems);
            EXPECT_EQ(problems + WrongHeadings(laidOut, shape.repeats), "");
            const Breaks breaks = BreaksOf(prepared, first);
            if (!breaks.addsTo(covered))
                continue;
            covered.add(breaks);

            // A layout that ends a sheet where none before did: the written file as printed.
            QStringList printed;
            ASSERT_NO_FATAL_FAILURE(PrintedPages(prepared, home.file(QStringLiteral("Gruppen-%1-%2.pdf").arg(halfMm).arg(first)), printed));
            std::string pdfProblems;
            const std::vector<Sheet> sheets = reader.read(printed, pdfProblems);
            EXPECT_EQ(pdfProblems + WrongHeadings(sheets, shape.repeats), "")
                << printed.join(QStringLiteral("\n----\n")).toStdString();
        }
    EXPECT_TRUE(covered.insideGroup) << "no sheet ended inside a group";
    EXPECT_TRUE(covered.beforeLastRow) << "no sheet ended before a group's last row";
    EXPECT_TRUE(covered.footerTookLastRow || !footer) << "no footer took a group's last row to the next sheet";
}

INSTANTIATE_TEST_SUITE_P(FRReports, GroupHeadings, ::testing::ValuesIn(TemplatesWithGroups()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return TestNameOf(info.param.substr(0, info.param.find('.')));
                         });

// ---------------------------------------------------------------- nested data bands

// Every template with data bands inside data bands (master rows and their details) or with lists
// one after another, each detail list and each list with a column header running over the ends
// of the sheets at its first row, in its middle and at its last row:
// every row on a sheet stands under lines naming the rows it belongs to (its master rows or their
// continuation line), and a list's column header opens each sheet it goes on to.

struct NestedBand {
    const ReportBand *band;
    const ReportBand *master; // the data band around it; none for a list of the page
};

void FindDataBands(const std::vector<ReportBand> &bands, const ReportBand *master, std::vector<NestedBand> &found)
{
    for (const ReportBand &b : bands) {
        if (b.kind == ReportBandKind::Data)
            found.push_back({&b, master});
        FindDataBands(b.children, b.kind == ReportBandKind::Data ? &b : master, found);
    }
}

std::vector<NestedBand> DataBandsOf(const ReportTemplate &tpl)
{
    std::vector<NestedBand> found;
    for (const ReportPage &page : tpl.pages)
        FindDataBands(page.bands, nullptr, found);
    return found;
}

// Templates with details, and those with several lists one after another.
std::vector<std::string> TemplatesWithDetails()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(TNX_FRREPORTS_DIR));
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("rf*.fr3")}, QDir::Files, QDir::Name))
        if (DataBandsOf(ReadReportTemplate(f.filePath())).size() > 1)
            files.push_back(f.fileName().toStdString());
    return files;
}

// The static words of a list's column header (without its placeholders), the longest first.
QString HeaderWord(const ReportBand &header)
{
    static const QRegularExpression placeholder(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString best;
    for (const ReportObject &o : header.objects)
        for (const QString &word : QString(o.text).remove(placeholder).split(blanks, Qt::SkipEmptyParts))
            if (word.size() > best.size())
                best = word;
    return best;
}

// Each sample row has a number of its own; its texts show it as "M<n>" (a row with details) or
// "R<n>" and its whole numbers as 100000 + n, so every printed line tells the rows it names.
class NestedSample
{
public:
    explicit NestedSample(const ReportTemplate &tpl)
    {
        for (const NestedBand &b : DataBandsOf(tpl)) {
            const QString dataset = b.band->dataset.toLower();
            m_band[dataset] = b.band;
            if (b.master) {
                m_details[b.master->dataset.toLower()] << dataset;
                m_nested.insert(dataset);
            }
        }
    }

    struct Row {
        QString dataset;
        int index = 0;
        int size = 0;
        std::vector<int> masters; // outermost first
    };

    bool isData(const QString &dataset) const { return m_band.count(dataset.toLower()) > 0; }
    bool hasDetails(const QString &dataset) const { return m_details.contains(dataset.toLower()); }
    bool isNested(const QString &dataset) const { return m_nested.contains(dataset.toLower()); }
    const ReportBand *bandOf(const QString &dataset) const { return m_band.at(dataset.toLower()); }
    const std::map<int, Row> &rows() const { return m_rows; }
    // The lists cut by the sheets' ends: details, and lists with a column header.
    QStringList lists() const
    {
        QStringList lists(m_nested.begin(), m_nested.end());
        for (const auto &[dataset, band] : m_band)
            if (!m_nested.contains(dataset) && band->child(ReportBandKind::Header))
                lists << dataset;
        return lists;
    }
    // Rows of a list of the page: a list with details has a few, one with a column header
    // enough for sheets (more with every seed), any other one row, as a heading of the report.
    int rowsOf(const QString &dataset) const
    {
        if (!isData(dataset))
            return 1;
        if (m_details.contains(dataset.toLower()))
            return 8;
        return bandOf(dataset)->child(ReportBandKind::Header) ? 20 + 3 * m_seed : 1;
    }
    QStringList datasets() const
    {
        QStringList all;
        for (const auto &[dataset, band] : m_band)
            all << dataset;
        return all;
    }

    void restart(int seed)
    {
        m_seed = seed;
        m_current.clear();
    }

    QVariant value(const QString &dataset, const QString &field, int row)
    {
        const QString ds = dataset.toLower();
        if (!isData(ds))
            return OtherValue(field, false);
        auto &ids = m_current[ds];
        while (int(ids.size()) <= row)
            ids.push_back(add({ds, int(ids.size()), rowsOf(ds), {}}));
        return valueOf(ds, field, ids[size_t(row)]);
    }

    // A master row printed: its details get rows of their own.
    void masterRow(const QString &dataset, const std::function<MemoryDataset *(const QString &)> &datasetNamed)
    {
        const QString ds = dataset.toLower();
        if (!m_details.contains(ds))
            return;
        MemoryDataset *master = datasetNamed(ds);
        const int masterId = m_current[ds].at(size_t(master->currentRow()));
        std::vector<int> masters = m_rows.at(masterId).masters;
        masters.push_back(masterId);
        for (const QString &detail : m_details.value(ds)) {
            MemoryDataset *rows = datasetNamed(detail);
            rows->clear();
            auto &ids = m_current[detail];
            ids.clear();
            const int size = 1 + (masterId * 5 + m_seed) % 12;
            for (int i = 0; i < size; ++i) {
                const int id = add({detail, i, size, masters});
                ids.push_back(id);
                QVariantList values;
                for (const QString &field : rows->fieldNames())
                    values << valueOf(detail, field, id);
                rows->addRow(values);
            }
        }
    }

    // The rows a printed line names.
    static QList<int> RowsOn(const QString &line)
    {
        static const QRegularExpression token(QStringLiteral("\\b(?:[MR](\\d+)|1(\\d{5}))\\b"));
        QList<int> rows;
        for (auto m = token.globalMatch(line); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const int id = match.captured(1).isEmpty() ? match.captured(2).toInt() : match.captured(1).toInt();
            if (!rows.contains(id))
                rows << id;
        }
        return rows;
    }


private:
    int add(const Row &row)
    {
        m_rows[++m_last] = row;
        return m_last;
    }

    QVariant valueOf(const QString &dataset, const QString &field, int id) const
    {
        return ValueOfKind(field, QDate(2025, 9, 1), 350.5, 100000 + id,
                           QStringLiteral("%1%2").arg(m_details.contains(dataset) ? QLatin1Char('M') : QLatin1Char('R')).arg(id));
    }

    std::map<QString, const ReportBand *> m_band;
    QMap<QString, QStringList> m_details;
    QSet<QString> m_nested;
    std::map<int, Row> m_rows;
    std::map<QString, std::vector<int>> m_current; // the ids of each dataset's rows now
    int m_last = 0;
    int m_seed = 0;
};

// Rows standing under no line that names their master rows, and lists going on without their
// column header.
std::string Unnamed(const NestedSample &sample, const QStringList &pages)
{
    std::string problems;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pages[p].split(QLatin1Char('\n'));
        QSet<int> named;
        QSet<QString> headed; // lists whose column header stands above on this sheet
        QSet<QString> seen;   // lists with a row on this sheet
        for (const QString &line : lines) {
            const QList<int> ids = NestedSample::RowsOn(line);
            for (int id : ids) {
                const auto it = sample.rows().find(id);
                if (it == sample.rows().end())
                    continue;
                const NestedSample::Row &row = it->second;
                for (int master : row.masters)
                    if (!named.contains(master) && !ids.contains(master))
                        problems += "sheet " + std::to_string(p + 1) + ": \"" + line.simplified().toStdString()
                                    + "\" stands under no line naming its master row " + std::to_string(master) + "\n";
                if (!seen.contains(row.dataset) && !line.contains(QStringLiteral("Fortsetzung"))) {
                    seen.insert(row.dataset);
                    const ReportBand *header = sample.bandOf(row.dataset)->child(ReportBandKind::Header);
                    if (header && !HeaderWord(*header).isEmpty() && !headed.contains(row.dataset))
                        problems += "sheet " + std::to_string(p + 1) + ": \"" + line.simplified().toStdString()
                                    + "\" goes on without its column header\n";
                }
            }
            named += QSet<int>(ids.begin(), ids.end());
            for (const QString &dataset : sample.datasets())
                if (const ReportBand *header = sample.bandOf(dataset)->child(ReportBandKind::Header))
                    if (const QString word = HeaderWord(*header); !word.isEmpty() && TokenPattern(word).match(line).hasMatch())
                        headed.insert(dataset);
        }
    }
    return problems;
}

// Sheets (but the last) that end with a heading: a master row, a list's column header or a
// continuation line with no row of its own below it.
std::string HeadingsAlone(const NestedSample &sample, const QStringList &pages)
{
    std::string problems;
    for (int p = 0; p + 1 < pages.size(); ++p) {
        QString last;
        bool leaf = false;
        for (const QString &line : pages[p].split(QLatin1Char('\n'))) {
            bool heading = line.contains(QStringLiteral("Fortsetzung"));
            for (const QString &dataset : sample.datasets())
                if (const ReportBand *header = sample.bandOf(dataset)->child(ReportBandKind::Header))
                    if (const QString word = HeaderWord(*header); !word.isEmpty() && TokenPattern(word).match(line).hasMatch())
                        heading = true;
            const QList<int> ids = NestedSample::RowsOn(line);
            if (!heading && ids.isEmpty())
                continue;
            last = line.simplified();
            leaf = !heading;
            for (int id : ids) {
                const auto it = sample.rows().find(id);
                if (it != sample.rows().end() && sample.hasDetails(it->second.dataset))
                    leaf = false;
            }
        }
        if (!last.isEmpty() && !leaf)
            problems += "sheet " + std::to_string(p + 1) + " ends with the heading \"" + last.toStdString() + "\"\n";
    }
    return problems;
}

// Where the detail lists were cut: at their first row (the list begins on a new sheet, its
// master row taken along or named above it), in their middle, at their last row.
struct Cuts {
    QSet<QString> first, middle, last;
};

void AddCuts(const NestedSample &sample, const QStringList &pages, Cuts &cuts)
{
    std::map<std::pair<QString, std::vector<int>>, int> lastPageOfList; // a list: the sheet of its row before
    const QStringList lists = sample.lists();
    for (int p = 0; p < pages.size(); ++p) {
        QSet<QString> openedHere;
        for (const QString &line : pages[p].split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Fortsetzung")))
                continue;
            for (int id : NestedSample::RowsOn(line)) {
                const auto it = sample.rows().find(id);
                if (it == sample.rows().end() || !lists.contains(it->second.dataset))
                    continue;
                const NestedSample::Row &row = it->second;
                const auto list = std::make_pair(row.dataset, row.masters);
                const auto before = lastPageOfList.find(list);
                if (p > 0 && !openedHere.contains(row.dataset)) {
                    openedHere.insert(row.dataset);
                    if (row.index == 0)
                        cuts.first.insert(row.dataset);
                    else if (before != lastPageOfList.end() && before->second < p)
                        (row.index == row.size - 1 ? cuts.last : cuts.middle).insert(row.dataset);
                }
                lastPageOfList[list] = p;
            }
        }
    }
}

class DetailHeadings : public ::testing::TestWithParam<std::string> {};

TEST_P(DetailHeadings, NameTheMastersOfTheRowsBeneathThemOnEverySheet)
{
    const QString path = TemplatePath(GetParam());
    const ReportTemplate tpl = ReadReportTemplate(path);
    NestedSample sample(tpl);
    TempHome home;
    Cuts cuts;
    const QStringList lists = sample.lists();
    // A list of the page may stand first on the page: only details surely begin on a new sheet.
    const auto needsFirst = [&](const QString &list) { return sample.isNested(list); };
    const auto done = [&] {
        for (const QString &list : lists)
            if ((needsFirst(list) && !cuts.first.contains(list)) || !cuts.middle.contains(list) || !cuts.last.contains(list))
                return false;
        return true;
    };
    for (int seed = 0; seed < 16 && !done(); ++seed)
        for (int halfMm = 0; halfMm <= 40 && !done(); halfMm += 2) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", top margin +" + std::to_string(halfMm / 2.0) + " mm");
            sample.restart(seed);
            const PreparedReport prepared = LayOutTemplateSample(
                path, [&](const QString &dataset, const QString &field, int row) { return sample.value(dataset, field, row); },
                [&](const QString &dataset) { return sample.rowsOf(dataset); },
                QMarginsF(0, halfMm / 2.0, 0, 0),
                [](const QString &name) {
                    return name.compare(QLatin1String("RangTiefe"), Qt::CaseInsensitive) == 0 ? QVariant(-1) : QVariant();
                },
                [&](const QString &dataset, const std::function<MemoryDataset *(const QString &)> &named) {
                    sample.masterRow(dataset, named);
                });
            ASSERT_EQ(prepared.errors, QStringList());
            QStringList pages;
            for (const PreparedPage &page : prepared.pages)
                pages << page.text();
            EXPECT_EQ(Unnamed(sample, pages) + HeadingsAlone(sample, pages), "") << prepared.text().toStdString();
            Cuts now = cuts;
            AddCuts(sample, pages, now);
            if (now.first == cuts.first && now.middle == cuts.middle && now.last == cuts.last)
                continue;
            cuts = now;
            // A layout that cuts a list where none before did: the written file as printed.
            QStringList printed;
            ASSERT_NO_FATAL_FAILURE(PrintedPages(prepared, home.file(QStringLiteral("Details-%1-%2.pdf").arg(seed).arg(halfMm)), printed));
            EXPECT_EQ(Unnamed(sample, printed), "") << printed.join(QStringLiteral("\n----\n")).toStdString();
        }
    for (const QString &list : lists) {
        EXPECT_TRUE(cuts.first.contains(list) || !needsFirst(list)) << list.toStdString() << ": no sheet began at the list's first row";
        EXPECT_TRUE(cuts.middle.contains(list)) << list.toStdString() << ": no sheet began in the list's middle";
        EXPECT_TRUE(cuts.last.contains(list)) << list.toStdString() << ": no sheet began at the list's last row";
    }
}

INSTANTIATE_TEST_SUITE_P(FRReports, DetailHeadings, ::testing::ValuesIn(TemplatesWithDetails()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return TestNameOf(info.param.substr(0, info.param.find('.')));
                         });

} // namespace
