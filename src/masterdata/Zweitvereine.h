#pragma once

#include "ListBase.h"

// The second-club entries: a pass may shoot for another club in one discipline.
class TfrZweitvereine : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrZweitvereine(QWidget *parent = nullptr);

    QAction *acVereinAuswaehlen = nullptr;
    QAction *acSchuetzeAuswaehlen = nullptr;
    QAction *acDisziplinAuswaehlen = nullptr;

    // The choice buttons: only while the row is edited or inserted.
    void chooseClub();
    void choosePass();
    void chooseDiscipline();
    void Print(PrintMode mode) override;

    bool printing() const { return m_printing; }

    // Refusal of a new entry without pass, club or discipline; %1 names what is missing.
    static const QString kEintragUnvollstaendig;

private:
    bool m_printing = false;
};
