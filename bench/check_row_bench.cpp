// How long all rule checks of one shooter row take on a large district's season: 304 teams in
// 38 groups of 8 over five leagues, 14 rounds, 7 shooters a side (about 30,000 shooter rows),
// written in one transaction. Every check runs (batch mode, both optional checks switched on).
// Floor, beside it: one statement reading the season's starts of the row's pass with their
// reports, leagues and groups, which is what the checks look at.
// Goal: well under 50 ms a row. Measured on the shared 8-core build machine under heavy load:
// mean 8 ms, median 8 ms, 95th percentile 15-17 ms a row (each check on its own 0.1-1.4 ms).
//
//   bench_check_row [--tiny]
#include "Check.h"
#include "Connection.h"
#include "PreparedInsert.h"
#include "EmptyDatabase.h"
#include "Query.h"
#include "SchemaIndexes.h"
#include "TinyRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

// Eight teams per group give the circle method an even count, so each group plays 2 × (8 − 1) = 14
// rounds of 4 matches with 7 shooters a side, which is 784 shooter rows per group.
constexpr int kTeamsPerGroup = 8;
constexpr int kShootersPerSide = 7;
// Groups for each of the five leagues, indexed by league 0 to 4; they sum to 38 groups, so 38 × 8
// = 304 teams and 38 × 784 = 29,792 shooter rows.
const int kGroupsPerLeague[] = {2, 4, 8, 12, 12};
// In the tiny season, leagues 3 to 5 are still inserted but get no groups, which leaves 2 groups,
// 16 teams and 1,568 shooter rows.
const int kTinyGroupsPerLeague[] = {1, 1, 0, 0, 0};

// Copy of each inserted ERGEBNISMELDUNG row with the keys the checks are called with; header is
// the match key, which the generator also uses as the report header key.
struct Row {
    int id, header, passId, passNr, verein, mannschaft, liga, gruppe, durchgang;
    bool heim;
    double ringe;
    bool st, mw;
};

// The season, discipline and district keys are the fixed value 1 that Generate writes into its
// INSERTs, so these defaults must match them.
struct Season {
    int saison = 1, disziplin = 1;
    std::vector<Row> rows;
};

