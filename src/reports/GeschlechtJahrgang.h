#pragma once

#include "AuswahlMindeststarts.h"

class QLineEdit;

// Asks gender, optionally the birth years and the rank depth of the shooters' rankings.
class TfrGeschlechtJahrgang : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrGeschlechtJahrgang(QWidget *parent = nullptr);

    QGroupBox *gbGeschlecht;
    QRadioButton *rbMaennlich;
    QRadioButton *rbWeiblich;
    QRadioButton *rbEgal;
    QGroupBox *gbJahrgang;
    QLineEdit *edVon;
    QLineEdit *edBis;
    TRangTiefeGroup *gbRangTiefe;
    QToolBar *tbDialog;
    QAction *acUebernehmen;

    // Whether the birth years are asked; the group shows exactly then.
    void SetJahrgangAnzeigen(bool show);
    bool JahrgangAnzeigen() const { return m_jahrgangAnzeigen; }
    int JahrgangVon = 0;
    int JahrgangBis = 0;

private:
    void acUebernehmenExecute();

    bool m_jahrgangAnzeigen = false;
};

extern TfrGeschlechtJahrgang *frGeschlechtJahrgang;

// The modal result; gender 1 male, 2 female, 0 either; the years 0 and 0 without the birth
// years; the rank depth as in SelectMindeststarts. Not OK leaves gender and years at 0.
int SelectGeschlechtJahrgang(int &geschlecht, bool jahrgangAnzeigen, int &jahrgangVon, int &jahrgangBis,
                             bool &rangTiefeBegrenzt, int &rangTiefe);
