// How long the import of result-report files takes for a large district (150 clubs, 300 teams,
// 30,000 passes): 250, 500 and 1,000 files, each pairing reported by both clubs with eight
// shooters. The time should grow linearly with the number of files. Then the transfer of the
// agreeing pairings (125, 250, 500) into the result reports, one transaction per pairing.
//
// Floor of the transfer, measured beside it on the same pool: per pairing one transaction that
// inserts the result report and its rows as the transfer writes them, deletes the pairing's
// pool reports and commits, with nothing read. The transfer's cost per pairing should stay near
// it and must not grow with the pool. Each size gets a database of its own, and the floor and
// the transfer each run on a fresh copy of it, alternately, the best of the repeats counting.
//
//   bench_mld_import [--files N,N,...] [--repeats N] [--tiny]
//
// --tiny imports 20 files once.
#include "Connection.h"
#include "EmptyDatabase.h"
#include "MldImport.h"
#include "PoolTransfer.h"
#include "Query.h"
#include "TextFiles.h"
#include "TinyRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kClubs = 150;
constexpr int kGroups = 30;
constexpr int kPairings = 600;

struct Pairing {
    int id, homeClub, guestClub;
};

int Insert(Connection &db, const QString &generator, const QString &sql, const QVariantList &values)
{
    const int key = int(db.genId(generator));
    Query q(db, sql);
    q.setParam(QStringLiteral("P0"), key);
    for (int i = 0; i < values.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i + 1), values[i]);
    q.execute();
    return key;
}

// Club c (1..150) owns the passes 100000 + i with i mod 150 = c - 1.
int PassOf(int club, int n)
{
    return 100000 + (club - 1) + kClubs * n;
}

QList<Pairing> District(Connection &db)
{
    db.startTransaction();
    const int disziplin = Insert(db, "GEN_DISZIPLINEN_ID",
                                 "INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN) VALUES (:P0, '1.10', 'LG')", {});
    const int gau = Insert(db, "GEN_GAUE_ID", "INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (:P0, 7, 'Gau')", {});
    const int saison = Insert(db, "GEN_SAISONEN_ID",
                              "INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR) "
                              "VALUES (:P0, :P1, :P2, 'RWK', 2026)",
                              {disziplin, gau});
    const int liga = Insert(db, "GEN_LIGEN_ID",
                            "INSERT INTO LIGEN (LIGEN_ID, SAISON_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, MINST, MINDESTSTARTS) "
                            "VALUES (:P0, :P1, 'Liga', 'L', 1, 4, 0)",
                            {saison});
    QList<int> clubIds;
    for (int c = 1; c <= kClubs; ++c)
        clubIds.append(Insert(db, "GEN_VEREINE_ID",
                              "INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, VEREIN, MANUELLENEUANLAGE) VALUES (:P0, :P1, 'V', 'N')",
                              {c}));
    // 30,000 passes in one statement: five digits of a cross product, cut at 30,000.
    Query passes(db, QStringLiteral(
        "INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID, NAMEN, VORNAME, MANUELLENEUANLAGE) "
        "WITH D AS (SELECT 0 AS X FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL "
        "SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL "
        "SELECT 5 FROM RDB$DATABASE UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE UNION ALL "
        "SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE), "
        "N AS (SELECT A.X + 10 * B.X + 100 * C.X + 1000 * E.X + 10000 * F.X AS I FROM D A, D B, D C, D E, D F) "
        "SELECT GEN_ID(GEN_PASS_ID, 1), 100000 + I, MOD(I, 150) + 1, 'Name', 'Vorname', 'N' FROM N WHERE I < 30000"));
    passes.execute();
    // Ten teams per group, two per club; a pairing meets teams of two clubs.
    QList<QList<int>> teams(kGroups);
    QList<QList<int>> teamClubs(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        const int gruppe = Insert(db, "GEN_LIGENGRUPPEN_ID",
                                  "INSERT INTO LIGENGRUPPEN (LIGAGRUPPE_ID, LIGEN_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE) "
                                  "VALUES (:P0, :P1, 'Gruppe', 'G', :P2)",
                                  {liga, g + 1});
        teams[g].append(gruppe);
        for (int t = 0; t < 10; ++t) {
            const int club = (g * 10 + t) % kClubs + 1;
            teams[g].append(Insert(db, "GEN_MANNSCHAFTEN_ID",
                                   "INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, LIGAGRUPPE_ID, VEREIN_ID, MANNSCHAFTSNR) "
                                   "VALUES (:P0, :P1, :P2, 1)",
                                   {gruppe, clubIds[club - 1]}));
            teamClubs[g].append(club);
        }
    }
    QList<Pairing> pairings;
    for (int k = 0; k < kPairings; ++k) {
        const int g = k % kGroups, round = k / kGroups;
        const int home = round % 10, guest = (round + 1 + k % 3) % 10;
        const int id = Insert(db, "GEN_WETTKAMPF_ID",
                              "INSERT INTO WETTKAMPF (WETTKAMPF_ID, SAISON_ID, LIGAGRUPPE_ID, DURCHGANGNR, WETTKAMPFTAG, "
                              "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID) VALUES (:P0, :P1, :P2, :P3, '2025-10-03', :P4, :P5)",
                              {saison, teams[g][0], round + 1, teams[g][home + 1], teams[g][guest + 1]});
        pairings.append({id, teamClubs[g][home], teamClubs[g][guest]});
    }
    db.commit();
    return pairings;
}

