// Result-table, average and ranking procedures on the large season: each procedure's time
// next to the time of a plain query that computes the same rows (its floor), as a ratio.
//
//   bench_rankings [--keep FILE | --db FILE] [--only NAME,NAME] [--dump FOLDER] [--tiny]
//
// --keep writes the generated database to FILE and keeps it; --db measures on such a file
// instead of generating; --dump writes each procedure's rows (sorted, one line each) to
// FOLDER/NAME.txt, so that the output of two versions of the procedures can be compared;
// --tiny generates the tiny season.
#include "LargeSeason.h"

#include "Connection.h"
#include "Query.h"
#include "TinyRun.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Params = QVariantMap;

// One procedure set against its floor. call runs the procedure, floor is a plain SELECT that
// computes the same rows, and params holds one entry per execution, shared by both statements.
// name is what --only matches and becomes the dump file name.
struct Case {
    QString name;
    QString call;
    QString floor;
    QList<Params> params;
};

// names holds the parameter names in positional order as ToPositionalSql reports them. Run binds
// position i from names[i].
struct Statement {
    QSqlQuery query;
    QStringList names;
};

// Forward-only, because Run reads each row once in order. A failed prepare is thrown together with
// the SQL text.
void Prepare(Connection &connection, Statement &statement, const QString &sql)
{
    statement.query = QSqlQuery(connection.database());
    statement.query.setForwardOnly(true);
    if (!statement.query.prepare(ToPositionalSql(sql, statement.names)))
        ThrowDbError(statement.query.lastError(), sql);
}

// Formats one cell for the dump. A null cell prints as "<null>", so it reads differently from any
// text value. Doubles get 17 significant digits, so any difference between two dumps shows up.
QString Text(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Runs the statement once for every parameter set and reads every row; returns the rows read.
int Run(Statement &statement, const QList<Params> &params, QStringList *lines)
{
    // Each parameter set runs the statement once. A name missing from the set gives p.value an
    // invalid QVariant to bind. The count adds up the rows of all executions, and lines are
    // collected only when a list is passed; the timing repeats pass nullptr.
    int rows = 0;
    for (const Params &p : params) {
        for (int i = 0; i < statement.names.size(); ++i)
            statement.query.bindValue(i, p.value(statement.names[i]));
        if (!statement.query.exec())
            ThrowDbError(statement.query.lastError());
        while (statement.query.next()) {
            ++rows;
            if (lines) {
                QStringList cells;
                const int n = statement.query.record().count();
                for (int c = 0; c < n; ++c)
                    cells.append(Text(statement.query.value(c)));
                lines->append(cells.join(QLatin1Char('\t')));
            }
        }
        // next() also returns false on a fetch error, so the error is checked after the loop.
        if (statement.query.lastError().isValid())
            ThrowDbError(statement.query.lastError());
        // Releases the result set so that the next exec starts fresh.
        statement.query.finish();
    }
    return rows;
}

// The nanosecond count is converted to milliseconds with a fraction.
double TimeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Reads the whole result of sql with :S bound to the season. It is used only to build parameter
// sets.
QList<QVariantList> Rows(Connection &connection, const QString &sql, int saisonId)
{
    Query q(connection, sql);
    q.setParam(QStringLiteral("S"), saisonId);
    q.open();
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    return rows;
}

// Every k-th row, so that about `count` remain.
QList<QVariantList> Sample(const QList<QVariantList> &rows, int count)
{
    QList<QVariantList> out;
    // Example: 2,900 rows and a count of 100 give a step of 29 and exactly 100 rows. 250 rows give
    // a step of 2 and 125 rows. Fewer rows than count give a step of 1, so every row is kept.
    const int step = std::max<int>(1, int(rows.size()) / count);
    for (int i = 0; i < rows.size(); i += step)
        out.append(rows[i]);
    return out;
}

// The first-row key of a shooter: round (no round first) and row key in one number.
const char *kFirstKey = "(COALESCE(W.DURCHGANGNR + 1, 0) * 4294967296 + E.ERGEBNISMELDUNG_ID)";

// Builds every case for season s. The parameter sets come from that season's own groups, teams and
// shooters, so each call hits data that exists.
QList<Case> Cases(Connection &connection, int s)
{
    // The wide VON/BIS range covers every match day, so the date filters keep all rows.
    const Params base{{QStringLiteral("S"), s},
                      {QStringLiteral("VON"), QDate(2000, 1, 1)},
                      {QStringLiteral("BIS"), QDate(2099, 12, 31)}};
    // Returns a copy of base with the given keys added or replaced.
    const auto with = [&](std::initializer_list<std::pair<const char *, QVariant>> values) {
        Params p = base;
        for (const auto &[k, v] : values)
            p.insert(QString::fromLatin1(k), v);
        return p;
    };

    // Groups in league and group order, each with its league id for the L parameter.
    const auto groups = Rows(connection,
                             QStringLiteral("SELECT G.LIGAGRUPPE_ID, G.LIGEN_ID FROM LIGENGRUPPEN G JOIN LIGEN L ON "
                                            "(L.LIGEN_ID = G.LIGEN_ID) WHERE L.SAISON_ID = :S ORDER BY L.REIHENFOLGE, G.REIHENFOLGE"),
                             s);
    const auto teams = Rows(connection,
                            QStringLiteral("SELECT M.MANNSCHAFT_ID FROM MANNSCHAFTEN M JOIN LIGENGRUPPEN G ON "
                                           "(G.LIGAGRUPPE_ID = M.LIGAGRUPPE_ID) JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                           "WHERE L.SAISON_ID = :S ORDER BY M.MANNSCHAFT_ID"),
                            s);
    // Distinct combinations of pass, pass number, ring class, league and group. Ordering by pass
    // spreads the sample over many shooters. A pass that played in two groups appears once for
    // each.
    const auto shooters = Sample(Rows(connection,
                                      QStringLiteral("SELECT DISTINCT E.PASS_ID, P.PASSNR, L.MAXRINGE, H.LIGEN_ID, H.LIGAGRUPPE_ID "
                                                     "FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H ON "
                                                     "(H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) JOIN LIGEN L ON "
                                                     "(L.LIGEN_ID = H.LIGEN_ID) JOIN PASS P ON (P.PASS_ID = E.PASS_ID) "
                                                     "WHERE H.SAISON_ID = :S ORDER BY 1, 4, 5"),
                                      s),
                                 100);

    QList<Params> perGroup, perTeam, perShooter;
    // R = 7 picks the seventh round, which every group has.
    for (const auto &g : groups)
        perGroup.append(with({{"G", g[0]}, {"L", g[1]}, {"R", 7}}));
    for (const auto &t : teams)
        perTeam.append(with({{"T", t[0]}, {"R", 7}}));
    // M = −1 is passed to every per-shooter case. C is the league's MAXRINGE, 400 or 300.
    for (const auto &p : shooters)
        perShooter.append(with({{"P", p[0]}, {"PNR", p[1]}, {"C", p[2]}, {"L", p[3]}, {"G", p[4]}, {"R", 7}, {"M", -1}}));

    QList<Case> cases;

    // The floor returns the reported matches of the group's round with the team names. The group
    // is taken from the home team.
    cases.append({QStringLiteral("ERGEBNISTABELLE1"),
                  QStringLiteral("SELECT * FROM ERGEBNISTABELLE1(:S, :VON, :BIS, :G, :R)"),
                  QStringLiteral(R"(
SELECT W.WETTKAMPF_ID, L.BEZEICHNUNG || ' ' || G.KURZNAME,
       VH.ZWEITNAME || ' ' || MH.MANNSCHAFTSNR, VG.ZWEITNAME || ' ' || MG.MANNSCHAFTSNR,
       H.HEIM_RINGE, H.GAST_RINGE, L.REIHENFOLGE, G.REIHENFOLGE, W.WETTKAMPFTAG,
       W.DURCHGANGNR, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, H.HEIM_DURCHSCHNITT, H.GAST_DURCHSCHNITT
FROM WETTKAMPF W
JOIN ERGEBNISMELDUNGHEADER H ON (H.WETTKAMPF_ID = W.WETTKAMPF_ID)
JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID)
JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID)
JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID)
JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID)
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = MH.LIGAGRUPPE_ID)
JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID)
WHERE H.SAISON_ID = :S AND W.LIGAGRUPPE_ID = :G AND W.DURCHGANGNR = :R
  AND W.WETTKAMPFTAG BETWEEN :VON AND :BIS
