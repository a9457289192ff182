/*
 * Decision helpers for result entry, plus a few lookups that each run one query. They cover change
 * detection over header and row columns, pass and existing-report lookups, ring validity, which
 * team a row counts for, edit and delete protection by round, colouring of match counts, the
 * active shooters and their pre-fill filter, the missing-reports query and the text of failed
 * checks. Apart from the lookups, the functions take plain values and touch no database.
 */
#include "ErgebnisMeldungRules.h"

#include "Check.h"
#include "Query.h"

#include <cmath>

namespace ErgebnisRules {

namespace {
// Values are compared as text, so the integer 5 and the string "5" count as equal.
bool SameValue(const QVariant &a, const QVariant &b)
{
    // Null and empty read the same: an emptied text is stored as null.
    const QString x = a.isNull() ? QString() : a.toString();
    const QString y = b.isNull() ? QString() : b.toString();
    return x == y;
}

// A column that is absent from a map reads as null, so a column missing from both maps counts as
// unchanged.
bool AnyChanged(const QStringList &columns, const QVariantMap &read, const QVariantMap &now)
{
    for (const QString &c : columns)
        if (!SameValue(read.value(c), now.value(c)))
            return true;
    return false;
}
} // namespace

int PassNrPrefix(int gauNr)
{
    // For example, district 12 gives the prefix 120.
    return gauNr * 10;
}

// The list is built once, on first use. It includes the penalty texts, so editing only a penalty
// text also counts as a change.
const QStringList &HeaderResultColumns()
{
    static const QStringList columns = {
        QStringLiteral("WETTKAMPFTAG"),         QStringLiteral("HEIM_RINGE"),
        QStringLiteral("GAST_RINGE"),           QStringLiteral("HEIM_STRAFPUNKTE"),
        QStringLiteral("HEIM_STRAFPUNKTETEXT"), QStringLiteral("GAST_STRAFPUNKTE"),
        QStringLiteral("GAST_STRAFPUNKTETEXT"), QStringLiteral("HEIM_PUNKTE"),
        QStringLiteral("GAST_PUNKTE"),          QStringLiteral("HEIM_NICHTANGETRETTEN"),
        QStringLiteral("GAST_NICHTANGETRETTEN"), QStringLiteral("HEIM_DURCHSCHNITT"),
        QStringLiteral("GAST_DURCHSCHNITT")};
    return columns;
}

bool HeaderResultChanged(const QVariantMap &read, const QVariantMap &now)
{
    return AnyChanged(HeaderResultColumns(), read, now);
}

const QStringList &RowColumns()
{
    // The change flag and the change reason are part of the list, so setting either of them marks
    // the row as changed.
    static const QStringList columns = {
        QStringLiteral("PASS_ID"),     QStringLiteral("AK"),
        QStringLiteral("ST"),          QStringLiteral("MW"),
        QStringLiteral("RINGE"),       QStringLiteral("ERGEBNISTYP"),
        QStringLiteral("TEMP_PASSNR"), QStringLiteral("HEIM_MANNSCHAFT_ID"),
        QStringLiteral("GAST_MANNSCHAFT_ID"), QStringLiteral("GEAENDERT"),
        QStringLiteral("AENDERUNGSGRUND")};
    return columns;
}

bool RowChanged(const QVariantMap &read, const QVariantMap &now)
{
    return AnyChanged(RowColumns(), read, now);
}

// An unknown number gives pass key 0 and an empty name. When several passes share the number, the
// first row the query returns is taken.
PassOfNr FindPass(Connection &connection, int passNr)
{
    Query q(connection, QStringLiteral("SELECT PASS_ID, SCHUETZE FROM PASS WHERE PASSNR = :PASSNR"));
    q.setParam(QStringLiteral("PASSNR"), passNr);
    q.open();
    PassOfNr pass;
    if (q.next()) {
        pass.passId = q.value(0).toInt();
        pass.schuetze = q.value(1).toString();
    }
    return pass;
}

// Callers treat a key above 0 as an existing report for the season and match.
int ExistingReport(Connection &connection, int saisonId, int wettkampfId)
{
    Query q(connection, QStringLiteral("SELECT ERGEBNISHEADER_ID FROM ERGEBNISMELDUNGHEADER "
                                       "WHERE WETTKAMPF_ID = :WETTKAMPF_ID AND SAISON_ID = :SAISON_ID"));
    q.setParam(QStringLiteral("WETTKAMPF_ID"), wettkampfId);
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    return q.scalar().toInt();
}

// Negative rings are refused first. Without tenth-ring scoring, 87.5 leaves a fraction of 0.5 and
// is refused, while 87.0 passes.
QString RingeRefusal(double ringe, bool zentelwertung)
{
    if (ringe < 0.0)
        return kNegativeRinge;
    double whole = 0.0;
    // Rings come back from a double column: a tenth is far above the rounding noise.
    if (!zentelwertung && std::fabs(std::modf(ringe, &whole)) > 1e-6)
        return kOhneZentel;
    return QString();
}

RowTeams RowPostValues(const QString &ergebnistyp, const QString &ak, const QString &mw, int heimMannschaftId,
                       int gastMannschaftId)
{
    RowTeams t;
    // A shooter out of competition never counts for the team, so AK 'J' forces MW to 'N' whatever
    // was typed.
    t.mw = ak == QLatin1String("J") ? QStringLiteral("N") : mw;
    // Any type other than "H" is treated as the guest side.
    if (ergebnistyp == QLatin1String("H"))
        t.heimMannschaftId = heimMannschaftId;
    else
        t.gastMannschaftId = gastMannschaftId;
    return t;
}

// When unlocked, only the change reason is opened, and the other fields keep their defaults. When
// locked, ST is read only from round 2 on. The pass number of a regular shooter is read only from
// round 2, or already in round 1 when further reports exist; for example, round 1 with ST and
// further reports locks the pass number but not ST.
RowProtection EditProtection(int round, bool st, bool unlocked, bool furtherReports)
{
    RowProtection p;
    if (unlocked) {
        p.aenderungReadOnly = false;
        return p;
    }
    p.stReadOnly = round > 1;
    p.passNrReadOnly = st && (round > 1 || furtherReports);
    return p;
}

// A new row may always get a change reason; its ST flag is fixed from round 2 on.
RowProtection NewRowProtection(int round)
{
    RowProtection p;
    p.stReadOnly = round > 1;
    p.aenderungReadOnly = false;
    return p;
}

// Only regular shooters are protected. The round check comes first, so from round 2 on its message
// wins over the one for further reports.
QString DeleteRefusal(int round, bool st, bool furtherReports)
{
    if (!st)
        return QString();
    if (round > 1)
        return kStammNichtLoeschen;
    if (furtherReports)
        return kStammNichtLoeschenRunde1;
    return QString();
}

bool CountColoured(bool shown, bool st, int chosenRound, int anzahlVereine)
{
    // With 6 clubs there are 10 rounds, so the count is coloured only from round 6, the second
    // half, when it is shown and the shooter is regular.
    const int rounds = 2 * anzahlVereine - 2;
    return shown && st && 2 * chosenRound > rounds;
}

// A target of 0 or less gives no colour. With a target of 3, 2 matches show red and 3 or more show
// green.
CountColour ColourOf(int sollKaempfe, int istKaempfe)
{
    if (sollKaempfe <= 0)
        return CountColour::None;
    return istKaempfe < sollKaempfe ? CountColour::Red : CountColour::Green;
}

std::vector<ActiveSchuetze> GetActiveSchuetzen(Connection &connection, int saisonId, int ligaGruppeId,
                                               int mannschaftId)
{
    // ST sorts 'J' before 'N', so regular shooters come first, each group ordered by pass number.
    Query q(connection, QStringLiteral("select PASS_ID, AK, ST, MW, TEMP_PASSNR from GETACTIVESCHUETZEN(:SAISONID, "
                                       ":LIGENGRUPPEID, :MANNSCHAFTID) ORDER BY ST, TEMP_PASSNR"));
    q.setParam(QStringLiteral("SAISONID"), saisonId);
    q.setParam(QStringLiteral("LIGENGRUPPEID"), ligaGruppeId);
    q.setParam(QStringLiteral("MANNSCHAFTID"), mannschaftId);
    q.open();
    std::vector<ActiveSchuetze> rows;
    while (q.next()) {
        // A row without a pass key ends the reading, and any rows after it are dropped.
        if (q.value(0).isNull())
            break;
        rows.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                        q.value(3).toString().trimmed(), q.value(4).toInt()});
    }
    return rows;
}

