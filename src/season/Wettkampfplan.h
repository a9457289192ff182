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

    bool generating() const { return m_generating; }

    static const QString kSection;
    static const QString kHeaderTemplate;

private:
    struct Group {
        int id = 0;
        int wochentag = 0;
        QString name;
    };
    struct Round {
        int durchgang = 0;
        int kw = 0;
        int jahr = 0;
        int wochentag = 0;
        int vonWochentag = 0;
        int nachWochentag = 0;
    };
    struct Key {
        int durchgangNr = 0;
        int heimSetzNr = 0;
        int gastSetzNr = 0;
    };
    void CreateHinrunde(const Group &group);
    void CreateRueckrunde(const Group &group);
    void appendMatch(const Group &group, int durchgang, int heimSetzNr, int gastSetzNr);
    const Round *findRound(int durchgang) const;
    int findTeam(int setzNr) const;
    // The header lines of one group from the template file.
    static QStringList HeaderLines(const QString &saison, const QString &liga, const QString &gruppe);

    bool m_generating = false;
    // Matches skipped for a missing round row or team during a run.
    QStringList m_skipped;
    std::vector<Round> m_rounds;
    std::vector<Key> m_keys;
    std::vector<std::pair<int, int>> m_teams; // seed number -> team
};