ORDER BY L.REIHENFOLGE, G.REIHENFOLGE, W.DURCHGANGNR, W.WETTKAMPF_ID)"),
                  perGroup});

    // A team's standing after a round, as one aggregate over its home and guest reports.
    const QString standing = QStringLiteral(R"(
SELECT V.ZWEITNAME || ' ' || M.MANNSCHAFTSNR, ROUND(COALESCE(A.RINGE, 0), 6), COALESCE(A.PUNKTE, 0),
       COALESCE(A.MINUSPUNKTE, 0), V.VEREIN_ID, V.VEREIN, V.KURZNAME, V.VEREINSNR
FROM MANNSCHAFTEN M
LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
CROSS JOIN (SELECT SUM(IIF(H.HEIM_MANNSCHAFT_ID = :T, H.HEIM_RINGE, 0)) + SUM(IIF(H.GAST_MANNSCHAFT_ID = :T, H.GAST_RINGE, 0)) RINGE,
                   SUM(IIF(H.HEIM_MANNSCHAFT_ID = :T, H.HEIM_PUNKTE, 0)) + SUM(IIF(H.GAST_MANNSCHAFT_ID = :T, H.GAST_PUNKTE, 0)) PUNKTE,
                   SUM(IIF(H.HEIM_MANNSCHAFT_ID = :T, H.GAST_PUNKTE, 0)) + SUM(IIF(H.GAST_MANNSCHAFT_ID = :T, H.HEIM_PUNKTE, 0)) MINUSPUNKTE
            FROM ERGEBNISMELDUNGHEADER H
            JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
            WHERE H.SAISON_ID = :S AND (H.HEIM_MANNSCHAFT_ID = :T OR H.GAST_MANNSCHAFT_ID = :T)
              AND W.DURCHGANGNR <= :R) A
WHERE M.MANNSCHAFT_ID = :T)");
    // The CROSS JOIN supplies one aggregate row. IIF picks the columns of whichever side is :T,
    // and the minus points are the opponent's points. If the team has no report up to round R, the
    // sums are null and COALESCE turns them into 0.
    cases.append({QStringLiteral("GETMANNSCHAFTRINGEANDPUNKTE"),
                  QStringLiteral("SELECT * FROM GETMANNSCHAFTRINGEANDPUNKTE(:S, :T, :R)"), standing, perTeam});

    // The two-row table X duplicates every match, once per side (SEITE 1 home, 2 guest).
    // Correlated subqueries then sum each team's rings and points over its reports up to that
    // match's round.
    cases.append({QStringLiteral("ERGEBNISTABELLE3"),
                  QStringLiteral("SELECT * FROM ERGEBNISTABELLE3(:S, :VON, :BIS, :G, :R)"),
                  QStringLiteral(R"(
SELECT W.DURCHGANGNR, L.BEZEICHNUNG || ' ' || G.KURZNAME, V.ZWEITNAME || ' ' || M.MANNSCHAFTSNR,
       ROUND(COALESCE((SELECT SUM(H.HEIM_RINGE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                       WHERE H.SAISON_ID = :S AND H.HEIM_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0)
           + COALESCE((SELECT SUM(H.GAST_RINGE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                       WHERE H.SAISON_ID = :S AND H.GAST_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0), 6),
       COALESCE((SELECT SUM(H.HEIM_PUNKTE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                 WHERE H.SAISON_ID = :S AND H.HEIM_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0)
           + COALESCE((SELECT SUM(H.GAST_PUNKTE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                       WHERE H.SAISON_ID = :S AND H.GAST_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0),
       COALESCE((SELECT SUM(H.GAST_PUNKTE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                 WHERE H.SAISON_ID = :S AND H.HEIM_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0)
           + COALESCE((SELECT SUM(H.HEIM_PUNKTE) FROM ERGEBNISMELDUNGHEADER H JOIN WETTKAMPF W2 ON (W2.WETTKAMPF_ID = H.WETTKAMPF_ID)
                       WHERE H.SAISON_ID = :S AND H.GAST_MANNSCHAFT_ID = M.MANNSCHAFT_ID AND W2.DURCHGANGNR <= W.DURCHGANGNR), 0),
       W.WETTKAMPFTAG, M.MANNSCHAFT_ID, V.VEREIN_ID, V.VEREIN, V.KURZNAME, V.VEREINSNR
FROM WETTKAMPF W
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID)
JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID)
JOIN (SELECT 1 AS SEITE FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) X ON (1 = 1)
JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = IIF(X.SEITE = 1, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID))
LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE W.SAISON_ID = :S AND W.LIGAGRUPPE_ID = :G AND W.DURCHGANGNR = :R
  AND W.WETTKAMPFTAG BETWEEN :VON AND :BIS
ORDER BY L.REIHENFOLGE, G.REIHENFOLGE, W.DURCHGANGNR, W.WETTKAMPF_ID, X.SEITE)"),
                  perGroup});

    // Home rows and guest rows are grouped apart, as the list reads them in two passes.
    const QString bestSide = QStringLiteral(R"(
SELECT P.SCHUETZE, V.ZWEITNAME || ' ' || M.MANNSCHAFTSNR, MAX(E.RINGE), M.MANNSCHAFT_ID, H.LIGEN_ID, H.LIGAGRUPPE_ID, E.MW
FROM ERGEBNISMELDUNG E
JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
JOIN PASS P ON (P.PASS_ID = E.PASS_ID)
JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = E.%1_MANNSCHAFT_ID)
JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE H.SAISON_ID = :S AND E.RINGE >= :AB AND E.RINGE <= L.MAXRINGE AND E.AK = 'N'
  AND W.WETTKAMPFTAG BETWEEN :VON AND :BIS AND L.MAXRINGE = :C
GROUP BY P.SCHUETZE, V.ZWEITNAME, M.MANNSCHAFTSNR, M.MANNSCHAFT_ID, H.LIGEN_ID, H.LIGAGRUPPE_ID, E.MW)");
    // The HEIM half joins the team through E.HEIM_MANNSCHAFT_ID and the GAST half through
    // E.GAST_MANNSCHAFT_ID. LoadLargeSeason sets only one of the two per row, so each row lands in
    // exactly one half.
    const QString best = bestSide.arg(QStringLiteral("HEIM")) + QStringLiteral(" UNION ALL ") + bestSide.arg(QStringLiteral("GAST"));
    // Two runs: a threshold of 375 on the 400-ring leagues and 275 on the 300-ring league.
    cases.append({QStringLiteral("EINZELERGEBNISSE"),
                  QStringLiteral("SELECT * FROM EINZELERGEBNISSE(:AB, :S, :VON, :BIS, :C)"), best,
                  {with({{"AB", 375.0}, {"C", 400.0}}), with({{"AB", 275.0}, {"C", 300.0}})}});

    // Rows of team :T in round R that count (MW 'J'), have rings and are not out of competition.
    // Both the header and the row are filtered by the team.
    cases.append({QStringLiteral("EINZELERGEBNISSE2A"),
                  QStringLiteral("SELECT * FROM EINZELERGEBNISSE2A(:S, :VON, :BIS, :R, :T)"),
                  QStringLiteral(R"(
SELECT E.PASS_ID, P.SCHUETZE, V.ZWEITNAME || ' ' || M.MANNSCHAFTSNR, E.RINGE, M.MANNSCHAFT_ID, H.LIGEN_ID, H.LIGAGRUPPE_ID, E.MW
FROM ERGEBNISMELDUNGHEADER H
JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN PASS P ON (P.PASS_ID = E.PASS_ID)
JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID))
JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE H.SAISON_ID = :S AND (H.HEIM_MANNSCHAFT_ID = :T OR H.GAST_MANNSCHAFT_ID = :T)
  AND (E.HEIM_MANNSCHAFT_ID = :T OR E.GAST_MANNSCHAFT_ID = :T)
  AND E.RINGE > 0 AND E.AK = 'N' AND E.MW = 'J' AND W.DURCHGANGNR = :R
  AND W.WETTKAMPFTAG BETWEEN :VON AND :BIS)"),
                  perTeam});

    // Every ringed, in-competition row of the group's round, counting or not.
    cases.append({QStringLiteral("EINZELERGEBNISSE2B"),
                  QStringLiteral("SELECT * FROM EINZELERGEBNISSE2B(:S, :VON, :BIS, :R, :L, :G)"),
                  QStringLiteral(R"(
SELECT P.SCHUETZE, V.ZWEITNAME || ' ' || M.MANNSCHAFTSNR, E.RINGE, M.MANNSCHAFT_ID, H.LIGEN_ID, H.LIGAGRUPPE_ID, E.MW,
       E.PASS_ID, P.NAMEN, P.VORNAME, L.BEZEICHNUNG, G.BEZEICHNUNG
FROM ERGEBNISMELDUNGHEADER H
JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID)
JOIN PASS P ON (P.PASS_ID = E.PASS_ID)
JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID))
JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE H.SAISON_ID = :S AND H.LIGEN_ID = :L AND H.LIGAGRUPPE_ID = :G AND E.RINGE > 0 AND E.AK = 'N'
  AND W.DURCHGANGNR = :R AND W.WETTKAMPFTAG BETWEEN :VON AND :BIS)"),
                  perGroup});

    // The whole season, in one call with only the base parameters.
    cases.append({QStringLiteral("ERGEBNISLANG1"), QStringLiteral("SELECT * FROM ERGEBNISLANG1(:S)"),
                  QStringLiteral(R"(
SELECT W.WETTKAMPF_ID, L.BEZEICHNUNG || ' ' || G.BEZEICHNUNG,
       VH.KURZNAME || ' ' || MH.MANNSCHAFTSNR, VG.KURZNAME || ' ' || MG.MANNSCHAFTSNR,
       H.HEIM_RINGE, H.GAST_RINGE, L.REIHENFOLGE, G.REIHENFOLGE, W.WETTKAMPFTAG, W.DURCHGANGNR
FROM WETTKAMPF W
JOIN ERGEBNISMELDUNGHEADER H ON (H.WETTKAMPF_ID = W.WETTKAMPF_ID)
JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID)
JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID)
JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID)
JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID)
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = MH.LIGAGRUPPE_ID)
JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID)
WHERE H.SAISON_ID = :S
ORDER BY L.REIHENFOLGE, G.REIHENFOLGE, W.DURCHGANGNR, W.WETTKAMPF_ID)"),
                  {base}});

    // Splits each report into a home row and a guest row with team, rings and round. It leaves out
    // every report that involves a club with SPERREN_MD 'J', which in the generated data is only
    // the bye club.
    const QString teamResults = QStringLiteral(R"(
SELECT IIF(X.SEITE = 1, H.HEIM_MANNSCHAFT_ID, H.GAST_MANNSCHAFT_ID) MANNSCHAFT_ID,
       IIF(X.SEITE = 1, H.HEIM_RINGE, H.GAST_RINGE) RINGE, W.DURCHGANGNR
FROM ERGEBNISMELDUNGHEADER H
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN (SELECT 1 AS SEITE FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) X ON (1 = 1)
WHERE H.SAISON_ID = :S
  AND NOT EXISTS (SELECT 1 FROM MANNSCHAFTEN M JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
                  WHERE M.MANNSCHAFT_ID IN (W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID) AND V.SPERREN_MD = 'J'))");
    // Ordered by side and then by header, to give a stable row order.
    cases.append({QStringLiteral("MANNSCHAFTERGEBNISSE"), QStringLiteral("SELECT * FROM MANNSCHAFTERGEBNISSE(:S)"),
                  teamResults + QStringLiteral(" ORDER BY X.SEITE, H.ERGEBNISHEADER_ID"), {base}});

    // Averages each team over teamResults. League name, group name and league order come from the
    // team's first match by round and match id, through FIRST 1 subqueries.
    cases.append({QStringLiteral("MANNSCHAFTDURCHSCHNITT"), QStringLiteral("SELECT * FROM MANNSCHAFTDURCHSCHNITT(:S)"),
                  QStringLiteral(R"(
SELECT A.MANNSCHAFT_ID, A.DURCHSCHNITT, M.MANNSCHAFTSNR, V.KURZNAME, V.VEREIN_ID,
       (SELECT FIRST 1 L.BEZEICHNUNG FROM WETTKAMPF W JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID)
        JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) WHERE W.SAISON_ID = :S
          AND (W.HEIM_MANNSCHAFT_ID = A.MANNSCHAFT_ID OR W.GAST_MANNSCHAFT_ID = A.MANNSCHAFT_ID)
        ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID),
       (SELECT FIRST 1 G.BEZEICHNUNG FROM WETTKAMPF W JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID)
        WHERE W.SAISON_ID = :S AND (W.HEIM_MANNSCHAFT_ID = A.MANNSCHAFT_ID OR W.GAST_MANNSCHAFT_ID = A.MANNSCHAFT_ID)
        ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID),
       (SELECT FIRST 1 L.REIHENFOLGE FROM WETTKAMPF W JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID)
        JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) WHERE W.SAISON_ID = :S
          AND (W.HEIM_MANNSCHAFT_ID = A.MANNSCHAFT_ID OR W.GAST_MANNSCHAFT_ID = A.MANNSCHAFT_ID)
        ORDER BY W.DURCHGANGNR, W.WETTKAMPF_ID)
