// How long a list window's grid over 20,000 rows takes to show its first rows, and how many
// rows it holds in memory then. Floor, beside it: the same query opened and as many of its
// rows read as the grid holds.
//
//   bench_grid_open [--tiny]
#include "Connection.h"
#include "DbGrid.h"
#include "EditableQuery.h"
#include "Query.h"
#include "TinyRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

// Fills a fresh database with a PASS table of 20,000 rows (500 with --tiny), then times opening an
// editable query sorted by name under a grid and showing it offscreen until pending events are
// handled. The number of rows the query has fetched after the last run is taken as what the grid
// holds. As a floor, a plain query over the same SQL reads that many rows. The printed ratio
// compares the summed times of both loops.
int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    const int rows = tiny ? 500 : 20000;
    // The offscreen platform lets the grid show and paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("bench.fdb"));
    Connection::createDatabase(params);
    Connection db;
    db.open(params);
    db.execute(QStringLiteral("CREATE TABLE PASS (PASS_ID INTEGER NOT NULL PRIMARY KEY, PASSNR INTEGER,"
                              " NAMEN VARCHAR(50), VORNAME VARCHAR(50), GEBURTSDATUM DATE)"));
    // All inserts share one transaction, committed before any timing starts.
    db.startTransaction();
    // The :ID placeholder fills both PASS_ID and PASSNR, so each pass number equals its key.
    Query ins(db, QStringLiteral("INSERT INTO PASS VALUES (:ID, :ID, :N, :V, '1980-01-01')"));
    for (int i = 1; i <= rows; ++i) {
        ins.setParam(QStringLiteral("ID"), i);
        ins.setParam(QStringLiteral("N"), QStringLiteral("Name%1").arg(i));
        ins.setParam(QStringLiteral("V"), QStringLiteral("Vorname%1").arg(i));
        ins.execute();
    }
    db.commit();

    const int runs = tiny ? 2 : 20;
    qint64 totalNs = 0;
    int held = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        EditableQuery q(db);
        q.setSql(QStringLiteral("SELECT PASS_ID, PASSNR, NAMEN, VORNAME, GEBURTSDATUM FROM PASS ORDER BY NAMEN"));
        q.setKeyLink(QStringLiteral("PASS"), QStringLiteral("PASS_ID"));
        q.open();
        DbGrid grid;
        grid.setQuery(&q);
        grid.resize(800, 600);
        grid.show();
        // Timing stops only after pending events are handled, so the show's layout and painting
        // are counted.
        QCoreApplication::processEvents();
        totalNs += timer.nsecsElapsed();
        // Overwritten each run; the last run's count sets how many rows the floor reads.
        held = q.fetchedRows();
    }
    qint64 floorNs = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Query q(db, QStringLiteral("SELECT PASS_ID, PASSNR, NAMEN, VORNAME, GEBURTSDATUM FROM PASS ORDER BY NAMEN"));
        q.open();
        // Stops early if the query ends first; with held at 0 nothing is read.
        for (int row = 0; row < held && q.next(); ++row)
            q.value(0);
        q.close();
        floorNs += timer.nsecsElapsed();
    }
    std::printf("grid over %d rows: first rows shown in %.1f ms (mean of %d), %d rows held\n", rows,
                double(totalNs) / runs / 1e6, runs, held);
    std::printf("floor, the query's first %d rows read: %.1f ms (mean of %d)\n", held, double(floorNs) / runs / 1e6, runs);
    // Both loops run the same number of times, so the ratio of totals equals the ratio of means.
    std::printf("ratio to floor: %.2f\n", double(totalNs) / double(floorNs));
    return 0;
}
