// How long the import of result-report files takes for a large district (150 clubs, 300 teams,
// 30,000 passes): 250, 500 and 1,000 files, each pairing reported by both clubs with eight
// shooters. The time should grow linearly with the number of files. Then the transfer of the
// agreeing pairings into the result reports, one transaction per pairing.
#include "Connection.h"
#include "EmptyDatabase.h"
#include "MldImport.h"
#include "PoolTransfer.h"
#include "Query.h"
#include "TextFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("bench.fdb"));
    CreateEmptyDatabase(params);
    Connection db;
    db.open(params);
    const QList<Pairing> pairings = District(db);

    const QString root = dir.filePath(QStringLiteral("OfflineImport"));
    const QString folder = root + QStringLiteral("/RWK2026");
    for (int files : {250, 500, 1000}) {
        db.execute(QStringLiteral("DELETE FROM IMPORTMLDHEADER"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i) {
            const Pairing &p = pairings[i / 2];
            WriteFileAtomic(folder + QStringLiteral("/m%1.mld").arg(i), Report(p, i % 2 ? p.guestClub : p.homeClub));
        }
        MldImport importer(db, root);
        QElapsedTimer timer;
        timer.start();
        const int imported = importer.ImportRun();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        Query q(db, QStringLiteral("SELECT COUNT(*) FROM IMPORTMELDUNG"));
        std::printf("%5d files: %6.3f s (%.2f ms per file), %d imported, %d shooter lines in the pool\n", files,
                    seconds, seconds * 1000 / files, imported, q.scalar().toInt());
        if (imported != files)
            for (const QString &line : importer.protocolTexts().mid(0, 4))
                std::printf("  %s\n", qPrintable(line));

        db.execute(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER"));
        PoolTransfer transfer(db, Query(db, QStringLiteral("SELECT MIN(SAISON_ID) FROM SAISONEN")).scalar().toInt());
        timer.restart();
        const int transferred = transfer.MeldungenUebertragen();
        const double transferSeconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("      transfer: %6.3f s (%.2f ms per pairing), %d pairings, %d left in the pool\n", transferSeconds,
                    transferred ? transferSeconds * 1000 / transferred : 0.0, transferred,
                    Query(db, QStringLiteral("SELECT COUNT(*) FROM IMPORTMLDHEADER")).scalar().toInt());
    }
    return 0;
}
