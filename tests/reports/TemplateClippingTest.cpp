// Every template of FRReports laid out with the longest texts its columns can hold: nothing may
// be cut off. Names wrap and their rows grow; numbers and a team's trailing number stay whole.
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "PreparedReport.h"
#include "QtPrinters.h"
#include "ReportCatalogue.h"
#include "ReportFormular.h"
#include "TemplateSample.h"
#include "TestNames.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// What the schema declares for a column name: the longest text any table, view or procedure
// output of that name holds, else its kind of number or date.
struct Declared {
    // Only Text sets length; the other kinds keep 0, because LongestValue gives them fixed values.
    enum Kind { Text, Integer, Decimal, Date } kind = Text;
    int length = 0;
};

// Reads the schema's column names once and merges duplicates: a text type replaces any other kind
// and a longer text a shorter one, Decimal replaces Integer, and nothing else replaces what is
// already known. For example, a name declared VARCHAR(40) in one table and VARCHAR(60) in a view
// ends as Text 60, while a Date met after an Integer of the same name stays Integer.
QHash<QString, Declared> DeclaredColumns()
{
    FreshDatabase db;
    LeagueData data(db.connection());
    // TRIM makes the names compare equal to ColumnOf's upper-case results; the second branch adds
    // procedure parameters with PARAMETER_TYPE 1, so they merge with table and view columns of the
    // same name.
    const QList<QVariantMap> columns = data.rows(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME) AS NAME, F.RDB$FIELD_TYPE AS TYP, F.RDB$CHARACTER_LENGTH AS LEN "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R ON (R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME) "
        "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE) WHERE R.RDB$SYSTEM_FLAG = 0 "
        "UNION ALL "
        "SELECT TRIM(PP.RDB$PARAMETER_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH "
        "FROM RDB$PROCEDURE_PARAMETERS PP JOIN RDB$PROCEDURES P ON (P.RDB$PROCEDURE_NAME = PP.RDB$PROCEDURE_NAME) "
        "JOIN RDB$FIELDS F ON (F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE) "
        "WHERE P.RDB$SYSTEM_FLAG = 0 AND PP.RDB$PARAMETER_TYPE = 1"));
    QHash<QString, Declared> declared;
    for (const QVariantMap &c : columns) {
        const int type = c.value(QStringLiteral("TYP")).toInt();
        Declared d;
        // Any type code not listed here counts as Integer.
        if (type == 14 || type == 37) // CHAR, VARCHAR
            d = {Declared::Text, c.value(QStringLiteral("LEN")).toInt()};
        else if (type == 12 || type == 35) // DATE, TIMESTAMP
            d.kind = Declared::Date;
        else if (type == 10 || type == 27) // FLOAT, DOUBLE PRECISION
            d.kind = Declared::Decimal;
        else
            d.kind = Declared::Integer;
        const QString name = c.value(QStringLiteral("NAME")).toString();
        const auto known = declared.find(name);
        if (known == declared.end())
            declared.insert(name, d);
        else if (d.kind == Declared::Text && (known->kind != Declared::Text || d.length > known->length))
            *known = d;
        else if (d.kind == Declared::Decimal && known->kind == Declared::Integer)
            *known = d;
    }
    return declared;
}

// Words of club, league and shooter names, joined to the length asked for.
QString LongText(int length)
{
    static const QStringList words = {QStringLiteral("Sportschützengesellschaft"), QStringLiteral("Lindenfels-Wiesbach"),
                                      QStringLiteral("Königlich"), QStringLiteral("privilegierte"),
                                      QStringLiteral("Feuerschützen"), QStringLiteral("Großwallstadt"),
                                      QStringLiteral("Mühlhausen"), QStringLiteral("Oberschwaben")};
    QString text;
    // Words are cycled with single spaces until the text reaches the length, then cut and trimmed,
    // so a cut that lands on a space gives one character less: 26 yields the first word alone (25
    // characters), 27 yields it plus " L", and 0 or less yields an empty text.
    for (int i = 0; text.size() < length; ++i)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % words.size()];
    return text.left(length).trimmed();
}

