#pragma once

#include "BaseChild.h"
#include "ReportFormular.h"

class DbGrid;
class EditableQuery;
class QSplitter;
class TNumEdit;

// One shooter's course through the active season: every result row of the pass number, and
// for the chosen row the rows of the shooter's team in that report; voids a result with a reason.
class TfrAuswertungSchutzen : public TfrBaseChild
{
    Q_OBJECT

public:
    explicit TfrAuswertungSchutzen(QWidget *parent = nullptr);

    static const QString kCaption;
    static const QString kHinweis;

    QLabel *lbTitel = nullptr;
    QLabel *lbKommentar = nullptr;
    QToolBar *tbAuswertung = nullptr;
    TNumEdit *edPassNr = nullptr;
    DbGrid *gr1 = nullptr; // the history
    DbGrid *gr2 = nullptr; // the team mates
    QLabel *lbSchuetzen = nullptr;
    QSplitter *spGrids = nullptr;
    QMenu *mnDrucken = nullptr;

    EditableQuery *qr1 = nullptr;
    EditableQuery *qrGetSchuetztenName = nullptr;
    EditableQuery *qrDurchgangSchuetzen = nullptr;

    QAction *acAbbrechen, *acVorschau, *acDrucken, *acEmail, *acSuchen, *acFiltern;
    QAction *acErster, *acVorheriger, *acNaechster, *acLetzter, *acRingeLoeschen;

    void acSuchenExecute();
    void acFilternExecute();
    void acRingeLoeschenExecute();
    void Print(PrintMode mode);

protected:
    bool handleEnterKey(QKeyEvent *event) override;

private:
    void ds1DataChange();
    void gr2DblClick(int row);
};

// Evaluates one pass modally: the window released afterwards; returns the modal result.
int ShowAuswertungSchuetzeFenster(int passNr);
// What the result entry and the check-result list call: the registered opener, by default
// ShowAuswertungSchuetzeFenster (tests may put another in its place).
int ShowAuswertungSchuetze(int passNr);
// The main window's "Auswertung Schütze": the list window, the district prefix in the field.
TfrAuswertungSchutzen *ShowAuswertungSchuetzeListe();
