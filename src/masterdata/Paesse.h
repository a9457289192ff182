#pragma once

#include "ListBase.h"

// The passes: number, names, date of birth, gender and first club of each shooter, with the
// pass's second-club entries below.
class TfrPaesse : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrPaesse(QWidget *parent = nullptr);

    // The pass's second-club entries (read-only, follows the current pass).
    EditableQuery *qrZweitvereine = nullptr;
    DbGrid *grZweitvereine = nullptr;
    QAction *acVereinAuswaehlen = nullptr;

    // Stored values and texts of the gender choice.
    static const ChoiceDelegate::Choices &Geschlechter();

    // "Verein auswählen": only while the row is edited or inserted.
    void chooseClub();
    void Print(PrintMode mode) override;
};

// Picker: the chosen PASSNR, 0 when not taken over. A club number above 0 becomes the
// criterion of the first-club number field.
int SelectPassNr(int requiredLevel, int vereinsNr);
// Picker: the chosen PASS_ID, 0 when not taken over.
int SelectPass(int requiredLevel);
