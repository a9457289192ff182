/*
 * Creates a match's report header and pre-fills its shooter rows, and holds the row rule gate that
 * both the pre-fill and the entry window pass rows through. ErgebnismeldungAnlegen inserts the
 * header with HeaderAnlegen and reads it back through LeseMeldungKopf. It then runs
 * AddActiveSchuetzen for the home side and then the guest side. That takes the team's active
 * shooters from the rules module, drops passes the side already holds, and sends each row through
 * ZeileVorDemSpeichern before ZeileEinfuegen stores it. Each insert commits in its own
 * transaction, so whatever was stored before a refusal stays.
 */
#include "ErgebnisMeldungAnlage.h"

#include "Check.h"
#include "Connection.h"
#include "ErgebnisMeldungRules.h"
#include "Query.h"
#include "Transaction.h"

#include <QDate>

#include <set>

namespace ErgebnisRules {

namespace {

// The flag is trimmed before the compare, so a padded "J " still counts as yes; every other value,
// empty included, reads as no.
bool IsJ(const QString &flag)
{
    return flag.trimmed() == QLatin1String("J");
}

// A key column left empty is bound as an empty integer.
QVariant IntOrNull(const QVariant &v)
{
    // A value that does not convert to a number is bound as 0, not as null.
    return v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
}

// The notice and the reason carry the same text, so the caller can both show it and keep it as the
// refusal's cause.
ZeilenEntscheid Abgelehnt(const QString &hinweis)
{
    return ZeilenEntscheid{false, hinweis, hinweis};
}

// Returns the new header key, or 0 when the season already has a report for the match. The
// existence check and the insert run inside one transaction.
int HeaderAnlegen(Connection &connection, const NeueMeldung &neu)
{
    Transaction transaction(connection);
    // The match key decides, whatever a window shows of its reports.
    if (ExistingReport(connection, neu.saisonId, neu.wettkampfId) > 0)
        return 0;
    const int id = int(connection.genId(QStringLiteral("GEN_ERGEBNISMELDUNGHEADER_ID")));
    // A new header starts with zero rings, penalty points and points, 'N' for both not-appeared
    // flags, both averages and verified, and entry method 1.
    Query q(connection,
            QStringLiteral("INSERT INTO ERGEBNISMELDUNGHEADER (ERGEBNISHEADER_ID, SAISON_ID, WETTKAMPF_ID, "
                           "HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, LIGEN_ID, LIGAGRUPPE_ID, WETTKAMPFTAG, HEIM_RINGE, "
                           "GAST_RINGE, HEIM_STRAFPUNKTE, GAST_STRAFPUNKTE, HEIM_PUNKTE, GAST_PUNKTE, "
                           "HEIM_NICHTANGETRETTEN, GAST_NICHTANGETRETTEN, HEIM_DURCHSCHNITT, GAST_DURCHSCHNITT, "
                           "GEPRUEFT, ERFASSUNGSMETHODE) VALUES (:ID, :SAISON_ID, :WETTKAMPF_ID, :HEIM_MANNSCHAFT_ID, "
                           ":GAST_MANNSCHAFT_ID, :LIGEN_ID, :LIGAGRUPPE_ID, :WETTKAMPFTAG, 0, 0, 0, 0, 0, 0, "
                           "'N', 'N', 'N', 'N', 'N', 1)"));
    q.setParam(QStringLiteral("ID"), id);
    q.setParam(QStringLiteral("SAISON_ID"), neu.saisonId);
    q.setParam(QStringLiteral("WETTKAMPF_ID"), neu.wettkampfId);
    q.setParam(QStringLiteral("HEIM_MANNSCHAFT_ID"), neu.heimMannschaftId);
    q.setParam(QStringLiteral("GAST_MANNSCHAFT_ID"), neu.gastMannschaftId);
    q.setParam(QStringLiteral("LIGEN_ID"), neu.ligenId);
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), neu.ligaGruppeId);
    // A match day left unset is bound as a typed null date, so the column stays empty instead of
    // taking a converted value.
    q.setParam(QStringLiteral("WETTKAMPFTAG"),
               neu.wettkampftag.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(neu.wettkampftag.toDate()));
    q.execute();
    transaction.commit();
    return id;
}

