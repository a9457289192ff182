/*
 * Carries out drag-and-drop in a season's tree of leagues, groups and teams, and reads and writes
 * their order numbers. Drop opens a transaction, refuses any change while LeagueRules reports a
 * lock, and maps source, target and the Ctrl key to an action. It then either copies a group into
 * a league or moves a node within its level. A move reloads the level from the database, merges it
 * with the order the user saw, places the source with PlaceInLevel and writes back only the
 * numbers that changed. A DropResult flagged stale tells the caller that the tree no longer
 * matches the stored rows.
 */
#include "LeagueTree.h"

#include "Connection.h"
#include "Errors.h"
#include "Query.h"
#include "Transaction.h"

#include <algorithm>

namespace LeagueTree {
namespace {

// A stored row of a level: its key and its current order number, which is REIHENFOLGE for leagues
// and groups and SETZNR for teams.
struct Stored {
    int key = 0;
    int number = 0;
};

// The value is read through toInt, so a missing row or an empty value comes back as 0.
int ScalarInt(Connection &connection, const QString &sql, const QString &param, int key)
{
    Query q(connection, sql);
    q.setParam(param, key);
    return q.scalar().toInt();
}

void Update(Connection &connection, const QString &sql, const QString &keyParam, int key, const QString &numberParam,
            int number, const QString &what)
{
    Query q(connection, sql);
    q.setParam(keyParam, key);
    q.setParam(numberParam, number);
    q.execute();
    // A row deleted in the meantime shows up as no row affected and raises an error naming the
    // key, for example "Die Liga 12 ist nicht mehr gespeichert."; raised inside Drop, it skips the
    // commit.
    if (q.numRowsAffected() == 0)
        throw AppError(QStringLiteral("%1 %2 ist nicht mehr gespeichert.").arg(what).arg(key));
}

// The stored rows of the source's level in the season, by their order number.
std::vector<Stored> StoredLevel(Connection &connection, int saisonId, Kind kind, const NodeKeys &source)
{
    Query q(connection);
    switch (kind) {
    case Kind::Liga:
        q.setSql(QStringLiteral("SELECT LIGEN_ID AS K, REIHENFOLGE AS N FROM LIGEN WHERE SAISON_ID = :SAISON_ID "
                                "ORDER BY REIHENFOLGE, LIGEN_ID"));
        break;
    case Kind::Gruppe:
        q.setSql(QStringLiteral("SELECT G.LIGAGRUPPE_ID AS K, G.REIHENFOLGE AS N FROM LIGENGRUPPEN G "
                                "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                "WHERE G.LIGEN_ID = :PARENT AND L.SAISON_ID = :SAISON_ID "
                                "ORDER BY G.REIHENFOLGE, G.LIGAGRUPPE_ID"));
        // Groups are filtered by league and, through the join, by season, so a key from another
        // season never counts as stored.
        q.setParam(QStringLiteral("PARENT"), source.ligenId);
        break;
    case Kind::Mannschaft:
        q.setSql(QStringLiteral("SELECT M.MANNSCHAFT_ID AS K, M.SETZNR AS N FROM MANNSCHAFTEN M "
                                "JOIN LIGENGRUPPEN G ON (G.LIGAGRUPPE_ID = M.LIGAGRUPPE_ID) "
                                "JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                "WHERE M.LIGAGRUPPE_ID = :PARENT AND L.SAISON_ID = :SAISON_ID "
                                "ORDER BY M.SETZNR, M.MANNSCHAFT_ID"));
        q.setParam(QStringLiteral("PARENT"), source.ligaGruppeId);
        break;
    case Kind::None:
        // A None source has no level; Move then finds no stored source and reports the drop as
        // stale.
        return {};
    }
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    q.open();
    std::vector<Stored> rows;
    while (q.next())
        rows.push_back({q.value(QStringLiteral("K")).toInt(), q.value(QStringLiteral("N")).toInt()});
    return rows;
}

int KeyOf(const NodeKeys &node)
{
    // Returns the key of the node's own level, decided by the deepest positive ID, exactly as
    // KindOf decides.
    switch (KindOf(node)) {
    case Kind::Liga:
        return node.ligenId;
    case Kind::Gruppe:
        return node.ligaGruppeId;
    case Kind::Mannschaft:
        return node.mannschaftId;
    case Kind::None:
        break;
    }
    return 0;
}

bool LigaOfSeason(Connection &connection, int saisonId, int ligenId)
{
    Query q(connection, QStringLiteral("SELECT LIGEN_ID FROM LIGEN WHERE LIGEN_ID = :LIGEN_ID AND SAISON_ID = :SAISON_ID"));
    q.setParam(QStringLiteral("LIGEN_ID"), ligenId);
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    return q.scalar().isValid();
}

bool GruppeOfSeason(Connection &connection, int saisonId, int ligaGruppeId)
{
    Query q(connection, QStringLiteral("SELECT G.LIGAGRUPPE_ID FROM LIGENGRUPPEN G JOIN LIGEN L ON (L.LIGEN_ID = G.LIGEN_ID) "
                                       "WHERE G.LIGAGRUPPE_ID = :LIGAGRUPPE_ID AND L.SAISON_ID = :SAISON_ID"));
    q.setParam(QStringLiteral("LIGAGRUPPE_ID"), ligaGruppeId);
    q.setParam(QStringLiteral("SAISON_ID"), saisonId);
    return q.scalar().isValid();
}

// Numbers the level 1..n in the given order, writing only the numbers that change.
void Renumber(Connection &connection, Kind kind, const std::vector<int> &order, const std::vector<Stored> &stored)
{
    // Positions are compared with the stored numbers, not with the stored order. For keys 5 and 7
    // stored as 1 and 3, the order 5, 7 rewrites only key 7, to 2.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int number = int(i) + 1;
        const auto it = std::find_if(stored.begin(), stored.end(), [&](const Stored &s) { return s.key == order[i]; });
        if (it != stored.end() && it->number == number)
            continue;
        // Any kind other than Liga or Gruppe is written as a team's SETZNR.
        if (kind == Kind::Liga)
            SetLigenreihenfolge(connection, order[i], number);
        else if (kind == Kind::Gruppe)
            SetLigaGruppeReihenfolge(connection, order[i], number);
        else
            SetManschaftSetzNr(connection, order[i], number);
    }
}

DropResult Move(Connection &connection, int saisonId, const DropInput &input, Action action)
{
    DropResult result;
    result.action = action;
    const Kind kind = KindOf(input.source);
    const std::vector<Stored> stored = StoredLevel(connection, saisonId, kind, input.source);
    auto find = [&stored](int key) {
        return std::find_if(stored.begin(), stored.end(), [key](const Stored &s) { return s.key == key; });
    };
    const int source = KeyOf(input.source);
    // GruppeFirst targets a league rather than a member of the level, so its target key is 0 and
    // is never looked up in the level.
    const int target = action == Action::GruppeFirst ? 0 : KeyOf(input.target);
    // A group dropped on a group of another league has its target outside the source's level. Then
    // only the source must still be stored, and the target's place comes from targetRow.
    const bool targetInLevel = action == Action::MoveLiga || action == Action::MoveMannschaft
                               || (action == Action::MoveGruppe && input.target.ligenId == input.source.ligenId);
    // If the source was deleted, or the target left the level, since the tree was built, nothing
    // is written and the result is marked stale.
    if (find(source) == stored.end() || (targetInLevel && find(target) == stored.end())) {
        result.stale = true;
        return result;
    }
    // The level as the user sees it; rows stored since the tree was built follow in stored order.
    std::vector<int> level;
    // Shown keys that are no longer stored are dropped, and duplicates are kept only once.
    for (int key : input.shownLevel)
        if (find(key) != stored.end() && std::find(level.begin(), level.end(), key) == level.end())
            level.push_back(key);
    for (const Stored &s : stored)
        if (std::find(level.begin(), level.end(), s.key) == level.end())
            level.push_back(s.key);
    // 0 when the target lies outside the level; PlaceInLevel then uses targetRow instead.
    const int targetNumber = targetInLevel ? find(target)->number : 0;
    // The numbers compared are the stored ones, so the direction of the drop follows the database:
    // a source numbered 2 dropped on a target numbered 5 lands after the target.
    result.order = PlaceInLevel(action, level, source, target, find(source)->number, targetNumber, input.targetRow);
    // The whole level is renumbered 1..n, so any move also closes gaps or duplicate numbers left
    // in the database.
    Renumber(connection, kind, result.order, stored);
    return result;
}

DropResult Copy(Connection &connection, int saisonId, const DropInput &input)
{
    DropResult result;
    result.action = Action::CopyGruppe;
    // Both ends are checked against the season; if either is gone, the result is stale and nothing
    // is copied.
    if (!GruppeOfSeason(connection, saisonId, input.source.ligaGruppeId)
        || !LigaOfSeason(connection, saisonId, input.target.ligenId)) {
        result.stale = true;
        return result;
    }
    result.newLigaGruppeId = CopyLigenGruppe(connection, input.source.ligaGruppeId, input.target.ligenId);
    // A key of 0 or below, including the 0 read when no row comes back, raises an error, so Drop
    // never commits.
    if (result.newLigaGruppeId <= 0)
        throw AppError(QStringLiteral("Die Gruppe wurde nicht kopiert."));
    // The copy is shown as the league's last group, and stays there.
    Query last(connection, QStringLiteral("SELECT COALESCE(MAX(REIHENFOLGE), 0) FROM LIGENGRUPPEN "
                                          "WHERE LIGEN_ID = :LIGEN_ID AND LIGAGRUPPE_ID <> :LIGAGRUPPE_ID"));
    last.setParam(QStringLiteral("LIGEN_ID"), input.target.ligenId);
    last.setParam(QStringLiteral("LIGAGRUPPE_ID"), result.newLigaGruppeId);
    SetLigaGruppeReihenfolge(connection, result.newLigaGruppeId, last.scalar().toInt() + 1);
    return result;
}

} // namespace

