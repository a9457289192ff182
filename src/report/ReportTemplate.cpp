/*
 * Implements the in-memory template model's helpers: font merging and resolving, child-band
 * lookup, page geometry in millimetres, and name lookups across pages, bands and objects. Lookups
 * compare names case-insensitively and return the first match in page order, descending nested
 * bands depth-first. The returned pointers point into the template's vectors, so they stay valid
 * only while those vectors are not resized. newPage gives the designer's default page, and
 * ReportTemplatePath gives a template's file location.
 */
#include "ReportTemplate.h"

#include "Wexllib.h"

#include <functional>

// Starts from the outer spec and overwrites only the parts that inner sets. For example, outer
// {Arial, 10} merged with inner {bold: true} gives {Arial, 10, bold}. An inner bold set to false
// still wins, because the test is whether the optional holds a value, not what that value is.
ReportFontSpec ReportFontSpec::merged(const ReportFontSpec &inner) const
{
    ReportFontSpec out = *this;
    if (inner.family)
        out.family = inner.family;
    if (inner.size)
        out.size = inner.size;
    if (inner.bold)
        out.bold = inner.bold;
    if (inner.italic)
        out.italic = inner.italic;
    if (inner.underline)
        out.underline = inner.underline;
    return out;
}

// An unset family and size keep ReportFont's defaults (Arial, 10); unset styles become false.
ReportFont ReportFont::from(const ReportFontSpec &spec)
{
    ReportFont font;
    font.family = spec.family.value_or(font.family);
    font.size = spec.size.value_or(font.size);
    font.bold = spec.bold.value_or(false);
    font.italic = spec.italic.value_or(false);
    font.underline = spec.underline.value_or(false);
    return font;
}

const ReportBand *ReportBand::child(ReportBandKind kind) const
{
    for (const ReportBand &b : children)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

ReportBand *ReportBand::child(ReportBandKind kind)
{
    // Reuses the const lookup. The cast is defined because this overload runs on a non-const band.
    return const_cast<ReportBand *>(static_cast<const ReportBand *>(this)->child(kind));
}

QSizeF ReportPage::sizeMm() const
{
    // Landscape swaps the sides: A4 at 210 × 297 becomes 297 × 210.
    const QSizeF size = pageSize.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        return size.transposed();
    return size;
}

double ReportPage::printableWidth() const
{
    // The width inside the left and right margins: A4 portrait with 10 mm margins gives 210 − 10 −
    // 10 = 190.
    return sizeMm().width() - margins.left() - margins.right();
}

namespace {
// Pre-order search: a band is tested before its children, and the first match ends the whole
// search.
ReportBand *FindBandIn(std::vector<ReportBand> &bands, const std::function<bool(ReportBand &)> &match)
{
    for (ReportBand &b : bands) {
        if (match(b))
            return &b;
        if (ReportBand *inner = FindBandIn(b.children, match))
            return inner;
    }
    return nullptr;
}
} // namespace

ReportPage *ReportTemplate::findPage(const QString &name)
{
    for (ReportPage &p : pages)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

ReportBand *ReportTemplate::findBand(const QString &name)
{
    for (ReportPage &p : pages)
        if (ReportBand *b = FindBandIn(p.bands, [&](ReportBand &b) { return b.name.compare(name, Qt::CaseInsensitive) == 0; }))
            return b;
    return nullptr;
}

ReportObject *ReportTemplate::findObject(const QString &name)
{
    // The callback scans each band's objects, records a hit in found and returns true so that
    // FindBandIn stops; the band pointer it returns is not needed.
    ReportObject *found = nullptr;
    for (ReportPage &p : pages) {
        FindBandIn(p.bands, [&](ReportBand &b) {
            for (ReportObject &o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0) {
                    found = &o;
                    return true;
                }
            return false;
        });
        if (found)
            return found;
    }
    return nullptr;
}

ReportPage ReportTemplate::newPage(const QString &name)
{
    ReportPage page;
    page.name = name;
    // Only the family is set. Size and style stay unset, so they come from the report's font.
    page.font.family = QStringLiteral("Arial");
    return page;
}

QString ReportTemplatePath(const QString &identifier)
{
    // For example, the identifier "Orders" gives FRReports/Orders.fr3 in the program folder.
    return ProgramFile(QStringLiteral("FRReports/") + identifier + QStringLiteral(".fr3"));
}
