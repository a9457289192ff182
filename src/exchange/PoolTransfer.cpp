/*
 * Moves the result reports of a season from the import pool into the result tables. PoolList
 * groups the pool into one row per pairing with its agreement flags. MeldungenUebertragen loads
 * the reports, lines and round-1 regular-shooter flags into memory through LoadPool, lets
 * DecideTakeover pick a report for each pairing, checks it, and writes the result header and lines
 * in that pairing's own transaction. A pairing that is refused or fails is rolled back, its reason
 * goes to EXPORTFEHLER and the protocol callback, and the run carries on. A database error while
 * checking aborts the whole run.
 */
#include "PoolTransfer.h"

#include "Connection.h"
#include "Query.h"

#include <QSqlError>
#include <QSqlQuery>

#include <exception>

const QString PoolTransfer::kProgressCaption = QStringLiteral("Übernehme Ergebnismeldungen. Bitte warten...");
const QString PoolTransfer::kExistiertBereits = QStringLiteral("Ergebnismeldung existiert bereits.");

namespace {

// The width of EXPORTFEHLER.
constexpr int kExportFehlerWidth = 255;

// Example: "J" and "J" give "J"; "J" and "N" give NULL because MIN and MAX differ; "J" and NULL
// give NULL because COUNT skips the NULL and falls below COUNT(*).
QString Flag(const QString &column)
{
    // Both reports of a pairing carry the same flags; should they ever differ, the pairing
    // shows no agreement rather than two rows.
    return QStringLiteral("CASE WHEN COUNT(H.%1) = COUNT(*) AND MIN(H.%1) = MAX(H.%1) THEN MIN(H.%1) END AS %1")
        .arg(column);
}

QString FilterCondition(PoolFilter::Choice choice)
{
    // The condition filters single report rows before grouping, so under NurUnterschiedliche one
    // report with an "N" flag brings in its pairing.
    switch (choice) {
    case PoolFilter::Choice::AllesAnzeigen:
        break;
    case PoolFilter::Choice::NurUnterschiedliche:
        return QStringLiteral(" AND ((H.HEADEREQUEL = 'N') OR (H.HEIMEQUEL = 'N') OR (H.GASTEQUEL = 'N'))");
    case PoolFilter::Choice::UnterschiedlicheNichtAnzeigen:
        return QStringLiteral(" AND ((H.HEADEREQUEL = 'J') AND (H.HEIMEQUEL = 'J') AND (H.GASTEQUEL = 'J'))");
    case PoolFilter::Choice::NichtUebernommene:
        // Pairings with a stored refusal reason, as Refuse writes it.
        return QStringLiteral(" AND (H.EXPORTFEHLER IS NOT NULL AND H.EXPORTFEHLER <> '')");
    }
    return QString();
}

QString DbReason(const std::exception &e)
{
    // The driver's text is preferred, then the application error's message, then what();
    // simplified() puts a multi-line text on one line.
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && !db->driverText().isEmpty())
        return QStringLiteral("Die Übertragung ist fehlgeschlagen: %1").arg(db->driverText().simplified());
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return QStringLiteral("Die Übertragung ist fehlgeschlagen: %1").arg(app->message().simplified());
    return QStringLiteral("Die Übertragung ist fehlgeschlagen: %1").arg(QString::fromLocal8Bit(e.what()));
}

} // namespace

PoolTransfer::PoolTransfer(Connection &connection, int saisonId, const PoolFilter &filter)
    : m_connection(connection)
    , m_saisonId(saisonId)
    , m_filter(filter)
{
}

PoolTransfer::~PoolTransfer() = default;

// FilterCondition's text is appended to the WHERE clause, which is why each non-empty condition
// starts with " AND".
QString PoolTransfer::PoolListSql(PoolFilter::Choice choice)
{
    // Grouped rather than DISTINCT: the server does not order a DISTINCT list by a column it leaves out.
    return QStringLiteral("SELECT H.WETTKAMPF_ID, %1, %2, %3 FROM IMPORTMLDHEADER H "
                          "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
                          "WHERE W.SAISON_ID = :SAISON_ID%4 "
                          "GROUP BY H.WETTKAMPF_ID ORDER BY MIN(H.IMPORTHEADER_ID)")
        .arg(Flag(QStringLiteral("HEADEREQUEL")), Flag(QStringLiteral("HEIMEQUEL")), Flag(QStringLiteral("GASTEQUEL")),
             FilterCondition(choice));
}

