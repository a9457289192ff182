/*
 * Runs the rule checks over a season's result reports and writes each report's verified mark. The
 * constructor lists the reports, clears the check module's messages and opens its run cache.
 * Pruefe opens the transaction on first use, reads all rows in advance in vorbereiten, checks one
 * report's rows and records the mark through SetGeprueft. A report's rows come from that batch
 * read, or else from one per-report query that is prepared once and reused. Commit ends both the
 * check module's run transaction and the database transaction; the destructor commits whatever is
 * still open and rolls back if that fails.
 */
#include "Pruefungslauf.h"

#include "Connection.h"
#include "Query.h"

#include <QSqlRecord>

namespace {

// The ORDER BY puts the reports in league, group and round order, with the header id breaking
// ties.
const char *const kMeldungenSql =
    "SELECT E.ERGEBNISHEADER_ID, E.GEPRUEFT, E.LIGEN_ID, E.LIGAGRUPPE_ID, LI.MAXRINGE, LI.MAXST, LI.MINST, "
    "W.DURCHGANGNR, MH.VEREIN_ID AS HEIM_VEREIN_ID, MG.VEREIN_ID AS GAST_VEREIN_ID, E.HEIM_MANNSCHAFT_ID, "
    "E.GAST_MANNSCHAFT_ID, VH.ZWEITNAME||', '||MH.MANNSCHAFTSNR AS HEIM_MANNSCHAFT, "
    "VG.ZWEITNAME||', '||MG.MANNSCHAFTSNR AS GAST_MANNSCHAFT "
    "FROM ERGEBNISMELDUNGHEADER E JOIN LIGENGRUPPEN LG on (LG.LIGAGRUPPE_ID = E.LIGAGRUPPE_ID) "
    "JOIN LIGEN LI on (LI.LIGEN_ID = E.LIGEN_ID) JOIN MANNSCHAFTEN MH on (MH.MANNSCHAFT_ID = E.HEIM_MANNSCHAFT_ID) "
    "JOIN MANNSCHAFTEN MG on (MG.MANNSCHAFT_ID = E.GAST_MANNSCHAFT_ID) JOIN WETTKAMPF W on (W.WETTKAMPF_ID = E.WETTKAMPF_ID) "
    "JOIN VEREINE VH on (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG on (VG.VEREIN_ID = MG.VEREIN_ID) "
    "WHERE E.SAISON_ID = :SAISON_ID ORDER BY LI.REIHENFOLGE, LG.REIHENFOLGE, W.DURCHGANGNR, E.ERGEBNISHEADER_ID";

// Every row of the report, home rows first, in the order the entry window lists them. The
// pass is joined from the left: a row whose pass is missing is checked too, and fails.
const char *const kZeilenSql =
    "SELECT E.ERGEBNISMELDUNG_ID, E.ERGEBNISHEADER_ID, E.PASS_ID, P.PASS_ID AS PASS_VORHANDEN, E.TEMP_PASSNR, "
    "P.SCHUETZE, E.AK, E.ST, E.MW, E.RINGE, E.ERGEBNISTYP "
    "FROM ERGEBNISMELDUNG E LEFT JOIN PASS P on (P.PASS_ID = E.PASS_ID) "
    "WHERE E.ERGEBNISHEADER_ID = :ERGEBNISHEADER_ID "
    "ORDER BY E.ERGEBNISTYP DESC, E.ST DESC, CASE WHEN E.ERGEBNISTYP = 'H' THEN P.PASSNR END, P.SCHUETZE, "
    "E.ERGEBNISMELDUNG_ID";

// The same for every report the run checks, report by report; a report without rows gives
// one row without a row key.
const char *const kAlleZeilenSql =
    "SELECT E.ERGEBNISMELDUNG_ID, H.ERGEBNISHEADER_ID, E.PASS_ID, P.PASS_ID AS PASS_VORHANDEN, E.TEMP_PASSNR, "
    "P.SCHUETZE, E.AK, E.ST, E.MW, E.RINGE, E.ERGEBNISTYP, P.PASSNR "
    "FROM ERGEBNISMELDUNGHEADER H LEFT JOIN ERGEBNISMELDUNG E on (E.ERGEBNISHEADER_ID = H.ERGEBNISHEADER_ID) "
    "LEFT JOIN PASS P on (P.PASS_ID = E.PASS_ID) "
    "WHERE %1 "
    "ORDER BY H.ERGEBNISHEADER_ID, E.ERGEBNISTYP DESC, E.ST DESC, CASE WHEN E.ERGEBNISTYP = 'H' THEN P.PASSNR END, "
    "P.SCHUETZE, E.ERGEBNISMELDUNG_ID";

// Compares after trimming, so "J " is true; "j", null and any other value are false.
bool IsJ(const QVariant &value)
{
    return value.toString().trimmed() == QLatin1String("J");
}

} // namespace