FROM (SELECT T.MANNSCHAFT_ID, AVG(T.RINGE) DURCHSCHNITT FROM ()") + teamResults + QStringLiteral(R"() T GROUP BY T.MANNSCHAFT_ID) A
LEFT JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = A.MANNSCHAFT_ID)
LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID))"),
                  {base}});

    // The best rings of pass :P in round R within ring class C. As an aggregate without GROUP BY,
    // it returns one row, null when no result matches.
    cases.append({QStringLiteral("DURCHGANGERGEBNIS"), QStringLiteral("SELECT * FROM DURCHGANGERGEBNIS(:P, :S, :R, :C)"),
                  QStringLiteral(R"(
SELECT MAX(E.RINGE)
FROM ERGEBNISMELDUNG E
JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
WHERE H.SAISON_ID = :S AND E.PASS_ID = :P AND W.DURCHGANGNR = :R AND L.MAXRINGE = :C)"),
                  perShooter});

    // The same as the previous case, but limited to the shooter's group.
    cases.append({QStringLiteral("DURCHGANGERGEBNISLG"),
                  QStringLiteral("SELECT * FROM DURCHGANGERGEBNISLG(:P, :S, :R, :C, :G)"),
                  QStringLiteral(R"(
SELECT MAX(E.RINGE)
FROM ERGEBNISMELDUNG E
JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
WHERE H.SAISON_ID = :S AND E.PASS_ID = :P AND W.DURCHGANGNR = :R AND W.LIGAGRUPPE_ID = :G AND L.MAXRINGE = :C)"),
                  perShooter});

    // Starts, average and best of shooters in the scope; the club of the first row.
    const auto scoreOf = [](const QString &scope, const QString &keys) {
        // %1 is the WHERE clause and %2 the grouping keys, which are also selected first. The IIF
        // inside each aggregate yields null for out-of-competition or ringless rows, so they stay
        // in the group but are not counted, averaged or taken as best. ERSTE is the lowest row id
        // that has a club, which firstClub uses.
        return QStringLiteral(R"(
SELECT %2, COUNT(IIF(E.PASS_ID IS NOT NULL AND E.AK = 'N' AND E.RINGE > 0, 1, NULL)) STARTSCOUNT,
       AVG(IIF(E.PASS_ID IS NOT NULL AND E.AK = 'N' AND E.RINGE > 0, E.RINGE, NULL)) DURCHSCHNITT,
       MAX(IIF(E.PASS_ID IS NOT NULL AND E.AK = 'N' AND E.RINGE > 0, E.RINGE, NULL)) BEST,
       MIN(IIF(E.PASS_ID IS NOT NULL AND V.VEREIN_ID IS NOT NULL, E.ERGEBNISMELDUNG_ID, NULL)) ERSTE
FROM ERGEBNISMELDUNGHEADER H
JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
LEFT JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID))
LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE %1
GROUP BY %2)")
            .arg(scope, keys);
    };
    // Joins the row named by A.ERSTE to its team and that team's club. It needs the column ERSTE
    // that scoreOf produces.
    const QString firstClub = QStringLiteral(R"(
LEFT JOIN ERGEBNISMELDUNG EF ON (EF.ERGEBNISMELDUNG_ID = A.ERSTE)
LEFT JOIN MANNSCHAFTEN MF ON (MF.MANNSCHAFT_ID = COALESCE(EF.HEIM_MANNSCHAFT_ID, EF.GAST_MANNSCHAFT_ID))
LEFT JOIN VEREINE VF ON (VF.VEREIN_ID = MF.VEREIN_ID))");

    // One shooter within his group. With M = −1 from perShooter, the check STARTSCOUNT >= −1 keeps
    // every group.
    cases.append({QStringLiteral("AVG_GRP_SCHUETZEN"),
                  QStringLiteral("SELECT * FROM AVG_GRP_SCHUETZEN(:P, :S, :L, :G, :M)"),
                  QStringLiteral("SELECT A.DURCHSCHNITT, A.BEST, A.STARTSCOUNT, VF.KURZNAME, P.NAMEN, P.VORNAME, P.PASSNR, VF.VEREINSNR "
                                 "FROM (")
                      + scoreOf(QStringLiteral("H.SAISON_ID = :S AND H.LIGEN_ID = :L AND H.LIGAGRUPPE_ID = :G AND E.PASS_ID = :P"),
                                QStringLiteral("E.PASS_ID"))
                      + QStringLiteral(") A LEFT JOIN PASS P ON (P.PASS_ID = A.PASS_ID)") + firstClub
                      + QStringLiteral(" WHERE A.STARTSCOUNT >= :M"),
                  perShooter});

    // M = −1 applies each league's MINDESTSTARTS, while M = 0 keeps every shooter.
    cases.append({QStringLiteral("AVG_GRP_EINZELRANG"), QStringLiteral("SELECT * FROM AVG_GRP_EINZELRANG(:S, :M)"),
                  QStringLiteral(R"(
SELECT A.DURCHSCHNITT, A.BEST, A.STARTSCOUNT, A.PASS_ID, VF.KURZNAME, A.LIGEN_ID, A.LIGAGRUPPE_ID, L.BEZEICHNUNG,
       G.BEZEICHNUNG, P.NAMEN, P.VORNAME, L.REIHENFOLGE, G.REIHENFOLGE, L.MINDESTSTARTS, P.PASSNR, VF.VEREINSNR, L.MAXRINGE
FROM ()") + scoreOf(QStringLiteral("H.SAISON_ID = :S"), QStringLiteral("H.LIGEN_ID, H.LIGAGRUPPE_ID, E.PASS_ID"))
                      + QStringLiteral(R"() A
JOIN LIGEN L ON (L.LIGEN_ID = A.LIGEN_ID)
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = A.LIGAGRUPPE_ID)
LEFT JOIN PASS P ON (P.PASS_ID = A.PASS_ID))") + firstClub
                      + QStringLiteral(R"(
WHERE A.STARTSCOUNT >= IIF(:M > -1, :M, L.MINDESTSTARTS)
ORDER BY L.REIHENFOLGE, G.REIHENFOLGE)"),
                  {with({{"M", -1}}), with({{"M", 0}})}});

    cases.append({QStringLiteral("AVG_LIGA_SCHUETZEN"),
                  QStringLiteral("SELECT * FROM AVG_LIGA_SCHUETZEN(:P, :S, :L, :M)"),
                  QStringLiteral("SELECT A.DURCHSCHNITT, A.BEST, A.STARTSCOUNT, VF.KURZNAME, P.NAMEN, P.VORNAME FROM (")
                      + scoreOf(QStringLiteral("H.SAISON_ID = :S AND H.LIGEN_ID = :L AND E.PASS_ID = :P"),
                                QStringLiteral("E.PASS_ID"))
                      + QStringLiteral(") A LEFT JOIN PASS P ON (P.PASS_ID = A.PASS_ID)") + firstClub
                      + QStringLiteral(" WHERE A.STARTSCOUNT >= :M"),
                  perShooter});

    // K lists each distinct league, pass and group short name. The replace names the second
    // grouping key SCHLUESSEL so that A.SCHLUESSEL can be joined. It matches the exact text that
    // scoreOf's template produces, so if that SELECT line changes, nothing is replaced and the SQL
    // no longer names SCHLUESSEL. COALESCE to 0 lets rows without a pass join as well.
    cases.append({QStringLiteral("AVG_LIGA_EINZELRANG"), QStringLiteral("SELECT * FROM AVG_LIGA_EINZELRANG(:S, :M)"),
                  QStringLiteral(R"(
SELECT A.DURCHSCHNITT, A.BEST, A.STARTSCOUNT, K.PASS_ID, VF.KURZNAME, K.LIGEN_ID, L.BEZEICHNUNG, P.NAMEN, P.VORNAME,
       L.REIHENFOLGE, L.MINDESTSTARTS, L.KURZNAME, K.GRUPPEKURZNAME
FROM (SELECT DISTINCT H.LIGEN_ID, E.PASS_ID, COALESCE(E.PASS_ID, 0) SCHLUESSEL, G.KURZNAME GRUPPEKURZNAME
      FROM ERGEBNISMELDUNGHEADER H
      JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
      JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID)
      WHERE H.SAISON_ID = :S) K
JOIN LIGEN L ON (L.LIGEN_ID = K.LIGEN_ID)
JOIN ()") + scoreOf(QStringLiteral("H.SAISON_ID = :S"), QStringLiteral("H.LIGEN_ID, COALESCE(E.PASS_ID, 0)"))
                      .replace(QStringLiteral("SELECT H.LIGEN_ID, COALESCE(E.PASS_ID, 0),"),
                               QStringLiteral("SELECT H.LIGEN_ID, COALESCE(E.PASS_ID, 0) SCHLUESSEL,"))
                      + QStringLiteral(R"() A ON (A.LIGEN_ID = K.LIGEN_ID AND A.SCHLUESSEL = K.SCHLUESSEL)
LEFT JOIN PASS P ON (P.PASS_ID = K.PASS_ID))") + firstClub
                      + QStringLiteral(R"(
WHERE A.STARTSCOUNT >= IIF(:M > -1, :M, L.MINDESTSTARTS)
ORDER BY L.REIHENFOLGE)"),
                  {with({{"M", -1}}), with({{"M", 0}})}});

    // Rounds 1 to 14 of shooters in one ring class: best result per round, their average and
    // the team of the shooter's first row of the season.
    QString rounds, roundSum, roundCount;
    // Builds the round pivot. RINGEk is the best result of round k, roundSum adds the positive
    // rounds and roundCount counts them. Only k = 1 gets no leading " + ", so k = 2 adds " +
    // IIF(R.RINGE2 > 0, R.RINGE2, 0)".
    for (int k = 1; k <= 14; ++k) {
        rounds += QStringLiteral(", MAX(IIF(B.RUNDE = %1, B.RINGE, NULL)) RINGE%1").arg(k);
        roundSum += QStringLiteral("%1IIF(R.RINGE%2 > 0, R.RINGE%2, 0)").arg(k == 1 ? QString() : QStringLiteral(" + ")).arg(k);
        roundCount += QStringLiteral("%1IIF(R.RINGE%2 > 0, 1, 0)").arg(k == 1 ? QString() : QStringLiteral(" + ")).arg(k);
    }
    // Every entry ends with ", ", so the select list continues after the last one.
    QString roundColumns;
    for (int k = 1; k <= 14; ++k)
        roundColumns += QStringLiteral("R.RINGE%1, ").arg(k);
    // scope fills the innermost WHERE, head is placed before the average, filter is appended to
    // the outer WHERE, and afterAverage is placed between the average and the round columns.
    const auto course = [&](const QString &scope, const QString &head, const QString &filter,
                            const QString &afterAverage = QString()) {
        // B keeps the best rings per pass, league presence, ring class and RUNDE. Rounds outside 1
        // to 14, or rows with no league, get RUNDE 0 and appear in no RINGEk column, but still
        // supply ERSTE. The window MIN takes the earliest first-row key over all of a pass's ring
        // classes, and MOD by 2^32 recovers the row id. The single multi-argument arg substitutes
        // all eight placeholders in one pass.
        return QStringLiteral(R"(
SELECT %3
       CASE WHEN %5 > 0 THEN (%4) / (%5) ELSE 0 END DURCHSCHNITT, %6
       MF.MANNSCHAFT_ID, VF.VEREIN_ID, MF.MANNSCHAFTSNR
FROM (SELECT R.*, MIN(R.ERSTE) OVER (PARTITION BY R.PASS_ID) ERSTER
      FROM (SELECT B.PASS_ID, B.HATLIGA, B.MAXRINGE%1, MIN(B.ERSTE) ERSTE
            FROM (SELECT E.PASS_ID, IIF(L.LIGEN_ID IS NULL, 0, 1) HATLIGA, L.MAXRINGE,
                         IIF(L.MAXRINGE IS NOT NULL AND W.DURCHGANGNR BETWEEN 1 AND 14, W.DURCHGANGNR, 0) RUNDE,
                         MAX(E.RINGE) RINGE,
                         MIN(IIF(W.WETTKAMPF_ID IS NOT NULL AND M.MANNSCHAFT_ID IS NOT NULL, %7, NULL)) ERSTE
                  FROM ERGEBNISMELDUNGHEADER H
                  JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
                  JOIN PASS P ON (P.PASS_ID = E.PASS_ID)
                  LEFT JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
                  LEFT JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
                  LEFT JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID))
                  WHERE %2
                  GROUP BY 1, 2, 3, 4) B
            GROUP BY B.PASS_ID, B.HATLIGA, B.MAXRINGE) R) R
