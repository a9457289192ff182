/*
 * Maps report numbers to their names and back through one list of names kept in the same order as
 * TReportFormular, so a name's index in the list is its enumeration value. Both functions read the
 * same function-local list, built once on first use.
 */
#include "ReportFormular.h"

#include <QStringList>

namespace {
const QStringList &Names()
{
    // The order must match the enumeration exactly: inserting a name anywhere but at the end
    // shifts the name of every later value. The list holds 35 names, as kReportFormularCount says.
    static const QStringList names = {
        QStringLiteral("rfNix"), QStringLiteral("rfStandartdrucker"), QStringLiteral("rfGaue"),
        QStringLiteral("rfDisziplinen"), QStringLiteral("rfVereine"), QStringLiteral("rfPaesse"),
        QStringLiteral("rfZweitvereine"), QStringLiteral("rfLigen_Gruppen"), QStringLiteral("rfSaisonen"),
        QStringLiteral("rfWettkampfplan"), QStringLiteral("rfAnzahlHeimkaempfe"),
        QStringLiteral("rfFehlendeErgebnismeldungen"), QStringLiteral("rfPruefungsergebnis"),
        QStringLiteral("rfErgebnistabelle1"), QStringLiteral("rfAuswertungSchuetze"),
        QStringLiteral("rfGespaertePaesse"), QStringLiteral("rfPaarungsschluessel"),
        QStringLiteral("rfTermindurchgaenge"), QStringLiteral("rfWerHatNichtGesendet"),
        QStringLiteral("rfPoolErgebnisPaarung"), QStringLiteral("rfErgebnistabelle2"),
        QStringLiteral("rfSchuetzenChart"), QStringLiteral("rfAnzahlStarts_ST"),
        QStringLiteral("rfMannschaftenDurchschnitt"), QStringLiteral("rfLigaEinzelrangDurchschnitt"),
        QStringLiteral("rfGruppeEinzelrangDurchschnitt"), QStringLiteral("rfEinzelrangJahrgang"),
        QStringLiteral("rfEinzelrangAlle"), QStringLiteral("rfMannschaftenDurchschnittLigaGrp"),
        QStringLiteral("rfEinzelrangDurchschnittAlle"), QStringLiteral("rfHeimrechtSpiegel"),
        QStringLiteral("rfErgebnisseAlterVonBis"), QStringLiteral("rfMannschaftenOhneErgebnis"),
        QStringLiteral("rfBestschuetzen"), QStringLiteral("rfWettkampfplan2"),
    };
    return names;
}
} // namespace

QString ReportFormularName(int report)
{
    // Any number outside 0 to 34 gives an empty string, for example -1 or 35.
    return report >= 0 && report < Names().size() ? Names()[report] : QString();
}

int ReportFormularFromName(const QString &name)
{
    // The comparison is case-sensitive, so "RFGAUE" gives -1.
    return int(Names().indexOf(name));
}