Kind KindOf(const NodeKeys &node)
{
    // The deepest positive ID wins, so a node carrying league, group and team IDs is a team.
    if (node.mannschaftId > 0)
        return Kind::Mannschaft;
    if (node.ligaGruppeId > 0)
        return Kind::Gruppe;
    if (node.ligenId > 0)
        return Kind::Liga;
    return Kind::None;
}

bool DropAllowed(const NodeKeys &source, const NodeKeys &target, bool ctrl)
{
    const Kind s = KindOf(source);
    const Kind t = KindOf(target);
    if (s == Kind::None || t == Kind::None)
        return false;
    // Without Ctrl, a group may go only onto its own league or onto a group of the same league.
    if (s == Kind::Gruppe && (t == Kind::Liga || t == Kind::Gruppe) && source.ligenId == target.ligenId)
        return true;
    if (s == Kind::Liga && t == Kind::Liga)
        return true;
    // A team may go onto a team of its own group or onto that group. DropAction gives Nothing for
    // the group case, so that drop is accepted but changes nothing.
    if (s == Kind::Mannschaft && t == Kind::Mannschaft && source.ligaGruppeId == target.ligaGruppeId)
        return true;
    if (s == Kind::Mannschaft && t == Kind::Gruppe && source.ligaGruppeId == target.ligaGruppeId)
        return true;
    // With Ctrl, a group may go onto any node. Onto a league it becomes a copy, onto a group (of
    // any league) a move, and onto a team Nothing.
    return s == Kind::Gruppe && ctrl;
}

