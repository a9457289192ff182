#pragma once

#include "ListBase.h"

#include <QSet>

// The clubs: their districts, numbers, names, lanes, the average lock and the access codes
// of the companion program.
class TfrVereine : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrVereine(QWidget *parent = nullptr, bool multiSelection = false);

    QAction *acPasswoerterGen = nullptr;
    QAction *acGauAuswaehlen = nullptr;

    bool multiSelection() const { return m_multiSelection; }
    // Keys of the marked rows in the order the query keeps them.
    QList<int> markedKeys();
    bool isMarked(int row) const;
    void toggleMark(int row);

    // Gives every club of the active season's district without access code one.
    void GenPasswort();
    // "Gau auswählen": only while the row is edited or inserted.
    void chooseDistrict();
    // The multi-selection picker's opening: the clubs of the active season's district.
    void showDistrictClubs();


protected:
    bool handleEnterKey(QKeyEvent *event) override;
    void gridRowActivated(int row) override;

private:
    bool m_multiSelection = false;
    QSet<int> m_marks; // VEREIN_ID
};

// Single picker: VEREIN_ID of the chosen club (its VEREINSNR with the number flag), 0 otherwise.
int SelectVerein(int requiredLevel, bool number = false);
// Multi-selection picker: the modal result; with 1 the marked clubs' VEREIN_IDs are appended.
int SelectVereine(int requiredLevel, QStringList &vereinIds);

// Draws an access code in 1001..9998 from the system's secure random source.
int NewAccessCode();
