#pragma once

#include "Base.h"

class DbGrid;

// Chooses the active season among the visible ones; the grid moves the data module's
// active-season query itself.
class TfrAuswahlSaison : public TfrBase
{
    Q_OBJECT

public:
    explicit TfrAuswahlSaison(QWidget *parent = nullptr);
    ~TfrAuswahlSaison() override;

    DbGrid *grSaisonen = nullptr;
    QAction *acUebernehmen = nullptr;
};

// Shows the choice; on "Übernehmen" stores the season in the settings row and the program INI
// file. Returns the modal result (1 = a season was taken over).
int SelectAktiveSaison();