Action DropAction(const NodeKeys &source, const NodeKeys &target, bool ctrl)
{
    if (!DropAllowed(source, target, ctrl))
        return Action::Nothing;
    const Kind s = KindOf(source);
    const Kind t = KindOf(target);
    if (s == Kind::Liga && t == Kind::Liga)
        return Action::MoveLiga;
    if (s == Kind::Gruppe && t == Kind::Gruppe)
        return Action::MoveGruppe;
    // Without Ctrl this can only be the group's own league, and the group moves to the front. With
    // Ctrl it is copied into the target league, its own league included.
    if (s == Kind::Gruppe && t == Kind::Liga)
        return ctrl ? Action::CopyGruppe : Action::GruppeFirst;
    if (s == Kind::Mannschaft && t == Kind::Mannschaft)
        return Action::MoveMannschaft;
    return Action::Nothing;
}

std::vector<int> PlaceInLevel(Action action, std::vector<int> level, int source, int target, int sourceNumber,
                              int targetNumber, int targetRow)
{
    // Dropping a node on itself, a copy or no action all leave the order as shown.
    if (source == target || action == Action::CopyGruppe || action == Action::Nothing)
        return level;
    const auto from = std::find(level.begin(), level.end(), source);
    if (from == level.end())
        return level;
    level.erase(from);
    std::size_t at = 0;
    switch (action) {
    case Action::MoveLiga:
    case Action::MoveMannschaft:
    case Action::MoveGruppe: {
        const auto to = std::find(level.begin(), level.end(), target);
        if (to != level.end()) {
            at = std::size_t(to - level.begin());
            // Leagues and teams land after a target numbered behind them and before one numbered
            // ahead; groups always land before the target. For example, with level 10, 20, 30
            // numbered 1, 2, 3, moving 10 onto 30 leaves 20, 30 after the erase; 30 is at index 1,
            // and because 3 > 1 the position becomes 2, giving 20, 30, 10.
            if (action != Action::MoveGruppe && targetNumber > sourceNumber)
                ++at;
        } else {
            // A group of another league: the same place in its own league.
            at = std::size_t(std::clamp(targetRow, 0, int(level.size())));
        }
        break;
    }
    case Action::GruppeFirst:
        at = 0;
        break;
    case Action::CopyGruppe:
    case Action::Nothing:
        break;
    }
    level.insert(level.begin() + std::ptrdiff_t(at), source);
    return level;
}

