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

// Group g's value of a field its group band reads: a text carries its group as "-G<g>" after the
// start of the field's name. Texts stay short: every row prints on one line.
QVariant GroupValue(const QString &field, int group)
{
    switch (KindOf(field)) {
    case ValueKind::Date:
        return QDate(2025, 10, 1).addDays(group);
    case ValueKind::Decimal:
        return 300.0 + group;
    case ValueKind::Integer:
        return 70 + group;
    case ValueKind::Text:
        break;
    }
    return QStringLiteral("%1-G%2").arg(field.left(3).toLower()).arg(group);
}

// Any other field of a grouped row: a text is the row's group as "Z<g>", so every printed row
// tells its group.
QVariant RowValue(const QString &field, int group)
{
    switch (KindOf(field)) {
    case ValueKind::Date:
        return QDate(2025, 9, 1);
    case ValueKind::Decimal:
        return 350.5;
    case ValueKind::Integer:
        return 5;
    case ValueKind::Text:
        break;
    }
    return QStringLiteral("Z%1").arg(group);
}

// A field of any other dataset; the details of a grouped row show "Detail".
QVariant OtherValue(const QString &field, bool detail)
{
    switch (KindOf(field)) {
    case ValueKind::Date:
        return QDate(2025, 9, 1);
    case ValueKind::Decimal:
    case ValueKind::Integer:
        return 1;
    case ValueKind::Text:
        break;
    }
    return detail ? QStringLiteral("Detail") : field.toLower();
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
            const QString pdf = home.file(QStringLiteral("Gruppen-%1-%2.pdf").arg(halfMm).arg(first));
            ASSERT_TRUE(ExportPdf(prepared, pdf));
            QStringList printed = PdfText(pdf).split(QLatin1Char('\f'));
            if (!printed.isEmpty() && printed.last().trimmed().isEmpty())
                printed.removeLast();
            ASSERT_EQ(printed.size(), prepared.pageCount());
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

} // namespace