QByteArray Report(const Pairing &p, int senderClub)
{
    QStringList lines{QStringLiteral("RWK;%1;Hans Müller;1;03.10.2025 19:30;%2;;;N;N;1;")
                          .arg(QString::number(senderClub), QString::number(p.id))};
    for (int n = 0; n < 4; ++n)
        lines.append(QStringLiteral("H;%1;Schütze;%2.5;N;J;J").arg(PassOf(p.homeClub, n)).arg(380 + n));
    for (int n = 0; n < 4; ++n)
        lines.append(QStringLiteral("G;%1;Schütze;%2;N;J;J").arg(PassOf(p.guestClub, n)).arg(370 + n));
    return ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Processor time of the whole process, the engine's threads included: it leaves out the waits
// for the disk, which on a shared machine can outweigh everything else.
double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the transfer writes for one pairing, read from the pool beforehand.
struct FloorPairing {
    int wettkampfId = 0;
    QVariantList header; // SAISON_ID .. GAST_NICHTANGETRETTEN
    QList<QVariantList> rows; // PASS_ID, RINGE, AK, ERGEBNISTYP, ST, MW, TEMP_PASSNR, HEIM_ID, GAST_ID
};

QList<FloorPairing> FloorWork(Connection &db, int saison)
{
    QList<FloorPairing> work;
    Query h(db, QStringLiteral(
        "SELECT H.IMPORTHEADER_ID, W.WETTKAMPF_ID, W.SAISON_ID, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, G.LIGEN_ID, "
        "W.LIGAGRUPPE_ID, CAST(H.WETTKAMPFTAG AS DATE), H.HEIM_RINGE, H.GAST_RINGE, H.HEIM_NICHTANGETRETTEN, "
        "H.GAST_NICHTANGETRETTEN FROM IMPORTMLDHEADER H JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
        "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) "
        "WHERE W.SAISON_ID = :S AND H.ERGEBNISTYP = 'H' ORDER BY H.IMPORTHEADER_ID"));
    h.setParam(QStringLiteral("S"), saison);
    h.open();
    QList<int> reports;
    while (h.next()) {
        FloorPairing p;
        p.wettkampfId = h.value(1).toInt();
        for (int i = 2; i < 12; ++i)
            p.header.append(h.value(i));
        reports.append(h.value(0).toInt());
        work.append(p);
    }
    h.close();
    Query lines(db, QStringLiteral("SELECT (SELECT MIN(P.PASS_ID) FROM PASS P WHERE P.PASSNR = M.PASSNR), M.RINGE, M.AK, "
                                   "M.ERGEBNISTYP, M.ST, M.MW, M.PASSNR FROM IMPORTMELDUNG M WHERE M.IMPORTHEADER_ID = :ID "
                                   "ORDER BY M.ERGEBNISTYP DESC, M.PASSNR, M.IMPORTMELDUNG_ID"));
    for (qsizetype i = 0; i < work.size(); ++i) {
        lines.setParam(QStringLiteral("ID"), reports[i]);
        lines.open();
        while (lines.next()) {
            const bool heim = lines.value(3).toString() == QLatin1String("H");
            QVariantList row;
            for (int c = 0; c < 7; ++c)
                row.append(lines.value(c));
            row.append(heim ? work[i].header[1] : QVariant(QMetaType::fromType<int>()));
            row.append(heim ? QVariant(QMetaType::fromType<int>()) : work[i].header[2]);
            work[i].rows.append(row);
        }
        lines.close();
    }
    return work;
}

void Exec(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        ThrowDbError(q.lastError());
}

// The writes alone: one transaction per pairing, each statement prepared once in it.
double Floor(Connection &db, const QList<FloorPairing> &work, double &processor)
{
    QElapsedTimer timer;
    timer.start();
    processor = ProcessorSeconds();
    for (const FloorPairing &p : work) {
        db.startTransaction();
        QSqlQuery header(db.database()), row(db.database()), pool(db.database());
        header.prepare(QStringLiteral(
            "INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, WETTKAMPF_ID, SAISON_ID, HEIM_MANNSCHAFT_ID, "
            "GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, HEIM_RINGE, GAST_RINGE, HEIM_NICHTANGETRETTEN, "
            "GAST_NICHTANGETRETTEN, HEIM_PUNKTE, GAST_PUNKTE, GEPRUEFT, ERFASSUNGSMETHODE) "
            "VALUES (GEN_ID(GEN_ERGEBNISMELDUNGHEADER_ID, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, 0, 'N', 2) "
            "RETURNING ERGEBNISHEADER_ID"));
        Exec(header, QVariantList{p.wettkampfId} + p.header);
        header.next();
        const QVariant headerId = header.value(0);
        row.prepare(QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISHEADER_ID, PASS_ID, RINGE, AK, ERGEBNISTYP, ST, MW, "
                                   "TEMP_PASSNR, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"));
        for (const QVariantList &values : p.rows)
            Exec(row, QVariantList{headerId} + values);
        pool.prepare(QStringLiteral("DELETE FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = ?"));
        Exec(pool, {p.wettkampfId});
        header.finish();
        row.finish();
        pool.finish();
        db.commit();
    }
    processor = ProcessorSeconds() - processor;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Reading every row once leaves no deleted versions for the next measurement to clear away.
void Sweep(Connection &db)
{
    for (const char *table : {"IMPORTMLDHEADER", "IMPORTMELDUNG", "ERGEBNISMELDUNGHEADER", "ERGEBNISMELDUNG"})
        Query(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).scalar();
}

int Import(Connection &db, const QString &root, const QList<Pairing> &pairings, int files)
{
    const QString folder = root + QStringLiteral("/RWK2026");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const Pairing &p = pairings[i / 2];
        WriteFileAtomic(folder + QStringLiteral("/m%1.mld").arg(i), Report(p, i % 2 ? p.guestClub : p.homeClub));
    }
    MldImport importer(db, root);
    const int imported = importer.ImportRun();
    if (imported != files)
        for (const QString &line : importer.protocolTexts().mid(0, 4))
            std::printf("  %s\n", qPrintable(line));
    return imported;
}

