#pragma once

#include "BaseChild.h"
#include "Datumauswahl.h"
#include "DbControls.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "ErgebnisMeldungAnlage.h"
#include "QueryActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVariantMap>

#include <functional>
#include <vector>

class QKeyEvent;
class QMouseEvent;


// The result-report entry: league, group, round and match are chosen step by step, the
// report header is created with "Einfügen" and the two teams' shooter rows are typed in,
// each row passing the rule checks before it is stored.
class TfrErgebnisMeldung : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrErgebnisMeldung(QWidget *parent = nullptr);
    ~TfrErgebnisMeldung() override;

    EditableQuery *qrLiga = nullptr, *qrGruppe = nullptr, *qrDurchgaenge = nullptr, *qrWettkampf = nullptr;
    EditableQuery *qrErgebnisHeader = nullptr, *qrHErgebnisMeldung = nullptr, *qrGErgebnisMeldung = nullptr;
    EditableQuery *qrFehlende = nullptr;

    QComboBox *cbLiga = nullptr, *cbGruppe = nullptr, *cbDurchgang = nullptr;
    QTableWidget *grWettkampf = nullptr;
    QTabWidget *pc1 = nullptr;
    DbGrid *grH = nullptr, *grG = nullptr;
    QCheckBox *cbNurStamm = nullptr, *cbShowAnzahlDurchgaenge = nullptr;
    QLabel *imGeprueft = nullptr;
    QLabel *lbErfassungsmethode = nullptr;
    DbEdit *edHeimPunkte = nullptr, *edGastPunkte = nullptr;
    DbCheckBox *cbHeimDurchschnitt = nullptr, *cbGastDurchschnitt = nullptr;

    QueryActions *headerActions = nullptr, *heimActions = nullptr, *gastActions = nullptr;
    QAction *acAlleErgebnismeldungen = nullptr, *acGepruefteAusblenden = nullptr, *acFehlendeErgebnismeldungen = nullptr;
    QAction *acAutoEdit = nullptr, *acGeprueftSetzen = nullptr, *acGeprueftLoeschen = nullptr;
    // "Stamm-Schütze": the edited row of the visible page becomes a regular shooter or no longer is.
    QAction *acStammSchuetze = nullptr;
    // The row bars' "PassNr suchen" of each side and "Auswertung Schütze" of the visible page.
    QAction *acHPassNrSuchen = nullptr, *acGPassNrSuchen = nullptr, *acAuswertungSchuetze = nullptr;
    // The check run; the check mark of acPruefung is its running flag.
    QAction *acPruefung = nullptr, *acKomplettPruefung = nullptr;
    QAction *acHeimDurchschnittCalc = nullptr, *acGastDurchschnittCalc = nullptr;
    QWidget *pnPruefung = nullptr;
    QProgressBar *pbPruefung = nullptr;

    // The round number kept while stepping through groups (0: none).
    int RememberedRound() const { return m_durchgangNr; }
    // The match list row of the chosen match, -1 when none is chosen.
    int ChosenMatch() const { return m_match; }
    void SelectMatch(int index);

    void StepLiga();
    void StepGruppe();
    void StepDurchgang();
    void AlleErbegnismeldungenAnzeigen(bool alle);
    // "Auto Edit" after its check mark flipped.
    void AutoEditUmschalten();
    void StammSchuetzeUmschalten();
    void PassNrSuchen(bool heim);
    void AuswertungSchuetze();
    void ErgebnisHeaderEinfuegen();
    void PrintFehlendeErgebnismeldungen();
    // The date dialog: its modal result; the chosen date or 1900-01-01.
    static int SelectDatum(QDate &date);

    // The check run over the reports of the active season (all: also the verified ones); a
    // second call while a run goes cancels it.
    void Pruefung(bool alle);
    bool PruefungLaeuft() const;
    // The average result of a side whose opponent did not appear.
    void DurchschnittBerechnen(bool heim);

    static const QString kPruefungDurchfuehren, kPruefungAbbrechen, kPruefungLaeuft;
    static const QString kDurchschnittNullFrage, kDurchschnittNullHinweis;

    // The colour the match-count cell of a row of a side gets (invalid: none).
    QColor AnzahlDurchgaengeColour(EditableQuery *rows, int row);

    // ---- result tables, team averages and start counts (ErgebnisMeldungTabellen.cpp) ----
    QAction *acErgebnistabelleKurzform = nullptr, *acErgebnistabelleLangform = nullptr;
    QAction *acErgebnisInsInternetStellen = nullptr, *acErgebnisInsInsternetStellenLang = nullptr;
    QAction *acErgebnislisteExport = nullptr;
    QAction *acTabelleVorschau = nullptr, *acTabelleDrucken = nullptr, *acTabelleEmail = nullptr;
    QAction *acStarts_ST = nullptr, *acMannschaftenDurchschnittTabelle = nullptr,
            *acMannschaftenDurchschnittTabelleLigaGrp = nullptr;
    // The lower bar's menu "Drucken...".
    QMenu *mnDrucken = nullptr;
    // Mode 2 preview, 5 PDF (the base name's folder is dropped), others only prepare; true
    // when a file was written.
    bool ErgebnistabelleKurzformReport(int mode, const QString &baseName);
    bool ErgebnistabelleLangformReport(int mode, const QString &baseName);
    QString BuildErgebnistabelleTitle() const;
    void ErgebnistabelleVeroeffentlichen(bool kurzform);
    void ErgebnislisteExport();
    void PrintAnzahlStartsST(int mode);
    void PrintMannschaftenDurchschnitt(bool nachLiga);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createErgebnistabellenActions();
    // Monday and Sunday of the chosen match's week; refused without a chosen match.
    QDate currentMatchDay() const;
    void createQueries();
    QWidget *createSelection();
    QWidget *createReport();
    QWidget *createPage(bool heim);
    void setHeaderSql();
    void fillLigen();
    void fillGruppen();
    void fillDurchgaenge();
    void fillWettkampf();
    void openHeader();
    void openRows();
    void headerChanged();
    void headerBeforePost(EditableQuery &q);
    void rowNewRecord(EditableQuery &q, bool heim);
    void rowBeforeEdit(EditableQuery &q);
    void rowBeforePost(EditableQuery &q, bool heim);
    void rowAfterPost(bool heim);
    void rowDelete(EditableQuery &q);
    void rowInsert(EditableQuery &q, DbGrid *grid);
    void showPass(EditableQuery &q);
    void rowActionsChanged();
    void pageChanged(int index);
    void sortRows(DbGrid *grid, int logicalColumn);
    void reReadReport();
    // Re-reads a side's rows (refresh, another order) and keeps the cursor's column.
    void reReadRows(DbGrid *grid, const std::function<void(EditableQuery &)> &reRead);
    // Keys and clicks of the window before its controls see them; true when taken.
    bool ownsWidget(const QWidget *widget) const;
    DbGrid *rowGridOf(QWidget *widget) const;
    bool windowKey(QWidget *widget, QKeyEvent *key);
    bool rowGridKey(DbGrid *grid, QKeyEvent *key);
    bool pageBarEvent(QEvent *event);
    // Stores the grid's edited row (what its cell editor holds first); false when refused.
    bool postRow(DbGrid *grid);
    void applyProtection(EditableQuery &q, bool newRow);
    void passNrCellLeft(EditableQuery &q, DbGrid *grid, const QModelIndex &previous, const QModelIndex &current);
    // The cursor back in the pass-number cell, its editor open with the digits after the
    // district's prefix selected.
    void retypePassNr(DbGrid *grid, const QModelIndex &cell);
    // The same once a box or dialog over the row has closed, if the cursor stood in that cell.
    void passNrCellBack(DbGrid *grid);
    void vorbelegungAbgebrochen(const ErgebnisRules::VorbelegungsStopp &stopp);
    // The chosen report's header as the rules of its rows read it.
    ErgebnisRules::MeldungKopf meldungKopf() const;
    bool postPending();
    void setGeprueft(bool geprueft);
    int round() const;
    int headerInt(const QString &column) const;
    bool furtherReports();
    void createPruefung();
    void lockForRun(bool locked);

    int m_match = -1;
    int m_durchgangNr = 0;
    QVariant m_headerKey;
    bool m_alle = false;
    bool m_filling = false;
    bool m_prefilling = false;
    // The post when the pass-number cell is left keeps the row open and the list as it is.
    bool m_intermediatePost = false;
    int m_page = 0;
    QVariantMap m_headerRead;
    QVariantMap m_rowRead;
    std::vector<QAction *> m_lockedActions;
};