// The set is taken by value and filled as rows pass, so a pass that appears twice in the returned
// rows is kept only the first time.
std::vector<ActiveSchuetze> PrefillRows(const std::vector<ActiveSchuetze> &returned, bool nurStamm,
                                        std::set<int> present)
{
    std::vector<ActiveSchuetze> rows;
    for (const ActiveSchuetze &r : returned) {
        if (nurStamm && r.st != QLatin1String("J"))
            continue;
        if (!present.insert(r.passId).second)
            continue;
        rows.push_back(r);
    }
    return rows;
}

QString FehlendeErgebnismeldungenSql()
{
    // Lists the season's matches up to the given day that have no report header, ordered by match
    // day, league order and group order. The season parameter is used in both places.
    return QStringLiteral(
        "select w.durchgangnr, w.wettkampftag, g.bezeichnung AS Ligagruppe, l.bezeichnung as Liga, "
        "vh.kurzname AS HeimVerein, mh.mannschaftsnr AS HeimMannschaftsNr, vg.kurzname AS GastVerein, "
        "mg.mannschaftsnr AS GastMannschaftsNr, L.REIHENFOLGE AS LigaReichenfolge, "
        "G.REIHENFOLGE AS LigagruppenReihenfolge from wettkampf w "
        "join ligengruppen g on (g.ligagruppe_id = w.ligagruppe_id) join ligen l on (l.ligen_id = g.ligen_id) "
        "join mannschaften mh on (mh.mannschaft_id = w.heim_mannschaft_id) "
        "join mannschaften mg on (mg.mannschaft_id = w.gast_mannschaft_id) "
        "join vereine vh on (vh.verein_id = mh.verein_id) join vereine vg on (vg.verein_id = mg.verein_id) "
        "where w.SAISON_ID = :SaisonID and w.wettkampftag <= :wettkampftag and not exists "
        "(select 1 from ergebnismeldungheader e where e.wettkampf_id = w.wettkampf_id and e.Saison_ID = :SaisonID) "
        "order by w.wettkampftag, L.REIHENFOLGE, G.REIHENFOLGE");
}

