/*
 * Inserts test rows through a borrowed Connection. Every entity method draws a key from the
 * table's generator, puts it first as :P1, binds the rest in order as :P2, :P3 and so on, and
 * returns the key. value, rows and exec use the same positional binding. The later methods insert
 * with INSERT ... SELECT from rows made earlier, so parents must exist first: if a group, match,
 * report or pass is missing, the insert adds no row but the key is still returned. The object
 * keeps only a reference, so the Connection must outlive it.
 */
#include "LeagueData.h"

#include "Connection.h"
#include "Query.h"

#include <QSqlError>

namespace {
// Position i is bound to the name P(i+1); for example, {a, b} gives :P1 = a and :P2 = b.
void Bind(Query &query, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        query.setParam(QStringLiteral("P%1").arg(i + 1), params[i]);
}
} // namespace

LeagueData::LeagueData(Connection &connection)
    : m_connection(connection)
{
}

QVariant LeagueData::value(const QString &sql, const QVariantList &params)
{
    Query query(m_connection, sql);
    Bind(query, params);
    return query.scalar();
}

// Each row is keyed by the field name the record reports, so an unquoted lowercase column in the
// select comes back in capitals, as Firebird names it.
QList<QVariantMap> LeagueData::rows(const QString &sql, const QVariantList &params)
{
    Query query(m_connection, sql);
    Bind(query, params);
    query.open();
    QList<QVariantMap> result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), query.value(i));
        result.append(row);
    }
    // A selectable procedure fails while its rows are fetched; next() alone only stops.
    if (query.raw().lastError().isValid())
        ThrowDbError(query.raw().lastError());
    return result;
}

void LeagueData::exec(const QString &sql, const QVariantList &params)
{
    Query query(m_connection, sql);
    Bind(query, params);
    query.execute();
}

// The key comes from the table's generator as the program draws it; it is :P1 of the insert.
int LeagueData::insert(const QString &generator, const QString &sql, const QVariantList &params)
{
    // genId draws the next value, so each call uses up one key; the value is then narrowed to int.
    const int key = int(m_connection.genId(generator));
    // Because the key comes first, the caller's first parameter becomes :P2.
    exec(sql, QVariantList{key} + params);
    return key;
}

int LeagueData::saison(const QString &name, int sportjahr)
{
    // Each season gets its own discipline row and gau row, so two saison calls share neither.
    const int disziplin = insert(QStringLiteral("GEN_DISZIPLINEN_ID"),
                                 QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN, VERWENDUNG) "
                                                "VALUES (:P1, '1.10', 'Luftgewehr', 'J')"),
                                 {});
    const int gau = insert(QStringLiteral("GEN_GAUE_ID"),
                           QStringLiteral("INSERT INTO GAUE (GAU_ID, GAUNR, GAU) VALUES (:P1, 7, 'Gau')"), {});
    return insert(QStringLiteral("GEN_SAISONEN_ID"),
                  QStringLiteral("INSERT INTO SAISONEN (SAISON_ID, DISZIPLIN_ID, GAU_ID, BEZEICHNUNG, SPORTJAHR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"),
                  {disziplin, gau, name, sportjahr});
}

int LeagueData::liga(int saisonId, const QString &name, int reihenfolge)
{
    // KURZNAME is the first five characters of the name; for example, "Oberliga" gives "Oberl".
    return insert(QStringLiteral("GEN_LIGEN_ID"),
                  QStringLiteral("INSERT INTO LIGEN (LIGEN_ID, SAISON_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, MINST, "
                                 "MINDESTSTARTS, MAXRINGE) VALUES (:P1, :P2, :P3, :P4, :P5, 4, 0, 400)"),
                  {saisonId, name, name.left(5), reihenfolge});
}

int LeagueData::gruppe(int ligenId, const QString &name, int reihenfolge)
{
    return insert(QStringLiteral("GEN_LIGENGRUPPEN_ID"),
                  QStringLiteral("INSERT INTO LIGENGRUPPEN (LIGAGRUPPE_ID, LIGEN_ID, BEZEICHNUNG, KURZNAME, REIHENFOLGE, "
                                 "WOCHENTAG, ANZAHLVEREINE) VALUES (:P1, :P2, :P3, :P4, :P5, 6, 4)"),
                  {ligenId, name, name.left(5), reihenfolge});
}

int LeagueData::verein(int vereinsNr, const QString &kurzname, bool sperrenMd)
{
    // :P3 is used three times, so the short name fills VEREIN, KURZNAME and ZWEITNAME alike;
    // sperrenMd becomes 'J' or 'N'.
    return insert(QStringLiteral("GEN_VEREINE_ID"),
                  QStringLiteral("INSERT INTO VEREINE (VEREIN_ID, VEREINSNR, VEREIN, KURZNAME, ZWEITNAME, SPERREN_MD, "
                                 "MANUELLENEUANLAGE) VALUES (:P1, :P2, :P3, :P3, :P3, :P4, 'N')"),
                  {vereinsNr, kurzname, sperrenMd ? QStringLiteral("J") : QStringLiteral("N")});
}

