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

// The club a search of the team's club finds: criteria as the search fields of the list windows
// take them (the number equal, the names containing the text), each typed one must hold; of
// several clubs the lowest number. 0 when nothing is typed or no club matches.
int FindVerein(Connection &connection, const QString &vereinsNr, const QString &kurzname, const QString &verein);

} // namespace LeagueRules
