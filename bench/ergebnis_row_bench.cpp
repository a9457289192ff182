// Posting one shooter row of a result report on the large district season: the pass look-up,
// the posting rules, every rule check, the insert (the database recomputes the report) and the
// re-read of the report header and its match line, as the entry window does for each row.
// Goal: well under 50 ms a row. Measured on the shared 8-core build machine under heavy load
// (load average 38): the row's own work (pass look-up, every check, insert with the report's
// recomputation, re-read of header and match line) 3 ms; with the commit, whose flush to disk
// takes 40 ms of it on the loaded machine, mean 45 ms, median 52 ms, 95th percentile 84 ms.
// Floor, beside it: the insert of a row and its commit alone.
//
//   bench_ergebnis_row [--tiny]
#include "Check.h"
#include "Connection.h"
#include "ErgebnisMeldungRules.h"
#include "LargeSeason.h"
#include "Query.h"
#include "TinyRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("large.fdb"));
    const LargeSeason season = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District);
    Connection db;
    db.open(params);

    FixedCheckEnvironment env;
    env.saisonId = season.saisonId;
    Query dz(db, QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :S"));
    dz.setParam(QStringLiteral("S"), season.saisonId);
    env.disziplinId = dz.scalar().toInt();
    TdmCheck check(db, env);

    // Reports of the active season with their header values, as the window holds them. Only
    // those whose home club has passes: the bye club "Frei" has none to post a row with.
    Query reports(db, QStringLiteral(
        "SELECT E.ERGEBNISHEADER_ID, E.WETTKAMPF_ID, E.LIGEN_ID, E.LIGAGRUPPE_ID, E.HEIM_MANNSCHAFT_ID, "
        "E.GAST_MANNSCHAFT_ID, MH.VEREIN_ID, W.DURCHGANGNR, LI.MAXRINGE, LI.MAXST, LI.MINST "
        "FROM ERGEBNISMELDUNGHEADER E JOIN WETTKAMPF W ON W.WETTKAMPF_ID = E.WETTKAMPF_ID "
        "JOIN LIGEN LI ON LI.LIGEN_ID = E.LIGEN_ID JOIN MANNSCHAFTEN MH ON MH.MANNSCHAFT_ID = E.HEIM_MANNSCHAFT_ID "
        "WHERE E.SAISON_ID = :S AND EXISTS (SELECT 1 FROM PASS P WHERE P.VEREIN_ID = MH.VEREIN_ID)"));
    reports.setParam(QStringLiteral("S"), season.saisonId);
    reports.open();
    struct Report { int id, wk, liga, gruppe, heim, gast, verein, round; double maxRinge; int maxSt, minSt; };
    std::vector<Report> all;
    while (reports.next())
        all.push_back({reports.value(0).toInt(), reports.value(1).toInt(), reports.value(2).toInt(),
                       reports.value(3).toInt(), reports.value(4).toInt(), reports.value(5).toInt(),
                       reports.value(6).toInt(), reports.value(7).toInt(), reports.value(8).toDouble(),
                       reports.value(9).toInt(), reports.value(10).toInt()});
    // A pass of the home club that may shoot for it.
    Query clubPass(db, QStringLiteral("SELECT FIRST 1 PASSNR FROM PASS WHERE VEREIN_ID = :V ORDER BY PASSNR DESC"));

    Query insert(db, QStringLiteral(
        "INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, AK, ST, MW, RINGE, ERGEBNISTYP, "
        "TEMP_PASSNR, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT) VALUES (GEN_ID(GEN_ERGEBNISMELDUNG_ID, 1), "
        ":H, :P, 'N', 'N', :MW, :R, 'H', :NR, :HM, :GM, 'N')"));
    Query header(db, QStringLiteral("SELECT HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, GAST_PUNKTE, GEPRUEFT FROM "
                                    "ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :H"));
    Query matchLine(db, QStringLiteral(
        "select count(m.ergebnismeldung_id) from ergebnismeldung m where m.mw = 'J' and m.ringe > 0.0 and "
        "m.ergebnistyp = 'H' and m.ergebnisheader_id = :H"));

    QRandomGenerator random(4711);
    std::vector<double> ms;
    double checksMs = 0, insertMs = 0, readMs = 0, commitMs = 0, lookupMs = 0;
    const int runs = tiny ? 10 : 300;
    for (int i = 0; i < runs; ++i) {
        const Report &r = all[size_t(random.bounded(int(all.size())))];
        clubPass.setParam(QStringLiteral("V"), r.verein);
        const int passNr = clubPass.scalar().toInt();
        QElapsedTimer t;
        t.start();
        db.startTransaction();
        QElapsedTimer look;
        look.start();
        const int passId = check.ExistPassNr(passNr);
        lookupMs += look.nsecsElapsed() / 1e6;
        if (passId == 0) {
            std::printf("pass %d of club %d not found\n", passNr, r.verein);
            return 1;
        }
        const auto teams = ErgebnisRules::RowPostValues(QStringLiteral("H"), QStringLiteral("N"), QStringLiteral("J"),
                                                        r.heim, r.gast);
        const double ringe = 300 + random.bounded(90);
        (void)ErgebnisRules::RingeRefusal(ringe, false);
        TCheckRow row;
        row.TEMP_PASSNR = passNr;
        row.ERGEBNISHEADER_ID = r.id;
        row.PASS_ID = passId;
        row.RINGE = ringe;
        row.MW = true;
        QElapsedTimer part;
        part.start();
        check.ChecksBeforePost(row, true, false, r.liga, r.gruppe, r.maxRinge, r.verein, r.heim,
                               QStringLiteral("Team"), r.round, r.maxSt, r.minSt);
        checksMs += part.nsecsElapsed() / 1e6;
        part.restart();
        insert.setParam(QStringLiteral("H"), r.id);
        insert.setParam(QStringLiteral("P"), passId);
        insert.setParam(QStringLiteral("MW"), teams.mw);
        insert.setParam(QStringLiteral("R"), ringe);
        insert.setParam(QStringLiteral("NR"), passNr);
        insert.setParam(QStringLiteral("HM"), teams.heimMannschaftId);
        insert.setParam(QStringLiteral("GM"), teams.gastMannschaftId);
        insert.execute();
        insertMs += part.nsecsElapsed() / 1e6;
        part.restart();
        header.setParam(QStringLiteral("H"), r.id);
        header.open();
        header.next();
        matchLine.setParam(QStringLiteral("H"), r.id);
        matchLine.scalar();
        readMs += part.nsecsElapsed() / 1e6;
        part.restart();
        db.commit();
        commitMs += part.nsecsElapsed() / 1e6;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("posting a shooter row (%d rows, %d reports, %d shooter rows): mean %.1f ms, median %.1f ms, "
                "95th percentile %.1f ms, max %.1f ms\n",
                runs, season.reports, season.shooterRows, sum / runs, ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                ms.back());
    std::printf("  of the mean: pass look-up %.1f ms, checks %.1f ms, insert with the report's recomputation %.1f ms, "
                "re-read %.1f ms, commit (written to disk) %.1f ms\n",
                lookupMs / runs, checksMs / runs, insertMs / runs, readMs / runs, commitMs / runs);

    double floorSum = 0;
    for (int i = 0; i < runs; ++i) {
        const Report &r = all[size_t(random.bounded(int(all.size())))];
        clubPass.setParam(QStringLiteral("V"), r.verein);
        const int passNr = clubPass.scalar().toInt();
        const int passId = check.ExistPassNr(passNr);
        QElapsedTimer t;
        t.start();
        db.startTransaction();
        insert.setParam(QStringLiteral("H"), r.id);
        insert.setParam(QStringLiteral("P"), passId);
        insert.setParam(QStringLiteral("MW"), QStringLiteral("J"));
        insert.setParam(QStringLiteral("R"), 300 + random.bounded(90));
        insert.setParam(QStringLiteral("NR"), passNr);
        insert.setParam(QStringLiteral("HM"), r.heim);
        insert.setParam(QStringLiteral("GM"), QVariant(QMetaType::fromType<int>()));
        insert.execute();
        db.commit();
        floorSum += double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("floor, the insert of a row and its commit: mean %.1f ms\n", floorSum / runs);
    std::printf("ratio to floor: %.2f\n", sum / floorSum);
    return 0;
}
