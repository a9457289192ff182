// The complete check run ("Komplettprüfung") over the large district season: every shooter row
// of every report of the active season through all rule checks in batch mode, and the verified
// mark of each report written. The run commits its marks in slices, as the entry window does
// between two turns of its message loop. Goal: well under 30 s.
// Measured on the shared 8-core build machine under heavy load (load average about 20), active
// season of 1,069 reports and about 14,300 shooter rows: first complete run after the start
// 13.0 s, again 9.6 s, with both optional checks on 8.4 s; a normal run right after 4.2 s.
#include "Check.h"
#include "Connection.h"
#include "LargeSeason.h"
#include "Pruefungslauf.h"
#include "Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One run as the window makes it: a slice of reports, then the marks committed.
void Run(Connection &db, TdmCheck &check, int saisonId, bool alle, const char *title)
{
    QElapsedTimer total;
    total.start();
    TPruefungslauf lauf(db, check, saisonId, alle);
    const double listed = double(total.nsecsElapsed()) / 1e6;
    QElapsedTimer slice;
    slice.start();
    int commits = 0;
    double commitMs = 0;
    for (int i = 0; i < lauf.Anzahl(); ++i) {
        if (slice.elapsed() >= 200) {
            QElapsedTimer c;
            c.start();
            lauf.Commit();
            commitMs += double(c.nsecsElapsed()) / 1e6;
            ++commits;
            slice.restart();
        }
        lauf.Pruefe(i);
    }
    lauf.Commit();
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf("%s: %.1f s for %d reports listed, %d checked, %d verified, %zu messages "
                "(listing %.0f ms, %d intermediate commits %.0f ms)\n",
                title, seconds, lauf.Anzahl(), lauf.Geprueft(), lauf.Bestanden(), check.MsgItems.size(), listed, commits,
                commitMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("large.fdb"));
    const LargeSeason season = CreateLargeSeasonDatabase(params);
    std::printf("season: %d teams, %d reports, %d shooter rows (both seasons)\n", season.teams, season.reports,
                season.shooterRows);
    Connection db;
    db.open(params);

    FixedCheckEnvironment env;
    env.saisonId = season.saisonId;
    Query dz(db, QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :S"));
    dz.setParam(QStringLiteral("S"), season.saisonId);
    env.disziplinId = dz.scalar().toInt();
    TdmCheck check(db, env);

    Run(db, check, season.saisonId, true, "complete run, default switches (first run after the start)");
    Run(db, check, season.saisonId, true, "complete run again");
    Run(db, check, season.saisonId, false, "normal run right after it (only the unverified reports)");
    env.checkStartTieferV2 = QStringLiteral("J");
    env.checkFestLigaQuer = QStringLiteral("J");
    Run(db, check, season.saisonId, true, "complete run, both optional checks on");
    return 0;
}
