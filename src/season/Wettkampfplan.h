#pragma once

#include "ListBase.h"

#include <QDate>
#include <QStringList>

// The matches of the active season: generated from leagues, pairing keys and round dates,
// corrected row by row, printed, exported as fixed-width text, and counted per club and day.
class TfrWettkampfplan : public TfrListBase
{
    Q_OBJECT

public:
    explicit TfrWettkampfplan(QWidget *parent = nullptr);

    EditableQuery *qrAnzahlHeimkaempfe = nullptr;
    EditableQuery *qrHeimRechtSpiegel = nullptr;
    QAction *acCreateWettkampf = nullptr;
    QAction *acDeleteAll = nullptr;
    QAction *acAnzahlHeimkaempfe = nullptr;
    QAction *acHeimRechtSpiegel = nullptr;
    QAction *acWettkampfplanExport = nullptr;

    // Returns when the schedule may change, else tells why and aborts silently.
    void CheckEditable();
    void CreateWettkampf();
    void DeleteWettkampf();
    // The day of ISO week kw with weekday (1 Sunday .. 7 Saturday) for a week taken from a day
    // of calendar year jahr; 1900-01-01 when there is none.
    static QDate GetWettkampftag(int kw, int jahr, int wochentag);
    void AnzahlHeimkaempfe();
    void HeimRechtSpiegel();
    void WettkampfplanExport();
    // "Terminplan 2008_2009.txt" for sport year 2009.
    static QString ExportFileName(int sportjahr);
    // "fertig", followed by the groups that got no match and why, and the pairings left out
    // because a team of theirs plays in that round already.
    static QString FertigText(const QStringList &groupsWithoutMatches, const QStringList &secondMatches = {});

    bool generating() const { return m_generating; }

    static const QString kSection;
    static const QString kHeaderTemplate;
    // Before the clubs without a second name, one a line.
    static const QString kClubsWithoutTeamName;

private:
    // CheckEditable, then the question whether the whole schedule goes.
    bool ConfirmDeleteAll();
    // The header lines of one group from the template file.
    static QStringList HeaderLines(const QString &saison, const QString &liga, const QString &gruppe);

    bool m_generating = false;
};
