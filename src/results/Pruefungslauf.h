#pragma once

#include "Check.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class Connection;
class Query;

// A result report as the check run sees it: what the rule checks need of its header.
struct TPruefMeldung {
    ErgebnisRules::MeldungKopf Kopf;
    bool Geprueft = false;
};

// The check run over the result reports of a season: every shooter row of a report passes the
// rule checks in batch mode, the messages go to the check module's list, and the report is
// marked verified exactly when none of its rows failed.
//
// The run lists every report of the season itself, whatever a window shows or hides. A report
// is checked and marked in the run's open transaction; Commit() makes the marks of the reports
// checked so far durable, and a caller that lets other work run in between (a window's message
// loop) commits first. Whatever ends the run, the reports already checked keep their marks and
// a report is never left half checked.
class TPruefungslauf
{
public:
    // Lists the reports and empties the check messages. alle: also the reports already verified.
    TPruefungslauf(Connection &connection, TdmCheck &check, int saisonId, bool alle);
    ~TPruefungslauf();
    TPruefungslauf(const TPruefungslauf &) = delete;
    TPruefungslauf &operator=(const TPruefungslauf &) = delete;

    int Anzahl() const { return int(m_meldungen.size()); }
    const TPruefMeldung &Meldung(int index) const { return m_meldungen[size_t(index)]; }
    // Checks report `index` and writes its mark; false when it was skipped (verified, and only
    // the reports not yet verified are wanted).
    bool Pruefe(int index);
    void Commit();

    // Reports checked and of them marked verified, so far.
    int Geprueft() const { return m_geprueft; }
    int Bestanden() const { return m_bestanden; }

    // The reports of a season in league, group and round order.
    static std::vector<TPruefMeldung> Meldungen(Connection &connection, int saisonId);

private:
    // A shooter row as the run checks it.
    struct Zeile {
        TCheckRow row;
        bool heim = true;
        bool passVorhanden = true;
    };
    bool pruefeZeilen(const TPruefMeldung &meldung);
    std::vector<Zeile> zeilenDerMeldung(const TPruefMeldung &meldung);
    // Reads the rows of every report to be checked, and what the checks ask about their
    // passes, in a few statements before the first report is checked.
    void vorbereiten();

    Connection &m_connection;
    TdmCheck &m_check;
    const int m_saisonId;
    const bool m_alle;
    std::vector<TPruefMeldung> m_meldungen;
    std::unique_ptr<Query> m_zeilen;
    bool m_vorbereitet = false;
    std::map<int, std::vector<Zeile>> m_zeilenJeMeldung;
    bool m_offen = false;
    int m_geprueft = 0;
    int m_bestanden = 0;
};

// Checks the reports of a season in one go (tests, benchmarks, callers without a window).
// Returns the number of reports checked.
int Pruefung(Connection &connection, TdmCheck &check, int saisonId, bool alle);