// Everything is written in one transaction that is committed at the end, and the returned rows are
// in insertion order, which is also key order.
Season Generate(Connection &db, bool tiny)
{
    const int *groupsPerLeague = tiny ? kTinyGroupsPerLeague : kGroupsPerLeague;
    Season s;
    // The fixed seed makes the rings, and so every timed row, the same from one run to the next.
    QRandomGenerator random(4711);
    db.startTransaction();
    db.execute(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN, VERWENDUNG) VALUES (1, '1.10', 'Luftgewehr', 'J')"));
    db.execute(QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (1, 7, 'Gau')"));
    db.execute(QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR) VALUES (1, 1, 1, 'RWK', 2025)"));
    PreparedInsert liga(db, QStringLiteral("INSERT INTO LIGEN (LIGEN_ID, SAISON_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, MINST, MAXST, "
                                   "MINDESTSTARTS, MAXRINGE) VALUES (?, 1, ?, ?, ?, 4, 6, 0, 400)"));
    PreparedInsert gruppe(db, QStringLiteral("INSERT INTO LIGENGRUPPEN (LIGAGRUPPE_ID, LIGEN_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, "
                                     "WOCHENTAG, ANZAHLVEREINE) VALUES (?, ?, ?, ?, ?, 6, 8)"));
    PreparedInsert verein(db, QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, VEREIN, KURZNAME, ZWEITNAME, SPERREN_MD, "
                                     "MANUELLENEUANLAGE) VALUES (?, ?, ?, ?, ?, 'N', 'N')"));
    PreparedInsert mannschaft(db, QStringLiteral("INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, LIGAGRUPPE_ID, VEREIN_ID, MANNSCHAFTSNR, SETZNR) "
                                         "VALUES (?, ?, ?, ?, ?)"));
    PreparedInsert pass(db, QStringLiteral("INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID, NAMEN, VORNAME, MANUELLENEUANLAGE) "
                                   "VALUES (?, ?, ?, ?, 'Vorname', 'N')"));
    PreparedInsert wettkampf(db, QStringLiteral("INSERT INTO WETTKAMPF (WETTKAMPF_ID, SAISON_ID, LIGAGRUPPE_ID, DURCHGANGNR, WETTKAMPFTAG, "
                                        "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID) VALUES (?, 1, ?, ?, ?, ?, ?)"));
    PreparedInsert header(db, QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, "
                                     "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, "
                                     "HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, GEPRUEFT, ERFASSUNGSMETHODE) "
                                     "VALUES (?, 1, ?, ?, ?, ?, ?, ?, 'N', 'N', 'N', 1)"));
    PreparedInsert start(db, QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, "
                                    "ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, AK, ST, MW, RINGE, GEAENDERT) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'N', ?, ?, ?, 'N')"));

    // Clubs are shared cyclically by all teams, so a club can field several teams across groups
    // and leagues.
    constexpr int kVereine = 120;
    for (int v = 1; v <= kVereine; ++v)
        verein({v, 100 + v, QStringLiteral("Verein %1").arg(v), QStringLiteral("V%1").arg(v), QStringLiteral("V%1").arg(v)});

    int ligaId = 0, gruppeId = 0, teamId = 0, passId = 0, matchId = 0, rowId = 0;
    struct Team {
        int id, verein, liga, gruppe;
        std::vector<std::pair<int, int>> passes; // key, number
    };
    for (int l = 0; l < 5; ++l) {
        liga({++ligaId, QStringLiteral("Liga %1").arg(l + 1), QStringLiteral("L%1").arg(l + 1), l + 1});
        for (int g = 0; g < groupsPerLeague[l]; ++g) {
            gruppe({++gruppeId, ligaId, QStringLiteral("Gruppe %1").arg(g + 1), QStringLiteral("G%1").arg(g + 1), g + 1});
            std::vector<Team> teams;
            for (int t = 0; t < kTeamsPerGroup; ++t) {
                // The braced list runs left to right, so teamId is already incremented when the
                // club is computed; for example, team 125 gets club (124 % 120) + 1 = 5 and,
                // below, team number 124 / 120 + 1 = 2.
                Team team{++teamId, (teamId - 1) % kVereine + 1, ligaId, gruppeId, {}};
                mannschaft({team.id, gruppeId, team.verein, (teamId - 1) / kVereine + 1, t + 1});
                // Each team owns seven passes of its club, with pass number 700000 plus the pass
                // key; team.passes keeps key and number so the start rows can refer to both.
                for (int p = 0; p < kShootersPerSide; ++p) {
                    ++passId;
                    pass({passId, 700000 + passId, team.verein, QStringLiteral("Name%1").arg(passId)});
                    team.passes.push_back({passId, 700000 + passId});
                }
                teams.push_back(team);
            }
            // Round robin by the circle method; the second half with home and guest exchanged.
            for (int round = 1; round <= 2 * (kTeamsPerGroup - 1); ++round) {
                // r runs 0 to 6 and then repeats, so rounds 8 to 14 repeat the pairings of rounds
                // 1 to 7.
                const int r = (round - 1) % (kTeamsPerGroup - 1);
                // Rounds are one week apart from a fixed first match day.
                const QDate day = QDate(2025, 9, 6).addDays(7 * (round - 1));
                for (int m = 0; m < kTeamsPerGroup / 2; ++m) {
                    // Team 0 stays in place while the other seven rotate by r; with r = 1, m = 0
                    // pairs team 0 with at(7) = 1, and m = 1 pairs at(1) = 2 with at(6) = 7.
                    auto at = [&](int i) { return i == 0 ? 0 : (i - 1 + r) % (kTeamsPerGroup - 1) + 1; };
                    const Team *home = &teams[size_t(at(m))];
                    const Team *guest = &teams[size_t(at(kTeamsPerGroup - 1 - m))];
                    // In the second half, home and guest are swapped, so each pair meets once at
                    // each team's home.
                    if (round > kTeamsPerGroup - 1)
                        std::swap(home, guest);
                    ++matchId;
                    wettkampf({matchId, gruppeId, round, day, home->id, guest->id});
                    // The header gets the match key as its own key, which is why Row.header can be
                    // taken from matchId.
                    header({matchId, matchId, home->id, guest->id, home->liga, gruppeId, day});
                    for (const Team *team : {home, guest}) {
                        const bool heim = team == home;
                        for (int p = 0; p < kShootersPerSide; ++p) {
                            // Rings are 340 to 399; bounded(60) excludes 60.
                            const double ringe = 340 + random.bounded(60);
                            // In every team the first five shooters count as starters and the
                            // first four as team scorers, the same in each match.
                            const bool st = p < 5;
                            const bool mw = p < 4;
                            ++rowId;
                            // Only the side's own team column is filled; the other team column is
                            // NULL, and ERGEBNISTYP is H or G to match.
                            start({rowId, matchId, team->passes[size_t(p)].first, team->passes[size_t(p)].second,
                                   heim ? QStringLiteral("H") : QStringLiteral("G"), heim ? QVariant(team->id) : QVariant(),
                                   heim ? QVariant() : QVariant(team->id), st ? QStringLiteral("J") : QStringLiteral("N"),
                                   mw ? QStringLiteral("J") : QStringLiteral("N"), ringe});
                            s.rows.push_back({rowId, matchId, team->passes[size_t(p)].first, team->passes[size_t(p)].second,
                                              team->verein, team->id, team->liga, gruppeId, round, heim, ringe, st, mw});
                        }
                    }
                }
            }
        }
    }
    db.commit();
    std::printf("season: %d teams, %d matches, %zu shooter rows\n", teamId, matchId, s.rows.size());
    return s;
}

