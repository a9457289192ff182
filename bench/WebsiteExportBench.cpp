// The website's load script of the large season: the time of each of the nine procedures with
// its rows, and of the whole script. Floor, beside it: the rows of the nine procedures read,
// nothing written.
//
//   bench_website_export [--db FILE] [--tiny]
//
// --db measures on a database kept by bench_rankings --keep instead of generating one; --tiny
// generates the tiny season.
#include "LargeSeason.h"

#include "Connection.h"
#include "Query.h"
#include "TinyRun.h"
#include "WebsiteExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    ConnectionParams params;
    int saisonId = 0;
    const qsizetype db = args.indexOf(QStringLiteral("--db"));
    if (db > 0 && db + 1 < args.size()) {
        params.path = args[db + 1];
    } else {
        params.path = dir.filePath(QStringLiteral("large.fdb"));
        std::printf("generating the large season ...\n");
        saisonId = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District).saisonId;
    }
    Connection connection;
    connection.open(params);
    if (saisonId == 0)
        saisonId = Query(connection, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().toInt();
    WebsiteSeason season;
    season.saisonId = saisonId;
    Query year(connection, QStringLiteral("SELECT SPORTJAHR FROM SAISONEN WHERE SAISON_ID = :S"));
    year.setParam(QStringLiteral("S"), saisonId);
    season.sportjahr = year.scalar().toInt();
    season.wettkampfNr = QStringLiteral("1.10");

    QElapsedTimer total;
    total.start();
    for (const WebsiteExportTable &table : WebsiteExportTables()) {
        QElapsedTimer timer;
        timer.start();
        QStringList lines;
        ExportDatasetAsInserts(connection, table, saisonId, lines);
        std::printf("%-28s %6lld rows %8lld ms\n", qPrintable(table.procedure), static_cast<long long>(lines.size()),
                    static_cast<long long>(timer.elapsed()));
    }
    const qint64 procedures = total.elapsed();
    QElapsedTimer whole;
    whole.start();
    const QByteArray script = WebsiteScriptBytes(WebsiteExportLines(connection, season));
    const qint64 wholeMs = whole.elapsed();
    std::printf("nine procedures %lld ms; whole script %lld ms, %lld bytes\n", static_cast<long long>(procedures),
                static_cast<long long>(wholeMs), static_cast<long long>(script.size()));

    QElapsedTimer floor;
    floor.start();
    for (const WebsiteExportTable &table : WebsiteExportTables()) {
        // The procedure's name comes from the fixed table, never from input.
        Query rows(connection, QStringLiteral("SELECT * FROM %1(:SAISON_ID)").arg(table.procedure));
        rows.setParam(QStringLiteral("SAISON_ID"), saisonId);
        rows.open();
        const int columns = rows.record().count();
        while (rows.next())
            for (int c = 0; c < columns; ++c)
                rows.value(c);
    }
    const qint64 floorMs = std::max<qint64>(1, floor.elapsed());
    std::printf("floor, the nine procedures' rows read: %lld ms\n", static_cast<long long>(floorMs));
    std::printf("ratio to floor: %.2f\n", double(wholeMs) / double(floorMs));
    return 0;
}
