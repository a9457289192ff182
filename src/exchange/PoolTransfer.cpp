#include "PoolTransfer.h"

#include "Connection.h"
#include "Query.h"

#include <exception>

const QString PoolTransfer::kProgressCaption = QStringLiteral("Übernehme Ergebnismeldungen. Bitte warten...");
const QString PoolTransfer::kExistiertBereits = QStringLiteral("Ergebnismeldung existiert bereits.");

namespace {

// The width of EXPORTFEHLER.
constexpr int kExportFehlerWidth = 255;

QString Flag(const QString &column)
{
    // Both reports of a pairing carry the same flags; should they ever differ, the pairing
    // shows no agreement rather than two rows.
    return QStringLiteral("CASE WHEN COUNT(H.%1) = COUNT(*) AND MIN(H.%1) = MAX(H.%1) THEN MIN(H.%1) END AS %1")
        .arg(column);
}

QString FilterCondition(PoolFilter::Choice choice)
{
    switch (choice) {
    case PoolFilter::Choice::AllesAnzeigen:
        break;
    case PoolFilter::Choice::NurUnterschiedliche:
        return QStringLiteral(" AND ((H.HEADEREQUEL = 'N') OR (H.HEIMEQUEL = 'N') OR (H.GASTEQUEL = 'N'))");
    case PoolFilter::Choice::UnterschiedlicheNichtAnzeigen:
        return QStringLiteral(" AND ((H.HEADEREQUEL = 'J') AND (H.HEIMEQUEL = 'J') AND (H.GASTEQUEL = 'J'))");
    case PoolFilter::Choice::NichtUebernommene:
        return QStringLiteral(" AND (H.EXPORTFEHLER IS NOT NULL AND H.EXPORTFEHLER <> '')");
    }
    return QString();
}

QString DbReason(const std::exception &e)
{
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
    int count = 0;
    for (int row = 0; row < list.size(); ++row) {
        if (m_progress)
            m_progress(row, list.size());
        const int wettkampfId = list[row].wettkampfId;

        const std::optional<Report> heim = LoadReport(wettkampfId, QStringLiteral("H"));
        const std::optional<Report> gast = LoadReport(wettkampfId, QStringLiteral("G"));
        const Takeover takeover = DecideTakeover(list[row].flags, heim ? std::optional(heim->state) : std::nullopt,
                                                 gast ? std::optional(gast->state) : std::nullopt);
        if (!takeover)
            continue;
        const Report &report = takeover.side == 'H' ? *heim : *gast;

        if (ExistErgebnismeldung(wettkampfId)) {
            Refuse(wettkampfId, report.id, kExistiertBereits);
            continue;
        }
        Pairing pairing;
        if (!ViewWettkampf(wettkampfId, pairing)) {
            Refuse(wettkampfId, report.id, QStringLiteral("Der Wettkampf existiert nicht mehr."));
            continue;
        }
        const QList<Line> lines = LoadLines(report.id);
        if (const QString refused = LinesRefused(lines); !refused.isEmpty()) {
            Refuse(wettkampfId, report.id, refused);
            continue;
        }

        try {
            m_connection.startTransaction();
            const int headerId = InsertErgebnisHeader(takeover.erfassungsmethode, report, pairing);
            // Home lines first, then guest lines, each in order of the pass number.
            for (const QString &side : {QStringLiteral("H"), QStringLiteral("G")})
                for (const Line &line : lines)
                    if (line.ergebnisTyp == side)
                        InsertErgebnisZeile(headerId, line, pairing);
            DeleteImportHeaders(wettkampfId);
            m_connection.commit();
            ++count;
        } catch (const std::exception &e) {
            try {
                m_connection.rollback();
            } catch (const std::exception &) {
                // The failure of the pairing is the one worth reporting.
            }
            Refuse(wettkampfId, report.id, DbReason(e));
        }
    }
    if (m_progress)
        m_progress(-1, list.size());
    return count;
}

void PoolTransfer::Refuse(int wettkampfId, int importHeaderId, const QString &reason)
{
    if (m_protocol)
        m_protocol(QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: %2")
                       .arg(QString::number(wettkampfId), reason));
    try {
        Query q(m_connection,
                QStringLiteral("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = :EXPORTFEHLER WHERE IMPORTHEADER_ID = :ID"));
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

std::optional<PoolTransfer::Report> PoolTransfer::LoadReport(int wettkampfId, const QString &side)
{
    Query q(m_connection,
            QStringLiteral("SELECT FIRST 1 H.IMPORTHEADER_ID, H.IMPORTFREIGABE, H.BEMERKUNG, H.WETTKAMPFTAG, H.HEIM_RINGE, "
                           "H.GAST_RINGE, H.HEIM_NICHTANGETRETTEN, H.GAST_NICHTANGETRETTEN FROM IMPORTMLDHEADER H "
                           "WHERE H.WETTKAMPF_ID = :WETTKAMPF_ID AND H.ERGEBNISTYP = :ERGEBNISTYP%1 "
                           "ORDER BY H.IMPORTHEADER_ID")
                .arg(m_filter.bis ? QStringLiteral(" AND CAST(H.WETTKAMPFTAG AS DATE) <= :BIS") : QString()));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.setParam(QStringLiteral("ERGEBNISTYP"), side);
    if (m_filter.bis)
        q.setParam(QStringLiteral("BIS"), *m_filter.bis);
    q.open();
    if (!q.next())
        return std::nullopt;
    Report report;
    report.id = q.value(0).toInt();
    report.state.released = q.value(1).toString() == QLatin1String("J");
    report.state.bemerkung = q.value(2).toString();
    report.wettkampftag = q.value(3);
    report.heimRinge = q.value(4);
    report.gastRinge = q.value(5);
    report.heimNichtAngetretten = q.value(6);
    report.gastNichtAngetretten = q.value(7);
    return report;
}

QList<PoolTransfer::Line> PoolTransfer::LoadLines(int importHeaderId)
{
    Query q(m_connection,
            QStringLiteral("SELECT M.PASSNR, M.RINGE, M.AK, M.ST, M.MW, M.ERGEBNISTYP, "
                           "(SELECT COUNT(*) FROM PASS P WHERE P.PASSNR = M.PASSNR), "
                           "(SELECT MIN(P.PASS_ID) FROM PASS P WHERE P.PASSNR = M.PASSNR) "
                           "FROM IMPORTMELDUNG M WHERE M.IMPORTHEADER_ID = :ID "
                           "ORDER BY M.PASSNR, M.IMPORTMELDUNG_ID"));
    q.setParam(QStringLiteral("ID"), importHeaderId);
    q.open();
    QList<Line> lines;
    while (q.next()) {
        Line line;
        line.passNr = q.value(0);
        line.ringe = q.value(1);
        line.ak = q.value(2).toString();
        line.st = q.value(3).toString();
        line.mw = q.value(4).toString();
        line.ergebnisTyp = q.value(5).toString();
        line.passCount = q.value(6).toInt();
        line.passId = q.value(7).toInt();
        lines.append(line);
    }
    return lines;
}

QString PoolTransfer::LinesRefused(const QList<Line> &lines)
{
    // A shooter left out would change the team result without anyone noticing.
    for (const Line &line : lines) {
        if (line.passCount == 0)
            return QStringLiteral("Die PassNr %1 existiert nicht.").arg(line.passNr.toString());
        if (line.passCount > 1)
            return QStringLiteral("Die PassNr %1 ist mehrfach vergeben.").arg(line.passNr.toString());
    }
    return QString();
}

bool PoolTransfer::ViewWettkampf(int wettkampfId, Pairing &pairing)
{
    Query q(m_connection, QStringLiteral("SELECT W.WETTKAMPF_ID, W.SAISON_ID, W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID, "
                                         "W.LIGAGRUPPE_ID, W.DURCHGANGNR, G.LIGEN_ID FROM WETTKAMPF W "
                                         "LEFT JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = W.LIGAGRUPPE_ID) "
                                         "WHERE W.WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.open();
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
    Query q(m_connection,
            QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    return q.scalar().toInt() > 0;
}

// ---------------------------------------------------------------- writing

int PoolTransfer::InsertErgebnisHeader(int methode, const Report &report, const Pairing &pairing)
{
    const int id = int(m_connection.genId(QStringLiteral("GEN_ERGEBNISMELDUNGHEADER_ID")));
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
    // The key makes the insert fail rather than overwrite when a report came meanwhile.
    Query q(m_connection,
            QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, HEIM_MANNSCHAFT_ID, "
                           "GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, HEIM_RINGE, GAST_RINGE, HEIM_PUNKTE, "
                           "GAST_PUNKTE, HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, GEPRUEFT, ERFASSUNGSMETHODE) "
                           "VALUES (:ERGEBNISHEADER_ID, :SAISON_ID, :WETTKAMPF_ID, :HEIM_MANNSCHAFT_ID, :GAST_MANNSCHAFT_ID, "
                           ":LIGEN_ID, :LIGAGRUPPE_ID, :WETTKAMPFTAG, :HEIM_RINGE, :GAST_RINGE, :HEIM_PUNKTE, :GAST_PUNKTE, "
                           ":HEIM_NICHTANGETRETTEN, :GAST_NICHTANGETRETTEN, 'N', :ERFASSUNGSMETHODE)"));
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), id);
    q.setParam(QStringLiteral("SAISON_ID"), pairing.saisonId);
    q.setParam(QStringLiteral("WETTKAMPF_ID"), pairing.wettkampfId);
    q.setParam(QStringLiteral("HEIM_MANNSCHAFT_ID"), pairing.heimMannschaftId);
    q.setParam(QStringLiteral("GAST_MANNSCHAFT_ID"), pairing.gastMannschaftId);
    q.setParam(QStringLiteral("LIGEN_ID"), pairing.ligenId);
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), pairing.ligaGruppeId);
    q.setParam(QStringLiteral("WETTKAMPFTAG"),
               report.wettkampftag.isNull() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(report.wettkampftag.toDate()));
    q.setParam(QStringLiteral("HEIM_RINGE"), heimRinge);
    q.setParam(QStringLiteral("GAST_RINGE"), gastRinge);
    q.setParam(QStringLiteral("HEIM_PUNKTE"), heimPunkte);
    q.setParam(QStringLiteral("GAST_PUNKTE"), gastPunkte);
    q.setParam(QStringLiteral("HEIM_NICHTANGETRETTEN"), report.heimNichtAngetretten);
    q.setParam(QStringLiteral("GAST_NICHTANGETRETTEN"), report.gastNichtAngetretten);
    q.setParam(QStringLiteral("ERFASSUNGSMETHODE"), methode);
    q.execute();
    return id;
}

void PoolTransfer::InsertErgebnisZeile(int headerId, const Line &line, const Pairing &pairing)
{
    const bool heim = line.ergebnisTyp == QLatin1String("H");
    QString st = line.st;
    // The regular shooters are those of round 1; a later round's report cannot make one.
    if (pairing.durchgangNr.toInt() > 1)
        st = GetST(pairing, line.passId) ? QStringLiteral("J") : QStringLiteral("N");
    const QString mw = line.ak == QLatin1String("J") ? QStringLiteral("N") : line.mw;
    const QVariant noTeam(QMetaType::fromType<int>());
    Query q(m_connection,
            QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISHEADER_ID, PASS_ID, RINGE, AK, ERGEBNISTYP, ST, MW, "
                           "TEMP_PASSNR, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT) VALUES (:ERGEBNISHEADER_ID, "
                           ":PASS_ID, :RINGE, :AK, :ERGEBNISTYP, :ST, :MW, :TEMP_PASSNR, :HEIM_MANNSCHAFT_ID, "
                           ":GAST_MANNSCHAFT_ID, 'N')"));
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
    // Several round-1 rows of one pass: the one entered first decides.
    Query q(m_connection, QStringLiteral("SELECT FIRST 1 E.ST FROM ERGEBNISMELDUNG E "
                                         "JOIN ERGEBNISMELDUNGHEADER H ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) "
                                         "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = H.WETTKAMPF_ID) "
                                         "WHERE E.PASS_ID = :PASS_ID AND H.SAISON_ID = :SAISON_ID "
                                         "AND H.LIGAGRUPPE_ID = :LIGAGRUPPE_ID AND W.DURCHGANGNR = 1 "
                                         "ORDER BY E.ERGEBNISMELDUNG_ID"));
    q.setParam(QStringLiteral("PASS_ID"), passId);
    q.setParam(QStringLiteral("SAISON_ID"), pairing.saisonId);
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), pairing.ligaGruppeId);
    return q.scalar().toString() == QLatin1String("J");
}

void PoolTransfer::DeleteImportHeaders(int wettkampfId)
{
    // Every report of the pairing, also one the filters hide: the pairing is in the results now.
    QList<int> ids;
    Query q(m_connection, QStringLiteral("SELECT IMPORTHEADER_ID FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :WETTKAMPF_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.open();
    while (q.next())
        ids.append(q.value(0).toInt());
    q.close();
    Query del(m_connection, QStringLiteral("DELETE FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :ID"));
    for (int id : ids) {
        del.setParam(QStringLiteral("ID"), id);
        del.execute();
    }
}
