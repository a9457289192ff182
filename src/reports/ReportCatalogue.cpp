/*
 * Describes every dataset the reports can read and the catalogue of which datasets, variables,
 * ranking dialog, list columns and master/detail links each report number uses. MakeDefinitions
 * and MakeCatalogue build two tables, each held in a function-local static on first use.
 * ReportDatasetDefinitions and FindReportDataset serve the dataset table, and ReportCatalogue
 * serves the report table. ReportDatasetsOf and ReportVariablesOf then add the shared
 * "AktiveSaison" dataset and "NumCopies" variable to a report's own lists, for executable entries
 * only.
 */
#include "ReportCatalogue.h"

#include "ReportFormular.h"

const QString kAktiveSaisonDataset = QStringLiteral("AktiveSaison");
const QString kPruefungsergebnisDataset = QStringLiteral("Prüfungsergebnis");
const QString kNumCopiesVariable = QStringLiteral("NumCopies");

namespace {
// Field names never contain blanks, so a list of them is written as one text.
QStringList Words(const char *text)
{
    // Splits on single blanks and drops empty parts, so doubled blanks add no empty names and ""
    // gives an empty list, which is how a definition without calculated fields gets none. Latin-1
    // is enough because every field list below is plain ASCII.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Builds a definition read from the data module's query named by query. Fields and calculated
// fields come from blank-separated texts. currentRowOnly always starts false and is set afterwards
// in MakeDefinitions.
ReportDatasetDefinition DataModule(const QString &name, const QString &query, const char *fields,
                                   const char *calculated = "")
{
    return {name, ReportDatasetOwner::DataModule, query, Words(fields), Words(calculated), false};
}

// A window's dataset has no data module query; the window supplies the query at run time, so the
// field list is often empty.
ReportDatasetDefinition Window(const QString &name, const char *fields = "")
{
    return {name, ReportDatasetOwner::Window, QString(), Words(fields), {}, false};
}

// The order of this vector matters: FindReportDataset returns the first case-insensitive match,
// and addDataModuleDatasets adds the data module entries in this order.
std::vector<ReportDatasetDefinition> MakeDefinitions()
{
    // Shared field lists for datasets whose queries return the same columns, so both names offer
    // identical fields.
    const char *einzel = "SCHUETZE VEREIN MAX";
    const char *einzel2 = "SCHUETZE VEREIN RINGE MANNSCHAFT_ID MW";
    // The Executor entry for "Prüfungsergebnis" has no query and no fields, because its rows are
    // the check messages handed to the run and are read through variables.
    std::vector<ReportDatasetDefinition> d = {
        DataModule(kAktiveSaisonDataset, QStringLiteral("qrAktiveSaison"),
                   "SAISON_ID DISZIPLIN_ID GAU_ID BEZEICHNUNG SPORTJAHR DIREKTVERGLEICH AUSBLENDEN STARTZEIT "
                   "TORNALBEX PROZENTREGELUNG ERGEBNIS1ABRINGE ERGEBNIS2ABRINGE ERGEBNIS1MAXRINGE ERGEBNIS2MAXRINGE "
                   "OFFLINEDBERZEUGT FTP_DISZIPLIN FTP_DISZIPLINKZ WETTKAMPFNR ABKUERZUNG DISZIPLIN VERWENDUNG "
                   "DBASECHECKSUM DBASEABGLEICH CHECKSUM SCHEIBENTYP ZENTELWERTUNG=ZEHNTELWERTUNG BEZIRKNR GAUNR GAU"),
        DataModule(QStringLiteral("FehlendeErgebnismeldungen"), QStringLiteral("qrFehlendeErgebnismeldungen"),
                   "DURCHGANGNR WETTKAMPFTAG LIGAGRUPPE LIGA HEIMVEREIN HEIMMANNSCHAFTSNR GASTVEREIN GASTMANNSCHAFTSNR"),
        DataModule(QStringLiteral("Ergebnistabelle1"), QStringLiteral("qrErgebnistabelle1"),
                   "LIGAGRUPPE_ID LIGA DURCHGANGNR WETTKAMPFTAG LIGEN_ID MINDESTSTARTS MAXRINGE"),
        DataModule(QStringLiteral("Ergebnistabelle1a"), QStringLiteral("qrErgebnistabelle1a"),
                   "WETTKAMPF_ID LIGA HEIM_MANNSCHAFT GAST_MANNSCHAFT HEIM_RINGE GAST_RINGE LIGAREIHENFOLGE "
                   "GRUPPEREIHENFOLGE WETTKAMPFTAG DURCHGANGNR HEIM_MANNSCHAFT_ID GAST_MANNSCHAFT_ID "
                   "HEIM_DURCHSCHNITT GAST_DURCHSCHNITT"),
        DataModule(QStringLiteral("Ergebnistabelle1b"), QStringLiteral("qrErgebnistabelle1b"),
                   "DURCHGANG LIGA MANNSCHAFT RINGE PUNKTE MINUSPUNKTE WETTKAMPFTAG"),
        DataModule(QStringLiteral("Ergebnistabelle1c"), QStringLiteral("qrErgebnistabelle1c"), einzel),
        DataModule(QStringLiteral("Ergebnistabelle1d"), QStringLiteral("qrErgebnistabelle1d"), einzel),
        DataModule(QStringLiteral("fbErgebnistabelle2c"), QStringLiteral("qrErgebnistabelle2c"),
                   "PASS_ID SCHUETZE VEREIN RINGE MANNSCHAFT_ID LIGEN_ID LIGAGRUPPE_ID MW NAMEN VORNAME LIGA LIGAGRUPPE"),
        DataModule(QStringLiteral("fbEinzelergebnis2H"), QStringLiteral("qrEinzelergebnis2H"), einzel2),
        DataModule(QStringLiteral("fbEinzelergebnis2G"), QStringLiteral("qrEinzelergebnis2G"), einzel2),
        DataModule(QStringLiteral("AnzahlStarts_ST"), QStringLiteral("qrAnzahlStarts_ST"),
                   "LIGA PASS_ID NAMEN VORNAME ERGEBNISHEADER_ID ANZAHLSTARTS PROZENTREGELUNG ANZAHLVEREINE PASSNR "
                   "LIGAGRUPPE HEIMVEREIN GASTVEREIN"),
        DataModule(QStringLiteral("fbMannschaftenDurchschnitt"), QStringLiteral("qrMannschaftenDurchschnitt"),
                   "MANNSCHAFT_ID DURCHSCHNITT MANNSCHAFTSNR VEREIN VEREIN_ID LIGA LIGAGRUPPE REIHENFOLGE"),
        DataModule(QStringLiteral("fbAvgLigaEinzelrang"), QStringLiteral("qrAvgLigaEinzelrang"),
                   "DURCHSCHNITT BEST STARTSCOUNT PASSID VEREIN LIGENID LIGA NAMEN VORNAME LIGAREIHENFOLGE "
                   "MINDESTSTARTS LIGAKURZNAME GRUPPEKURZNAME"),
        DataModule(QStringLiteral("fbAvgGrpEinzelrang"), QStringLiteral("qrAvgGrpEinzelrang"),
                   "DURCHSCHNITT BEST STARTSCOUNT PASSID VEREIN LIGENID LIGAGRUPPEID LIGA GRUPPE NAMEN VORNAME "
                   "LIGAREIHENFOLGE GRUPPEREIHENFOLGE MINDESTSTARTS"),
        DataModule(QStringLiteral("fbAVG_Schuetze"), QStringLiteral("qrAVG_Schuetze"),
                   "PASS_ID NAMEN VORNAME VEREIN GESCHLECHT DURCHSCHNITT MAXRINGE RINGE1 RINGE2 RINGE3 RINGE4 RINGE5 "
                   "RINGE6 RINGE7 RINGE8 RINGE9 RINGE10 RINGE11 RINGE12 RINGE13 RINGE14"),
        DataModule(QStringLiteral("ErgebnisseAlterVonBis"), QStringLiteral("qrErgebnisseAlterVonBis"),
                   "PASS_ID PASSNR NAMEN VORNAME GEBURTSDATUM GESCHLECHT GEBJAHR AALTER", "AALTER"),
        // League order and group order come under the same name.
        DataModule(QStringLiteral("keineErgebnisse"), QStringLiteral("qrkeineErgebnisse"),
                   "REIHENFOLGE REIHENFOLGE LIGAGRUPPE VEREINSNR MANNSCHAFT DURCHGANGNR"),
        DataModule(QStringLiteral("Bestschuetzen1"), QStringLiteral("qrBestschuetzen1"), einzel),
        DataModule(QStringLiteral("Bestschuetzen2"), QStringLiteral("qrBestschuetzen2"), einzel),
        DataModule(QStringLiteral("Wettkampfplan2"), QStringLiteral("qrWettkampfplan2"),
                   "WETTKAMPF_ID SAISON_ID LIGAGRUPPE_ID DURCHGANGNR WETTKAMPFTAG HEIM_MANNSCHAFT_ID "
                   "GAST_MANNSCHAFT_ID TAUSCHEN HEIM_KURZNAME HEIM_MANNSCHAFTSNR GAST_KURZNAME GAST_MANNSCHAFTSNR "
                   "LIGENGRUPPE LIGA LIGEN_ID TERMINLISTEFUSSTEXT ANZAHLVEREINE KURZNAME HEIM_VEREIN GAST_VEREIN",
                   "HEIM_VEREIN GAST_VEREIN"),
        DataModule(QStringLiteral("Wettkampf2"), QStringLiteral("qrWettkampf2"),
                   "WETTKAMPF_ID SAISON_ID LIGAGRUPPE_ID DURCHGANGNR WETTKAMPFTAG HEIM_MANNSCHAFT_ID "
                   "GAST_MANNSCHAFT_ID HEIM_MANNSCHAFT GAST_MANNSCHAFT HEIM_RINGE GAST_RINGE HEIM_PUNKTE GAST_PUNKTE "
                   "ERGEBNISHEADER_ID ANZAHLH_MW ANZAHLG_MW",
                   "ANZAHLH_MW ANZAHLG_MW"),
        {kPruefungsergebnisDataset, ReportDatasetOwner::Executor, QString(), {}, {}, false},
        Window(QStringLiteral("Gaue"), "GAU_ID BEZIRKNR GAUNR GAU DBASECHECKSUM DBASEABGLEICH CHECKSUM"),
        Window(QStringLiteral("Disziplinen"),
               "DISZIPLIN_ID WETTKAMPFNR ABKUERZUNG DISZIPLIN VERWENDUNG DBASECHECKSUM DBASEABGLEICH CHECKSUM"),
        Window(QStringLiteral("Vereine"),
               "GAU BEZIRKNR GAUNR VEREIN_ID VEREINSNR VEREIN KURZNAME ZWEITNAME GAU_ID STAENDE_10M STAENDE_25M "
               "DBASECHECKSUM DBASEABGLEICH CHECKSUM OFFLINEMELDERPASSWORT"),
        Window(QStringLiteral("Paesse"),
               "VEREINSNR VEREIN PASS_ID PASSNR VEREIN_ID NAMEN VORNAME GEBURTSDATUM GESCHLECHT DBASECHECKSUM "
               "DBASEABGLEICH CHECKSUM"),
        Window(QStringLiteral("Zweitvereine"),
               "ZWEITVEREIN_ID PASS_ID VEREIN_ID DISZIPLIN_ID VEREINSNR VEREIN WETTKAMPFNR DISZIPLIN"),
        Window(QStringLiteral("Gruppen"), "GRUPPEN_ID DISZIPLIN_ID GRUPPENZAHL WETTKAMPFNR"),
        Window(QStringLiteral("Paarungen"),
               "PAARSCHLUESSEL_ID GRUPPEN_ID DURCHGANGNR PAARUNGNR HEIMSETZNR GASTSETZNR"),
        Window(QStringLiteral("Termingruppen"), "GRUPPEN_ID DISZIPLIN_ID GRUPPENZAHL"),
        Window(QString::fromUtf8("Termindurchgänge"),
               "TERMINDURCHGANG_ID GRUPPEN_ID DURCHGANG KW JAHR WOCHENTAG VONWOCHENTAG NACHWOCHENTAG"),
        Window(QStringLiteral("Zweitvereine2"),
               "ZWEITVEREIN_ID PASS_ID VEREIN_ID DISZIPLIN_ID DBASECHECKSUM DBASEABGLEICH CHECKSUM VEREIN VEREINSNR "
               "PASSNR NAMEN VORNAME GEBURTSDATUM GESCHLECHT WETTKAMPFNR DISZIPLIN"),
        Window(QString::fromUtf8("Gespärte Pässe"), "GESPERRTEPAESSE_ID PASSNR SCHUETZE SPERRGRUND"),
        Window(QStringLiteral("Ligen"),
               "LIGEN_ID SAISON_ID BEZEICHNUNG REIHENFOLGE GRUPPENANZAHL TERMINLISTEFUSSTEXT MAXRINGE MAXST MINST"),
        Window(QStringLiteral("LigaGruppen"), "LIGAGRUPPE_ID LIGEN_ID WOCHENTAG REIHENFOLGE BEZEICHNUNG ANZAHLVEREINE"),
        Window(QStringLiteral("Manschaften"),
               "MANNSCHAFT_ID LIGAGRUPPE_ID VEREIN_ID MANNSCHAFTSNR SETZNR VEREINSNR VEREIN KURZNAME"),
        Window(QStringLiteral("Wettkampf"),
               "WETTKAMPF_ID SAISON_ID LIGAGRUPPE_ID DURCHGANGNR WETTKAMPFTAG HEIM_MANNSCHAFT_ID "
               "GAST_MANNSCHAFT_ID TAUSCHEN HEIM_KURZNAME HEIM_MANNSCHAFTSNR GAST_KURZNAME GAST_MANNSCHAFTSNR "
               "LIGENGRUPPE LIGA LIGEN_ID TERMINLISTEFUSSTEXT ANZAHLVEREINE KURZNAME HEIM_VEREIN GAST_VEREIN"),
        Window(QStringLiteral("Anzahl_Heimkaempfe"),
               "DURCHGANG WETTKAMPFTAG HEIM_VEREIN GAST_VEREIN LIGENGRUPPE LIGA HEIM_VEREIN_ID STAENDE_10M "
               "STAENDE_25M ANZAHLMANNSCHAFTEN"),
        Window(QStringLiteral("HeimRechtSpiegel"),
               "WETTKAMPFTAG KURZNAME STAENDE_10M STAENDE_25M MAXDURCHGAENGE HEIMKAEMPFE GASTKAEMPFE VEREINSNR "
               "ANZAHLMANNSCHAFTEN CELLE TAGE"),
    };
    // The remaining window datasets are appended after the initializer list, so they follow all
    // the entries above in search order.
    d.push_back(Window(QStringLiteral("Saisonen"),
                       "SAISON_ID DISZIPLIN_ID BEZEICHNUNG SPORTJAHR DIREKTVERGLEICH AUSBLENDEN GAU_ID WETTKAMPFNR "
                       "DISZIPLIN GAUNR GAU STARTZEIT TORNALBEX PROZENTREGELUNG ERGEBNIS1ABRINGE ERGEBNIS2ABRINGE "
                       "ERGEBNIS1MAXRINGE ERGEBNIS2MAXRINGE OFFLINEDBERZEUGT"));
    d.push_back(Window(QString::fromUtf8("AuswertungSchütze"),
                       "WETTKAMPFTAG DURCHGANGNR RINGE AK ST MW GEAENDERT AENDERUNGSGRUND LIGA MANNSCHAFT"));
    d.push_back(Window(QString::fromUtf8("AuswertungSchützeName"), "SCHUETZE PASS_ID PASSNR"));
    d.push_back(Window(QStringLiteral("WerHatNichtGesendet"),
                       "WETTKAMPF_ID HEIM_VEREINNR GAST_VEREINNR DURCHGANG HEIM_RINGE GAST_RINGE HEIM_MANNSCHAFTSNR "
                       "GAST_MANNSCHAFTSNR SAISON_ID HEIM_VEREIN GAST_VEREIN NICHTGESENDET"));
    // Both header pools offer the same column list, so one loop adds them under their two names.
    for (const char *name : {"Pool_H_Header", "Pool_G_Header"})
        d.push_back(Window(QString::fromUtf8(name),
                           "IMPORTHEADER_ID WETTKAMPF_ID VEREINNR UNTERSCHRIFT DURCHGANG WETTKAMPFTAG HEIM_NICHTANGETRETTEN "
                           "GAST_NICHTANGETRETTEN BEMERKUNG PRUEFUNG IMPORTFREIGABE SENDE_ID LIGA LIGAGRUPPE HEIM_MANNSCHAFT "
                           "GAST_MANNSCHAFT HEIM_RINGE GAST_RINGE ERGEBNISTYP EXPORTFEHLER HEIM_MANNSCHAFT_ID "
                           "GAST_MANNSCHAFT_ID DURCHGANGNR HEIM_VEREIN GAST_VEREIN DATENVERSION PRGVERSION"));
    // All four message pools (home and guest, each with home and guest messages) share one field
    // list.
    for (const char *name : {"Pool_H_HMeldung", "Pool_H_GMeldung", "Pool_G_HMeldung", "Pool_G_GMeldung"})
        d.push_back(Window(QString::fromUtf8(name),
                           "IMPORTMELDUNG_ID IMPORTHEADER_ID PASSNR SCHUETZE RINGE AK ST MW ERGEBNISTYP PASS_ID SE"));
    // Declared with no fields, so a template can name the dataset but read none of its fields.
    d.push_back(Window(QStringLiteral("SchuetzenChart")));
    // Wettkampf2 is the only definition marked this way. dataModuleDataset turns the flag into a
    // range of just the query's current row, so the Bestschuetzen report prints the competition
    // that is current when it starts instead of every row.
    for (ReportDatasetDefinition &def : d)
        if (def.name == QLatin1String("Wettkampf2"))
            def.currentRowOnly = true;
    return d;
}

// executable keeps its default of true unless the caller clears it, as done for rfNix and
// rfStandartdrucker.
ReportCatalogueEntry Entry(int report, const QStringList &datasets, const QStringList &variables = {},
                           TRankingDialog dialog = TRankingDialog::None)
{
    ReportCatalogueEntry e;
    e.report = report;
    e.datasets = datasets;
    e.variables = variables;
    e.dialog = dialog;
    return e;
}

// Puts the list's own dataset first, followed by any others, and names it as crossTab. For
// rfPaesse this gives datasets {"Paesse", "Zweitvereine"} with crossTab "Paesse", so the table
// prints the calling list's columns from Paesse rows.
ReportCatalogueEntry ListEntry(int report, const QString &dataset, const QStringList &more = {})
{
    ReportCatalogueEntry e = Entry(report, QStringList{dataset} + more);
    e.crossTab = dataset;
    return e;
}

// Indexed by report number: entry c[n] belongs to report n. Every slot exists, so ReportCatalogue
// can index any in-range number without a lookup.
std::vector<ReportCatalogueEntry> MakeCatalogue()
{
    // Variable sets shared by several reports: the two minimum-start rankings, the two age and
    // gender rankings, and the two result tables with bands.
    const QStringList ranking{QStringLiteral("Mindeststarts"), QStringLiteral("RangTiefe")};
    const QStringList jahrgang{QStringLiteral("Von"), QStringLiteral("Bis"), QStringLiteral("Geschlecht"),
                               QStringLiteral("RangTiefe")};
    const QStringList banded{QStringLiteral("BandDrucken"), QStringLiteral("Ergebnis2AbRingeDrucken")};
    const QStringList pool{QStringLiteral("Pool_H_Header"), QStringLiteral("Pool_H_HMeldung"),
                           QStringLiteral("Pool_H_GMeldung"), QStringLiteral("Pool_G_Header"),
                           QStringLiteral("Pool_G_HMeldung"), QStringLiteral("Pool_G_GMeldung")};

    // Sized to the whole enumeration. A number not assigned below keeps a default entry: report 0,
    // executable, with no datasets, variables or dialog.
    std::vector<ReportCatalogueEntry> c(kReportFormularCount);
    c[rfNix] = Entry(rfNix, {});
    c[rfStandartdrucker] = Entry(rfStandartdrucker, {});
    // With executable false, ReportDatasetsOf and ReportVariablesOf return empty lists for these
    // two, so not even "AktiveSaison" or "NumCopies" is offered.
    c[rfNix].executable = c[rfStandartdrucker].executable = false;
    c[rfGaue] = ListEntry(rfGaue, QStringLiteral("Gaue"));
    c[rfDisziplinen] = ListEntry(rfDisziplinen, QStringLiteral("Disziplinen"));
    c[rfVereine] = ListEntry(rfVereine, QStringLiteral("Vereine"));
    c[rfPaesse] = ListEntry(rfPaesse, QStringLiteral("Paesse"), {QStringLiteral("Zweitvereine")});
    // Each new Paesse row makes Zweitvereine read its rows again, so the second clubs printed
    // belong to the current pass.
    c[rfPaesse].details = {{QStringLiteral("Paesse"), {QStringLiteral("Zweitvereine")}}};
    c[rfZweitvereine] = Entry(rfZweitvereine, {QStringLiteral("Zweitvereine2")});
    c[rfLigen_Gruppen] = Entry(rfLigen_Gruppen, {QStringLiteral("Ligen"), QStringLiteral("LigaGruppen"),
                                                 QStringLiteral("Manschaften")});
    // A two-level chain: each league re-reads its groups, and each group re-reads its teams.
    c[rfLigen_Gruppen].details = {{QStringLiteral("Ligen"), {QStringLiteral("LigaGruppen")}},
                                  {QStringLiteral("LigaGruppen"), {QStringLiteral("Manschaften")}}};
    c[rfSaisonen] = Entry(rfSaisonen, {QStringLiteral("Saisonen")});
    c[rfWettkampfplan] = Entry(rfWettkampfplan, {QStringLiteral("Wettkampf")});
    c[rfAnzahlHeimkaempfe] = Entry(rfAnzahlHeimkaempfe, {QStringLiteral("Anzahl_Heimkaempfe")});
    // Besides its dataset, this report reads the variable "WettkampfTag".
    c[rfFehlendeErgebnismeldungen] = Entry(rfFehlendeErgebnismeldungen, {QStringLiteral("FehlendeErgebnismeldungen")},
                                           {QStringLiteral("WettkampfTag")});
    // The executor answers Nr, Typ and Meldung from the check-message dataset's current row,
    // because that dataset itself has no fields.
    c[rfPruefungsergebnis] = Entry(rfPruefungsergebnis, {kPruefungsergebnisDataset},
                                   {QStringLiteral("Nr"), QStringLiteral("Typ"), QStringLiteral("Meldung")});
    // Adds the two start variables to the shared band variables; rfErgebnistabelle2 below gets
    // only the band variables.
    c[rfErgebnistabelle1] = Entry(rfErgebnistabelle1,
                                  {QStringLiteral("Ergebnistabelle1"), QStringLiteral("Ergebnistabelle1a"),
                                   QStringLiteral("Ergebnistabelle1b"), QStringLiteral("Ergebnistabelle1c"),
                                   QStringLiteral("Ergebnistabelle1d")},
                                  banded + QStringList{QStringLiteral("StartDurchgang"), QStringLiteral("StartWettkampftag")});
    // Only 1a and 1b follow Ergebnistabelle1 rows; 1c and 1d are read without a master link.
    c[rfErgebnistabelle1].details = {{QStringLiteral("Ergebnistabelle1"),
                                      {QStringLiteral("Ergebnistabelle1a"), QStringLiteral("Ergebnistabelle1b")}}};
    c[rfAuswertungSchuetze] = Entry(rfAuswertungSchuetze, {QStringLiteral("AuswertungSchütze"),
                                                           QStringLiteral("AuswertungSchützeName")});
    c[rfGespaertePaesse] = Entry(rfGespaertePaesse, {QStringLiteral("Gespärte Pässe")});
    c[rfPaarungsschluessel] = Entry(rfPaarungsschluessel, {QStringLiteral("Gruppen"), QStringLiteral("Paarungen")});
    c[rfPaarungsschluessel].details = {{QStringLiteral("Gruppen"), {QStringLiteral("Paarungen")}}};
    c[rfTermindurchgaenge] = Entry(rfTermindurchgaenge, {QStringLiteral("Termingruppen"), QString::fromUtf8("Termindurchgänge")});
    c[rfTermindurchgaenge].details = {{QStringLiteral("Termingruppen"), {QString::fromUtf8("Termindurchgänge")}}};
    c[rfWerHatNichtGesendet] = Entry(rfWerHatNichtGesendet, {QStringLiteral("WerHatNichtGesendet")});
    // All six pool datasets are read together, with no detail links between them.
    c[rfPoolErgebnisPaarung] = Entry(rfPoolErgebnisPaarung, pool);
    // Reuses the first three datasets of rfErgebnistabelle1 and adds the 2c table and the home and
    // guest single results.
    c[rfErgebnistabelle2] = Entry(rfErgebnistabelle2,
                                  {QStringLiteral("Ergebnistabelle1"), QStringLiteral("Ergebnistabelle1a"),
                                   QStringLiteral("Ergebnistabelle1b"), QStringLiteral("fbErgebnistabelle2c"),
                                   QStringLiteral("fbEinzelergebnis2H"), QStringLiteral("fbEinzelergebnis2G")},
                                  banded);
    // A three-level chain: each Ergebnistabelle1a row (one competition) re-reads the home and
    // guest single results, while 2c follows the top-level table.
    c[rfErgebnistabelle2].details = {
        {QStringLiteral("Ergebnistabelle1"),
         {QStringLiteral("Ergebnistabelle1a"), QStringLiteral("Ergebnistabelle1b"), QStringLiteral("fbErgebnistabelle2c")}},
        {QStringLiteral("Ergebnistabelle1a"), {QStringLiteral("fbEinzelergebnis2H"), QStringLiteral("fbEinzelergebnis2G")}}};
    c[rfSchuetzenChart] = Entry(rfSchuetzenChart, {QStringLiteral("SchuetzenChart")});
    c[rfAnzahlStarts_ST] = Entry(rfAnzahlStarts_ST, {QStringLiteral("AnzahlStarts_ST")});
    c[rfMannschaftenDurchschnitt] = Entry(rfMannschaftenDurchschnitt, {QStringLiteral("fbMannschaftenDurchschnitt")});
    // Both ranking reports read the same two variables and ask the same Mindeststarts dialog
    // first; only the league and group datasets differ.
    c[rfLigaEinzelrangDurchschnitt] = Entry(rfLigaEinzelrangDurchschnitt, {QStringLiteral("fbAvgLigaEinzelrang")},
                                            ranking, TRankingDialog::Mindeststarts);
    c[rfGruppeEinzelrangDurchschnitt] = Entry(rfGruppeEinzelrangDurchschnitt, {QStringLiteral("fbAvgGrpEinzelrang")},
                                              ranking, TRankingDialog::Mindeststarts);
    // rfEinzelrangJahrgang and rfEinzelrangAlle read the same dataset and variables and differ
    // only in the dialog they ask first.
    c[rfEinzelrangJahrgang] = Entry(rfEinzelrangJahrgang, {QStringLiteral("fbAVG_Schuetze")}, jahrgang,
                                    TRankingDialog::GeschlechtJahrgang);
    c[rfEinzelrangAlle] = Entry(rfEinzelrangAlle, {QStringLiteral("fbAVG_Schuetze")}, jahrgang, TRankingDialog::Geschlecht);
    c[rfMannschaftenDurchschnittLigaGrp] = Entry(rfMannschaftenDurchschnittLigaGrp,
                                                 {QStringLiteral("fbMannschaftenDurchschnitt")});
    // Same dataset and variables as the league ranking, but with the manual variant of the
    // minimum-starts dialog.
    c[rfEinzelrangDurchschnittAlle] = Entry(rfEinzelrangDurchschnittAlle, {QStringLiteral("fbAvgLigaEinzelrang")},
                                            ranking, TRankingDialog::MindeststartsManuell);
    c[rfHeimrechtSpiegel] = Entry(rfHeimrechtSpiegel, {QStringLiteral("HeimRechtSpiegel")});
    c[rfErgebnisseAlterVonBis] = Entry(rfErgebnisseAlterVonBis, {QStringLiteral("ErgebnisseAlterVonBis")});
    c[rfMannschaftenOhneErgebnis] = Entry(rfMannschaftenOhneErgebnis, {QStringLiteral("keineErgebnisse")});
    // Wettkampf2 here offers only its current row; see the currentRowOnly marking in
    // MakeDefinitions.
    c[rfBestschuetzen] = Entry(rfBestschuetzen, {QStringLiteral("Bestschuetzen1"), QStringLiteral("Bestschuetzen2"),
                                                 QStringLiteral("Wettkampf2")});
    c[rfWettkampfplan2] = Entry(rfWettkampfplan2, {QStringLiteral("Wettkampfplan2")});
    return c;
}
} // namespace

// section with index -1 keeps the text after the last '=', and keeps the whole line when there is
// none. "ZENTELWERTUNG=ZEHNTELWERTUNG" yields "ZEHNTELWERTUNG", while "SAISON_ID" stays
// "SAISON_ID".
QStringList ReportDatasetDefinition::offeredFields() const
{
    QStringList names;
    for (const QString &line : fields)
        names << line.section(QLatin1Char('='), -1);
    return names;
}

// Built once on first call; C++ makes initialization of a local static happen only once. Nothing
// changes the vector later, so references and pointers into it stay valid for the rest of the
// program.
const std::vector<ReportDatasetDefinition> &ReportDatasetDefinitions()
{
    static const std::vector<ReportDatasetDefinition> definitions = MakeDefinitions();
    return definitions;
}

// A linear search over the static table. The returned pointer points into that table, so it never
// dangles.
const ReportDatasetDefinition *FindReportDataset(const QString &name)
{
    for (const ReportDatasetDefinition &d : ReportDatasetDefinitions())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Guards against numbers outside the enumeration: -1 or kReportFormularCount both fall back to
// rfNix's entry, which is not executable.
const ReportCatalogueEntry &ReportCatalogue(int report)
{
    static const std::vector<ReportCatalogueEntry> catalogue = MakeCatalogue();
    // The index is converted to size_t only after the bounds check, so a negative number never
    // becomes a huge index.
    return catalogue[size_t(report >= 0 && report < kReportFormularCount ? report : rfNix)];
}

// "AktiveSaison" always comes first, ahead of the report's own datasets.
QStringList ReportDatasetsOf(int report)
{
    const ReportCatalogueEntry &e = ReportCatalogue(report);
    return e.executable ? QStringList{kAktiveSaisonDataset} + e.datasets : QStringList();
}

// "NumCopies" is appended after the report's own variables. Non-executable entries get an empty
// list.
QStringList ReportVariablesOf(int report)
{
    const ReportCatalogueEntry &e = ReportCatalogue(report);
    return e.executable ? e.variables + QStringList{kNumCopiesVariable} : QStringList();
}