TPruefungslauf::TPruefungslauf(Connection &connection, TdmCheck &check, int saisonId, bool alle)
    : m_connection(connection)
    , m_check(check)
    , m_saisonId(saisonId)
    , m_alle(alle)
    , m_meldungen(Meldungen(connection, saisonId))
{
    // Messages are cleared first, so the list holds only this run's messages.
    m_check.ClearMsgItems();
    m_check.BeginRunCache();
}

TPruefungslauf::~TPruefungslauf()
{
    // EndRunCache is called before Commit, so it runs even if Commit throws.
    m_check.EndRunCache();
    try {
        // A destructor must not throw, so both a failing commit and a failing rollback are
        // swallowed.
        Commit();
    } catch (const std::exception &) {
        // Only marks are written; a run that cannot end its transaction leaves them as they were.
        try {
            m_connection.rollback();
        } catch (const std::exception &) {
        }
    }
}

std::vector<TPruefMeldung> TPruefungslauf::Meldungen(Connection &connection, int saisonId)
{
    Query q(connection, QString::fromLatin1(kMeldungenSql));
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    q.open();
    std::vector<TPruefMeldung> meldungen;
    // Each column by its place, found once.
    const QSqlRecord columns = q.record();
    auto column = [&](const char *name) { return columns.indexOf(QLatin1String(name)); };
    const int header = column("ERGEBNISHEADER_ID"), geprueft = column("GEPRUEFT"), ligen = column("LIGEN_ID"),
              gruppe = column("LIGAGRUPPE_ID"), maxRinge = column("MAXRINGE"), maxST = column("MAXST"),
              minST = column("MINST"), durchgang = column("DURCHGANGNR"), heimVerein = column("HEIM_VEREIN_ID"),
              gastVerein = column("GAST_VEREIN_ID"), heimTeam = column("HEIM_MANNSCHAFT_ID"),
              gastTeam = column("GAST_MANNSCHAFT_ID"), heimName = column("HEIM_MANNSCHAFT"),
              gastName = column("GAST_MANNSCHAFT");
    while (q.next()) {
        TPruefMeldung m;
        // A null value becomes 0 through toInt.
        m.Kopf.ergebnisHeaderId = q.value(header).toInt();
        m.Geprueft = IsJ(q.value(geprueft));
        m.Kopf.ligenId = q.value(ligen).toInt();
        m.Kopf.ligaGruppeId = q.value(gruppe).toInt();
        m.Kopf.maxRinge = q.value(maxRinge).toDouble();
        m.Kopf.maxST = q.value(maxST).toInt();
        m.Kopf.minST = q.value(minST).toInt();
        m.Kopf.durchgangNr = q.value(durchgang).toInt();
        m.Kopf.heimVereinId = q.value(heimVerein).toInt();
        m.Kopf.gastVereinId = q.value(gastVerein).toInt();
        m.Kopf.heimMannschaftId = q.value(heimTeam).toInt();
        m.Kopf.gastMannschaftId = q.value(gastTeam).toInt();
        m.Kopf.heimMannschaft = q.value(heimName).toString();
        m.Kopf.gastMannschaft = q.value(gastName).toString();
        meldungen.push_back(m);
    }
    q.close();
    return meldungen;
}