QList<PoolListRow> PoolTransfer::PoolList()
{
    Query q(m_connection, PoolListSql(m_filter.choice));
    q.setParam(QStringLiteral("SAISON_ID"), m_saisonId);
    q.open();
    QList<PoolListRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), {q.value(1), q.value(2), q.value(3)}});
    return rows;
}

// ---------------------------------------------------------------- the run

int PoolTransfer::MeldungenUebertragen()
{
    // Read the whole list first: the pairings' transactions must not run under an open cursor.
    const QList<PoolListRow> list = PoolList();
    // The pool is read once for the whole run, so a report added after this point is not seen;
    // every pairing below works from these caches.
    LoadPool();
    int count = 0;
    for (int row = 0; row < list.size(); ++row) {
        // The callback gets the index of the pairing about to be handled and the total; an index
        // of -1 after the loop marks the end.
        if (m_progress)
            m_progress(row, list.size());
        const int wettkampfId = list[row].wettkampfId;

        const std::optional<Report> heim = LoadReport(wettkampfId, QStringLiteral("H"));
        const std::optional<Report> gast = LoadReport(wettkampfId, QStringLiteral("G"));
        const Takeover takeover = DecideTakeover(list[row].flags, heim ? std::optional(heim->state) : std::nullopt,
                                                 gast ? std::optional(gast->state) : std::nullopt);
        if (!takeover)
            continue;
        // The dereference holds: DecideTakeover returns 'H' only with a home report present and
        // 'G' only with a released guest report.
        const Report &report = takeover.side == 'H' ? *heim : *gast;

        // The pairing's checks run in its own transaction: one transaction per pairing, not one
        // for each check besides.
        m_connection.startTransaction();
        Pairing pairing;
        QList<Line> lines;
        QString refused;
        try {
            // The checks run in order: a result already stored, the pairing gone from WETTKAMPF,
            // then a line with an unknown or duplicate pass number. The first that applies becomes
            // the reason.
            if (ExistErgebnismeldung(wettkampfId)) {
                refused = kExistiertBereits;
            } else if (!ViewWettkampf(wettkampfId, pairing)) {
                refused = QStringLiteral("Der Wettkampf existiert nicht mehr.");
            } else {
                lines = LoadLines(report.id);
                refused = LinesRefused(lines);
            }
        } catch (const std::exception &) {
            // A database error during the checks rolls back and ends the whole run, whereas a
            // refusal only skips the pairing.
            RollbackQuietly();
            throw;
        }
        if (!refused.isEmpty()) {
            // The rollback comes before Refuse, so writing the reason is not part of the discarded
            // transaction.
            RollbackQuietly();
            Refuse(wettkampfId, report.id, refused);
            continue;
        }

        try {
            const int headerId = InsertErgebnisHeader(takeover.erfassungsmethode, report, pairing);
            // Home lines first, then guest lines, each in order of the pass number.
            for (const QString &side : {QStringLiteral("H"), QStringLiteral("G")})
                for (const Line &line : lines)
                    if (line.ergebnisTyp == side)
                        InsertErgebnisZeile(headerId, line, pairing);
            // The import reports are deleted in the same transaction that writes the result, so a
            // failure leaves the pool as it was.
            DeleteImportHeaders(wettkampfId);
            // The prepared line statement belongs to this pairing's transaction and is dropped
            // before the transaction ends, on success and failure alike.
            m_rowInsert.reset();
            m_connection.commit();
            // Called only after the commit, so the round-1 cache never holds lines that were
            // rolled back.
            RememberRegularShooters(lines, pairing);
            ++count;
        } catch (const std::exception &e) {
            m_rowInsert.reset();
            RollbackQuietly();
            // A failed insert skips only this pairing; count includes committed pairings only.
            Refuse(wettkampfId, report.id, DbReason(e));
        }
    }
    if (m_progress)
        m_progress(-1, list.size());
    return count;
}