DropResult Drop(Connection &connection, int saisonId, const DropInput &input)
{
    // Everything from the lock check to the last renumbering runs in this one transaction; an
    // early return or an exception leaves commit uncalled.
    Transaction transaction(connection);
    DropResult result;
    result.lock = LeagueRules::SeasonLock(connection, saisonId);
    // A locked season returns only the lock, with nothing written.
    if (result.lock != LeagueRules::Lock::None)
        return result;
    const Action action = DropAction(input.source, input.target, input.ctrl);
    if (action == Action::CopyGruppe)
        result = Copy(connection, saisonId, input);
    else if (action != Action::Nothing)
        result = Move(connection, saisonId, input, action);
    // Committed even when the action is Nothing, in which case nothing was written.
    transaction.commit();
    return result;
}

int GetLigenreihenfolge(Connection &connection, int ligenId)
{
    return ScalarInt(connection, QStringLiteral("SELECT REIHENFOLGE FROM LIGEN WHERE LIGEN_ID = :LIGEN_ID"),
                     QStringLiteral("LIGEN_ID"), ligenId);
}

int GetLigenGruppenReihenfolge(Connection &connection, int ligaGruppeId)
{
    return ScalarInt(connection, QStringLiteral("SELECT REIHENFOLGE FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :LIGAGRUPPE_ID"),
                     QStringLiteral("LIGAGRUPPE_ID"), ligaGruppeId);
}

int GetManschaftSetzNr(Connection &connection, int mannschaftId)
{
    return ScalarInt(connection, QStringLiteral("SELECT SETZNR FROM MANNSCHAFTEN WHERE MANNSCHAFT_ID = :MANNSCHAFT_ID"),
                     QStringLiteral("MANNSCHAFT_ID"), mannschaftId);
}

void SetLigenreihenfolge(Connection &connection, int ligenId, int reihenfolge)
{
    Update(connection, QStringLiteral("UPDATE LIGEN SET REIHENFOLGE = :REIHENFOLGE WHERE LIGEN_ID = :LIGEN_ID"),
           QStringLiteral("LIGEN_ID"), ligenId, QStringLiteral("REIHENFOLGE"), reihenfolge, QStringLiteral("Die Liga"));
}

void SetLigaGruppeReihenfolge(Connection &connection, int ligaGruppeId, int reihenfolge)
{
    Update(connection, QStringLiteral("UPDATE LIGENGRUPPEN SET REIHENFOLGE = :REIHENFOLGE WHERE LIGAGRUPPE_ID = :LIGAGRUPPE_ID"),
           QStringLiteral("LIGAGRUPPE_ID"), ligaGruppeId, QStringLiteral("REIHENFOLGE"), reihenfolge,
           QStringLiteral("Die Gruppe"));
}

void SetManschaftSetzNr(Connection &connection, int mannschaftId, int setzNr)
{
    Update(connection, QStringLiteral("UPDATE MANNSCHAFTEN SET SETZNR = :SETZNR WHERE MANNSCHAFT_ID = :MANNSCHAFT_ID"),
           QStringLiteral("MANNSCHAFT_ID"), mannschaftId, QStringLiteral("SETZNR"), setzNr, QStringLiteral("Die Mannschaft"));
}

int CopyLigenGruppe(Connection &connection, int ligaGruppeId, int ligenId)
{
    // The database procedure COPYLIGENGRUPPE makes the copy and returns the new group's key; the
    // result is 0 when no row comes back.
    Query q(connection, QStringLiteral("SELECT NEWLIGAGRUPPE_ID FROM COPYLIGENGRUPPE(:OLDLIGENGRUPPE_ID, :NEWLIGEN_ID)"));
    q.setParam(QStringLiteral("OLDLIGENGRUPPE_ID"), ligaGruppeId);
    q.setParam(QStringLiteral("NEWLIGEN_ID"), ligenId);
    return q.scalar().toInt();
}

} // namespace LeagueTree
