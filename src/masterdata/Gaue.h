#pragma once

#include "ListBase.h"

// The districts.
class TfrGaue : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrGaue(QWidget *parent = nullptr);
};

// Picker: the chosen district's GAU_ID, 0 when not taken over.
int SelectGau(int requiredLevel);
