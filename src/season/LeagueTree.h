#pragma once

#include "LeagueRules.h"

#include <vector>

class Connection;

// Reordering and copying in the league tree: which drops are allowed, what they do, and the
// order numbers they store. No widgets; a drop is one transaction on a connection.
namespace LeagueTree {

// The keys of a tree node; its kind follows from which of them are set.
struct NodeKeys {
    int ligenId = 0;
    int ligaGruppeId = 0;
    int mannschaftId = 0;
};

enum class Kind { None, Liga, Gruppe, Mannschaft };
Kind KindOf(const NodeKeys &node);

// While dragging: may the source be dropped on the target (ctrl: Ctrl held)?
bool DropAllowed(const NodeKeys &source, const NodeKeys &target, bool ctrl);

enum class Action {
    Nothing,
    MoveLiga,         // the league goes after a league with a higher number, else before it
    MoveGruppe,       // the group goes before the target group
    GruppeFirst,      // the group becomes the first of its league
    CopyGruppe,       // the group with its teams is copied into the target league
    MoveMannschaft,   // the team goes after a team with a higher seed, else before it
};

// What a drop does, by the kinds of source and target; Nothing for a drop that is not allowed.
Action DropAction(const NodeKeys &source, const NodeKeys &target, bool ctrl);

// A level's keys in their new order after the source is placed: numbers are the stored ones of
// source and target; targetRow is where the target stands among its own siblings (used when a
// group is dropped on a group of another league: it takes that place in its own league).
std::vector<int> PlaceInLevel(Action action, std::vector<int> level, int source, int target, int sourceNumber,
                              int targetNumber, int targetRow);

// The tree as the user sees it at the drop: the source's level (keys of the source's siblings
// including the source, in the order shown) and the target's row among its siblings.
struct DropInput {
    NodeKeys source;
    NodeKeys target;
    bool ctrl = false;
    std::vector<int> shownLevel;
    int targetRow = 0;
};

struct DropResult {
    Action action = Action::Nothing;
    // A locked season refused the drop; nothing was written.
    LeagueRules::Lock lock = LeagueRules::Lock::None;
    // Source or target is no longer stored (deleted since the tree was built); nothing was written.
    bool stale = false;
    // A move: the source's level in its stored order, numbered 1..n in this order.
    std::vector<int> order;
    // A copy: the new group's key.
    int newLigaGruppeId = 0;
};

// Carries out a drop of the season's tree in one transaction: the lock first, then the move or
// the copy. A moved level is numbered 1..n; a copied group goes after the target league's
// groups. Throws DbError when the database refuses; nothing is written then.
DropResult Drop(Connection &connection, int saisonId, const DropInput &input);

// The order numbers of one league, group or team (0 for a row that is not stored).
int GetLigenreihenfolge(Connection &connection, int ligenId);
int GetLigenGruppenReihenfolge(Connection &connection, int ligaGruppeId);
int GetManschaftSetzNr(Connection &connection, int mannschaftId);
// Store one order number; AppError when the row is not stored.
void SetLigenreihenfolge(Connection &connection, int ligenId, int reihenfolge);
void SetLigaGruppeReihenfolge(Connection &connection, int ligaGruppeId, int reihenfolge);
void SetManschaftSetzNr(Connection &connection, int mannschaftId, int setzNr);
// Copies a group with its teams into a league through the database procedure; the new group's
// key, 0 when the group is not stored.
int CopyLigenGruppe(Connection &connection, int ligaGruppeId, int ligenId);

} // namespace LeagueTree
