/*
 * Draws prepared report pages with QPainter, both for on-screen views and for paged devices such
 * as PDF writers and printers. PaintReportPage scales the painter by the zoom, and PagePainter
 * turns each item's millimetre geometry into the device's own dots and picks a drawing routine by
 * the item's kind. PaintReportPages paints the report's pages in order on one painter and changes
 * the device's paper before any page whose size or orientation differs from the page before it.
 * PagePainter remembers the last font it set, and each instance lives for one PaintReportPage
 * call.
 */
#include "ReportPainter.h"

#include "ReportTextMeasure.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

constexpr double kMmPerInch = 25.4;

// Painting happens in the device's own dots (so fonts keep their point size) scaled to the zoom.
class PagePainter
{
public:
    // unitsPerMm is the device's dots per millimetre at zoom 1; the zoom comes from the scale
    // PaintReportPage has already applied to the painter.
    PagePainter(QPainter &painter, double unitsPerMm) : m_p(painter), m_f(unitsPerMm) {}

    void paint(const PreparedItem &item)
    {
        switch (item.kind) {
        case ReportObjectKind::Text:
            paintText(item);
            break;
        case ReportObjectKind::Line:
            m_p.setPen(pen(item.color, item.lineWidth));
            // The line runs from the rect's top left to its bottom right corner, so a rect of zero
            // height gives a horizontal line and one of zero width a vertical line.
            m_p.drawLine(point(item.rect.topLeft()), point(item.rect.bottomRight()));
            break;
        case ReportObjectKind::Rect:
            m_p.setPen(pen(item.color, item.lineWidth));
            m_p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            m_p.drawRect(rect(item.rect));
            // Resetting the brush keeps later frames and rects without a fill of their own from
            // taking this fill.
            m_p.setBrush(Qt::NoBrush);
            break;
        case ReportObjectKind::Picture:
            paintPicture(item);
            break;
        }
    }

private:
    QPointF point(const QPointF &mm) const { return mm * m_f; }
    QRectF rect(const QRectF &mm) const { return QRectF(mm.topLeft() * m_f, mm.size() * m_f); }
    QPen pen(const QColor &color, double widthMm) const
    {
        QPen pen(color);
        pen.setWidthF(widthMm * m_f);
        // Flat caps stop the stroke exactly at the end points, so lines and frame edges are not
        // lengthened by half their width.
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }

    // The frame string names the edges to draw by the letters l, t, r and b; an empty string draws
    // no frame.
    void paintFrame(const PreparedItem &item)
    {
        if (item.frame.isEmpty())
            return;
        m_p.setPen(pen(item.frameColor, item.lineWidth));
        const QRectF r = rect(item.rect);
        // Any four-character frame is drawn as a full rectangle without checking which letters it
        // holds.
        if (item.frame.size() == 4) {
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r); // one operation instead of four keeps PDF pages small
            return;
        }
        if (item.frame.contains(QLatin1Char('l')))
            m_p.drawLine(r.topLeft(), r.bottomLeft());
        if (item.frame.contains(QLatin1Char('t')))
            m_p.drawLine(r.topLeft(), r.topRight());
        if (item.frame.contains(QLatin1Char('r')))
            m_p.drawLine(r.topRight(), r.bottomRight());
        if (item.frame.contains(QLatin1Char('b')))
            m_p.drawLine(r.bottomLeft(), r.bottomRight());
    }

    void paintText(const PreparedItem &item)
    {
        // The background goes first so the text and then the frame are drawn over it.
        if (item.fill.isValid())
            m_p.fillRect(rect(item.rect), item.fill);
        if (!item.lines.isEmpty()) {
            useFont(item.font);
            m_p.setPen(item.color);
            // save() comes after useFont, so restore() keeps the font and leaves the cached font
            // valid.
            if (item.clip) {
                m_p.save();
                m_p.setClipRect(rect(item.rect));
            }
            const double left = (item.rect.left() + item.padX) * m_f;
            const double right = (item.rect.right() - item.padX) * m_f;
            for (int i = 0; i < item.lines.size(); ++i) {
                const QString &line = item.lines.at(i);
                double x = left;
                if (item.align & (Qt::AlignRight | Qt::AlignHCenter)) {
                    // Unhinted widths scale with the device, so the layout's measure serves every output.
                    const double w = ReportTextMeasure::instance().width(item.font, line) * m_f;
                    x = (item.align & Qt::AlignRight) ? right - w : (left + right - w) / 2;
                }
                // lineTop gives the line's top in millimetres; adding the ascent moves it to the
                // baseline, which is where drawText places text.
                m_p.drawText(QPointF(x, item.lineTop(i) * m_f + m_ascent), line);
            }
            if (item.clip)
                m_p.restore();
        }
        paintFrame(item);
    }

    void paintPicture(const PreparedItem &item)
    {
        if (item.image.isNull())
            return;
        QRectF target = rect(item.rect);
        // The image is fitted inside the target and centred; for example, a 200 x 100 image in a
        // 50 x 50 target becomes 50 x 25, with 12.5 dots left free above and below.
        if (item.keepAspect) {
            QSizeF size = item.image.size();
            size.scale(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
        }
        m_p.drawImage(target, item.image);
    }

    // Switching fonts costs; consecutive texts mostly share one.
    void useFont(const ReportFont &font)
    {
        if (m_hasFont && font == m_font)
            return;
        const QFont qfont = ReportQFont(font);
        m_p.setFont(qfont);
        // The ascent is measured on the painter's device because text positions are in device
        // dots.
        m_ascent = QFontMetricsF(qfont, m_p.device()).ascent();
        m_font = font;
        m_hasFont = true;
    }

    QPainter &m_p;
    double m_f;
    ReportFont m_font;
    bool m_hasFont = false;
    double m_ascent = 0;
};

} // namespace

void PaintReportPage(QPainter &painter, const PreparedPage &page, double pixelsPerMm)
{
    // A painter with no device falls back to 96 dots per inch.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // For example, at 96 dpi a zoom of 2 gives pixelsPerMm of about 7.56, so scale is 7.56 x 25.4
    // / 96 = 2, and 10 mm becomes 37.8 dots, drawn as 75.6 pixels.
    const double scale = pixelsPerMm * kMmPerInch / dpi;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    PagePainter out(painter, dpi / kMmPerInch);
    for (const PreparedBand &band : page.bands)
        for (const PreparedItem &item : band.items)
            out.paint(item);
    painter.restore();
}

QPageLayout ReportPageLayout(const PreparedPage &page)
{
    return QPageLayout(page.pageSize, page.orientation, QMarginsF(0, 0, 0, 0));
}

bool PaintReportPages(const PreparedReport &report, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // With pixelsPerMm taken from the device's own resolution, the scale in PaintReportPage comes
    // to 1.
    const double pixelsPerMm = device.logicalDpiY() / kMmPerInch;
    for (int i = 0; i < report.pageCount(); ++i) {
        const PreparedPage &page = report.pages[static_cast<size_t>(i)];
        // The first page uses whatever layout the device already has; each later page changes the
        // layout only if it differs from the page before, and then starts a new sheet.
        if (i > 0) {
            const PreparedPage &before = report.pages[static_cast<size_t>(i - 1)];
            if (!(page.pageSize == before.pageSize) || page.orientation != before.orientation)
                device.setPageLayout(ReportPageLayout(page));
            if (!device.newPage())
                return false;
        }
        PaintReportPage(painter, page, pixelsPerMm);
    }
    // The result of end() tells whether the device finished the output.
    return painter.end();
}
