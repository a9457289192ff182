#pragma once

#include "ListBase.h"

// The seasons: one competition year of one discipline in one district.
class TfrSaisonen : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrSaisonen(QWidget *parent = nullptr);

    QAction *acDisziplinAuswaehlen = nullptr;
    QAction *acGauAuswaehlen = nullptr;

    // The two choice buttons: only while the row is edited or inserted.
    void chooseDiscipline();
    void chooseDistrict();
};
