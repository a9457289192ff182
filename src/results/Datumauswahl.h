#pragma once

#include "Base.h"

class QCalendarWidget;

// The date dialog of the missing-reports list: a small tool window centred on the screen,
// filled by a month calendar. A double-click on a day, or Enter on it, chooses the day;
// Escape closes the dialog without a choice.
class TfrDatumauswahl : public TfrBase
{
    Q_OBJECT
public:
    explicit TfrDatumauswahl(QWidget *parent = nullptr);
    QCalendarWidget *Calendar = nullptr;

protected:
    bool handleEnterKey(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
