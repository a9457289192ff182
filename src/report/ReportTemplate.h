#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// The in-memory form of a report template (see ReportTemplateReader.h for the file format).
// Lengths are millimetres; object positions are relative to their band and the left margin.

// Font settings; unset parts come from the band, page or report around them.
struct ReportFontSpec {
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;

    // This spec with the set parts of inner taking precedence.
    ReportFontSpec merged(const ReportFontSpec &inner) const;
    bool isEmpty() const { return !family && !size && !bold && !italic && !underline; }
};

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static ReportFont from(const ReportFontSpec &spec);
    bool operator==(const ReportFont &) const = default;
};

enum class ReportObjectKind { Text, Line, Rect, Picture };

struct ReportObject {
    ReportObjectKind kind = ReportObjectKind::Text;
    QString name;
    double x = 0;
    double y = 0;
    double width = -1;  // below 0: up to the right edge of the printable width
    double height = -1; // below 0: up to the bottom of the band
    QString visible;    // condition; empty prints always
    bool anchorBottom = false; // keeps its distance to the band's bottom when the band grows

    // text
    QString text; // literal text with [expression] placeholders
    QString format;
    ReportFontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = true;
    bool grow = false;    // the height grows to show every wrapped line (the band grows with it)
    bool stretch = false; // the height reaches down to the bottom of the grown band
    QString frame;        // sides of "ltrb"; empty for none
    QColor frameColor = Qt::black;
    QColor color = Qt::black; // text, or the line of lines and rectangles
    QColor fill;              // invalid: transparent
    QString fillExpr;         // text: a colour per row (see ReportTemplateReader.h); unset keeps fill
    double lineWidth = 0.2;   // frames, lines and rectangles

    // picture
    QString file;  // beside the template
    QString field; // expression giving the picture's bytes
    bool keepAspect = true;
};

// One column of a table: the program hands the printable columns of its lists over this way.
struct ReportTableColumn {
    QString caption;
    double width = 0; // millimetres; all columns shrink together when they are wider than the page
    QString field;
    Qt::Alignment align = Qt::AlignLeft;
};

enum class ReportBandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    Data,
    Group,
    Header,
    Footer,
    Table,
    Summary,
    PageFooter,
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::Data;
    QString name;
    double height = 5;
    QString visible;      // condition; empty prints always
    bool repeat = false;  // header: printed again on every new page while its data or group goes on
    bool newPage = false; // data, group: starts on a new page unless the page is still empty
    QString dataset;      // data, table
    QString condition;    // group: a new group starts when its value changes
    QString continued;    // data with details: a line printed above them on every further sheet
    ReportFontSpec font;
    std::vector<ReportObject> objects;
    std::vector<ReportBand> children; // data and group: header, footer and nested bodies

    // table
    double x = 0;
    double width = -1; // below 0: the printable width from x on
    QColor headerFill;
    std::vector<ReportTableColumn> columns;

    const ReportBand *child(ReportBandKind kind) const;
    ReportBand *child(ReportBandKind kind);
};

struct ReportPage {
    QString name = QStringLiteral("Page1");
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(10, 10, 10, 10);
    int firstPageBin = -1;  // QPrinter::PaperSource; -1 leaves the printer's choice
    int otherPagesBin = -1; // QPrinter::PaperSource; -1 leaves the printer's choice
    int duplex = -1;        // QPrinter::DuplexMode; -1 leaves the printer's choice
    ReportFontSpec font;
    std::vector<ReportBand> bands;

    // Paper size as it lies, orientation applied.
    QSizeF sizeMm() const;
    double printableWidth() const;
};

struct ReportTemplate {
    QString title;
    QString fileName; // the file it was read from
    ReportFontSpec font;
    std::vector<ReportPage> pages;

    ReportPage *findPage(const QString &name);
    ReportBand *findBand(const QString &name);
    ReportObject *findObject(const QString &name);

    // A new page as the designer creates it: A4 portrait, 10 mm margins, Arial.
    static ReportPage newPage(const QString &name);
};

// The template file of a report: the folder "FRReports" in the program folder, identifier + ".fr3".
QString ReportTemplatePath(const QString &identifier);
