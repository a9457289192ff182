/*
 * Holds the SQL texts the evaluation window's queries run, plus widget-free helpers around them.
 * SchuetzeWettkampfInfo reads the same season procedure as the window into plain structs.
 * SchuetzeKommentar formats the title band's comment line. Voiding takes two calls in order:
 * RingeLoeschenZiel builds the text of the question shown before a voiding, and RingeLoeschen then
 * writes the change inside a transaction.
 */
#include "AuswertungSchuetzeData.h"

#include "Connection.h"
#include "Errors.h"
#include "Query.h"
#include "Transaction.h"

#include <QLocale>

// The last three columns (result id, team id, report header id) are not shown in the grid. The
// window reads them to void a row and to select the lower grid's rows.
const QString kSqlSchuetzeWettkampfInfo = QStringLiteral(
    "select wettkampftag, durchgangnr, ringe, ak, st, mw, geaendert, aenderungsgrund, Liga, Mannschaft, "
    "ergebnismeldung_id, mannschaftid, ergebnisheader_id from SchuetzeWerkampfinfo (:ipassNr, :isaison_id)");

const QString kSqlSchuetzeName = QStringLiteral("SELECT SCHUETZE, PASS_ID, PASSNR FROM PASS where PASSNR = :PASSNR");

// The PASS join is an inner join on the typed pass number, so a row whose number has no PASS entry
// is left out. A team id equal to either the home or the guest team selects the row.
const QString kSqlDurchgangSchuetzen = QStringLiteral(
    "select p.passnr, p.namen||' '||p.vorname as schuetze, m.ringe, m.ak, m.st, m.mw from ergebnismeldungheader h "
    "join ergebnismeldung m on (m.ergebnisheader_id = h.ergebnisheader_id) join pass p on (p.passnr = m.temp_passnr) "
    "where h.ergebnisheader_id = :ergebnisheader_id and ((m.heim_mannschaft_id = :mannschaft_id) or "
    "(m.gast_mannschaft_id = :mannschaft_id))");

// Rows are returned in the order the procedure yields them; the query is closed before returning.
std::vector<SchuetzeWettkampf> SchuetzeWettkampfInfo(Connection &connection, int passNr, int saisonId)
{
    Query q(connection, kSqlSchuetzeWettkampfInfo);
    q.setParam(QStringLiteral("ipassNr"), passNr);
    q.setParam(QStringLiteral("isaison_id"), saisonId);
    q.open();
    std::vector<SchuetzeWettkampf> rows;
    while (q.next()) {
        SchuetzeWettkampf r;
        r.wettkampftag = q.value(QStringLiteral("WETTKAMPFTAG")).toDate();
        r.durchgangNr = q.value(QStringLiteral("DURCHGANGNR")).toInt();
        r.ringe = q.value(QStringLiteral("RINGE")).toDouble();
        r.ak = q.value(QStringLiteral("AK")).toString();
        r.st = q.value(QStringLiteral("ST")).toString();
        r.mw = q.value(QStringLiteral("MW")).toString();
        r.geaendert = q.value(QStringLiteral("GEAENDERT")).toString();
        r.aenderungsgrund = q.value(QStringLiteral("AENDERUNGSGRUND")).toString();
        r.liga = q.value(QStringLiteral("LIGA")).toString();
        r.mannschaft = q.value(QStringLiteral("MANNSCHAFT")).toString();
        r.ergebnismeldungId = q.value(QStringLiteral("ERGEBNISMELDUNG_ID")).toInt();
        r.mannschaftId = q.value(QStringLiteral("MANNSCHAFTID")).toInt();
        r.ergebnisheaderId = q.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
        rows.push_back(std::move(r));
    }
    q.close();
    return rows;
}

QString SchuetzeKommentar(int passNr, const QString &schuetze, const QString &verein)
{
    // For example, 12345, "X" and "7-SV" give "Schütze 12345-X     Startberechtigt für 7-SV".
    return QStringLiteral("Schütze %1-%2     Startberechtigt für %3").arg(QString::number(passNr), schuetze, verein);
}

QString RingeLoeschenZiel(Connection &connection, int ergebnismeldungId)
{
    // The LEFT JOINs keep the result row when the competition, pass, league, group, team or club
    // is missing; those parts then print empty. The team is the home team when one is set,
    // otherwise the guest team.
    Query q(connection,
            QStringLiteral("SELECT E.TEMP_PASSNR, P.SCHUETZE, E.RINGE, H.WETTKAMPFTAG, W.DURCHGANGNR, "
                           "L.BEZEICHNUNG || ' ' || G.REIHENFOLGE AS LIGA, V.VEREIN || ' ' || M.MANNSCHAFTSNR AS MANNSCHAFT "
                           "FROM ERGEBNISMELDUNG E "
                           "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                           "LEFT JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
                           "LEFT JOIN PASS P ON (P.PASSNR = E.TEMP_PASSNR) "
                           "LEFT JOIN LIGEN L ON (L.LIGEN_ID = H.LIGEN_ID) "
                           "LEFT JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = H.LIGAGRUPPE_ID) "
                           "LEFT JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = COALESCE(E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID)) "
                           "LEFT JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                           "WHERE E.ERGEBNISMELDUNG_ID = :ID"));
    q.setParam(QStringLiteral("ID"), ergebnismeldungId);
    q.open();
    // No row with this id gives an empty text, which the window treats as "nothing to void".
    if (!q.next())
        return QString();
    return QStringLiteral("Schütze %1-%2\nDurchgang %3 am %4, %5, %6: %7 Ringe")
        .arg(q.value(QStringLiteral("TEMP_PASSNR")).toString(), q.value(QStringLiteral("SCHUETZE")).toString(),
             q.value(QStringLiteral("DURCHGANGNR")).toString(),
             q.value(QStringLiteral("WETTKAMPFTAG")).toDate().toString(QStringLiteral("dd.MM.yyyy")), q.value(QStringLiteral("LIGA")).toString(),
             q.value(QStringLiteral("MANNSCHAFT")).toString(),
             QLocale(QLocale::German).toString(q.value(QStringLiteral("RINGE")).toDouble(), 'g', 8));
}

bool RingeLoeschen(Connection &connection, int ergebnismeldungId, const QString &grund)
{
    // The length is checked before the transaction starts, so an overlong reason changes nothing.
    if (grund.size() > kAenderungsgrundLaenge)
        throw AppError(QStringLiteral("Der Grund darf höchstens %1 Zeichen lang sein; er hat %2.")
                           .arg(kAenderungsgrundLaenge)
                           .arg(grund.size()));
    Transaction transaction(connection);
    Query q(connection, QStringLiteral("UPDATE ERGEBNISMELDUNG SET RINGE = 0.0, GEAENDERT = 'J', AENDERUNGSGRUND = :Grund "
                                       "WHERE ERGEBNISMELDUNG_ID = :ERGEBNISMELDUNG_ID"));
    q.setParam(QStringLiteral("Grund"), grund);
    q.setParam(QStringLiteral("ERGEBNISMELDUNG_ID"), ergebnismeldungId);
    q.execute();
    // The affected-row count is read before close; it is 0 when no row has the id.
    const bool changed = q.numRowsAffected() > 0;
    q.close();
    transaction.commit();
    return changed;
}
