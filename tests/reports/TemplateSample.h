#pragma once

#include "PreparedReport.h"
#include "ReportData.h"

#include <QMarginsF>
#include <QString>
#include <QVariant>

#include <functional>

// The value of a field of a sample row: dataset, field, row number from 0.
using SampleValueFunction = std::function<QVariant(const QString &dataset, const QString &field, int row)>;

// A template of FRReports laid out with `rows` sample rows in every dataset its report is given,
// each of its variables answered, the calling list's first four columns as the list's table,
// and a printer definition with the given margins on top of the template's own.
PreparedReport LayOutTemplateSample(const QString &path, const SampleValueFunction &value, int rows = 4,
                                    const QMarginsF &definitionMargins = {});
// A report variable's sample value; an invalid one leaves the default answer.
using SampleVariableFunction = std::function<QVariant(const QString &name)>;

// Called as a data band's row is printed, with the band's dataset and a look-up of every
// dataset of the run: it may refill the details of that row.
using SampleMasterRowFunction =
    std::function<void(const QString &dataset, const std::function<MemoryDataset *(const QString &dataset)> &datasetNamed)>;

// The same with a number of sample rows for each dataset, and variables answered by `variable`
// where it gives a value.
PreparedReport LayOutTemplateSample(const QString &path, const SampleValueFunction &value,
                                    const std::function<int(const QString &dataset)> &rows,
                                    const QMarginsF &definitionMargins = {}, const SampleVariableFunction &variable = {},
                                    const SampleMasterRowFunction &masterRow = {});