// Columns a window or the data module computes in its own statement: their longest values.
QVariant ComputedValue(const QString &column)
{
    // Keys are upper case because LongestValue looks them up with ColumnOf's result.
    static const QHash<QString, QVariant> values = {
        {QStringLiteral("AALTER"), 99},
        {QStringLiteral("GEBJAHR"), 2025},
        {QStringLiteral("MAX"), 1599.9}, // MAX(RINGE)
        {QStringLiteral("ANZAHLH_MW"), 99},
        {QStringLiteral("ANZAHLG_MW"), 99},
        {QStringLiteral("HEIMMANNSCHAFTSNR"), 99},
        {QStringLiteral("GASTMANNSCHAFTSNR"), 99},
        {QStringLiteral("HEIM_KURZNAME"), LongText(50)}, // the club's second name
        {QStringLiteral("GAST_KURZNAME"), LongText(50)},
        {QStringLiteral("CELLE"), QStringLiteral("16777215/14/14")}, // colour, home and away matches
        {QStringLiteral("TAGE"), QStringLiteral("31.12")},
    };
    // UNBEKANNT marks a column with neither a declared nor a listed value; AreNeitherCutNorClipped
    // fails on it, so a new computed column needs an entry here.
    return values.value(column, QStringLiteral("UNBEKANNT"));
}

// A team is named by its club and its number.
bool IsTeamName(const QString &field)
{
    // For example HEIMMANNSCHAFT counts, while MANNSCHAFT_ID and HEIMMANNSCHAFTSNR do not.
    return field.contains(QLatin1String("MANNSCHAFT")) && !field.endsWith(QLatin1String("_ID"))
        && !field.endsWith(QLatin1String("NR"));
}

// The column a dataset offers under a name ("ZENTELWERTUNG=ZEHNTELWERTUNG").
QString ColumnOf(const QString &offered)
{
    // Each definition line reads COLUMN=OFFERED; a line without '=' maps to itself, since both
    // sections are then the whole line. The first match over all datasets wins, and a name no
    // dataset offers is its own column.
    for (const ReportDatasetDefinition &d : ReportDatasetDefinitions())
        for (const QString &line : d.fields)
            if (line.section(QLatin1Char('='), -1).compare(offered, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 0, 0).toUpper();
    return offered.toUpper();
}

// Declared columns get a fixed value by kind, or text of the declared length; columns the schema
// does not declare take ComputedValue.
QVariant LongestValue(const QHash<QString, Declared> &declared, const QString &field)
{
    const QString name = ColumnOf(field);
    const auto it = declared.find(name);
    if (it == declared.end())
        return ComputedValue(name);
    const Declared d = *it;
    switch (d.kind) {
    case Declared::Integer:
        return 1234567;
    case Declared::Decimal:
        return 1599.9;
    case Declared::Date:
        return QDate(2025, 12, 31);
    case Declared::Text:
        break;
    }
    // A one-character column gets a single letter.
    if (d.length == 1)
        return QStringLiteral("W");
    // A team name is sized to the club column VEREIN, not to its own, and ends in " 12" so that
    // the team's trailing number must stay on the line; without VEREIN it is just " 12".
    if (IsTeamName(name))
        return LongText(declared.value(QStringLiteral("VEREIN")).length) + QStringLiteral(" 12");
    return LongText(d.length);
}

// The matching templates, sorted by name, become the suite's parameters; with none the suite has
// no tests.
std::vector<std::string> TemplateFiles()
{
    std::vector<std::string> files;
    const QDir dir(QStringLiteral(TNX_FRREPORTS_DIR));
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("rf*.fr3")}, QDir::Files, QDir::Name))
        files.push_back(f.fileName().toStdString());
    return files;
}

