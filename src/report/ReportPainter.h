#pragma once

#include "PreparedReport.h"

#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;

// Paints a prepared page onto the painter's device, the page's top left corner at the painter's
// origin, pixelsPerMm device pixels to the millimetre. Text stays text on PDF and printers.
void PaintReportPage(QPainter &painter, const PreparedPage &page, double pixelsPerMm);

// The page's paper without margins: the prepared page already holds them.
QPageLayout ReportPageLayout(const PreparedPage &page);
// Paints every page onto a paged device (PDF writer, printer), switching the paper where a page
// asks for another. False when the device refused a page.
bool PaintReportPages(const PreparedReport &report, QPagedPaintDevice &device);