int LeagueData::mannschaft(int ligaGruppeId, int vereinId, int mannschaftsNr, int setzNr)
{
    return insert(QStringLiteral("GEN_MANNSCHAFTEN_ID"),
                  QStringLiteral("INSERT INTO MANNSCHAFTEN (MANNSCHAFT_ID, LIGAGRUPPE_ID, VEREIN_ID, MANNSCHAFTSNR, SETZNR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"),
                  {ligaGruppeId, vereinId, mannschaftsNr, setzNr});
}

int LeagueData::pass(int passNr, int vereinId, const QString &namen, const QString &vorname)
{
    // A vereinId of 0 or below is bound as NULL.
    return insert(QStringLiteral("GEN_PASS_ID"),
                  QStringLiteral("INSERT INTO PASS (PASS_ID, PASSNR, VEREIN_ID, NAMEN, VORNAME, MANUELLENEUANLAGE) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5, 'N')"),
                  {passNr, vereinId > 0 ? QVariant(vereinId) : QVariant(), namen, vorname});
}

int LeagueData::wettkampf(int ligaGruppeId, int durchgang, const QDate &tag, int heimMannschaftId,
                          int gastMannschaftId)
{
    // The season is read from the group's league. Because the key comes first, ligaGruppeId lands
    // at :P6. The casts give the selected parameters their column types.
    return insert(QStringLiteral("GEN_WETTKAMPF_ID"),
                  QStringLiteral("INSERT INTO WETTKAMPF (WETTKAMPF_ID, SAISON_ID, LIGAGRUPPE_ID, DURCHGANGNR, WETTKAMPFTAG, "
                                 "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID) "
                                 "SELECT CAST(:P1 AS INTEGER), L.SAISON_ID, G.LIGAGRUPPE_ID, CAST(:P2 AS INTEGER), CAST(:P3 AS DATE), "
                                 "CAST(:P4 AS INTEGER), CAST(:P5 AS INTEGER) FROM LIGENGRUPPEN G "
                                 "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) WHERE G.LIGAGRUPPE_ID = :P6"),
                  {durchgang, tag, heimMannschaftId, gastMannschaftId, ligaGruppeId});
}

int LeagueData::header(int wettkampfId)
{
    // The match columns are copied from WETTKAMPF and the league from the group; the three flags
    // start at 'N' and ERFASSUNGSMETHODE at 1.
    return insert(QStringLiteral("GEN_ERGEBNISMELDUNGHEADER_ID"),
                  QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, "
                                 "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, "
                                 "HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, GEPRUEFT, ERFASSUNGSMETHODE) "
                                 "SELECT CAST(:P1 AS INTEGER), W.SAISON_ID, W.WETTKAMPF_ID, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, "
                                 "G.LIGEN_ID, W.LIGAGRUPPE_ID, W.WETTKAMPFTAG, 'N', 'N', 'N', 1 FROM WETTKAMPF W "
                                 "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) WHERE W.WETTKAMPF_ID = :P2"),
                  {wettkampfId});
}

int LeagueData::start(int headerId, int passId, char side, double ringe, const QString &ak, const QString &st,
                      const QString &mw)
{
    // Only 'H' counts as home; any other character fills the guest team column, while ERGEBNISTYP
    // still gets the character as passed.
    const bool home = side == 'H';
    // For side 'G' the text becomes NULL, H.GAST_MANNSCHAFT_ID. After the key, the parameters are
    // :P2 side, :P3 to :P5 ak, st and mw, :P6 rings, :P7 report and :P8 pass.
    return insert(QStringLiteral("GEN_ERGEBNISMELDUNG_ID"),
                  QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, "
                                 "ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, AK, ST, MW, RINGE, GEAENDERT) "
                                 "SELECT CAST(:P1 AS INTEGER), H.ERGEBNISHEADER_ID, P.PASS_ID, P.PASSNR, CAST(:P2 AS CHAR(1)), %1, %2, "
                                 "CAST(:P3 AS CHAR(1)), CAST(:P4 AS CHAR(1)), CAST(:P5 AS CHAR(1)), CAST(:P6 AS DOUBLE PRECISION), 'N' "
                                 "FROM ERGEBNISMELDUNGHEADER H, PASS P WHERE H.ERGEBNISHEADER_ID = :P7 AND P.PASS_ID = :P8")
                      .arg(home ? QStringLiteral("H.HEIM_MANNSCHAFT_ID") : QStringLiteral("NULL"),
                           home ? QStringLiteral("NULL") : QStringLiteral("H.GAST_MANNSCHAFT_ID")),
                  {QString(QChar::fromLatin1(side)), ak, st, mw, ringe, headerId, passId});
}