// A copy of the prepared database file: the floor and the transfer each start from the same
// state, not one after the other on a database the first has written to and deleted from.
struct Copy {
    Connection db;
    explicit Copy(const QString &source, const QString &path)
    {
        QFile::remove(path);
        if (!QFile::copy(source, path))
            throw AppError(QStringLiteral("cannot copy %1").arg(source));
        ConnectionParams params;
        params.path = path;
        db.open(params);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bool tiny = TinyRun(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes = tiny ? QList<int>{20} : QList<int>{250, 500, 1000};
    int repeats = tiny ? 1 : 3;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--files")); i > 0 && i + 1 < args.size()) {
        sizes.clear();
        for (const QString &n : args[i + 1].split(QLatin1Char(',')))
            sizes.append(std::min(2 * kPairings, n.toInt()));
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--repeats")); i > 0 && i + 1 < args.size())
        repeats = std::max(1, args[i + 1].toInt());
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("OfflineImport"));
    double worstRatio = 0, worstProcessorRatio = 0;
    QList<double> perPairing, floorPerPairing;
    for (int files : sizes) {
        // Each size on a database of its own: the district and the imported pool, nothing else.
        const QString prepared = dir.filePath(QStringLiteral("pool%1.fdb").arg(files));
        int saison = 0;
        {
            ConnectionParams params;
            params.path = prepared;
            CreateEmptyDatabase(params);
            Connection db;
            db.open(params);
            const QList<Pairing> pairings = District(db);
            saison = Query(db, QStringLiteral("SELECT MIN(SAISON_ID) FROM SAISONEN")).scalar().toInt();
            QElapsedTimer timer;
            timer.start();
            const int imported = Import(db, root, pairings, files);
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            Query q(db, QStringLiteral("SELECT COUNT(*) FROM IMPORTMELDUNG"));
            std::printf("%5d files: %6.3f s (%.2f ms per file), %d imported, %d shooter lines in the pool\n", files,
                        seconds, seconds * 1000 / files, imported, q.scalar().toInt());
            db.close();
        }

        // Floor and transfer alternately, each on a fresh copy; the best of the repeats counts,
        // as on a shared machine the other loads only ever add.
        double floorMs = 0, floorCpuMs = 0, ms = 0, cpuMs = 0;
        int transferred = 0, left = 0, pairingsOfFloor = 0;
        for (int r = 0; r < repeats; ++r) {
            {
                Copy copy(prepared, dir.filePath(QStringLiteral("floor.fdb")));
                const QList<FloorPairing> work = FloorWork(copy.db, saison);
                Sweep(copy.db);
                double processor = 0;
                const double seconds = Floor(copy.db, work, processor);
                pairingsOfFloor = int(work.size());
                if (!work.isEmpty()) {
                    const double perMs = seconds * 1000 / double(work.size());
                    const double perCpuMs = processor * 1000 / double(work.size());
                    floorMs = r ? std::min(floorMs, perMs) : perMs;
                    floorCpuMs = r ? std::min(floorCpuMs, perCpuMs) : perCpuMs;
                }
            }
            {
                Copy copy(prepared, dir.filePath(QStringLiteral("transfer.fdb")));
                Sweep(copy.db);
                PoolTransfer transfer(copy.db, saison);
                QElapsedTimer timer;
                timer.start();
                const double processor = ProcessorSeconds();
                transferred = transfer.MeldungenUebertragen();
                const double transferProcessor = ProcessorSeconds() - processor;
                const double transferSeconds = double(timer.nsecsElapsed()) / 1e9;
                left = Query(copy.db, QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER")).scalar().toInt();
                if (transferred) {
                    const double perMs = transferSeconds * 1000 / transferred;
                    const double perCpuMs = transferProcessor * 1000 / transferred;
                    ms = r ? std::min(ms, perMs) : perMs;
                    cpuMs = r ? std::min(cpuMs, perCpuMs) : perCpuMs;
                }
            }
        }
        const double ratio = floorMs > 0 ? ms / floorMs : 0.0;
        const double processorRatio = floorCpuMs > 0 ? cpuMs / floorCpuMs : 0.0;
        std::printf("      transfer: %.2f ms per pairing (processor %.2f ms), %d pairings, %d left in the pool; "
                    "floor %.2f ms per pairing (processor %.2f ms), %d pairings; ratio %.2f, processor time %.2f "
                    "(best of %d)\n",
                    ms, cpuMs, transferred, left, floorMs, floorCpuMs, pairingsOfFloor, ratio, processorRatio, repeats);
        worstRatio = std::max(worstRatio, ratio);
        worstProcessorRatio = std::max(worstProcessorRatio, processorRatio);
        perPairing.append(ms);
        floorPerPairing.append(floorMs);
    }
    if (perPairing.size() > 1 && perPairing.first() > 0 && floorPerPairing.first() > 0)
        std::printf("per pairing at the largest pool against the smallest: transfer %+.0f %%, floor %+.0f %%\n",
                    (perPairing.last() / perPairing.first() - 1) * 100,
                    (floorPerPairing.last() / floorPerPairing.first() - 1) * 100);
    std::printf("ratio to floor, processor time: %.2f\n", worstProcessorRatio);
    std::printf("ratio to floor: %.2f\n", worstRatio);
    return 0;
}