namespace {

// The columns of the row statements above, by their place: a value looked up by its name
// costs the driver a description of every column.
enum ZeilenSpalte {
    // These positions must match the column order of kZeilenSql and kAlleZeilenSql. kPassNr exists
    // only in kAlleZeilenSql.
    kMeldungId,
    kHeaderId,
    kPassId,
    kPassVorhanden,
    kTempPassNr,
    kSchuetze,
    kAk,
    kSt,
    kMw,
    kRinge,
    kErgebnisTyp,
    kPassNr,
};

TCheckRow CheckRowOf(const Query &q, int ergebnisHeaderId)
{
    TCheckRow row;
    row.TEMP_PASSNR = q.value(kTempPassNr).toInt();
    row.SCHUETZE = q.value(kSchuetze).toString();
    row.ERGEBNISMELDUNG_ID = q.value(kMeldungId).toInt();
    // The header id comes from the caller, not from the row.
    row.ERGEBNISHEADER_ID = ergebnisHeaderId;
    row.PASS_ID = q.value(kPassId).toInt();
    row.RINGE = q.value(kRinge).toDouble();
    row.MW = IsJ(q.value(kMw));
    row.ST = IsJ(q.value(kSt));
    row.AK = IsJ(q.value(kAk));
    return row;
}

bool IsHeim(const Query &q)
{
    // Every type except "G" counts as the home side, including an empty or null type.
    return q.value(kErgebnisTyp).toString().trimmed() != QLatin1String("G");
}

} // namespace

void TPruefungslauf::vorbereiten()
{
    // Set first, so that a failed preparation is not tried again for every later report.
    m_vorbereitet = true;
    TdmCheck::RunScope scope;
    scope.saisonId = m_saisonId;
    scope.alle = m_alle;
    try {
        Query q(m_connection, QString::fromLatin1(kAlleZeilenSql).arg(scope.reportsWhere()));
        q.setParam(QStringLiteral("RUN_SAISON_ID"), m_saisonId);
        q.open();
        std::map<int, std::vector<TdmCheck::RunZeile>> runZeilen;
        while (q.next()) {
            const int headerId = q.value(kHeaderId).toInt();
            // The map entries are created before the null check. A report without rows therefore
            // gets an empty list and is never queried again on its own.
            std::vector<Zeile> &zeilen = m_zeilenJeMeldung[headerId];
            std::vector<TdmCheck::RunZeile> &checkZeilen = runZeilen[headerId];
            // A null row key marks a report that has no rows at all, because of the LEFT JOIN.
            if (q.value(kMeldungId).isNull())
                continue;
            zeilen.push_back({CheckRowOf(q, headerId), IsHeim(q), !q.value(kPassVorhanden).isNull()});
            TdmCheck::RunZeile z;
            z.id = q.value(kMeldungId).toInt();
            // Without a stored pass, passNr keeps its default.
            if (!q.value(kPassNr).isNull())
                z.passNr = q.value(kPassNr).toInt();
            z.typ = q.value(kErgebnisTyp).toString().trimmed();
            z.mw = IsJ(q.value(kMw));
            z.st = IsJ(q.value(kSt));
            z.ringe = q.value(kRinge).toDouble();
            checkZeilen.push_back(z);
        }
        q.close();
        // The rows are handed to the check module only after the whole read has succeeded.
        for (auto &[headerId, zeilen] : runZeilen)
            m_check.SetRunZeilen(headerId, std::move(zeilen));
    } catch (const std::exception &) {
        // Each report then reads its own rows.
        m_zeilenJeMeldung.clear();
    }
    try {
        // This step has its own try, so a failure here keeps the rows already read.
        m_check.PrefillRunCache(scope);
    } catch (const std::exception &) {
        // What was read holds; the checks ask for the rest themselves.
    }
}