// Stores one row with GEAENDERT 'N'. The caller must have drawn the row key already;
// AddActiveSchuetzen does this before the rules run.
void ZeileEinfuegen(Connection &connection, const ErgebnisZeile &zeile)
{
    Transaction transaction(connection);
    Query q(connection,
            QStringLiteral("INSERT INTO ERGEBNISMELDUNG (ERGEBNISMELDUNG_ID, ERGEBNISHEADER_ID, PASS_ID, TEMP_PASSNR, "
                           "ERGEBNISTYP, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, AK, ST, MW, RINGE, GEAENDERT) "
                           "VALUES (:ID, :ERGEBNISHEADER_ID, :PASS_ID, :TEMP_PASSNR, :ERGEBNISTYP, :HEIM_MANNSCHAFT_ID, "
                           ":GAST_MANNSCHAFT_ID, :AK, :ST, :MW, :RINGE, 'N')"));
    q.setParam(QStringLiteral("ID"), zeile.ergebnismeldungId.toInt());
    q.setParam(QStringLiteral("ERGEBNISHEADER_ID"), zeile.ergebnisHeaderId);
    q.setParam(QStringLiteral("PASS_ID"), zeile.passId);
    q.setParam(QStringLiteral("TEMP_PASSNR"), zeile.tempPassNr);
    q.setParam(QStringLiteral("ERGEBNISTYP"), zeile.ergebnistyp);
    // RowPostValues fills in only the row's own side, so the other team column is bound as null.
    q.setParam(QStringLiteral("HEIM_MANNSCHAFT_ID"), IntOrNull(zeile.heimMannschaftId));
    q.setParam(QStringLiteral("GAST_MANNSCHAFT_ID"), IntOrNull(zeile.gastMannschaftId));
    q.setParam(QStringLiteral("AK"), zeile.ak);
    q.setParam(QStringLiteral("ST"), zeile.st);
    q.setParam(QStringLiteral("MW"), zeile.mw);
    q.setParam(QStringLiteral("RINGE"), zeile.ringe);
    q.execute();
    transaction.commit();
}

// The passes a side of a report holds already.
std::set<int> PaesseDerSeite(Connection &connection, int ergebnisHeaderId, bool heim)
{
    // PrefillRows uses this set to skip any pass the side already holds, so a repeated pre-fill
    // never doubles a shooter.
    Query q(connection, QStringLiteral("SELECT PASS_ID FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :ID "
                                       "AND ERGEBNISTYP = :TYP"));
    q.setParam(QStringLiteral("ID"), ergebnisHeaderId);
    q.setParam(QStringLiteral("TYP"), heim ? QStringLiteral("H") : QStringLiteral("G"));
    q.open();
    std::set<int> present;
    while (q.next())
        present.insert(q.value(0).toInt());
    return present;
}

