#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Connection;

// The schedule of a season, built from its groups, the pairing keys and round dates of each group
// size and the teams' seed numbers. Generation is a pure function; reading the input and writing
// the matches are separate steps on a connection.
namespace Schedule {

struct RoundRow {
    int durchgang = 0;
    int kw = 0;
    int jahr = 0; // 0 when the row has none
    int wochentag = 0;
    int vonWochentag = 0;
    int nachWochentag = 0;
};

struct PairingKey {
    int durchgangNr = 0;
    int heimSetzNr = 0;
    int gastSetzNr = 0;
};

// The group-size row of a discipline with its round rows and keys, in the order they are used.
struct GroupSize {
    int gruppenId = 0;
    std::vector<RoundRow> rounds;
    std::vector<PairingKey> keys;
};

struct TeamSeed {
    int setzNr = 0;
    int mannschaftId = 0;
};

struct GroupInput {
    int ligaGruppeId = 0;
    QString name; // league and group, "Kreisliga A"
    int wochentag = 0;
    int anzahlVereine = 0;
    std::optional<GroupSize> size; // none when the discipline has no such group size
    std::vector<TeamSeed> teams;   // teams with a seed number
};

struct Match {
    int ligaGruppeId = 0;
    int durchgangNr = 0;
    QDate wettkampftag;
    int heimMannschaftId = 0;
    int gastMannschaftId = 0;
    bool operator==(const Match &) const = default;
};

struct Plan {
    std::vector<Match> matches;
    // Pairings left out for a missing round row or team: "Kreisliga A, Durchgang 1: 1 - 4".
    QStringList skipped;
    // Groups that got no match at all, each with the reason: "Kreisliga A: ...".
    QStringList groupsWithoutMatches;
    // Pairings left out because one of their teams plays in that round already (keys typed for
    // more rounds than the first half): "Kreisliga A, Durchgang 4: 4 - 1".
    QStringList secondMatches;
};

// The day of ISO week kw with weekday (1 Sunday .. 7 Saturday) for a week taken from a day of
// calendar year jahr; 1900-01-01 when there is none. Throws AppError for a year that is no year.
QDate Wettkampftag(int kw, int jahr, int wochentag);

// First half in key order, then the second half with home and guest exchanged, group by group;
// no team gets a second match in one round. Throws AppError when a round row needed for a match
// has no valid year.
Plan Generate(const std::vector<GroupInput> &groups);

// The groups of the season's leagues in database order, each with the first group size of the
// discipline that matches its number of teams.
std::vector<GroupInput> LoadInput(Connection &connection, int saisonId, int disziplinId);

// The clubs with teams in the season's leagues that lack a second name (which names their teams
// in the schedule) or a short name (which names them in the pool and the evaluations):
// "7001 SV Adler", by club number.
QStringList ClubsWithoutTeamName(Connection &connection, int saisonId);

// Writes all matches in one transaction, after deleting the season's old schedule when asked to;
// a failure writes nothing.
void Write(Connection &connection, int saisonId, bool deleteOld, const std::vector<Match> &matches);

// Deletes the season's whole schedule.
void DeleteAll(Connection &connection, int saisonId);

} // namespace Schedule
