/*
 * Sets up the disciplines list form on TfrListBase. It gives the query over DISZIPLINEN its key,
 * generator, hidden bookkeeping columns, two yes/no columns, sorting, checksum table, report and
 * saved grid layout, then adds the detail editors and grid columns, and opens the data only after
 * all of this. SCHEIBENTYP is edited and shown through the fixed Scheibentypen choices, both in
 * the detail box and in the grid. Two pickers hand back the chosen row's DISZIPLIN_ID, and one of
 * them also its number and name as text.
 */
#include "Disziplinen.h"

#include "ReportFormular.h"

const ChoiceDelegate::Choices &TfrDisziplinen::Scheibentypen()
{
    // Built once; the stored SCHEIBENTYP values are 0 to 4, with 0 standing for no assigned target
    // type.
    static const ChoiceDelegate::Choices choices = {
        {0, QStringLiteral("Nicht zugeordnet")},  {1, QStringLiteral("Luftgewehr 10m")},
        {2, QStringLiteral("Luftpistole 10m")},   {3, QStringLiteral("Zimmerstutzen 15m")},
        {4, QStringLiteral("Gewehr 50m")},
    };
    return choices;
}

TfrDisziplinen::TfrDisziplinen(QWidget *parent)
    : TfrListBase(parent)
{
    qr1->setSql(QStringLiteral("SELECT DISZIPLIN_ID, WETTKAMPFNR, ABKUERZUNG, DISZIPLIN, VERWENDUNG, DBASECHECKSUM, "
                               "DBASEABGLEICH, CHECKSUM, SCHEIBENTYP, ZENTELWERTUNG FROM DISZIPLINEN FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("DISZIPLINEN"), QStringLiteral("DISZIPLIN_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_DISZIPLINEN_ID"));
    for (const char *hidden : {"DISZIPLIN_ID", "DBASECHECKSUM", "DBASEABGLEICH", "CHECKSUM"})
        qr1->setColumnHidden(QString::fromLatin1(hidden), true);
    qr1->setColumnKind(QStringLiteral("VERWENDUNG"), EditableQuery::ColumnKind::Bool);
    qr1->setColumnKind(QStringLiteral("ZENTELWERTUNG"), EditableQuery::ColumnKind::Bool);
    qr1->setDisplayLabel(QStringLiteral("SCHEIBENTYP"), QStringLiteral("Scheibentyp"));
    qr1->setDisplayLabel(QStringLiteral("ZENTELWERTUNG"), QStringLiteral("Zehntelwertung"));
    // New rows start with "N" in DBASEABGLEICH and ZENTELWERTUNG, so a new discipline is without
    // Zehntelwertung until it is ticked.
    qr1->setDefaultValue(QStringLiteral("DBASEABGLEICH"), QStringLiteral("N"));
    qr1->setDefaultValue(QStringLiteral("ZENTELWERTUNG"), QStringLiteral("N"));
    addSortChoice(QStringLiteral("WETTKAMPFNR"), QStringLiteral("WETTKAMPFNR"), QStringLiteral("WETTKAMPFNR"));
    addSortChoice(QStringLiteral("ABKUERZUNG"), QStringLiteral("ABKUERZUNG"), QStringLiteral("ABKUERZUNG"));
    addSortChoice(QStringLiteral("DISZIPLIN"), QStringLiteral("DISZIPLIN"), QStringLiteral("DISZIPLIN"));
    qr1->setOrdering(4);
    setChecksumTable(QStringLiteral("DISZIPLINEN"));
    setReport(rfDisziplinen, QStringLiteral("Liste aller Disziplinen"), QStringLiteral("Disziplinen"));
    registerReportDataset(QStringLiteral("Disziplinen"), qr1,
                          {QStringLiteral("DISZIPLIN_ID"), QStringLiteral("WETTKAMPFNR"), QStringLiteral("ABKUERZUNG"),
                           QStringLiteral("DISZIPLIN"), QStringLiteral("VERWENDUNG"), QStringLiteral("DBASECHECKSUM"),
                           QStringLiteral("DBASEABGLEICH"), QStringLiteral("CHECKSUM")});
    setLayoutStore(QStringLiteral("Disziplinen"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    gbDetail->setTitle(QStringLiteral("Disziplin"));
    addDetailEdit(QStringLiteral("WETTKAMPFNR"), QStringLiteral("WETTKAMPFNR"));
    addDetailEdit(QStringLiteral("ABKUERZUNG"), QStringLiteral("ABKUERZUNG"));
    addDetailEdit(QStringLiteral("DISZIPLIN"), QStringLiteral("DISZIPLIN"));
    addDetailCheckBox(QStringLiteral("VERWENDUNG"), QStringLiteral("VERWENDUNG"));
    addDetailChoice(QStringLiteral("SCHEIBENTYP"), QStringLiteral("Scheibentyp"), Scheibentypen());
    addDetailCheckBox(QStringLiteral("ZENTELWERTUNG"), QStringLiteral("Zehntelwertung"));

    setGridColumns({{QStringLiteral("WETTKAMPFNR"), 105}, {QStringLiteral("ABKUERZUNG"), 163},
                    {QStringLiteral("DISZIPLIN"), 266}, {QStringLiteral("VERWENDUNG"), 95},
                    {QStringLiteral("SCHEIBENTYP"), 139}, {QStringLiteral("ZENTELWERTUNG"), 86}});
    openData();
    // In the grid, the stored number is shown and chosen through a ChoiceDelegate owned by gr1,
    // using the same choices as the detail box.
    gr1->setColumnDelegate(QStringLiteral("SCHEIBENTYP"), new ChoiceDelegate(Scheibentypen(), gr1));
    resize(900, 460);
}

int SelectDisziplin(int requiredLevel)
{
    // The lambda reads DISZIPLIN_ID of the current row of the form that SelectFromList hands it.
    return SelectFromList<TfrDisziplinen, int>(requiredLevel, [](TfrDisziplinen &w) {
        return w.qr1->value(QStringLiteral("DISZIPLIN_ID")).toInt();
    });
}

int SelectDisziplinMitText(int requiredLevel, QString &text)
{
    QString chosen;
    // The lambda fills chosen from the current row; e.g. WETTKAMPFNR "1.10" and DISZIPLIN
    // "Luftgewehr" give "1.10 Luftgewehr".
    const int id = SelectFromList<TfrDisziplinen, int>(requiredLevel, [&chosen](TfrDisziplinen &w) {
        chosen = w.qr1->text(QStringLiteral("WETTKAMPFNR")) + QLatin1Char(' ') + w.qr1->text(QStringLiteral("DISZIPLIN"));
        return w.qr1->value(QStringLiteral("DISZIPLIN_ID")).toInt();
    });
    // text is only overwritten for a positive id, so a cancelled pick (0) leaves the caller's text
    // unchanged even if chosen was filled.
    if (id > 0)
        text = chosen;
    return id;
}