// Pre-fills one side; the refused row when the rules stopped it.
std::optional<VorbelegungsStopp> AddActiveSchuetzen(Connection &connection, TdmCheck *check, const MeldungKopf &kopf,
                                                    int saisonId, bool heim, bool nurStamm, bool zentelwertung)
{
    // The team whose past shooters are fetched is the one of the side being filled, as the header
    // names it.
    const int team = heim ? kopf.heimMannschaftId : kopf.gastMannschaftId;
    const std::vector<ActiveSchuetze> returned = GetActiveSchuetzen(connection, saisonId, kopf.ligaGruppeId, team);
    // When the team has had no shooters in the group so far, the side stays empty.
    if (returned.empty())
        return std::nullopt;
    // The rows keep the order GetActiveSchuetzen returns: regular shooters first, then by pass
    // number.
    for (const ActiveSchuetze &s : PrefillRows(returned, nurStamm, PaesseDerSeite(connection, kopf.ergebnisHeaderId, heim))) {
        ErgebnisZeile zeile;
        // The key is drawn before the rules run, so the check module sees it, and a refused row
        // carries it inside the stop.
        zeile.ergebnismeldungId = int(connection.genId(QStringLiteral("GEN_ERGEBNISMELDUNG_ID")));
        zeile.ergebnisHeaderId = kopf.ergebnisHeaderId;
        zeile.passId = s.passId;
        zeile.tempPassNr = s.passNr;
        // A pre-filled row starts out not out of competition and with 0 rings; its ST and MW flags
        // are copied from the shooter's earlier row as strictly J or N.
        zeile.ak = QStringLiteral("N");
        zeile.st = IsJ(s.st) ? QStringLiteral("J") : QStringLiteral("N");
        zeile.mw = IsJ(s.mw) ? QStringLiteral("J") : QStringLiteral("N");
        zeile.ringe = 0.0;
        zeile.ergebnistyp = heim ? QStringLiteral("H") : QStringLiteral("G");
        // The rules complete the row in place (pass key, shooter name, MW, team keys), so both the
        // stored row and a refused row carry those values.
        const ZeilenEntscheid entscheid = ZeileVorDemSpeichern(connection, check, kopf, heim, zentelwertung, zeile);
        if (!entscheid.angenommen)
            return VorbelegungsStopp{heim, zeile, entscheid};
        // A row is inserted only after it is accepted; the rows taken before it are already
        // committed.
        ZeileEinfuegen(connection, zeile);
    }
    return std::nullopt;
}

} // namespace

// A header that cannot be joined to its league, match, both teams and both clubs gives the same
// empty head as a missing one, because all joins are inner joins. The team labels read as the
// club's second name, a comma and the team number, e.g. "Name, 2".
MeldungKopf LeseMeldungKopf(Connection &connection, int ergebnisHeaderId)
{
    Query q(connection,
            QStringLiteral("SELECT E.ERGEBNISHEADER_ID, E.LIGEN_ID, E.LIGAGRUPPE_ID, W.DURCHGANGNR, LI.MAXRINGE, LI.MAXST, "
                           "LI.MINST, MH.VEREIN_ID, MG.VEREIN_ID, E.HEIM_MANNSCHAFT_ID, E.GAST_MANNSCHAFT_ID, "
                           "VH.ZWEITNAME||', '||MH.MANNSCHAFTSNR, VG.ZWEITNAME||', '||MG.MANNSCHAFTSNR "
                           "FROM ERGEBNISMELDUNGHEADER E JOIN LIGEN LI ON (LI.LIGEN_ID = E.LIGEN_ID) "
                           "JOIN WETTKAMPF W ON (W.WETTKAMPF_ID = E.WETTKAMPF_ID) "
                           "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = E.HEIM_MANNSCHAFT_ID) "
                           "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = E.GAST_MANNSCHAFT_ID) "
                           "JOIN VEREINE VH ON (VH.VEREIN_ID = MH.VEREIN_ID) JOIN VEREINE VG ON (VG.VEREIN_ID = MG.VEREIN_ID) "
                           "WHERE E.ERGEBNISHEADER_ID = :ID"));
    q.setParam(QStringLiteral("ID"), ergebnisHeaderId);
    q.open();
    MeldungKopf kopf;
    if (!q.next())
        return kopf;
    kopf.ergebnisHeaderId = q.value(0).toInt();
    kopf.ligenId = q.value(1).toInt();
    kopf.ligaGruppeId = q.value(2).toInt();
    kopf.durchgangNr = q.value(3).toInt();
    kopf.maxRinge = q.value(4).toDouble();
    kopf.maxST = q.value(5).toInt();
    kopf.minST = q.value(6).toInt();
    kopf.heimVereinId = q.value(7).toInt();
    kopf.gastVereinId = q.value(8).toInt();
    kopf.heimMannschaftId = q.value(9).toInt();
    kopf.gastMannschaftId = q.value(10).toInt();
    kopf.heimMannschaft = q.value(11).toString();
    kopf.gastMannschaft = q.value(12).toString();
    return kopf;
}

