#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What each report of TReportFormular reads: its datasets with their fields, the variables the
// executor answers, the parameter dialog it asks first, its list columns and its detail links.
// The executor builds a run from it; the template lint checks every template against it.

enum class ReportDatasetOwner { DataModule, Window, Executor };

struct ReportDatasetDefinition {
    QString name;
    ReportDatasetOwner owner = ReportDatasetOwner::DataModule;
    QString query; // the data module's query behind it
    // Lines "FIELD" or "COLUMN=ALIAS", in the order offered. Empty for a window's dataset whose
    // fields are given by that window (no template may read one of its fields yet).
    QStringList fields;
    // Offered fields without a column in the query: computed for each row.
    QStringList calculated;
    // Offers only the query's row that is current when the report starts.
    bool currentRowOnly = false;

    // The names a template uses (the aliases).
    QStringList offeredFields() const;
};

enum class TRankingDialog { None, Mindeststarts, MindeststartsManuell, GeschlechtJahrgang, Geschlecht };

// While the report runs, every new row of the master makes the details read their rows again.
struct ReportDetailLink {
    QString master;
    QStringList details;
};

struct ReportCatalogueEntry {
    int report = 0;
    bool executable = true; // rfNix and rfStandartdrucker are never run
    QStringList datasets;   // besides "AktiveSaison", which every report may read
    QStringList variables;  // besides "NumCopies", which every printed report may read
    TRankingDialog dialog = TRankingDialog::None;
    // The dataset whose rows fill the table of the calling list's columns; empty for none.
    QString crossTab;
    std::vector<ReportDetailLink> details;
};

extern const QString kAktiveSaisonDataset;
extern const QString kPruefungsergebnisDataset;
extern const QString kNumCopiesVariable;

const std::vector<ReportDatasetDefinition> &ReportDatasetDefinitions();
// nullptr for a name no report reads; names compare without regard to case.
const ReportDatasetDefinition *FindReportDataset(const QString &name);

// The entry of a report number; numbers outside the enumeration give rfNix's entry.
const ReportCatalogueEntry &ReportCatalogue(int report);
// The datasets a report's template may read: "AktiveSaison" and its own.
QStringList ReportDatasetsOf(int report);
// The variables a report's template may read: its own and "NumCopies".
QStringList ReportVariablesOf(int report);
