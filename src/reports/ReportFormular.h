#pragma once

#include <QString>

// The reports that go through the report executor; a value's name is also its template's
// file name and the key of its printer definition.
enum TReportFormular : int {
    rfNix,
    rfStandartdrucker,
    rfGaue,
    rfDisziplinen,
    rfVereine,
    rfPaesse,
    rfZweitvereine,
    rfLigen_Gruppen,
    rfSaisonen,
    rfWettkampfplan,
    rfAnzahlHeimkaempfe,
    rfFehlendeErgebnismeldungen,
    rfPruefungsergebnis,
    rfErgebnistabelle1,
    rfAuswertungSchuetze,
    rfGespaertePaesse,
    rfPaarungsschluessel,
    rfTermindurchgaenge,
    rfWerHatNichtGesendet,
    rfPoolErgebnisPaarung,
    rfErgebnistabelle2,
    rfSchuetzenChart,
    rfAnzahlStarts_ST,
    rfMannschaftenDurchschnitt,
    rfLigaEinzelrangDurchschnitt,
    rfGruppeEinzelrangDurchschnitt,
    rfEinzelrangJahrgang,
    rfEinzelrangAlle,
    rfMannschaftenDurchschnittLigaGrp,
    rfEinzelrangDurchschnittAlle,
    rfHeimrechtSpiegel,
    rfErgebnisseAlterVonBis,
    rfMannschaftenOhneErgebnis,
    rfBestschuetzen,
    rfWettkampfplan2,
};

constexpr int kReportFormularCount = 35;

// "rfGaue" for rfGaue; empty for a number outside the enumeration.
QString ReportFormularName(int report);
// The value of a name; -1 when there is none.
int ReportFormularFromName(const QString &name);
