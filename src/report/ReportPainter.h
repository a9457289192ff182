#pragma once

#include "PreparedReport.h"

class QPainter;

// Paints a prepared page onto the painter's device, the page's top left corner at the painter's
// origin, pixelsPerMm device pixels to the millimetre. Text stays text on PDF and printers.
void PaintReportPage(QPainter &painter, const PreparedPage &page, double pixelsPerMm);
