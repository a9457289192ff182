/*
 * Sets up the districts list form on TfrListBase. It gives the query over GAUE its key, generator,
 * hidden bookkeeping columns, a unique GAUNR, sorting, checksum table, report and saved layout,
 * then adds the detail editors and grid columns before the data is opened. SelectGau hands back
 * the chosen row's GAU_ID.
 */
#include "Gaue.h"

#include "ReportFormular.h"

TfrGaue::TfrGaue(QWidget *parent)
    : TfrListBase(parent)
{
    qr1->setSql(QStringLiteral("SELECT GAU_ID, BEZIRKNR, GAUNR, GAU, DBASECHECKSUM, DBASEABGLEICH, CHECKSUM FROM GAUE FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("GAUE"), QStringLiteral("GAU_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_GAUE_ID"));
    // These four columns stay in the query for the key and bookkeeping but are not shown.
    for (const char *hidden : {"GAU_ID", "DBASECHECKSUM", "DBASEABGLEICH", "CHECKSUM"})
        qr1->setColumnHidden(QString::fromLatin1(hidden), true);
    qr1->setDefaultValue(QStringLiteral("DBASEABGLEICH"), QStringLiteral("N"));
    // Result files and imports find a district by its number.
    qr1->setUniqueColumn(QStringLiteral("GAUNR"), QStringLiteral("GAU"));
    addSortChoice(QStringLiteral("BEZIRKNR"), QStringLiteral("BEZIRKNR"), QStringLiteral("BEZIRKNR"));
    addSortChoice(QStringLiteral("GAUNR"), QStringLiteral("GAUNR"), QStringLiteral("GAUNR"));
    addSortChoice(QStringLiteral("GAU"), QStringLiteral("GAU"), QStringLiteral("GAU"));
    qr1->setOrdering(4);
    setChecksumTable(QStringLiteral("GAUE"));
    setReport(rfGaue, QStringLiteral("Liste aller Gaue"), QStringLiteral("Gaue"));
    registerReportDataset(QStringLiteral("Gaue"), qr1);
    setLayoutStore(QStringLiteral("Gaue"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    gbDetail->setTitle(QStringLiteral("Gau"));
    addDetailEdit(QStringLiteral("BEZIRKNR"), QStringLiteral("BEZIRKNR"));
    addDetailEdit(QStringLiteral("GAUNR"), QStringLiteral("GAUNR"));
    addDetailEdit(QStringLiteral("GAU"), QStringLiteral("GAU"));

    setGridColumns({{QStringLiteral("BEZIRKNR"), 78}, {QStringLiteral("GAUNR"), 76}, {QStringLiteral("GAU"), 326}});
    openData();
    resize(560, 420);
}

int SelectGau(int requiredLevel)
{
    // The lambda reads GAU_ID of the current row of the TfrGaue that SelectFromList passes in;
    // unlike SelectDisziplinMitText, no text comes back with it.
    return SelectFromList<TfrGaue, int>(requiredLevel, [](TfrGaue &w) {
        return w.qr1->value(QStringLiteral("GAU_ID")).toInt();
    });
}
