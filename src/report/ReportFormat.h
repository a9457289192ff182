#pragma once

#include <QString>
#include <QVariant>

// Formats of the report templates, German whatever the locale says:
//   numbers  "0", "0.00", "#,##0.00", "0.0#", with optional text around them ("0.00 %");
//            the pattern uses "." and ","; the result shows a decimal comma and "." for thousands.
//   dates    "dd.mm.yyyy", "dd.mm.yy", "hh:mm", "hh:nn:ss", "dd.mm.yyyy hh:mm" ("mm" after "hh"
//            and "nn" are minutes).
// An empty format prints ReportValueText; Null prints nothing.
QString FormatReportValue(const QVariant &value, const QString &format);

// True when the variant holds a number (or a truth value).
bool IsReportNumber(const QVariant &value);
// The number of a value; texts with a decimal point or comma are read, anything else is 0.
double ReportNumber(const QVariant &value, bool *ok = nullptr);