JOIN PASS P ON (P.PASS_ID = R.PASS_ID)
LEFT JOIN ERGEBNISMELDUNG EF ON (EF.ERGEBNISMELDUNG_ID = MOD(R.ERSTER, 4294967296))
LEFT JOIN MANNSCHAFTEN MF ON (MF.MANNSCHAFT_ID = COALESCE(EF.HEIM_MANNSCHAFT_ID, EF.GAST_MANNSCHAFT_ID))
LEFT JOIN VEREINE VF ON (VF.VEREIN_ID = MF.VEREIN_ID)
WHERE R.HATLIGA = 1 %8)")
            .arg(rounds, scope, head, roundSum, roundCount, afterAverage + roundColumns, QString::fromLatin1(kFirstKey),
                 filter);
    };
    // One shooter's course within ring class C.
    cases.append({QStringLiteral("AVG_SCHUETZE"), QStringLiteral("SELECT * FROM AVG_SCHUETZE(:P, :S, :C)"),
                  course(QStringLiteral("H.SAISON_ID = :S AND E.PASS_ID = :P"), QStringLiteral("VF.KURZNAME,"),
                         QStringLiteral("AND R.MAXRINGE = :C")),
                  perShooter});
    // The same course, limited to the group's matches.
    cases.append({QStringLiteral("AVG_SCHUETZELG"), QStringLiteral("SELECT * FROM AVG_SCHUETZELG(:P, :S, :C, :G)"),
                  course(QStringLiteral("H.SAISON_ID = :S AND E.PASS_ID = :P AND W.LIGAGRUPPE_ID = :G"),
                         QStringLiteral("VF.KURZNAME,"), QStringLiteral("AND R.MAXRINGE = :C")),
                  perShooter});
    // X = "?" is neither M nor W, so the gender test passes everyone, and 0 to 3000 covers every
    // birth year. Passes without a date of birth drop out, because BETWEEN on a null year is not
    // true. The second set selects women born from 1960 to 1990.
    cases.append({QStringLiteral("AVG_SCHUETZEALL"), QStringLiteral("SELECT * FROM AVG_SCHUETZEALL(:S, :X, :JV, :JB)"),
                  course(QStringLiteral("H.SAISON_ID = :S AND EXTRACT(YEAR FROM P.GEBURTSDATUM) BETWEEN :JV AND :JB "
                                        "AND (:X IS DISTINCT FROM 'M' AND :X IS DISTINCT FROM 'W' OR P.GESCHLECHT = :X)"),
                         QStringLiteral("R.PASS_ID, P.NAMEN, P.VORNAME, VF.KURZNAME, P.GESCHLECHT,"), QString(),
                         QStringLiteral("R.MAXRINGE, ")),
                  {with({{"X", QStringLiteral("?")}, {"JV", 0}, {"JB", 3000}}),
                   with({{"X", QStringLiteral("W")}, {"JV", 1960}, {"JB", 1990}})}});

    // Regular-flagged rows of round 1, each with the pass's count of ringed, in-competition starts
    // in the season.
    cases.append({QStringLiteral("STARTS_ST"), QStringLiteral("SELECT * FROM STARTS_ST(:S)"),
                  QStringLiteral(R"(
SELECT DISTINCT L.BEZEICHNUNG, E.PASS_ID, P.NAMEN, P.VORNAME, H.ERGEBNISHEADER_ID,
       (SELECT COUNT(*) FROM ERGEBNISMELDUNG E2 JOIN ERGEBNISMELDUNGHEADER H2 ON (H2.ERGEBNISHEADER_ID = E2.ERGEBNISHEADER_ID)
        WHERE E2.PASS_ID = E.PASS_ID AND H2.SAISON_ID = :S AND E2.AK = 'N' AND E2.RINGE > 0),
       S.PROZENTREGELUNG, G.ANZAHLVEREINE, P.PASSNR, G.BEZEICHNUNG, VH.KURZNAME, VG.KURZNAME
FROM ERGEBNISMELDUNGHEADER H
JOIN ERGEBNISMELDUNG E ON (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
JOIN SAISONEN S ON (S.SAISON_ID = H.SAISON_ID)
JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID)
JOIN PASS P ON (P.PASS_ID = E.PASS_ID)
LEFT JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = E.HEIM_MANNSCHAFT_ID)
LEFT JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID)
LEFT JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = E.GAST_MANNSCHAFT_ID)
LEFT JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID)
WHERE H.SAISON_ID = :S AND E.ST = 'J' AND W.DURCHGANGNR = 1)"),
                  {base}});

    // Looks up rows by TEMP_PASSNR, using the pass number from perShooter.
    cases.append({QStringLiteral("SCHUETZEWERKAMPFINFO"), QStringLiteral("SELECT * FROM SCHUETZEWERKAMPFINFO(:PNR, :S)"),
                  QStringLiteral(R"(
SELECT E.TEMP_PASSNR, E.RINGE, E.AK, E.ST, E.MW, E.GEAENDERT, E.AENDERUNGSGRUND,
       H.WETTKAMPFTAG, W.DURCHGANGNR, L.BEZEICHNUNG || ' ' || G.REIHENFOLGE,
       V.VEREIN || ' ' || M.MANNSCHAFTSNR, E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID,
       E.ERGEBNISMELDUNG_ID, COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID), E.ERGEBNISHEADER_ID
FROM ERGEBNISMELDUNG E
JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID)
JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID)
LEFT JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID)
LEFT JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID)
LEFT JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID))
LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID)
WHERE H.SAISON_ID = :S AND E.TEMP_PASSNR = :PNR
ORDER BY H.WETTKAMPFTAG, W.DURCHGANGNR, E.ERGEBNISMELDUNG_ID)"),
                  perShooter});

    // The order of this list is the order of the output table.
    return cases;
}

} // namespace