class LongestTexts : public ::testing::TestWithParam<std::string>
{
protected:
    // The schema is read once for all templates; a static pointer lets the captureless value
    // lambdas reach it.
    static void SetUpTestSuite() { declared = new QHash<QString, Declared>(DeclaredColumns()); }
    static void TearDownTestSuite()
    {
        delete declared;
        declared = nullptr;
    }
    static QHash<QString, Declared> *declared;
};

QHash<QString, Declared> *LongestTexts::declared = nullptr;

TEST_P(LongestTexts, AreNeitherCutNorClipped)
{
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + QString::fromStdString(GetParam());
    const int report = ReportFormularFromName(QFileInfo(path).completeBaseName());
    QStringList unknown;
    // Every offered field of the report's datasets must get a declared or computed value before
    // layout; the ASSERT otherwise stops the test, listing them as dataset.field.
    for (const QString &dataset : ReportDatasetsOf(report))
        for (const QString &field : FindReportDataset(dataset)->offeredFields())
            if (LongestValue(*declared, field) == QVariant(QStringLiteral("UNBEKANNT")))
                unknown << dataset + QLatin1Char('.') + field;
    ASSERT_EQ(unknown, QStringList()) << "no declared length";

    // Three rows per dataset, each field holding its longest value, with the default margins.
    const PreparedReport pages = LayOutTemplateSample(
        path, [](const QString &, const QString &field, int) { return LongestValue(*declared, field); }, 3);
    ASSERT_GE(pages.pageCount(), 1);
    EXPECT_EQ(pages.errors, QStringList());
    for (const PreparedPage &page : pages.pages)
        for (const PreparedBand &band : page.bands)
            for (const PreparedItem &item : band.items) {
                // cut means lines fell below the item's height; clip means text wider than the
                // item.
                EXPECT_FALSE(item.cut) << band.name.toStdString() << ": \"" << item.text().toStdString()
                                       << "\" has lines left out in its " << item.rect.height() << " mm";
                EXPECT_FALSE(item.clip) << band.name.toStdString() << ": \"" << item.text().toStdString()
                                        << "\" is wider than its " << item.rect.width() << " mm";
            }
}

