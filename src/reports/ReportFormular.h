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

// The output modes of the report executor; the value is the mode number it stores and compares.
enum class PrintMode : int {
    VorschauMitDialog = 0, // preview; printing from it shows the printer dialog
    Drucken = 1,           // print with the printer dialog
    Vorschau = 2,          // preview; printing from it goes straight to the printer
    Designer = 3,
    Fax = 4,               // the definition's fax printer, no dialog
    Pdf = 5,
    Html = 6,
    Tabelle = 7,           // spreadsheet file
    Email = 8,             // PDF attached to an e-mail
    EmailHtml = 9,         // HTML as the body of an e-mail
};

// "rfGaue" for rfGaue; empty for a number outside the enumeration.
QString ReportFormularName(int report);
// The value of a name; -1 when there is none.
int ReportFormularFromName(const QString &name);