int main(int argc, char **argv)
{
    // The tiny flag is read from the raw argc/argv before the application is created.
    const bool tiny = TinyRun(argc, argv);
    QCoreApplication app(argc, argv);
    QString keep, existing, dump;
    QStringList only;
    const QStringList args = app.arguments();
    // Options are read in pairs of flag and value. A trailing flag with no value is ignored, and
    // the --only names are upper-cased to match Case::name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
        else if (args[i] == QLatin1String("--db"))
            existing = args[i + 1];
        else if (args[i] == QLatin1String("--dump"))
            dump = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1].toUpper().split(QLatin1Char(','));
    }

    try {
        // The directory lives until the end of the try block, so the generated file outlasts every
        // measurement. With --keep, the path lies outside it and the file stays.
        QTemporaryDir dir;
        ConnectionParams params;
        if (!existing.isEmpty()) {
            params.path = existing;
        } else {
            params.path = keep.isEmpty() ? dir.filePath(QStringLiteral("large.fdb")) : keep;
            // Removes a leftover file so that creation starts from nothing. A --db file is never
            // removed.
            QFile::remove(params.path);
            QElapsedTimer timer;
            timer.start();
            // The reported time covers creation, loading and the index refresh.
            const LargeSeason season = CreateLargeSeasonDatabase(params, tiny ? LargeSeasonSize::Tiny : LargeSeasonSize::District);
            std::printf("large season: %d passes, %d teams, %d matches, %d reports, %d shooter rows, built in %.1f s\n",
                        season.passes, season.teams, season.matches, season.reports, season.shooterRows,
                        double(timer.elapsed()) / 1000.0);
        }
        Connection connection;
        connection.open(params);
        // The active season is read back, so a --db file is measured on the season it marks as
        // active.
        const int saison = Query(connection, QStringLiteral("SELECT ACTIVESAISON_ID FROM EINSTELLUNGEN")).scalar().toInt();
        if (!dump.isEmpty())
            QDir().mkpath(dump);

        std::printf("%-28s %6s %6s %11s %11s %6s\n", "procedure", "calls", "rows", "proc ms", "floor ms", "ratio");
        double worst = 0;
        // Cases queries the database for its parameters before any timing. The --only filter
        // applies afterwards.
        for (const Case &c : Cases(connection, saison)) {
            if (!only.isEmpty() && !only.contains(c.name))
                continue;
            // Both statements are prepared before timing, so preparation is not measured.
            Statement call, floor;
            Prepare(connection, call, c.call);
            Prepare(connection, floor, c.floor);

            // Warm the cache once, then keep the best of a few runs of each, taken in turns.
            QStringList lines;
            int rows = 0;
            // The first run warms the caches, collects the dump lines and gives the reported row
            // count. Its time also counts toward the best.
            double best = TimeMs([&] { rows = Run(call, c.params, dump.isEmpty() ? nullptr : &lines); });
            double bestFloor = TimeMs([&] { Run(floor, c.params, nullptr); });
            // Set only by the repeat runs. If the warm-up alone reaches 3000 ms, it stays 0 and
            // the row note is left out.
            int floorRows = 0;
            double spent = best + bestFloor;
            // Up to 30 repeats (1 for tiny), stopping once 3000 ms have been spent in total. Each
            // statement keeps its minimum time.
            for (int rep = 0; rep < (tiny ? 1 : 30) && spent < 3000; ++rep) {
                const double t = TimeMs([&] { Run(call, c.params, nullptr); });
                const double f = TimeMs([&] { floorRows = Run(floor, c.params, nullptr); });
                best = std::min(best, t);
                bestFloor = std::min(bestFloor, f);
                spent += t + f;
            }
            // A ratio above 1 means the procedure is slower than its floor: 12.0 ms against 4.0 ms
            // prints 3.00. A note is appended when the floor returned a different number of rows.
            std::printf("%-28s %6d %6d %11.1f %11.1f %6.2f%s\n", qPrintable(c.name), int(c.params.size()), rows, best,
                        bestFloor, best / bestFloor,
                        floorRows && floorRows != rows ? qPrintable(QStringLiteral("  (floor rows %1)").arg(floorRows)) : "");
            std::fflush(stdout);
            // Keeps the largest ratio, which is printed at the end.
            worst = std::max(worst, best / bestFloor);
            if (!dump.isEmpty()) {
                // Sorting makes the dump independent of the order in which the procedure returns
                // its rows.
                std::sort(lines.begin(), lines.end());
                QFile file(QDir(dump).filePath(c.name + QStringLiteral(".txt")));
                // If the file cannot be opened, the dump for this case is skipped without a
                // message.
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    QTextStream out(&file);
                    for (const QString &line : lines)
                        out << line << '\n';
                }
            }
        }
        // The procedure furthest from its floor.
        std::printf("ratio to floor: %.2f\n", worst);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