// A memo's longest text written as short lines named by its first two letters ("BE_0001", ...),
// so that it is taller than a sheet. Every other field holds its longest text as above.
QString MemoLines(const QString &name, int length)
{
    // Each line is seven characters plus its newline, so a line is added only while all lines so
    // far fit the length: 1024 gives BE_0001 to BE_0128, which join to 1023 characters.
    QStringList lines;
    for (int i = 1; (lines.size() + 1) * 8 <= length; ++i)
        lines << QStringLiteral("%1_%2").arg(name.left(2)).arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

// Text columns declared at least this long are filled with numbered lines instead of words.
constexpr int kMemoLength = 1024;

// The reports whose memos are printed: the schedules' footer text, a pool report's remark, the
// check-result list's messages.
bool PrintsAMemo(const QString &file)
{
    // Only for these templates are a printed memo and a second page required; the others only need
    // any memo lines they print to stay in order.
    return QStringList{QStringLiteral("rfWettkampfplan.fr3"), QStringLiteral("rfWettkampfplan2.fr3"),
                       QStringLiteral("rfPoolErgebnisPaarung.fr3"), QStringLiteral("rfPruefungsergebnis.fr3")}
        .contains(file);
}

// Memos taller than a sheet go on over the next sheets: every line prints, in order, and none
// below the top of the page footer.
TEST_P(LongestTexts, MemosGoOnOverThePages)
{
    const QString file = QString::fromStdString(GetParam());
    const QString path = QStringLiteral(TNX_FRREPORTS_DIR "/") + file;
    // Memo columns get numbered lines named after their column; every other field gets its longest
    // value.
    const auto value = [](const QString &, const QString &field, int) {
        const Declared d = declared->value(ColumnOf(field));
        return d.kind == Declared::Text && d.length >= kMemoLength ? QVariant(MemoLines(ColumnOf(field), d.length))
                                                                   : LongestValue(*declared, field);
    };
    const auto variable = [](const QString &name) {
        // The Meldung variable gets 256 numbered lines, from ME_0001 on; other names return an
        // invalid value, so LayOutTemplateSample falls back to its own answer.
        return name.compare(QLatin1String("Meldung"), Qt::CaseInsensitive) == 0 ? QVariant(MemoLines(QStringLiteral("MELDUNG"), 2048))
                                                                                : QVariant();
    };
    const PreparedReport pages = LayOutTemplateSample(path, value, [](const QString &) { return 3; }, {}, variable);
    ASSERT_GE(pages.pageCount(), 1);

    struct Line {
        int page;
        double top;
        double left;
        QString text;
    };
    std::vector<Line> lines;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const PreparedPage &page = pages.pages[size_t(p)];
        // Without a page footer band the limit is the bottom margin; with several footer bands,
        // the last one's top counts.
        double footerTop = page.sizeMm().height() - page.margins.bottom();
        for (const PreparedBand &band : page.bands)
            if (band.kind == ReportBandKind::PageFooter)
                footerTop = band.top;
        for (const PreparedBand &band : page.bands) {
            if (band.kind == ReportBandKind::PageFooter)
                continue;
            // The small tolerance absorbs rounding when a band ends exactly on the footer.
            EXPECT_LE(band.top + band.height, footerTop + 1e-6) << "page " << p + 1 << ", band " << band.name.toStdString();
            for (const PreparedItem &item : band.items)
                for (int i = 0; i < item.lines.size(); ++i) {
                    EXPECT_LE(item.lineTop(i) + item.lineHeight, footerTop + 1e-6)
                        << "page " << p + 1 << ": " << item.lines.at(i).toStdString();
                    // Every printed line is kept with its page and position so the lines can be
                    // read in print order.
                    lines.push_back({p, item.lineTop(i), item.rect.left(), item.lines.at(i)});
                }
        }
    }
    // Reading order is page, then top, then left; the stable sort keeps collection order for lines
    // at the same spot.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return std::tie(a.page, a.top, a.left) < std::tie(b.page, b.top, b.left);
    });
    // Each memo's lines: whole runs from its first line to its last, one after the other.
    static const QRegularExpression numbered(QStringLiteral("\\b([A-Z]{2})_(\\d{4})$"));
    // Collects the numbers per two-letter name in reading order; memos whose names share their
    // first two letters are checked as one.
    QHash<QString, QList<int>> read;
    for (const Line &line : lines)
        if (const auto m = numbered.match(line.text); m.hasMatch())
            read[m.captured(1)] << m.captured(2).toInt();
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        // The numbers must run 1..last again and again, with nothing skipped or repeated: three
        // rows of a 128-line memo give 1..128 three times, so position i holds i % 128 + 1 and the
        // count is a multiple of 128.
        const int last = *std::max_element(it->begin(), it->end());
        for (int i = 0; i < it->size(); ++i)
            ASSERT_EQ(it->at(i), i % last + 1) << it.key().toStdString() << ", line " << i;
        EXPECT_EQ(it->size() % last, 0) << it.key().toStdString();
    }
    if (PrintsAMemo(file)) {
        EXPECT_FALSE(read.isEmpty()) << "the memo is printed";
        // The memo is taller than a sheet, so it must push the report onto a second page.
        EXPECT_GT(pages.pageCount(), 1);
    }
}

// Test names come from the file name before its first dot.
INSTANTIATE_TEST_SUITE_P(FRReports, LongestTexts, ::testing::ValuesIn(TemplateFiles()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return TestNameOf(info.param.substr(0, info.param.find('.')));
                         });

} // namespace