std::vector<TPruefungslauf::Zeile> TPruefungslauf::zeilenDerMeldung(const TPruefMeldung &m)
{
    // A report found in the map is copied out, even when its list is empty, and no query runs.
    if (const auto it = m_zeilenJeMeldung.find(m.Kopf.ergebnisHeaderId); it != m_zeilenJeMeldung.end())
        return it->second;
    // The per-report statement is created once and reopened with a new parameter for each report.
    if (!m_zeilen)
        m_zeilen = std::make_unique<Query>(m_connection, QString::fromLatin1(kZeilenSql));
    Query &q = *m_zeilen;
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), m.Kopf.ergebnisHeaderId);
    q.open();
    std::vector<Zeile> zeilen;
    while (q.next())
        zeilen.push_back({CheckRowOf(q, m.Kopf.ergebnisHeaderId), IsHeim(q), !q.value(kPassVorhanden).isNull()});
    q.close();
    return zeilen;
}

bool TPruefungslauf::pruefeZeilen(const TPruefMeldung &m)
{
    // Rows with a stored pass go through the rule checks. Rows without one only produce an error
    // carrying their temporary pass number.
    std::vector<std::pair<TCheckRow, bool>> rows; // the row, home side
    std::vector<int> ohnePass;
    for (const Zeile &z : zeilenDerMeldung(m)) {
        if (z.passVorhanden)
            rows.emplace_back(z.row, z.heim);
        else
            ohnePass.push_back(z.row.TEMP_PASSNR);
    }

    // Every row is still checked after a failure, so that all of the report's messages are
    // collected.
    bool verified = ohnePass.empty();
    // A row that names no stored pass cannot be checked: the report stays unverified.
    for (int passNr : ohnePass)
        m_check.AddMsgItem(kMsgFehler, QStringLiteral("Die PassNr %1 exisitiert nicht").arg(passNr), passNr);
    for (const auto &[row, heim] : rows) {
        const quint32 failed = m_check.ChecksBeforePost(row, heim, false, m.Kopf);
        // Any non-zero result counts as a failed row.
        if (failed != 0)
            verified = false;
    }
    // A report with no rows has nothing to fail and is marked verified.
    return verified;
}

bool TPruefungslauf::Pruefe(int index)
{
    // The index is not bounds-checked; it must lie between 0 and Anzahl() - 1.
    TPruefMeldung &m = m_meldungen[size_t(index)];
    // Skipped before any transaction is opened, so a run that skips every report starts none.
    if (!m_alle && m.Geprueft)
        return false;
    if (!m_offen) {
        m_connection.startTransaction();
        m_offen = true;
        m_check.BeginRunTransaction();
    }
    // Prepared after the transaction is opened, so the batch reads run inside it.
    if (!m_vorbereitet)
        vorbereiten();
    try {
        const bool verified = pruefeZeilen(m);
        m_check.SetGeprueft(m.Kopf.ergebnisHeaderId, verified);
        // The local copy is updated too, so Meldung(index) shows the new mark.
        m.Geprueft = verified;
        ++m_geprueft;
        if (verified)
            ++m_bestanden;
    } catch (const std::exception &) {
        // A failed statement changed nothing; the reports checked before it keep their marks.
        Commit();
        // After the commit, m_offen is false, so the next Pruefe opens a fresh transaction.
        throw;
    }
    return true;
}

void TPruefungslauf::Commit()
{
    // A second call does nothing; the destructor relies on this.
    if (!m_offen)
        return;
    // Cleared before committing, so a commit that throws is not attempted again by a later Commit.
    m_offen = false;
    m_check.EndRunTransaction();
    m_connection.commit();
}

int Pruefung(Connection &connection, TdmCheck &check, int saisonId, bool alle)
{
    TPruefungslauf lauf(connection, check, saisonId, alle);
    for (int i = 0; i < lauf.Anzahl(); ++i)
        lauf.Pruefe(i);
    // Committed explicitly so that a failure reaches the caller instead of being swallowed by the
    // destructor.
    lauf.Commit();
    return lauf.Geprueft();
}