// A rollback failure is swallowed, so it neither hides the pairing's own error nor stops the run.
void PoolTransfer::RollbackQuietly()
{
    try {
        m_connection.rollback();
    } catch (const std::exception &) {
        // The failure of the pairing is the one worth reporting.
    }
}

void PoolTransfer::Refuse(int wettkampfId, int importHeaderId, const QString &reason)
{
    if (m_protocol)
        m_protocol(QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: %2")
                       .arg(QString::number(wettkampfId), reason));
    try {
        Query q(m_connection,
                QStringLiteral("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = :EXPORTFEHLER WHERE IMPORTHEADER_ID = :ID"));
        // Example: a 300-character driver text is cut to 255, and any character above U+00FF
        // becomes '?'.
        QString text = reason.left(kExportFehlerWidth);
        // The column keeps Latin-1; a driver text may hold more.
        for (QChar &c : text)
            if (c.unicode() > 0xff)
                c = QLatin1Char('?');
        q.setParam(QStringLiteral("EXPORTFEHLER"), text);
        q.setParam(QStringLiteral("ID"), importHeaderId);
        q.execute();
    } catch (const std::exception &) {
        // The protocol has it; the next pairing must still be tried.
    }
}

// ---------------------------------------------------------------- reading

void PoolTransfer::LoadPool()
{
    // All the caches are rebuilt, so a second run starts from the current pool.
    m_heimReports.clear();
    m_gastReports.clear();
    m_lines.clear();
    Query reports(m_connection,
                  QStringLiteral("SELECT H.IMPORTHEADER_ID, H.IMPORTFREIGABE, H.BEMERKUNG, H.WETTKAMPFTAG, H.HEIM_RINGE, "
                                 "H.GAST_RINGE, H.HEIM_NICHTANGETRETTEN, H.GAST_NICHTANGETRETTEN, H.WETTKAMPF_ID, H.ERGEBNISTYP "
                                 "FROM IMPORTMLDHEADER H JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
                                 "WHERE W.SAISON_ID = :SAISON_ID AND H.ERGEBNISTYP IN ('H', 'G')%1 "
                                 "ORDER BY H.IMPORTHEADER_ID")
                      .arg(m_filter.bis ? QStringLiteral(" AND CAST(H.WETTKAMPFTAG AS DATE) <= :BIS") : QString()));
    // The BIS date limits the reports only. Lines are read for the whole season and kept only when
    // their report was loaded.
    reports.setParam(QStringLiteral("SAISON_ID"), m_saisonId);
    if (m_filter.bis)
        reports.setParam(QStringLiteral("BIS"), *m_filter.bis);
    reports.open();
    while (reports.next()) {
        // The first report of a side counts, as the pool window shows it.
        QHash<int, Report> &side = reports.value(9).toString() == QLatin1String("H") ? m_heimReports : m_gastReports;
        const int wettkampfId = reports.value(8).toInt();
        // ORDER BY IMPORTHEADER_ID keeps the lowest id of each side and skips later reports of
        // that side. Any type other than "H" counts as guest, and the query admits only "H" and
        // "G".
        if (side.contains(wettkampfId))
            continue;
        Report report;
        report.id = reports.value(0).toInt();
        report.state.released = reports.value(1).toString() == QLatin1String("J");
        report.state.bemerkung = reports.value(2).toString();
        report.wettkampftag = reports.value(3);
        report.heimRinge = reports.value(4);
        report.gastRinge = reports.value(5);
        report.heimNichtAngetretten = reports.value(6);
        report.gastNichtAngetretten = reports.value(7);
        side.insert(wettkampfId, report);
        // An empty entry registers the report, so its lines are collected below and a report
        // without lines still yields an empty list.
        m_lines.insert(report.id, {});
    }
    reports.close();

    // The pass of a number: "+ 0", as walking the key's index for the least key would pass
    // every pass before it.
    Query lines(m_connection,
                QStringLiteral("SELECT M.PASSNR, M.RINGE, M.AK, M.ST, M.MW, M.ERGEBNISTYP, "
                               "(SELECT COUNT(*) FROM PASS P WHERE P.PASSNR = M.PASSNR), "
                               "(SELECT MIN(P.PASS_ID + 0) FROM PASS P WHERE P.PASSNR = M.PASSNR), M.IMPORTHEADER_ID "
                               "FROM IMPORTMELDUNG M JOIN IMPORTMLDHEADER H ON (H.IMPORTHEADER_ID = M.IMPORTHEADER_ID) "
                               "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) WHERE W.SAISON_ID = :SAISON_ID "
                               "ORDER BY M.IMPORTHEADER_ID, M.PASSNR, M.IMPORTMELDUNG_ID"));
    lines.setParam(QStringLiteral("SAISON_ID"), m_saisonId);
    lines.open();
    while (lines.next()) {
        const auto report = m_lines.find(lines.value(8).toInt());
        // A line of a report skipped above, whether a second report of a side or one past BIS,
        // finds no entry and is dropped.
        if (report == m_lines.end())
            continue;
        Line line;
        line.passNr = lines.value(0);
        line.ringe = lines.value(1);
        line.ak = lines.value(2).toString();
        line.st = lines.value(3).toString();
        line.mw = lines.value(4).toString();
        line.ergebnisTyp = lines.value(5).toString();
        // With no pass of that number the count is 0 and the minimum is NULL, so passId becomes 0;
        // LinesRefused refuses such a line before it is inserted.
        line.passCount = lines.value(6).toInt();
        line.passId = lines.value(7).toInt();
        report->append(line);
    }

    // The regular shooters of round 1, by group and pass: the first row of the pass in a
    // report of round 1 decides, in the order the rows were entered.
    m_stRunde1.clear();
    Query st(m_connection, QStringLiteral("SELECT H.LIGAGRUPPE_ID, E.PASS_ID, E.ST FROM ERGEBNISMELDUNG E "
                                          "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                                          "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
                                          "WHERE H.SAISON_ID = :SAISON_ID AND W.DURCHGANGNR = 1 "
                                          "AND H.LIGAGRUPPE_ID IS NOT NULL AND E.PASS_ID IS NOT NULL "
                                          "ORDER BY E.ERGEBNISMELDUNG_ID + 0"));
    st.setParam(QStringLiteral("SAISON_ID"), m_saisonId);
    st.open();
    while (st.next()) {
        const QPair<int, int> key{st.value(0).toInt(), st.value(1).toInt()};
        // Only the first row for a group and pass is stored, in the query's row order.
        if (!m_stRunde1.contains(key))
            m_stRunde1.insert(key, st.value(2).toString());
    }
}

