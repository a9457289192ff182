#pragma once

#include "ListBase.h"

// The disciplines.
class TfrDisziplinen : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrDisziplinen(QWidget *parent = nullptr);

    // Stored values and texts of the target type.
    static const ChoiceDelegate::Choices &Scheibentypen();
};

// Picker: the chosen DISZIPLIN_ID, 0 when not taken over.
int SelectDisziplin(int requiredLevel);
// As SelectDisziplin; text receives "WETTKAMPFNR DISZIPLIN" of the chosen row and stays as it
// was when cancelled.
int SelectDisziplinMitText(int requiredLevel, QString &text);