ZeilenEntscheid ZeileVorDemSpeichern(Connection &connection, TdmCheck *check, const MeldungKopf &kopf, bool heim,
                                     bool zentelwertung, ErgebnisZeile &zeile)
{
    // The pass follows the pass number typed, also when the row is stored without leaving the cell.
    const PassOfNr pass = FindPass(connection, zeile.tempPassNr);
    // A pass number with no pass is refused before any other rule runs, and the row's earlier pass
    // key is left as it was.
    if (pass.passId <= 0)
        return Abgelehnt(kPassNrFehlt);
    zeile.passId = pass.passId;
    // The checks' messages name the shooter.
    zeile.schuetze = pass.schuetze;
    // Flags are trimmed before the decision: an out-of-competition row gets MW 'N', and only its
    // own side's team key is set.
    const RowTeams teams = RowPostValues(zeile.ergebnistyp.trimmed(), zeile.ak.trimmed(), zeile.mw.trimmed(),
                                         kopf.heimMannschaftId, kopf.gastMannschaftId);
    zeile.mw = teams.mw;
    zeile.heimMannschaftId = teams.heimMannschaftId;
    zeile.gastMannschaftId = teams.gastMannschaftId;
    if (const QString ringe = RingeRefusal(zeile.ringe, zentelwertung); !ringe.isEmpty())
        return Abgelehnt(ringe);
    // Without a check module, a row that passed the pass and ring rules is accepted as it is.
    if (!check)
        return {};
    TCheckRow row;
    row.TEMP_PASSNR = zeile.tempPassNr;
    row.SCHUETZE = zeile.schuetze;
    // A row without a key is handed to the checks with a null key, not 0.
    row.ERGEBNISMELDUNG_ID = zeile.ergebnismeldungId.isNull() ? QVariant() : QVariant(zeile.ergebnismeldungId.toInt());
    row.ERGEBNISHEADER_ID = zeile.ergebnisHeaderId;
    row.PASS_ID = zeile.passId;
    row.RINGE = zeile.ringe;
    row.MW = IsJ(zeile.mw);
    row.ST = IsJ(zeile.st);
    row.AK = IsJ(zeile.ak);
    // The checks return a bit set of failed rules. The combined bit names become the reason, and
    // the notice stays empty because the checks already showed it.
    const quint32 failed = check->ChecksBeforePost(row, heim, true, kopf);
    // The checks showed their own message or dialog.
    if (failed != 0 && !(failed & CheckBit::DennochUebernommen))
        return ZeilenEntscheid{false, QString(), CheckFailureText(failed)};
    return {};
}

MeldungAngelegt ErgebnismeldungAnlegen(Connection &connection, TdmCheck *check, const NeueMeldung &neu, bool nurStamm,
                                       bool zentelwertung)
{
    MeldungAngelegt angelegt;
    angelegt.ergebnisHeaderId = HeaderAnlegen(connection, neu);
    // Nothing is pre-filled when the report existed already (key 0) or in round 1, where the team
    // has no earlier shooters in the group.
    if (angelegt.ergebnisHeaderId <= 0 || neu.durchgangNr < 2)
        return angelegt;
    const MeldungKopf kopf = LeseMeldungKopf(connection, angelegt.ergebnisHeaderId);
    // The home side comes first. A stop there ends the loop, so the guest side is not pre-filled
    // at all.
    for (const bool heim : {true, false}) {
        angelegt.stopp = AddActiveSchuetzen(connection, check, kopf, neu.saisonId, heim, nurStamm, zentelwertung);
        if (angelegt.stopp)
            break;
    }
    return angelegt;
}

} // namespace ErgebnisRules
