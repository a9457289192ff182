#include "Pruefungslauf.h"

#include "Check.h"
#include "Connection.h"
#include "Query.h"

namespace {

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

bool IsJ(const QVariant &value)
{
    return value.toString().trimmed() == QLatin1String("J");
}

} // namespace

TPruefungslauf::TPruefungslauf(Connection &connection, TdmCheck &check, int saisonId, bool alle)
    : m_connection(connection)
    , m_check(check)
    , m_alle(alle)
    , m_meldungen(Meldungen(connection, saisonId))
{
    m_check.ClearMsgItems();
    m_check.BeginRunCache();
}

TPruefungslauf::~TPruefungslauf()
{
    m_check.EndRunCache();
    try {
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
    while (q.next()) {
        TPruefMeldung m;
        m.ErgebnisHeaderId = q.value(QStringLiteral("ERGEBNISHEADER_ID")).toInt();
        m.Geprueft = IsJ(q.value(QStringLiteral("GEPRUEFT")));
        m.LigenId = q.value(QStringLiteral("LIGEN_ID")).toInt();
        m.LigaGruppeId = q.value(QStringLiteral("LIGAGRUPPE_ID")).toInt();
        m.MaxRinge = q.value(QStringLiteral("MAXRINGE")).toDouble();
        m.MaxST = q.value(QStringLiteral("MAXST")).toInt();
        m.MinST = q.value(QStringLiteral("MINST")).toInt();
        m.DurchgangNr = q.value(QStringLiteral("DURCHGANGNR")).toInt();
        m.HeimVereinId = q.value(QStringLiteral("HEIM_VEREIN_ID")).toInt();
        m.GastVereinId = q.value(QStringLiteral("GAST_VEREIN_ID")).toInt();
        m.HeimMannschaftId = q.value(QStringLiteral("HEIM_MANNSCHAFT_ID")).toInt();
        m.GastMannschaftId = q.value(QStringLiteral("GAST_MANNSCHAFT_ID")).toInt();
        m.HeimMannschaft = q.value(QStringLiteral("HEIM_MANNSCHAFT")).toString();
        m.GastMannschaft = q.value(QStringLiteral("GAST_MANNSCHAFT")).toString();
        meldungen.push_back(m);
    }
    q.close();
    return meldungen;
}

bool TPruefungslauf::pruefeZeilen(const TPruefMeldung &m)
{
    if (!m_zeilen)
        m_zeilen = std::make_unique<Query>(m_connection, QString::fromLatin1(kZeilenSql));
    Query &q = *m_zeilen;
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), m.ErgebnisHeaderId);
    q.open();
    std::vector<std::pair<TCheckRow, bool>> rows; // the row, home side
    std::vector<int> ohnePass;
    while (q.next()) {
        TCheckRow row;
        row.TEMP_PASSNR = q.value(QStringLiteral("TEMP_PASSNR")).toInt();
        row.SCHUETZE = q.value(QStringLiteral("SCHUETZE")).toString();
        row.ERGEBNISMELDUNG_ID = q.value(QStringLiteral("ERGEBNISMELDUNG_ID")).toInt();
        row.ERGEBNISHEADER_ID = m.ErgebnisHeaderId;
        row.PASS_ID = q.value(QStringLiteral("PASS_ID")).toInt();
        row.RINGE = q.value(QStringLiteral("RINGE")).toDouble();
        row.MW = IsJ(q.value(QStringLiteral("MW")));
        row.ST = IsJ(q.value(QStringLiteral("ST")));
        row.AK = IsJ(q.value(QStringLiteral("AK")));
        if (q.value(QStringLiteral("PASS_VORHANDEN")).isNull())
            ohnePass.push_back(row.TEMP_PASSNR);
        else
            rows.emplace_back(row, q.value(QStringLiteral("ERGEBNISTYP")).toString().trimmed() != QLatin1String("G"));
    }
    q.close();

    bool verified = ohnePass.empty();
    // A row that names no stored pass cannot be checked: the report stays unverified.
    for (int passNr : ohnePass)
        m_check.AddMsgItem(kMsgFehler, QStringLiteral("Die PassNr %1 exisitiert nicht").arg(passNr), passNr);
    for (const auto &[row, heim] : rows) {
        const quint32 failed = m_check.ChecksBeforePost(
            row, heim, false, m.LigenId, m.LigaGruppeId, m.MaxRinge, heim ? m.HeimVereinId : m.GastVereinId,
            heim ? m.HeimMannschaftId : m.GastMannschaftId, heim ? m.HeimMannschaft : m.GastMannschaft, m.DurchgangNr,
            m.MaxST, m.MinST);
        if (failed != 0)
            verified = false;
    }
    return verified;
}

bool TPruefungslauf::Pruefe(int index)
{
    TPruefMeldung &m = m_meldungen[size_t(index)];
    if (!m_alle && m.Geprueft)
        return false;
    if (!m_offen) {
        m_connection.startTransaction();
        m_offen = true;
    }
    try {
        const bool verified = pruefeZeilen(m);
        m_check.SetGeprueft(m.ErgebnisHeaderId, verified);
        m.Geprueft = verified;
        ++m_geprueft;
        if (verified)
            ++m_bestanden;
    } catch (const std::exception &) {
        // A failed statement changed nothing; the reports checked before it keep their marks.
        Commit();
        throw;
    }
    return true;
}

void TPruefungslauf::Commit()
{
    if (!m_offen)
        return;
    m_offen = false;
    m_connection.commit();
}

int Pruefung(Connection &connection, TdmCheck &check, int saisonId, bool alle)
{
    TPruefungslauf lauf(connection, check, saisonId, alle);
    for (int i = 0; i < lauf.Anzahl(); ++i)
        lauf.Pruefe(i);
    lauf.Commit();
    return lauf.Geprueft();
}