std::optional<PoolTransfer::Report> PoolTransfer::LoadReport(int wettkampfId, const QString &side)
{
    const QHash<int, Report> &reports = side == QLatin1String("H") ? m_heimReports : m_gastReports;
    const auto it = reports.find(wettkampfId);
    if (it == reports.end())
        return std::nullopt;
    // A copy of the cached report, or nullopt when the pool has none for that side.
    return *it;
}

QList<PoolTransfer::Line> PoolTransfer::LoadLines(int importHeaderId)
{
    // An id that is not cached gives an empty list.
    return m_lines.value(importHeaderId);
}

QString PoolTransfer::LinesRefused(const QList<Line> &lines)
{
    // A shooter left out would change the team result without anyone noticing.
    for (const Line &line : lines) {
        // The first bad line decides the reason; an empty list is accepted.
        if (line.passCount == 0)
            return QStringLiteral("Die PassNr %1 existiert nicht.").arg(line.passNr.toString());
        if (line.passCount > 1)
            return QStringLiteral("Die PassNr %1 ist mehrfach vergeben.").arg(line.passNr.toString());
    }
    return QString();
}

bool PoolTransfer::ViewWettkampf(int wettkampfId, Pairing &pairing)
{
    // With the LEFT JOIN, a pairing without a league group still loads, with a null ligenId.
    Query q(m_connection, QStringLiteral("SELECT W.WETTKAMPF_ID, W.SAISON_ID, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, "
                                         "W.LIGAGRUPPE_ID, W.DURCHGANGNR, G.LIGEN_ID FROM WETTKAMPF W "
                                         "LEFT JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) "
                                         "WHERE W.WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.open();
    // No row means the pairing was deleted after the pool list was read.
    if (!q.next())
        return false;
    pairing.wettkampfId = q.value(0).toInt();
    pairing.saisonId = q.value(1).toInt();
    pairing.heimMannschaftId = q.value(2).toInt();
    pairing.gastMannschaftId = q.value(3).toInt();
    pairing.ligaGruppeId = q.value(4);
    pairing.durchgangNr = q.value(5);
    pairing.ligenId = q.value(6);
    return true;
}

bool PoolTransfer::ExistErgebnismeldung(int wettkampfId)
{
    // Results of the pairing from any source count, so the pairing is not stored twice.
    Query q(m_connection,
            QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    return q.scalar().toInt() > 0;
}

// ---------------------------------------------------------------- writing

int PoolTransfer::InsertErgebnisHeader(int methode, const Report &report, const Pairing &pairing)
{
    // A missing ring total counts as 0. The higher total gets 2:0, the lower 0:2 and a tie 1:1, so
    // 1520 against 1498 gives 2:0.
    const double heimRinge = report.heimRinge.isNull() ? 0.0 : report.heimRinge.toDouble();
    const double gastRinge = report.gastRinge.isNull() ? 0.0 : report.gastRinge.toDouble();
    int heimPunkte = 1, gastPunkte = 1;
    if (heimRinge > gastRinge) {
        heimPunkte = 2;
        gastPunkte = 0;
    } else if (heimRinge < gastRinge) {
        heimPunkte = 0;
        gastPunkte = 2;
    }
    // The key is drawn from the generator with the insert. It makes the insert fail rather
    // than overwrite when a report came meanwhile.
    Query q(m_connection,
            QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, HEIM_MANNSCHAFT_ID, "
                           "GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, "
                           "GAST_PUNKTE, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, GEPRUEFT, ERFASSUNGSMETHODE) "
                           "VALUES (GEN_ID(GEN_ERGEBNISMELDUNGHEADER_ID, 1), :SAISON_ID, :WETTKAMPF_ID, :HEIM_MANNSCHAFT_ID, "
                           ":GAST_MANNSCHAFT_ID, :LIGEN_ID, :LIGAGRUPPE_ID, :WETTKAMPFTAG, :HEIM_RINGE, :GAST_RINGE, :HEIM_PUNKTE, "
                           ":GAST_PUNKTE, :HEIM_NICHTANGETRETTEN, :GAST_NICHTANGETRETTEN, 'N', :ERFASSUNGSMETHODE) "
                           "RETURNING ERGEBNISHEADER_ID"));
    q.setParam(QStringLiteral("SAISON_ID"), pairing.saisonId);
    q.setParam(QStringLiteral("WETTKAMPF_ID"), pairing.wettkampfId);
    q.setParam(QStringLiteral("HEIM_MANNSCHAFT_ID"), pairing.heimMannschaftId);
    q.setParam(QStringLiteral("GAST_MANNSCHAFT_ID"), pairing.gastMannschaftId);
    q.setParam(QStringLiteral("LIGEN_ID"), pairing.ligenId);
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), pairing.ligaGruppeId);
    // A typed null QDate keeps the parameter a date when the report has no day.
    q.setParam(QStringLiteral("WETTKAMPFTAG"),
               report.wettkampftag.isNull() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(report.wettkampftag.toDate()));
    q.setParam(QStringLiteral("HEIM_RINGE"), heimRinge);
    q.setParam(QStringLiteral("GAST_RINGE"), gastRinge);
    q.setParam(QStringLiteral("HEIM_PUNKTE"), heimPunkte);
    q.setParam(QStringLiteral("GAST_PUNKTE"), gastPunkte);
    q.setParam(QStringLiteral("HEIM_NICHTANGETRETTEN"), report.heimNichtAngetretten);
    q.setParam(QStringLiteral("GAST_NICHTANGETRETTEN"), report.gastNichtAngetretten);
    q.setParam(QStringLiteral("ERFASSUNGSMETHODE"), methode);
    q.open();
    // This lands in MeldungenUebertragen's insert catch, which refuses the pairing with this
    // message.
    if (!q.next())
        throw AppError(QStringLiteral("Die Ergebnismeldung wurde nicht angelegt."));
    const int id = q.value(0).toInt();
    q.close();
    return id;
}