// The vector is taken by value, so sorting leaves the caller's order alone; the rank is rounded
// down, so for 400 values p = 0.95 picks index floor(0.95 × 399) = 379, and p = 1.0 gives the
// maximum.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("bench.fdb"));
    CreateEmptyDatabase(params);
    Connection db;
    db.open(params);
    QElapsedTimer generation;
    generation.start();
    // The generation time printed below also covers the refresh of the index statistics.
    const Season season = Generate(db, tiny);
    // As the program does after a job that writes many rows: the indexes' figures of the filled
    // tables.
    RefreshIndexStatistics(db);
    std::printf("generated in %.1f s\n", double(generation.elapsed()) / 1000.0);

    // env is changed again at the start of each pass below, after check has been built from it;
    // only checkStartTieferV2 differs between the two passes.
    FixedCheckEnvironment env;
    env.saisonId = season.saison;
    env.disziplinId = season.disziplin;
    env.checkFestLigaQuer = QStringLiteral("J");
    TdmCheck check(db, env);

    double firstMean = 0;
    // Two passes over the same sample rows, first with the V2 check off and then on; only the
    // first pass's mean is kept for the ratio to the floor.
    for (const char *v2 : {"N", "J"}) {
        env.checkStartTieferV2 = QString::fromLatin1(v2);
        std::vector<double> ms;
        const int samples = tiny ? 20 : 400;
        // The sampled rows are spread evenly over the season: 29,792 / 400 = 74, so rows 0, 74, …,
        // 29,526 are checked; in the tiny season the step is 1,568 / 20 = 78.
        const size_t step = season.rows.size() / samples;
        for (int i = 0; i < samples; ++i) {
            const Row &r = season.rows[size_t(i) * step];
            TCheckRow row;
            row.TEMP_PASSNR = r.passNr;
            row.SCHUETZE = QStringLiteral("Name%1, Vorname").arg(r.passId);
            row.ERGEBNISMELDUNG_ID = r.id;
            row.ERGEBNISHEADER_ID = r.header;
            row.PASS_ID = r.passId;
            row.RINGE = r.ringe;
            row.ST = r.st;
            row.MW = r.mw;
            QElapsedTimer timer;
            timer.start();
            // The constants 400, 6 and 4 equal the MAXRINGE, MAXST and MINST written for every
            // league by Generate.
            check.ChecksBeforePost(row, r.heim, false, r.liga, r.gruppe, 400, r.verein, r.mannschaft, QStringLiteral("Team"),
                                   r.durchgang, 6, 4);
            // nsecsElapsed gives sub-millisecond resolution, which elapsed() would round away for
            // checks that take well under a millisecond.
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        double sum = 0;
        for (double v : ms)
            sum += v;
        // firstMean is still 0 only during the first pass, so later passes do not overwrite it.
        if (firstMean == 0)
            firstMean = sum / double(ms.size());
        std::printf("all checks of one shooter row (CHECKSTARTTIEFER_V2=%s, CHECKFESTLIGAQUER=J): mean %.2f ms, "
                    "median %.2f ms, 95th percentile %.2f ms, max %.2f ms (%d rows)\n",
                    v2, sum / double(ms.size()), Percentile(ms, 0.5), Percentile(ms, 0.95), Percentile(ms, 1.0), samples);
    }
    {
        const int samples = tiny ? 20 : 400;
        const size_t step = season.rows.size() / samples;
        // The statement is prepared once and reopened for each sample with new parameters, so
        // preparation stays out of the timed floor.
        Query starts(db, QStringLiteral("SELECT E.ERGEBNISMELDUNG_ID, E.ST, E.MW, E.AK, E.RINGE, L.REIHENFOLGE, G.REIHENFOLGE, "
                                        "H.WETTKAMPFTAG FROM ERGEBNISMELDUNG E "
                                        "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                                        "JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID) "
                                        "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID) "
                                        "WHERE E.PASS_ID = :P AND H.SAISON_ID = :S"));
        double sum = 0;
        for (int i = 0; i < samples; ++i) {
            const Row &r = season.rows[size_t(i) * step];
            QElapsedTimer timer;
            timer.start();
            starts.setParam(QStringLiteral("P"), r.passId);
            starts.setParam(QStringLiteral("S"), season.saison);
            starts.open();
            // Only the first column is fetched; the floor measures locating the rows, not
            // converting their values.
            while (starts.next())
                starts.value(0);
            starts.close();
            sum += double(timer.nsecsElapsed()) / 1e6;
        }
        std::printf("floor, the starts of the row's pass read in one statement: mean %.2f ms\n", sum / samples);
        // The ratio compares the first pass's mean (V2 off) with this floor's mean over the same
        // rows.
        std::printf("ratio to floor: %.1f\n", firstMean / (sum / samples));
    }
    // Where the time goes: each check on its own over the same rows.
    std::printf("each check on its own, mean per row:\n");
    struct Part {
        const char *name;
        std::function<void(const Row &)> call;
    };
    // Output parameters shared by all the lambdas below; their results are overwritten and never
    // read.
    QString text;
    int n = 0;
    QVariant id;
    TdmCheck::InnerhalbLigaStart start;
    // One entry per check called by its own method, with arguments taken from the sample row the
    // same way as in the full run.
    const Part parts[] = {
        {"ExistPassNr", [&](const Row &r) { check.ExistPassNr(r.passNr); }},
        {"CheckPassNrInErgebnismeldung", [&](const Row &r) { check.CheckPassNrInErgebnismeldung(r.passNr, r.header, r.id); }},
        {"CheckPassGesperrt", [&](const Row &r) { check.CheckPassGesperrt(r.passNr, text); }},
        {"CheckTieferGestartet", [&](const Row &r) { check.CheckTieferGestartet(r.passId); }},
        {"CheckTieferGestartetV2", [&](const Row &r) { check.CheckTieferGestartetV2(r.passId); }},
        {"CheckFestLigaQuer", [&](const Row &r) { check.CheckFestLigaQuer(r.passId, text); }},
        {"CheckStartHoeher", [&](const Row &r) { check.CheckStartHoeher(r.passId); }},
        {"GetAnzahlMannschaftswertungen", [&](const Row &r) { check.GetAnzahlMannschaftswertungen(r.heim, r.header, r.id); }},
        {"GetAnzahlST", [&](const Row &r) { check.GetAnzahlST(r.heim, r.header); }},
        {"CheckInnerhalbLiga",
         [&](const Row &r) { check.CheckInnerhalbLiga(r.verein, r.liga, r.passId, r.id, r.mannschaft, r.ringe, start); }},
        {"CheckManyST", [&](const Row &r) { check.CheckManyST(r.passNr, r.liga, text, text); }},
        {"CheckZweitvereineintrag", [&](const Row &r) { check.CheckZweitvereineintrag(r.passId, text, n, n); }},
        {"CheckVereinsmitglied", [&](const Row &r) { check.CheckVereinsmitglied(r.passNr, r.verein, text); }},
        {"GetLigaGruppenName", [&](const Row &r) { check.GetLigaGruppenName(r.gruppe); }},
    };
    for (const Part &part : parts) {
        // Fewer samples than above: with 29,792 rows the step is 297, and with the tiny season it
        // is 1,568 / 5 = 313.
        const int samples = tiny ? 5 : 100;
        const size_t step = season.rows.size() / samples;
        // In one transaction, as a check run reads them.
        db.startTransaction();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < samples; ++i)
            part.call(season.rows[size_t(i) * step]);
        db.commit();
        // The printed mean per row includes the commit, because the timer is read only after
        // db.commit().
        std::printf("  %-30s %.2f ms\n", part.name, double(timer.nsecsElapsed()) / 1e6 / samples);
    }
    return 0;
}
