#pragma once

#include "ReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>
#include <vector>

// Measures text for the layout, at a fixed fine resolution so that every output (screen, printer,
// PDF) breaks the lines alike.
class ReportTextMeasure
{
public:
    static ReportTextMeasure &instance();

    double lineHeight(const ReportFont &font);
    double ascent(const ReportFont &font);
    double width(const ReportFont &font, const QString &text);
    // The lines printed in a box of the given width; without wrap, one line per paragraph.
    // maxLines above 0 stops after that many lines (the rest would not be printed).
    QStringList lines(const ReportFont &font, const QString &text, double widthMm, bool wrap, int maxLines = 0);

private:
    struct Font {
        ReportFont font;
        QFontMetricsF metrics;
        QHash<QString, double> advances; // the same texts come again in the second pass
    };

    ReportTextMeasure();
    Font &fontOf(const ReportFont &font);
    double advance(Font &font, const QString &text);
    double toMm(double px) const;
    void wrapParagraph(Font &font, const QString &paragraph, double maxPx, int maxLines, QStringList &out);

    QImage m_device;
    std::vector<std::unique_ptr<Font>> m_fonts;
    Font *m_last = nullptr;
};

// The Qt font of a report font (without hinting, so that widths scale with the device).
QFont ReportQFont(const ReportFont &font);
