#pragma once

#include <QString>

class Connection;

// The rules that guard a season's leagues, groups and teams.
namespace LeagueRules {

// Why the structure of a season may no longer change, strongest first.
enum class Lock { None, Vandrello, Ergebnisse, Wettkampfplan };

Lock LockOf(bool offlineDbErzeugt, bool ergebnisseExist, bool wettkampfplanExists);
// The season's lock as the database holds it now.
Lock SeasonLock(Connection &connection, int saisonId);
// The notice of a lock; empty for none.
QString LockNotice(Lock lock);
// Holding Ctrl while a row enters editing lifts a lock for a user of the highest rights level.
bool LockLifted(bool edit, bool ctrlDown, int prgKey);

// The club's next team number in the season: one above its highest.
int NextMannschaftsNr(Connection &connection, int vereinId, int saisonId);
// True when the group already holds two or more other teams of the club.
bool MannschaftLimitReached(Connection &connection, int ligaGruppeId, int vereinId, int mannschaftId);

} // namespace LeagueRules
