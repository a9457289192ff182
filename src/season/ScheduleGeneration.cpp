/*
 * Builds a season's match schedule in three steps the caller runs in order. LoadInput reads each
 * league group with its seeded teams and the matching group size's round rows and pairing keys;
 * Generate turns that into matches without touching the database; Write stores them. Generate
 * plays every key once as given and once more, half the round rows later, with home and guest
 * exchanged, dating each match from its round row's week and year. Pairings that cannot be placed
 * are listed in the Plan next to the matches.
 */
#include "ScheduleGeneration.h"

#include "Connection.h"
#include "Errors.h"
#include "Query.h"
#include "Transaction.h"
#include "WexlDateUtil.h"

#include <map>
#include <set>

namespace Schedule {
namespace {

int IntOf(const Query &q, const char *field)
{
    return q.value(QString::fromLatin1(field)).toInt();
}

// Linear search: with duplicate round numbers the first row in load order wins, and nullptr means
// the key names a round that has no row.
const RoundRow *FindRound(const GroupSize &size, int durchgang)
{
    for (const RoundRow &r : size.rounds)
        if (r.durchgang == durchgang)
            return &r;
    return nullptr;
}

// For a duplicate seed number the first team in MANNSCHAFT_ID order wins; 0 stands for "no team",
// as the check in GenerateGroup treats it.
int FindTeam(const GroupInput &group, int setzNr)
{
    for (const TeamSeed &t : group.teams)
        if (t.setzNr == setzNr)
            return t.mannschaftId;
    return 0;
}

// One group; missing is set when a pairing lacked its round row (1) or a team (2).
void GenerateGroup(const GroupInput &group, Plan &plan, int &missing)
{
    const GroupSize &size = *group.size;
    // Built per group, so teams of different groups never collide; both halves share it, so a
    // second-half match collides with any first-half key typed for the same round number.
    std::map<int, std::set<int>> playing; // round -> teams that have a match in it
    auto append = [&](int durchgang, int heimSetzNr, int gastSetzNr) {
        const RoundRow *round = FindRound(size, durchgang);
        const int heim = FindTeam(group, heimSetzNr);
        const int gast = FindTeam(group, gastSetzNr);
        const QString pairing = QStringLiteral("%1, Durchgang %2: %3 - %4").arg(group.name).arg(durchgang).arg(heimSetzNr).arg(gastSetzNr);
        // A match without its round row or one of its teams would take another row's values.
        if (!round || heim == 0 || gast == 0) {
            plan.skipped << pairing;
            // The flags accumulate over the group's pairings; one pairing sets 2 when a team is
            // missing, even if its round row is missing too, and 1 only when just the round row
            // is.
            missing |= (heim == 0 || gast == 0) ? 2 : 1;
            return;
        }
        // Keys typed for the second half too would give a team two matches on one day.
        std::set<int> &teams = playing[durchgang];
        if (teams.count(heim) > 0 || teams.count(gast) > 0) {
            plan.secondMatches << pairing;
            return;
        }
        teams.insert(heim);
        teams.insert(gast);
        // Example: a group on weekday 3 in a round row with weekday 0, von 3 and nach 5 plays on
        // weekday 5, while a group on weekday 4 in the same round keeps 4.
        int wochentag = round->wochentag > 0 ? round->wochentag : group.wochentag;
        // The shift moves only groups whose weekday is the one to be moved; both halves apply it.
        if (round->vonWochentag > 0 && round->nachWochentag > 0 && wochentag == round->vonWochentag)
            wochentag = round->nachWochentag;
        // Wettkampftag throws for a round row without a valid year, which ends the whole Generate
        // call.
        plan.matches.push_back({group.ligaGruppeId, durchgang, Wettkampftag(round->kw, round->jahr, wochentag), heim, gast});
    };
    for (const PairingKey &key : size.keys)
        append(key.durchgangNr, key.heimSetzNr, key.gastSetzNr);
    // Example: 6 round rows give half 3, so the key "round 1: 1 - 4" also yields "round 4: 4 - 1";
    // the count of rows, not their numbers, sets the shift.
    const int half = int(size.rounds.size()) / 2;
    for (const PairingKey &key : size.keys)
        append(key.durchgangNr + half, key.gastSetzNr, key.heimSetzNr);
}

// The checks go from the coarsest cause down. A pairing that finds its round and both teams is
// added whenever its round is still empty, so the first such pairing is always added; a group with
// keys but no match had every pairing skipped, and the last case comes only from flag 1.
QString NoMatchesReason(const GroupInput &group, int missing)
{
    if (!group.size)
        return QStringLiteral("keine Gruppengröße %1 in der Disziplin").arg(group.anzahlVereine);
    if (group.size->keys.empty())
        return QStringLiteral("keine Paarungsschlüssel für Gruppengröße %1").arg(group.anzahlVereine);
    if (group.size->rounds.empty())
        return QStringLiteral("keine Termindurchgänge für Gruppengröße %1").arg(group.anzahlVereine);
    if (group.teams.empty())
        return QStringLiteral("keine Mannschaft mit Setznummer");
    if (missing & 2)
        return QStringLiteral("Mannschaften mit den Setznummern der Paarungsschlüssel fehlen");
    return QStringLiteral("Termindurchgänge der Paarungsschlüssel fehlen");
}
} // namespace

QDate Wettkampftag(int kw, int jahr, int wochentag)
{
    // QDate(jahr, 1, 1) is invalid for years QDate cannot hold, so such a year, like 0 for a round
    // row without a year, raises an error rather than giving a date.
    if (jahr <= 0 || !QDate(jahr, 1, 1).isValid())
        throw AppError(QStringLiteral("Ungültiges Jahr %1 im Termindurchgang: kein Datum für KW %2").arg(jahr).arg(kw));
    // A weekday outside 1..7 or a week outside 1..53 gives no date rather than an error.
    if (wochentag < 1 || wochentag > 7 || kw < 1 || kw > 53)
        return NoDate();
    // Monday (2) is the first day of an ISO week, Sunday (1) its last.
    const int offset = (wochentag + 5) % 7;
    // Week and year come from a day of that calendar year, so week 1, 52 or 53 may belong to an
    // ISO year next to it; prefer the week whose weekday lies in the year, else the day at the
    // turn of the year.
    QDate outside;
    // offset counts days from Monday: Sunday 1 gives 6, Monday 2 gives 0, Saturday 7 gives 5. The
    // ISO years jahr-1, jahr and jahr+1 are tried in that order, so the earliest qualifying week
    // supplies the fallback.
    for (int isoYear = jahr - 1; isoYear <= jahr + 1; ++isoYear) {
        // 4 January always lies in ISO week 1 of its year, so stepping back to its Monday (Qt's
        // dayOfWeek counts Monday as 1) and adding kw-1 weeks gives that week's Monday.
        const QDate jan4(isoYear, 1, 4);
        const QDate monday = jan4.addDays(1 - jan4.dayOfWeek() + 7 * (kw - 1));
        int weekYear = 0;
        // This rejects week 53 in an ISO year that has only 52 weeks, where the computed Monday
        // lies in the next year's week 1.
        if (monday.weekNumber(&weekYear) != kw || weekYear != isoYear)
            continue;
        // Only weeks that have at least one day in calendar year jahr count.
        if (monday.year() != jahr && monday.addDays(6).year() != jahr)
            continue;
        const QDate day = monday.addDays(offset);
        if (day.year() == jahr)
            return day;
        if (!outside.isValid())
            outside = day;
    }
    return outside.isValid() ? outside : NoDate();
}

Plan Generate(const std::vector<GroupInput> &groups)
{
    Plan plan;
    for (const GroupInput &group : groups) {
        // Comparing the match count before and after tells whether this group added any; a group
        // without a group size skips generation and is reported here as well.
        const std::size_t before = plan.matches.size();
        int missing = 0;
        if (group.size)
            GenerateGroup(group, plan, missing);
        if (plan.matches.size() == before)
            plan.groupsWithoutMatches << group.name + QStringLiteral(": ") + NoMatchesReason(group, missing);
    }
    return plan;
}

std::vector<GroupInput> LoadInput(Connection &connection, int saisonId, int disziplinId)
{
    std::vector<GroupInput> groups;
    Query qrLG(connection, QStringLiteral("SELECT G.LIGAGRUPPE_ID, L.BEZEICHNUNG AS LIGA, G.BEZEICHNUNG, G.WOCHENTAG, "
                                         "G.ANZAHLVEREINE FROM LIGEN L JOIN LIGENGRUPPEN G ON (G.LIGEN_ID = L.LIGEN_ID) "
                                         "WHERE L.SAISON_ID = :SAISON_ID ORDER BY L.LIGEN_ID, G.LIGAGRUPPE_ID"));
    qrLG.setParam(QStringLiteral("SAISON_ID"), saisonId);
    qrLG.open();
    // The group's name is the league name, a space and the group name, as used in every Plan
    // message.
    while (qrLG.next())
        groups.push_back({IntOf(qrLG, "LIGAGRUPPE_ID"),
                          qrLG.value(QStringLiteral("LIGA")).toString() + QLatin1Char(' ') + qrLG.value(QStringLiteral("BEZEICHNUNG")).toString(),
                          IntOf(qrLG, "WOCHENTAG"), IntOf(qrLG, "ANZAHLVEREINE"), std::nullopt, {}});

    // FIRST 1 with ORDER BY GRUPPEN_ID takes the lowest id when several group sizes of the
    // discipline have the same GRUPPENZAHL. These four queries are built once and reopened with
    // new parameters for each group.
    Query qrG(connection, QStringLiteral("SELECT FIRST 1 GRUPPEN_ID FROM GRUPPEN WHERE DISZIPLIN_ID = :DISZIPLIN_ID "
                                         "AND GRUPPENZAHL = :GRUPPENZAHL ORDER BY GRUPPEN_ID"));
    Query qrT(connection, QStringLiteral("SELECT DURCHGANG, KW, JAHR, WOCHENTAG, VONWOCHENTAG, NACHWOCHENTAG "
                                         "FROM TERMINDURCHGANG WHERE GRUPPEN_ID = :GRUPPEN_ID ORDER BY DURCHGANG, TERMINDURCHGANG_ID"));
    Query qrPS(connection, QStringLiteral("SELECT DURCHGANGNR, HEIMSETZNR, GASTSETZNR FROM PAARUNGSSCHLUESSEL "
                                          "WHERE GRUPPEN_ID = :GRUPPEN_ID ORDER BY DURCHGANGNR, PAARUNGNR, PAARSCHLUESSEL_ID"));
    Query qrM(connection, QStringLiteral("SELECT MANNSCHAFT_ID, SETZNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :LIGAGRUPPE_ID "
                                         "AND SETZNR IS NOT NULL ORDER BY MANNSCHAFT_ID"));
    // Teams are loaded before the group size lookup, so a group without a size still has them.
    for (GroupInput &group : groups) {
        qrM.setParam(QStringLiteral("LIGAGRUPPE_ID"), group.ligaGruppeId);
        qrM.open();
        while (qrM.next())
            group.teams.push_back({IntOf(qrM, "SETZNR"), IntOf(qrM, "MANNSCHAFT_ID")});

        qrG.setParam(QStringLiteral("DISZIPLIN_ID"), disziplinId);
        qrG.setParam(QStringLiteral("GRUPPENZAHL"), group.anzahlVereine);
        const QVariant gruppenId = qrG.scalar();
        // scalar() gives no value or NULL when no group size matches; size then stays empty and
        // Generate reports the group.
        if (!gruppenId.isValid() || gruppenId.isNull())
            continue;
        GroupSize size;
        size.gruppenId = gruppenId.toInt();
        qrT.setParam(QStringLiteral("GRUPPEN_ID"), size.gruppenId);
        qrT.open();
        while (qrT.next())
            size.rounds.push_back({IntOf(qrT, "DURCHGANG"), IntOf(qrT, "KW"), IntOf(qrT, "JAHR"), IntOf(qrT, "WOCHENTAG"),
                                   IntOf(qrT, "VONWOCHENTAG"), IntOf(qrT, "NACHWOCHENTAG")});
        // Keys come in round, then pairing order, which is the order Generate appends them in.
        qrPS.setParam(QStringLiteral("GRUPPEN_ID"), size.gruppenId);
        qrPS.open();
        while (qrPS.next())
            size.keys.push_back({IntOf(qrPS, "DURCHGANGNR"), IntOf(qrPS, "HEIMSETZNR"), IntOf(qrPS, "GASTSETZNR")});
        group.size = std::move(size);
    }
    return groups;
}

QStringList ClubsWithoutTeamName(Connection &connection, int saisonId)
{
    Query q(connection, QStringLiteral("SELECT DISTINCT V.VEREINSNR, V.VEREIN, V.KURZNAME FROM VEREINE V "
                                       "JOIN MANNSCHAFTEN M ON (M.VEREIN_ID = V.VEREIN_ID) "
                                       "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = M.LIGAGRUPPE_ID) "
                                       "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                       "WHERE L.SAISON_ID = :SAISON_ID AND (COALESCE(TRIM(V.ZWEITNAME), '') = '' "
                                       "OR COALESCE(TRIM(V.KURZNAME), '') = '') "
                                       "ORDER BY V.VEREINSNR, V.VEREIN"));
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    q.open();
    QStringList clubs;
    // SELECT DISTINCT over number, name and short name lists each club once, however many teams it
    // has.
    while (q.next()) {
        QString name = q.value(QStringLiteral("VEREIN")).toString().trimmed();
        // A club without a name is shown by its short name; the final trim drops the space when
        // both are empty, leaving only the number.
        if (name.isEmpty())
            name = q.value(QStringLiteral("KURZNAME")).toString().trimmed();
        clubs << (q.value(QStringLiteral("VEREINSNR")).toString() + QLatin1Char(' ') + name).trimmed();
    }
    return clubs;
}

void Write(Connection &connection, int saisonId, bool deleteOld, const std::vector<Match> &matches)
{
    Transaction transaction(connection);
    // The delete runs inside the same transaction, so a failed insert also keeps the old schedule.
    if (deleteOld)
        DeleteAll(connection, saisonId);
    // Each row takes its id from the GEN_WETTKAMPF_ID generator and starts with TAUSCHEN 'N'; one
    // statement serves all matches, and SAISON_ID is bound once because it is the same for every
    // row.
    Query insert(connection, QStringLiteral("INSERT INTO WETTKAMPF (WETTKAMPF_ID, SAISON_ID, LIGAGRUPPE_ID, DURCHGANGNR, "
                                            "WETTKAMPFTAG, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, TAUSCHEN) VALUES "
                                            "(GEN_ID(GEN_WETTKAMPF_ID, 1), :SAISON_ID, :LIGAGRUPPE_ID, :DURCHGANGNR, "
                                            ":WETTKAMPFTAG, :HEIM, :GAST, 'N')"));
    insert.setParam(QStringLiteral("SAISON_ID"), saisonId);
    for (const Match &m : matches) {
        insert.setParam(QStringLiteral("LIGAGRUPPE_ID"), m.ligaGruppeId);
        insert.setParam(QStringLiteral("DURCHGANGNR"), m.durchgangNr);
        insert.setParam(QStringLiteral("WETTKAMPFTAG"), m.wettkampftag);
        insert.setParam(QStringLiteral("HEIM"), m.heimMannschaftId);
        insert.setParam(QStringLiteral("GAST"), m.gastMannschaftId);
        insert.execute();
    }
    transaction.commit();
}

void DeleteAll(Connection &connection, int saisonId)
{
    // Removes the season's matches of every group at once; called from Write, it runs inside
    // Write's transaction.
    Query q(connection, QStringLiteral("DELETE FROM WETTKAMPF WHERE SAISON_ID=:SAISON_ID"));
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    q.execute();
}

} // namespace Schedule
