#pragma once

#include "ListBase.h"

// Pass numbers that may not be used in result reports, with the reason.
class TfrGesperrtePaessse : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrGesperrtePaessse(QWidget *parent = nullptr);

    // The reason a new row starts with.
    static const QString kDefaultReason;
    // Why a row without a pass number is not stored.
    static const QString kPassNrMissing;

    QAction *acSelectPass = nullptr;
    DbEdit *IB_Edit2 = nullptr; // the pass number

    // Leaving the pass-number field stores the row when it has a number, so that the shooter's
    // name shows.
    void IB_Edit2Exit();
    // "Schütze auswählen": takes a chosen pass number over, then stores the row.
    void acSelectPassExecute();
    // Leaving a row being typed for another one, by whatever move: a row nothing was typed into
    // is given up, a row with a number is stored, one without is given up (its stored number
    // comes back) only after the discard question; "Nein" keeps it.
    void leaveRow(EditableQuery &q);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void beforeCloseQuestion() override;

private:
    bool hasPassNr() const;
    // A new row with neither a number nor a reason of its own.
    bool isUntouchedNewRow() const;

    DbEdit *m_reason = nullptr;
};
