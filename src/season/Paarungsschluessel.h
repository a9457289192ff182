#pragma once

#include "ListBase.h"

// The group sizes of the active season's discipline and, for each, the pairings of the rounds
// of the first half: which seed numbers meet, and who is at home.
class TfrPaarungsschluessel : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrPaarungsschluessel(QWidget *parent = nullptr);

    EditableQuery *qr2 = nullptr;
    DbGrid *gr2 = nullptr;
    QLabel *lbDisziplin = nullptr;
    QAction *acPaarungsschluesselKopieren = nullptr;
    // The navigation and editing actions of the pairing list, as the group list has them.
    QueryActions *acPaarungen = nullptr;
    QAction *acAppend2 = nullptr;
    QAction *acBearbeiten2 = nullptr;
    QAction *acLoeschen2 = nullptr;
    QAction *acBestaetigen2 = nullptr;
    QAction *acVerwerfen2 = nullptr;

    void PaarungsschluesselKopieren();

    static const QString kDeleteGroupQuestion;
    static const QString kGruppenzahlFehlt;
};
