/*
 * Checks a loaded template against its report's catalogue entry and collects one German problem
 * line per finding. LintTemplate first turns away reports the catalogue marks as not executable.
 * For the rest, Lint's constructor walks every band and its children, checking datasets,
 * visibility and condition expressions, table columns, object expressions and the expressions
 * inside texts. Each field check passes through the dataset check first, so a dataset the report
 * is not given is reported instead of its fields. Coded columns come from AS_BOOL and AS_BOOLHG
 * declarations in the schema resources, plus any name ending in WOCHENTAG.
 */
#include "TemplateLint.h"

#include "ReportCatalogue.h"
#include "ReportExpression.h"
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {
// Names any report may use, matched without regard to case.
const QStringList kBuiltIns{QStringLiteral("Page"), QStringLiteral("TotalPages"), QStringLiteral("Line"),
                            QStringLiteral("Date"), QStringLiteral("Time")};

bool ContainsName(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// Columns that hold a code the windows show as a word or leave empty: the "J"/"N" and "H"/"G"
// columns of the schema and the weekdays (0 none, 1 Sunday .. 7 Saturday).
const QSet<QString> &CodedColumns()
{
    // Built on first use from every file in the schema resources, skipping files that do not open.
    // The pattern takes an indented column name followed by AS_BOOL or AS_BOOLHG, one per line,
    // and stores it in upper case; a declaration with no indent is not found.
    static const QSet<QString> columns = [] {
        QSet<QString> names;
        static const QRegularExpression flag(QStringLiteral("^\\s+(\\w+)\\s+AS_BOOL(HG)?\\b"),
                                             QRegularExpression::MultilineOption);
        for (const QFileInfo &f : QDir(QStringLiteral(":/sql/schema")).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = flag.globalMatch(text); it.hasNext();)
                names.insert(it.next().captured(1).toUpper());
        }
        return names;
    }();
    return columns;
}

bool IsCodedColumn(const QString &column)
{
    // Weekday columns are known by the ending of their name, not by the schema.
    return CodedColumns().contains(column.toUpper()) || column.endsWith(QLatin1String("WOCHENTAG"), Qt::CaseInsensitive);
}

// The column a dataset offers under a field name ("ZENTELWERTUNG=ZEHNTELWERTUNG").
QString ColumnOfField(const QString &dataset, const QString &field)
{
    // Unlike the test's ColumnOf, the search stays within the named dataset and keeps the column's
    // case; an unknown dataset or field gives the field name back.
    if (const ReportDatasetDefinition *d = FindReportDataset(dataset))
        for (const QString &line : d->fields)
            if (line.section(QLatin1Char('='), -1).compare(field, Qt::CaseInsensitive) == 0)
                return line.section(QLatin1Char('='), 0, 0);
    return field;
}

// Words of an expression outside its quoted texts: the candidates for variable names.
QStringList Words(const QString &expression)
{
    // Quoted texts in either kind of quote become a space, so their words are never taken for
    // names and the words on both sides stay apart.
    static const QRegularExpression quoted(QStringLiteral("'[^']*'|\"[^\"]*\""));
    static const QRegularExpression word(QStringLiteral("[\\w]+"));
    QString bare = expression;
    bare.replace(quoted, QStringLiteral(" "));
    QStringList words;
    for (auto it = word.globalMatch(bare); it.hasNext();)
        words << it.next().captured();
    return words;
}

class Lint
{
public:
    Lint(const ReportTemplate &t, int report)
        : m_report(report)
        , m_datasets(ReportDatasetsOf(report))
        , m_variables(ReportVariablesOf(report))
    {
        // All band names are gathered before any band is checked, so an aggregate may name a band
        // that comes later in the template.
        for (const ReportPage &page : t.pages)
            collectBandNames(page.bands);
        for (const ReportPage &page : t.pages)
            for (const ReportBand &band : page.bands)
                band_(band);
    }

    QStringList problems;

private:
    void collectBandNames(const std::vector<ReportBand> &bands)
    {
        for (const ReportBand &b : bands) {
            // Unnamed bands give no name, but their children are still searched.
            if (!b.name.isEmpty())
                m_bandNames << b.name;
            collectBandNames(b.children);
        }
    }

    void band_(const ReportBand &band)
    {
        if (!band.dataset.isEmpty())
            dataset(band.dataset);
        expression(band.visible);
        expression(band.condition);
        if (band.kind == ReportBandKind::Table)
            table(band);
        for (const ReportObject &o : band.objects) {
            expression(o.visible);
            expression(o.field);
            expression(o.fillExpr);
            if (o.kind != ReportObjectKind::Text)
                continue;
            const ReportText text = ReportText::parse(o.text);
            for (const ReportText::Segment &s : text.segments()) {
                // A text segment is checked as an expression and also for a coded column printed
                // bare.
                expr(s.expr);
                rawCode(s.expr);
            }
        }
        for (const ReportBand &child : band.children)
            band_(child);
    }

    void table(const ReportBand &band)
    {
        // A table without columns passes only when it reads the report's cross-tab dataset,
        // compared without case.
        if (band.columns.empty() && band.dataset.compare(ReportCatalogue(m_report).crossTab, Qt::CaseInsensitive) != 0)
            problems << QStringLiteral("Tabelle %1 ohne Spalten liest nicht die Liste des Aufrufers").arg(band.dataset);
        for (const ReportTableColumn &c : band.columns) {
            field(band.dataset, c.field);
            // Each column is also checked by its underlying column name against the coded columns.
            if (IsCodedColumn(ColumnOfField(band.dataset, c.field)))
                problems << QStringLiteral("Spalte %1.\"%2\" druckt den gespeicherten Code statt des Worts, das das Fenster zeigt")
                                .arg(band.dataset, c.field);
        }
    }

    bool dataset(const QString &name)
    {
        // Returns whether the report gets the dataset, so field() reports an unknown dataset once
        // and adds no missing-field line.
        if (ContainsName(m_datasets, name))
            return true;
        problems << QStringLiteral("Datenmenge \"%1\" steht dem Bericht nicht zur Verfügung").arg(name);
        return false;
    }

    void field(const QString &datasetName, const QString &fieldName)
    {
        if (!dataset(datasetName))
            return;
        const ReportDatasetDefinition *d = FindReportDataset(datasetName);
        // A dataset the report is given but the catalogue cannot find counts each of its fields as
        // missing.
        if (!d || !ContainsName(d->offeredFields(), fieldName))
            problems << QStringLiteral("Feld %1.\"%2\" gibt es nicht").arg(datasetName, fieldName);
    }

    // A code printed as it is stored: the windows show "Ja"/"Nein", a weekday's name or nothing.
    void rawCode(const ReportExpr &e)
    {
        QString ds, f;
        // Only an expression that is exactly one field is checked; a coded column inside a larger
        // expression is not reported.
        if (e.isEmpty() || !e.isField(&ds, &f) || !IsCodedColumn(ColumnOfField(ds, f)))
            return;
        const ReportDatasetDefinition *d = FindReportDataset(ds);
        if (!d || !ContainsName(d->offeredFields(), f))
            return; // named as missing already
        problems << QStringLiteral("Feld %1.\"%2\" druckt den gespeicherten Code statt des Worts, das das Fenster zeigt")
                        .arg(ds, f);
    }

    void name(const QString &word)
    {
        if (!ContainsName(kBuiltIns, word) && !ContainsName(m_variables, word))
            problems << QStringLiteral("Variable %1 wird für diesen Bericht nicht beantwortet").arg(word);
    }

    void expression(const QString &text)
    {
        if (!text.trimmed().isEmpty())
            expr(ReportExpr::parse(text));
    }

    void expr(const ReportExpr &e)
    {
        if (e.isEmpty())
            return;
        for (const auto &[ds, f] : e.fields())
            field(ds, f);
        for (const ReportAggregate *a : e.aggregates())
            if (!a->band.isEmpty() && !m_bandNames.contains(a->band))
                problems << QStringLiteral("Datenband %1 gibt es nicht").arg(a->band);
        // Each name is checked once per expression, without case, and only words the parsed
        // expression uses as names.
        QSet<QString> seen;
        for (const QString &word : Words(e.text()))
            if (!seen.contains(word.toLower()) && e.usesName(word)) {
                seen.insert(word.toLower());
                name(word);
            }
    }

    int m_report;
    QStringList m_datasets;
    QStringList m_variables;
    QStringList m_bandNames;
};
} // namespace

QStringList LintTemplate(const ReportTemplate &reportTemplate, int report)
{
    // A report the catalogue never runs gets this single problem, whatever its template holds.
    if (!ReportCatalogue(report).executable)
        return {QStringLiteral("Der Bericht wird nie ausgeführt und hat keine Vorlage")};
    return Lint(reportTemplate, report).problems;
}
