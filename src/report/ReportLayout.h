#pragma once

#include "PreparedReport.h"

class Report;

// Lays the report's template out with its data (used by Report::prepare).
// Throws AppError when an expression of the template cannot be read.
PreparedReport LayOutReport(Report &report);
