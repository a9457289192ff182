#pragma once

#include "Base.h"

class QToolBar;
class TNumEdit;

// Asks the age range of the starters-by-age list.
class TfrAuswahlAlterVonBis : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrAuswahlAlterVonBis(QWidget *parent = nullptr);

    TNumEdit *edVon;
    TNumEdit *edBis;
    QToolBar *tbDialog;
    QAction *acUebernehmen;

    static const QString kBisKleinerVon;

private:
    void acUebernehmenExecute();
};

extern TfrAuswahlAlterVonBis *frAuswahlAlterVonBis;

// The modal result; with OK the two ages, else 0 and 0.
int SelectAlterVonBis(int &alterVon, int &alterBis);
