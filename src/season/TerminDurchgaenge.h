#pragma once

#include "ListBase.h"

#include <QDate>

class QCalendarWidget;

// The calendar of rounds of every group size of the active season's discipline.
class TfrTerminDurchgaenge : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrTerminDurchgaenge(QWidget *parent = nullptr);

    EditableQuery *qr2 = nullptr;
    DbGrid *gr2 = nullptr;
    QCalendarWidget *jm1 = nullptr;
    QAction *acCreateGruppen = nullptr;
    QAction *IB_ActionEdit1 = nullptr;
    QAction *IB_ActionPost1 = nullptr;
    QAction *IB_ActionCancel1 = nullptr;
    QAction *IB_ActionRefresh1 = nullptr;

    // "Gruppen generieren": rounds 1 .. 2n-2 of the current group size.
    void CreateGruppen();
    // A day chosen in the calendar: the pending day, or none when it was chosen again.
    void daySelected(const QDate &day);
    // A double-click: week and year of the pending day into the current round.
    void jm1DblClick();
    QDate pendingDay() const { return m_pending; }

    // Stored weekday numbers and their texts: "  " 0, "Mo" 2 .. "Sa" 7, "So" 1.
    static const ChoiceDelegate::Choices &Wochentage();
    static const QString kKeineGruppengroesse;
    static const QString kKeineDurchgaenge;

private:
    QDate m_pending;
};
