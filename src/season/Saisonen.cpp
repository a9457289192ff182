/*
 * Edits the seasons, each row joined with its discipline and district so their numbers and names
 * show next to the season's own fields. The constructor gives the list query its labels, defaults,
 * sort choices and report, then builds a detail form of four boxes bound to the same query.
 * Discipline and district are not typed but picked through two actions, enabled only while the row
 * is edited, which set the chosen key along with the looked-up display columns. Every saved change
 * refreshes the active season query and positions it again.
 */
#include "Saisonen.h"

#include "DM0.h"
#include "Disziplinen.h"
#include "Gaue.h"
#include "GuardedConnect.h"
#include "ReportFormular.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// setDefaultAction makes the button take the action's text and enabled state, so disabling the
// action in updateButtons also disables the button, and a click triggers the action.
QToolButton *ActionButton(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    return button;
}
} // namespace

TfrSaisonen::TfrSaisonen(QWidget *parent)
    : TfrListBase(parent)
{
    qr1->setSql(QStringLiteral(
        "SELECT S.SAISON_ID, S.DISZIPLIN_ID, S.BEZEICHNUNG, S.SPORTJAHR, S.DIREKTVERGLEICH, S.AUSBLENDEN, S.GAU_ID, "
        "S.STARTZEIT, S.TORNALBEX, S.PROZENTREGELUNG, S.ERGEBNIS1ABRINGE, S.ERGEBNIS2ABRINGE, S.ERGEBNIS1MAXRINGE, "
        "S.ERGEBNIS2MAXRINGE, S.OFFLINEDBERZEUGT, S.FTP_DISZIPLIN, S.FTP_DISZIPLINKZ, D.WETTKAMPFNR, D.DISZIPLIN, "
        "D.ZENTELWERTUNG, G.GAUNR, G.GAU FROM SAISONEN S JOIN DISZIPLINEN D ON (D.DISZIPLIN_ID = S.DISZIPLIN_ID) "
        "JOIN GAUE G ON (G.GAU_ID = S.GAU_ID) FOR UPDATES"));
    qr1->setKeyLink(QStringLiteral("SAISONEN"), QStringLiteral("SAISON_ID"));
    qr1->setGeneratorLink(QStringLiteral("GEN_SAISONEN_ID"));
    qr1->setColumnHidden(QStringLiteral("SAISON_ID"), true);
    qr1->setColumnHidden(QStringLiteral("DISZIPLIN_ID"), true);
    // The column is handled as a yes/no value, matching the DbCheckBox that shows it in the
    // discipline box.
    qr1->setColumnKind(QStringLiteral("ZENTELWERTUNG"), EditableQuery::ColumnKind::Bool);
    const std::pair<const char *, const char *> labels[] = {
        {"PROZENTREGELUNG", "Prozentregelung"}, {"BEZEICHNUNG", "Bezeichnung"}, {"SPORTJAHR", "Sportjahr"},
        {"DIREKTVERGLEICH", "Direktvergleich"}, {"AUSBLENDEN", "Ausblenden"}, {"WETTKAMPFNR", "WettkampfNr"},
        {"DISZIPLIN", "Disziplin"}, {"GAUNR", "GauNr"}, {"GAU", "Gau"}, {"STARTZEIT", "Startzeit"},
        {"TORNALBEX", "Tornalbex"}, {"ERGEBNIS1ABRINGE", "Einzelergebnisse1 ab Ringe"},
        {"ERGEBNIS2ABRINGE", "Einzelergebnisse2 ab Ringe"}, {"ERGEBNIS1MAXRINGE", "Einzelergebnisse1 ab MaxRinge"},
        {"ERGEBNIS2MAXRINGE", "Einzelergebnisse2 ab MaxRinge"}, {"OFFLINEDBERZEUGT", "OfflineMelder erzeugt"},
        {"FTP_DISZIPLIN", "FTP-Disziplin Ordnername"}, {"FTP_DISZIPLINKZ", "FTP-Disziplin Kurzzeichen"},
        {"ZENTELWERTUNG", "Zentelwertung"},
    };
    // Column names are plain ASCII and read as Latin-1, while labels go through UTF-8 so that any
    // non-ASCII label text is kept.
    for (const auto &[column, label] : labels)
        qr1->setDisplayLabel(QString::fromLatin1(column), QString::fromUtf8(label));
    // New rows start with the flags off ("N"), a percentage of 30, and the thresholds the help
    // text below uses as examples: the first results table takes leagues up to 400 rings with
    // results from 360, the second up to 300 with results from 270.
    const std::pair<const char *, QVariant> defaults[] = {
        {"AUSBLENDEN", QStringLiteral("N")}, {"DIREKTVERGLEICH", QStringLiteral("N")}, {"PROZENTREGELUNG", 30},
        {"ERGEBNIS1MAXRINGE", 400.0}, {"ERGEBNIS2MAXRINGE", 300.0}, {"ERGEBNIS1ABRINGE", 360.0},
        {"ERGEBNIS2ABRINGE", 270.0}, {"OFFLINEDBERZEUGT", QStringLiteral("N")},
    };
    for (const auto &[column, value] : defaults)
        qr1->setDefaultValue(QString::fromLatin1(column), value);

    // Each choice pairs a name with the ORDER BY text for it, written with the S alias of the
    // joined query.
    addSortChoice(QStringLiteral("BEZEICHNUNG"), QStringLiteral("S.BEZEICHNUNG"), QStringLiteral("BEZEICHNUNG"));
    addSortChoice(QStringLiteral("SPORTJAHR"), QStringLiteral("S.SPORTJAHR"), QStringLiteral("SPORTJAHR"));
    // The printed list goes by sport year, then name.
    addSortChoice(QStringLiteral("Sportjahr_Bezeichnung"), QStringLiteral("S.SPORTJAHR, S.BEZEICHNUNG"), QString(), false);
    qr1->setOrdering(2);
    setPrintOrdering(4);
    setReport(rfSaisonen, QStringLiteral("Saisonen-Liste"), QStringLiteral("Saisonen"));
    registerReportDataset(QStringLiteral("Saisonen"), qr1,
                          {QStringLiteral("SAISON_ID"), QStringLiteral("DISZIPLIN_ID"), QStringLiteral("BEZEICHNUNG"),
                           QStringLiteral("SPORTJAHR"), QStringLiteral("DIREKTVERGLEICH"), QStringLiteral("AUSBLENDEN"),
                           QStringLiteral("GAU_ID"), QStringLiteral("WETTKAMPFNR"), QStringLiteral("DISZIPLIN"),
                           QStringLiteral("GAUNR"), QStringLiteral("GAU"), QStringLiteral("STARTZEIT"),
                           QStringLiteral("TORNALBEX"), QStringLiteral("PROZENTREGELUNG"), QStringLiteral("ERGEBNIS1ABRINGE"),
                           QStringLiteral("ERGEBNIS2ABRINGE"), QStringLiteral("ERGEBNIS1MAXRINGE"),
                           QStringLiteral("ERGEBNIS2MAXRINGE"), QStringLiteral("OFFLINEDBERZEUGT")});
    setLayoutStore(QStringLiteral("Saisonen"), {{QStringLiteral("gr1.GridLinks"), gr1}});

    // A change of a season is in force everywhere at once, the active one included.
    qr1->afterPost = [](EditableQuery &) {
        // afterPost runs once a post went through, so a refused save leaves the active season as
        // it was; PositionAktiveSaison follows the refresh so it works on the reloaded rows.
        dmH->qrAktiveSaison->refresh();
        dmH->PositionAktiveSaison();
    };

    // The outer box loses its title because each of the four inner boxes carries its own.
    gbDetail->setTitle(QString());
    auto *season = new QGroupBox(QStringLiteral("Saison"), gbDetail);
    auto *seasonLayout = new QFormLayout(season);
    seasonLayout->addRow(QStringLiteral("Sportjahr"), new DbEdit(qr1, QStringLiteral("SPORTJAHR"), season));
    seasonLayout->addRow(QStringLiteral("Bezeichnung"), new DbEdit(qr1, QStringLiteral("BEZEICHNUNG"), season));
    seasonLayout->addRow(QString(), new DbCheckBox(qr1, QStringLiteral("DIREKTVERGLEICH"), QStringLiteral("Direktvergleich"), season));
    seasonLayout->addRow(QString(), new DbCheckBox(qr1, QStringLiteral("AUSBLENDEN"), QStringLiteral("Ausblenden"), season));
    seasonLayout->addRow(QStringLiteral("Startzeit"), new DbEdit(qr1, QStringLiteral("STARTZEIT"), season));
    seasonLayout->addRow(QStringLiteral("Prozentregelung"), new DbEdit(qr1, QStringLiteral("PROZENTREGELUNG"), season));
    seasonLayout->addRow(QString(), new DbCheckBox(qr1, QStringLiteral("OFFLINEDBERZEUGT"), QStringLiteral("OfflineMelder erzeugt"), season));
    // Both FTP fields get the same hint, an example folder name, so their setup is kept in one
    // loop.
    for (const auto &[column, label] : {std::pair{"FTP_DISZIPLIN", "FTP-Disziplin Ordnername"},
                                        std::pair{"FTP_DISZIPLINKZ", "FTP-Disziplin Kurzzeichen"}}) {
        auto *edit = new DbEdit(qr1, QString::fromLatin1(column), season);
        edit->setToolTip(QStringLiteral("z.B.: Luftgewehr"));
        seasonLayout->addRow(QString::fromLatin1(label), edit);
    }
    // TORNALBEX gets rows of its own, a label row and then the memo; addRow with a single widget
    // spans both columns of the form.
    seasonLayout->addRow(new QLabel(QStringLiteral("Tornalbex"), season));
    seasonLayout->addRow(new DbMemo(qr1, QStringLiteral("TORNALBEX"), season));

    acDisziplinAuswaehlen = new QAction(QStringLiteral("Disziplin auswählen"), this);
    acDisziplinAuswaehlen->setObjectName(QStringLiteral("acDisziplinAuswaehlen"));
    GuardedConnect(acDisziplinAuswaehlen, &QAction::triggered, this, &TfrSaisonen::chooseDiscipline);
    auto *discipline = new QGroupBox(QStringLiteral("Welche Disziplin"), gbDetail);
    auto *disciplineLayout = new QFormLayout(discipline);
    // WETTKAMPFNR and DISZIPLIN come from the joined DISZIPLINEN row and are filled through
    // chooseDiscipline, not typed as season fields.
    disciplineLayout->addRow(QStringLiteral("WettkampfNr"), new DbEdit(qr1, QStringLiteral("WETTKAMPFNR"), discipline));
    disciplineLayout->addRow(QStringLiteral("Disziplin"), new DbEdit(qr1, QStringLiteral("DISZIPLIN"), discipline));
    disciplineLayout->addRow(QString(), ActionButton(acDisziplinAuswaehlen, discipline));
    disciplineLayout->addRow(QString(), new DbCheckBox(qr1, QStringLiteral("ZENTELWERTUNG"), QStringLiteral("Zentelwertung"), discipline));

    acGauAuswaehlen = new QAction(QStringLiteral("Gau auswählen"), this);
    acGauAuswaehlen->setObjectName(QStringLiteral("acGauAuswaehlen"));
    GuardedConnect(acGauAuswaehlen, &QAction::triggered, this, &TfrSaisonen::chooseDistrict);
    auto *district = new QGroupBox(QStringLiteral("Welchen Gau"), gbDetail);
    auto *districtLayout = new QFormLayout(district);
    // GAUNR and GAU likewise come from the GAUE join and are filled through chooseDistrict.
    districtLayout->addRow(QStringLiteral("GauNr"), new DbEdit(qr1, QStringLiteral("GAUNR"), district));
    districtLayout->addRow(QStringLiteral("Gau"), new DbEdit(qr1, QStringLiteral("GAU"), district));
    districtLayout->addRow(QString(), ActionButton(acGauAuswaehlen, district));

    auto *results = new QGroupBox(QStringLiteral("Ergebnistabelle Einzelergebnisse"), gbDetail);
    auto *resultsLayout = new QFormLayout(results);
    for (const auto &[column, label] : {std::pair{"ERGEBNIS1ABRINGE", "Einzelergebnisse1 ab Ringe"},
                                        std::pair{"ERGEBNIS1MAXRINGE", "Einzelergebnisse1 ab MaxRinge"},
                                        std::pair{"ERGEBNIS2ABRINGE", "Einzelergebnisse2 ab Ringe"},
                                        std::pair{"ERGEBNIS2MAXRINGE", "Einzelergebnisse2 ab MaxRinge"}})
        resultsLayout->addRow(QString::fromLatin1(label), new DbEdit(qr1, QString::fromLatin1(column), results));
    resultsLayout->addRow(new QLabel(QStringLiteral(
        "Am Ende der Ergebnistabelle werden die besten Schützen aufgeführt.\n"
        "Die erste Tabelle nimmt alle Ligen bis z.B. MaxRinge 400\n"
        "und die Ergebnisse ab z.B. 360 Ringe.\n"
        "Die zweite Tabelle nimmt die Ligen bis z.B. MaxRinge 300\n"
        "und die Ergebnisse ab z.B. 270 Ringe."), results));

    // The season fields fill the left column; discipline, district and results stack on the right
    // above a stretch that keeps them at the top, and both columns get the same stretch factor 1.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(season);
    auto *right = new QVBoxLayout;
    right->addWidget(discipline);
    right->addWidget(district);
    right->addWidget(results);
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    detailLayout->addRow(columns);

    setGridColumns({{QStringLiteral("SPORTJAHR"), 73}, {QStringLiteral("BEZEICHNUNG"), 169},
                    {QStringLiteral("DIREKTVERGLEICH"), 113}, {QStringLiteral("WETTKAMPFNR"), 91},
                    {QStringLiteral("DISZIPLIN"), 202}, {QStringLiteral("AUSBLENDEN"), 85}});
    openData();
    // Only stateChanged is connected because the enabled state depends on whether qr1 is editing,
    // not on which row is current; the direct call sets it once after openData().
    auto updateButtons = [this] {
        acDisziplinAuswaehlen->setEnabled(qr1->isEditing());
        acGauAuswaehlen->setEnabled(qr1->isEditing());
    };
    GuardedConnect(qr1, &EditableQuery::stateChanged, this, updateButtons);
    updateButtons();
    resize(900, 600);
}

void TfrSaisonen::chooseDiscipline()
{
    // The check repeats the rule of updateButtons, so a trigger while the row is only browsed
    // changes nothing. setChosenKey gets the key column, the id from the selection dialog, a
    // lookup by :ID and the columns taken from that lookup; ZENTELWERTUNG comes along so the
    // checkbox follows the new discipline.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("DISZIPLIN_ID"), SelectDisziplin(kRechtJeder),
                     QStringLiteral("SELECT WETTKAMPFNR, DISZIPLIN, ZENTELWERTUNG FROM DISZIPLINEN WHERE DISZIPLIN_ID = :ID"),
                     {QStringLiteral("WETTKAMPFNR"), QStringLiteral("DISZIPLIN"), QStringLiteral("ZENTELWERTUNG")});
}

void TfrSaisonen::chooseDistrict()
{
    // Same scheme for the district: GAU_ID from SelectGau, with GAUNR and GAU looked up in GAUE.
    if (qr1->isEditing())
        setChosenKey(QStringLiteral("GAU_ID"), SelectGau(kRechtJeder), QStringLiteral("SELECT GAUNR, GAU FROM GAUE WHERE GAU_ID = :ID"),
                     {QStringLiteral("GAUNR"), QStringLiteral("GAU")});
}
