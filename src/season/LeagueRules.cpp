/*
 * Answers the checks that guard changes to a season's leagues, groups and teams, each with one
 * scalar query on the given connection. SeasonLock reads the offline flag and whether any result
 * header or competition exists, then hands these three facts to LockOf, which picks the strongest.
 * LockNotice turns a lock into the user's message, and LockLifted tells when an administrator may
 * override it. The remaining functions derive a club's next team number, test the per-group team
 * limit and find a club from search criteria.
 */
#include "LeagueRules.h"

#include "DM0.h"
#include "EditableQuery.h"
#include "Query.h"

#include <algorithm>
#include <iterator>

namespace LeagueRules {
namespace {
// True when the scalar comes back valid, which the callers take as "a matching row exists".
bool HasRow(Connection &connection, const QString &sql, int saisonId)
{
    Query q(connection, sql);
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    return q.scalar().isValid();
}
} // namespace

Lock LockOf(bool offlineDbErzeugt, bool ergebnisseExist, bool wettkampfplanExists)
{
    // The checks run in order of strength. With results and a plan both present, Ergebnisse wins
    // over Wettkampfplan; the offline flag wins over both.
    if (offlineDbErzeugt)
        return Lock::Vandrello;
    if (ergebnisseExist)
        return Lock::Ergebnisse;
    if (wettkampfplanExists)
        return Lock::Wettkampfplan;
    return Lock::None;
}

Lock SeasonLock(Connection &connection, int saisonId)
{
    Query season(connection, QStringLiteral("SELECT OFFLINEDBERZEUGT FROM SAISONEN WHERE SAISON_ID = :SAISON_ID"));
    season.setParam(QStringLiteral("SAISON_ID"), saisonId);
    // Only the exact value "J" counts as set; anything else, including a missing season row,
    // leaves the flag off.
    const bool offline = season.scalar().toString() == QLatin1String("J");
    // All three queries run every time, even when the offline flag alone already decides the lock.
    return LockOf(offline,
                  HasRow(connection, QStringLiteral("SELECT FIRST 1 ERGEBNISHEADER_ID FROM ERGEBNISMELDUNGHEADER "
                                                    "WHERE SAISON_ID = :SAISON_ID"), saisonId),
                  HasRow(connection, QStringLiteral("SELECT FIRST 1 WETTKAMPF_ID FROM WETTKAMPF WHERE SAISON_ID = :SAISON_ID"),
                         saisonId));
}

QString LockNotice(Lock lock)
{
    switch (lock) {
    case Lock::Vandrello:
        return QStringLiteral("Vandrello Datenbank ist erzeugt. Vorgang nicht möglich!");
    case Lock::Ergebnisse:
        return QStringLiteral("Es wurden bereits Ergebnisse erfasst. Vorgang nicht möglich!");
    case Lock::Wettkampfplan:
        return QStringLiteral("Es existiert bereits ein Wettkampfplan. Vorgang nicht möglich!");
    case Lock::None:
        break;
    }
    // Reached for Lock::None, giving the empty notice.
    return QString();
}

bool LockLifted(bool edit, bool ctrlDown, int prgKey)
{
    // All three conditions must hold. Pressing Ctrl while browsing, or as a user with any key
    // other than kRechtAdmin, lifts nothing.
    return edit && ctrlDown && prgKey == kRechtAdmin;
}

int NextMannschaftsNr(Connection &connection, int vereinId, int saisonId)
{
    Query q(connection, QStringLiteral("SELECT MAX(M.MANNSCHAFTSNR) FROM MANNSCHAFTEN M "
                                       "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = M.LIGAGRUPPE_ID) "
                                       "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                       "WHERE M.VEREIN_ID = :VEREIN_ID AND L.SAISON_ID = :SAISON_ID"));
    q.setParam(QStringLiteral("VEREIN_ID"), vereinId);
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    // MAX over no rows gives no value, which toInt turns into 0, so a club's first team in a
    // season gets number 1. With teams 1 and 3 it gets 4.
    return q.scalar().toInt() + 1;
}

bool MannschaftLimitReached(Connection &connection, int ligaGruppeId, int vereinId, int mannschaftId)
{
    // The team itself is left out so that editing an existing team does not count it; a new team
    // passes an ID no row has.
    Query q(connection, QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :LIGAGRUPPE_ID "
                                       "AND VEREIN_ID = :VEREIN_ID AND MANNSCHAFT_ID <> :MANNSCHAFT_ID"));
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), ligaGruppeId);
    q.setParam(QStringLiteral("VEREIN_ID"), vereinId);
    q.setParam(QStringLiteral("MANNSCHAFT_ID"), mannschaftId);
    // With teams A and B of the club already in the group, a third team gives a count of 2 and
    // true; with only A, the count is 1 and the result is false.
    return q.scalar().toInt() > 1;
}

int FindVerein(Connection &connection, const QString &vereinsNr, const QString &kurzname, const QString &verein)
{
    const std::pair<const char *, QString> criteria[] = {
        {"VEREINSNR", vereinsNr.trimmed()}, {"KURZNAME", kurzname.trimmed()}, {"VEREIN", verein.trimmed()}};
    // With every criterion empty, no query runs and 0 is returned.
    if (std::all_of(std::begin(criteria), std::end(criteria), [](const auto &c) { return c.second.isEmpty(); }))
        return 0;
    EditableQuery clubs(connection);
    clubs.setSql(QStringLiteral("SELECT VEREIN_ID, VEREINSNR, KURZNAME, VEREIN FROM VEREINE ORDER BY VEREINSNR, VEREIN_ID"));
    clubs.setKeyLink(QStringLiteral("VEREINE"), QStringLiteral("VEREIN_ID"));
    clubs.enterSearch();
    // Each criterion is passed trimmed, in the order number, short name, name.
    for (const auto &[column, text] : criteria)
        clubs.setCriterion(QString::fromLatin1(column), text);
    clubs.runSearch();
    // The rows are ordered by VEREINSNR and then VEREIN_ID, so row 0 is the match with the lowest
    // number.
    return clubs.isEmpty() ? 0 : clubs.valueAt(0, clubs.columnIndex(QStringLiteral("VEREIN_ID"))).toInt();
}

} // namespace LeagueRules