// A statement prepared once in the pairing's transaction and run for each of its lines.
class PoolTransfer::RowInsert
{
public:
    // m_names lists the parameter names by position, so setParam binds every position holding that
    // name. A name not in the list binds nothing.
    explicit RowInsert(Connection &connection)
        : m_query(connection.database())
    {
        // A failed prepare throws with the driver's error, which refuses the pairing.
        if (!m_query.prepare(ToPositionalSql(
                QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISHEADER_ID, PASS_ID, RINGE, AK, ERGEBNISTYP, ST, MW, "
                               "TEMP_PASSNR, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT) VALUES (:ERGEBNISHEADER_ID, "
                               ":PASS_ID, :RINGE, :AK, :ERGEBNISTYP, :ST, :MW, :TEMP_PASSNR, :HEIM_MANNSCHAFT_ID, "
                               ":GAST_MANNSCHAFT_ID, 'N')"),
                m_names)))
            ThrowDbError(m_query.lastError());
    }
    void setParam(const QString &name, const QVariant &value)
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                m_query.bindValue(i, value);
    }
    void execute()
    {
        // Values bound for an earlier line stay bound until overwritten, which is why
        // InsertErgebnisZeile sets every parameter each time.
        if (!m_query.exec())
            ThrowDbError(m_query.lastError());
    }