// Each set bit adds its name, joined with ", ". Zero gives an empty text. Both "tiefer gestartet"
// bits carry the same name, so when both are set it appears twice.
QString CheckFailureText(quint32 failed)
{
    static const std::pair<quint32, const char *> names[] = {
        {CheckBit::PassNrNichtGefunden, "PassNr nicht gefunden"},
        {CheckBit::PassNrDoppelt, "PassNr doppelt"},
        {CheckBit::PassGesperrt, "Pass gesperrt"},
        {CheckBit::TieferGestartet, "tiefer gestartet"},
        {CheckBit::StartHoeher, "höher gestartet"},
        {CheckBit::Manschaftsstaerke, "Mannschaftsstärke"},
        {CheckBit::MaxRingeUeberschritten, "maximale Ringe überschritten"},
        {CheckBit::InnerhalbLiga, "innerhalb der Liga gestartet"},
        {CheckBit::ManyST, "mehrfach Stammschütze"},
        {CheckBit::Zweitvereineintrag, "Zweitvereineintrag"},
        {CheckBit::Vereinsmitglied, "nicht Vereinsmitglied"},
        {CheckBit::VereinsmitgliedAK, "nicht Vereinsmitglied (AK)"},
        {CheckBit::ManschaftsstaerkeMin, "Mannschaftsstärke Minimum"},
        {CheckBit::ManschaftsstaerkeMax, "Mannschaftsstärke Maximum"},
        {CheckBit::TieferGestartetV2, "tiefer gestartet"},
        {CheckBit::FestLigaQuer, "fest in einer Liga"}};
    QStringList parts;
    for (const auto &[bit, name] : names)
        if (failed & bit)
            parts << QString::fromUtf8(name);
    return parts.join(QStringLiteral(", "));
}

} // namespace ErgebnisRules
