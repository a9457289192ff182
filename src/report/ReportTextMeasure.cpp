/*
 * Measures report text in millimetres by laying fonts out on a 1200-dpi image and converting pixel
 * advances back to millimetres. One shared instance keeps a metrics object for each distinct font,
 * checking the last-used font first, and caches string widths per font. lines() splits text at
 * newlines and, when wrapping, breaks each paragraph that is too wide with wrapParagraph, stopping
 * at maxLines.
 */
#include "ReportTextMeasure.h"

#include <climits>

namespace {
// At 1200 dpi one pixel is 25.4 / 1200, about 0.021 mm.
constexpr int kMeasureDpi = 1200;
constexpr double kMmPerInch = 25.4;
constexpr int kMaxCachedAdvances = 50000;
} // namespace

QFont ReportQFont(const ReportFont &font)
{
    QFont f(font.family);
    f.setPointSizeF(font.size);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

ReportTextMeasure &ReportTextMeasure::instance()
{
    static ReportTextMeasure measure;
    return measure;
}

ReportTextMeasure::ReportTextMeasure()
    : m_device(1, 1, QImage::Format_ARGB32)
{
    // 1200 / 25.4 * 1000 = 47244.09, so the device gets 47244 dots per metre.
    const int dotsPerMeter = qRound(kMeasureDpi / kMmPerInch * 1000);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

ReportTextMeasure::Font &ReportTextMeasure::fontOf(const ReportFont &font)
{
    // m_last stays valid as m_fonts grows because each Font lives behind its own unique_ptr.
    if (m_last && m_last->font == font)
        return *m_last;
    for (const auto &f : m_fonts)
        if (f->font == font) {
            m_last = f.get();
            return *m_last;
        }
    m_fonts.push_back(std::make_unique<Font>(Font{font, QFontMetricsF(ReportQFont(font), &m_device), {}}));
    m_last = m_fonts.back().get();
    return *m_last;
}

double ReportTextMeasure::advance(Font &font, const QString &text)
{
    const auto it = font.advances.constFind(text);
    if (it != font.advances.constEnd())
        return it.value();
    // The whole cache is dropped at once when it passes the limit; nothing is evicted singly.
    if (font.advances.size() > kMaxCachedAdvances)
        font.advances.clear();
    const double px = font.metrics.horizontalAdvance(text);
    font.advances.insert(text, px);
    return px;
}

double ReportTextMeasure::toMm(double px) const
{
    return px * kMmPerInch / kMeasureDpi;
}

double ReportTextMeasure::lineHeight(const ReportFont &font)
{
    return toMm(fontOf(font).metrics.lineSpacing());
}

double ReportTextMeasure::ascent(const ReportFont &font)
{
    return toMm(fontOf(font).metrics.ascent());
}

double ReportTextMeasure::width(const ReportFont &font, const QString &text)
{
    return toMm(advance(fontOf(font), text));
}

QStringList ReportTextMeasure::lines(const ReportFont &font, const QString &text, double widthMm, bool wrap, int maxLines)
{
    Font &f = fontOf(font);
    // A 60 mm box gives 60 / 25.4 * 1200, about 2834.6 px.
    const double maxPx = widthMm / kMmPerInch * kMeasureDpi;
    // Text without a newline that is not wrapped, or that already fits, comes back as one line
    // unchanged.
    if (!text.contains(QLatin1Char('\n')) && (!wrap || advance(f, text) <= maxPx))
        return QStringList{text};
    const int limit = maxLines > 0 ? maxLines : INT_MAX;
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (out.size() >= limit)
            break;
        if (!wrap || advance(f, paragraph) <= maxPx)
            out << paragraph;
        else
            wrapParagraph(f, paragraph, maxPx, limit, out);
    }
    // wrapParagraph always appends its final line, so out can end one line over the limit.
    while (out.size() > limit)
        out.removeLast();
    return out;
}

// Greedy at blanks; a word wider than the box is broken between characters.
void ReportTextMeasure::wrapParagraph(Font &font, const QString &paragraph, double maxPx, int maxLines, QStringList &out)
{
    const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString current;
    for (const QString &word : words) {
        if (out.size() >= maxLines)
            return;
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (advance(font, candidate) <= maxPx) {
            current = candidate;
            continue;
        }
        if (!current.isEmpty())
            out << current;
        current = word;
        // Each pass cuts off the longest prefix that fits, but at least one character, so a single
        // wide character still makes progress.
        while (current.size() > 1 && out.size() < maxLines && advance(font, current) > maxPx) {
            qsizetype fit = 1;
            while (fit < current.size() && font.metrics.horizontalAdvance(current.left(fit + 1)) <= maxPx)
                ++fit;
            out << current.left(fit);
            current = current.mid(fit);
        }
    }
    // A paragraph of only blanks has no words and yields one empty line here.
    out << current;
}