private:
    QSqlQuery m_query;
    QStringList m_names;
};

void PoolTransfer::InsertErgebnisZeile(int headerId, const Line &line, const Pairing &pairing)
{
    const bool heim = line.ergebnisTyp == QLatin1String("H");
    QString st = line.st;
    // The regular shooters are those of round 1; a later round's report cannot make one.
    if (pairing.durchgangNr.toInt() > 1)
        st = GetST(pairing, line.passId) ? QStringLiteral("J") : QStringLiteral("N");
    // An AK of "J" always forces MW to "N".
    const QString mw = line.ak == QLatin1String("J") ? QStringLiteral("N") : line.mw;
    // A null of type int, so the other side's team column is written as NULL.
    const QVariant noTeam(QMetaType::fromType<int>());
    // Created on the first line of a pairing and reused for its remaining lines.
    if (!m_rowInsert)
        m_rowInsert = std::make_unique<RowInsert>(m_connection);
    RowInsert &q = *m_rowInsert;
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), headerId);
    q.setParam(QStringLiteral("PASS_ID"), line.passId);
    q.setParam(QStringLiteral("RINGE"), line.ringe);
    q.setParam(QStringLiteral("AK"), line.ak);
    q.setParam(QStringLiteral("ERGEBNISTYP"), line.ergebnisTyp);
    q.setParam(QStringLiteral("ST"), st);
    q.setParam(QStringLiteral("MW"), mw);
    q.setParam(QStringLiteral("TEMP_PASSNR"), line.passNr);
    q.setParam(QStringLiteral("HEIM_MANNSCHAFT_ID"), heim ? QVariant(pairing.heimMannschaftId) : noTeam);
    q.setParam(QStringLiteral("GAST_MANNSCHAFT_ID"), heim ? noTeam : QVariant(pairing.gastMannschaftId));
    q.execute();
}

bool PoolTransfer::GetST(const Pairing &pairing, int passId)
{
    // Without a league group no round-1 entry can match, so the shooter counts as not regular.
    if (pairing.ligaGruppeId.isNull())
        return false;
    return m_stRunde1.value({pairing.ligaGruppeId.toInt(), passId}) == QLatin1String("J");
}

void PoolTransfer::RememberRegularShooters(const QList<Line> &lines, const Pairing &pairing)
{
    // The pairing's rows are round-1 rows now, entered after every row read before.
    if (pairing.durchgangNr.isNull() || pairing.durchgangNr.toInt() != 1 || pairing.ligaGruppeId.isNull())
        return;
    for (const QString &side : {QStringLiteral("H"), QStringLiteral("G")})
        for (const Line &line : lines)
            if (line.ergebnisTyp == side && !m_stRunde1.contains({pairing.ligaGruppeId.toInt(), line.passId}))
                m_stRunde1.insert({pairing.ligaGruppeId.toInt(), line.passId}, line.st);
}

void PoolTransfer::DeleteImportHeaders(int wettkampfId)
{
    // Every report of the pairing, also one the filters hide: the pairing is in the results now.
    Query q(m_connection, QStringLiteral("DELETE FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.execute();
}
