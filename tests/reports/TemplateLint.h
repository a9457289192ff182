#pragma once

#include <QString>
#include <QStringList>

struct ReportTemplate;

// Checks a report's template against the catalogue: every dataset its bands and expressions
// read is one the report is given, every field one that dataset offers, every name a variable
// the executor answers for the report (or a built-in), every aggregate's band one of the
// template, and no "J"/"N", "H"/"G" or weekday column printed as its stored code. Returns one
// German line per problem; empty when the template is sound.
QStringList LintTemplate(const ReportTemplate &reportTemplate, int report);
