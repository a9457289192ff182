/*
 * Checks the schedule generator Schedule::Generate, the date rule Wettkampftag and the lock rules
 * of LeagueRules on plain inputs, with no window involved. GroupOfFour builds one complete input;
 * each test changes a copy and compares the returned Plan, made of its matches, skipped pairings,
 * second matches and groups without matches. Shorten turns the match team ids back into seed
 * numbers so the expectations read as round and pairing. PrintTo lets gtest show them on failure.
 */
#include "Errors.h"
#include "LeagueRules.h"
#include "ScheduleGeneration.h"
#include "WexlDateUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Schedule;

namespace {
// Teams 101..104 with seeds 1..4, group 7 "Kreisliga A" on Fridays.
GroupInput GroupOfFour()
{
    GroupInput g;
    g.ligaGruppeId = 7;
    g.name = QStringLiteral("Kreisliga A");
    // Weekdays count 1 for Sunday up to 7 for Saturday, as the date cases below show, so 6 is
    // Friday.
    g.wochentag = 6;
    g.anzahlVereine = 4;
    GroupSize size;
    size.gruppenId = 1;
    // Keys are {round, home seed, guest seed} for rounds 1 to 3 only; the second half is mirrored
    // from them.
    size.keys = {{1, 1, 4}, {1, 2, 3}, {2, 3, 1}, {2, 4, 2}, {3, 1, 2}, {3, 3, 4}};
    // Round r lies in ISO week 39 + r of 2008 on weekday 7, Saturday, with no shift: KW 40 to 45.
    for (int r = 1; r <= 6; ++r)
        size.rounds.push_back({r, 39 + r, 2008, 7, 0, 0});
    g.size = size;
    // Seed s belongs to team id 100 + s, which Shorten undoes.
    for (int seed = 1; seed <= 4; ++seed)
        g.teams.push_back({seed, 100 + seed});
    return g;
}

struct Short {
    int round, heim, gast; // seed numbers as team 100 + seed
    bool operator==(const Short &) const = default;
};

std::vector<Short> Shorten(const std::vector<Match> &matches)
{
    std::vector<Short> out;
    for (const Match &m : matches)
        out.push_back({m.durchgangNr, m.heimMannschaftId - 100, m.gastMannschaftId - 100});
    return out;
}

// gtest finds this PrintTo by argument-dependent lookup, as it shares the anonymous namespace with
// Short.
void PrintTo(const Short &s, std::ostream *os)
{
    *os << "{" << s.round << ": " << s.heim << "-" << s.gast << "}";
}
} // namespace

// Rounds 4 to 6 repeat rounds 1 to 3 with home and guest swapped, so {1,1,4} becomes {4,4,1}.
// Round 1 is Saturday of KW 40/2008, 4 Oct, and round 6 is KW 45, 8 Nov.
TEST(ScheduleGeneration, FourTeamsFirstHalfInKeyOrderThenMirrored)
{
    const Plan plan = Generate({GroupOfFour()});
    const std::vector<Short> expected = {{1, 1, 4}, {1, 2, 3}, {2, 3, 1}, {2, 4, 2}, {3, 1, 2}, {3, 3, 4},
                                         {4, 4, 1}, {4, 3, 2}, {5, 1, 3}, {5, 2, 4}, {6, 2, 1}, {6, 4, 3}};
    EXPECT_EQ(Shorten(plan.matches), expected);
    EXPECT_EQ(plan.matches.front().ligaGruppeId, 7);
    EXPECT_EQ(plan.matches.front().wettkampftag, QDate(2008, 10, 4));
    EXPECT_EQ(plan.matches.back().wettkampftag, QDate(2008, 11, 8));
    EXPECT_TRUE(plan.skipped.isEmpty());
    EXPECT_TRUE(plan.groupsWithoutMatches.isEmpty());
    EXPECT_TRUE(plan.secondMatches.isEmpty());
}

TEST(ScheduleGeneration, WeekdayOfRoundOrGroupAndTheShift)
{
    // Weekday 0 falls back to the group's weekday 6. A day equal to von moves to nach within the
    // same ISO week, as Friday 3 Oct becomes Monday 29 Sep. A nach of 0, or a von other than the
    // day, leaves the day as it is.
    struct Case { const char *what; int wochentag, von, nach; QDate day; };
    const Case cases[] = {
        {"round's Saturday", 7, 0, 0, QDate(2008, 10, 4)},
        {"no round weekday: the group's Friday", 0, 0, 0, QDate(2008, 10, 3)},
        {"Saturday moved to Friday", 7, 7, 6, QDate(2008, 10, 3)},
        {"Thursday moved: Saturday stays", 7, 5, 6, QDate(2008, 10, 4)},
        {"the group's Friday moved to Monday", 0, 6, 2, QDate(2008, 9, 29)},
        {"a shift without target does nothing", 7, 7, 0, QDate(2008, 10, 4)},
    };
    for (const Case &c : cases) {
        GroupInput g = GroupOfFour();
        g.size->rounds[0] = {1, 40, 2008, c.wochentag, c.von, c.nach};
        g.size->rounds[3] = {4, 40, 2008, c.wochentag, c.von, c.nach}; // the second half applies it too
        const Plan plan = Generate({g});
        ASSERT_EQ(plan.matches.size(), 12u) << c.what;
        // With two matches per round, index 0 is round 1's first match and index 6 round 4's.
        EXPECT_EQ(plan.matches[0].wettkampftag, c.day) << c.what;
        EXPECT_EQ(plan.matches[6].wettkampftag, c.day) << c.what;
    }
}

TEST(ScheduleGeneration, GroupsWithoutMatchesAreNamedWithTheReason)
{
    struct Case { const char *what; void (*change)(GroupInput &); QString reason; int skipped; };
    // Each broken group follows an intact one, whose 12 matches still come out, and it is named
    // once with its reason. Without a size or without keys no pairing is tried, so skipped stays
    // 0. In the other cases each of the 6 keys and its mirror is tried and skipped, 12 in all.
    const Case cases[] = {
        {"no group size", [](GroupInput &g) { g.size.reset(); }, QStringLiteral("keine Gruppengröße 4 in der Disziplin"), 0},
        {"no keys", [](GroupInput &g) { g.size->keys.clear(); }, QStringLiteral("keine Paarungsschlüssel für Gruppengröße 4"), 0},
        {"no round rows", [](GroupInput &g) { g.size->rounds.clear(); },
         QStringLiteral("keine Termindurchgänge für Gruppengröße 4"), 12},
        {"no team with a seed", [](GroupInput &g) { g.teams.clear(); }, QStringLiteral("keine Mannschaft mit Setznummer"), 12},
        {"seeds that no key names", [](GroupInput &g) { for (TeamSeed &t : g.teams) t.setzNr += 10; },
         QStringLiteral("Mannschaften mit den Setznummern der Paarungsschlüssel fehlen"), 12},
        {"keys of rounds that have no row", [](GroupInput &g) { for (RoundRow &r : g.size->rounds) r.durchgang += 10; },
         QStringLiteral("Termindurchgänge der Paarungsschlüssel fehlen"), 12},
    };
    for (const Case &c : cases) {
        GroupInput broken = GroupOfFour();
        broken.name = QStringLiteral("Bezirksliga B");
        c.change(broken);
        const Plan plan = Generate({GroupOfFour(), broken});
        EXPECT_EQ(plan.matches.size(), 12u) << c.what;
        EXPECT_EQ(plan.groupsWithoutMatches, QStringList{QStringLiteral("Bezirksliga B: ") + c.reason}) << c.what;
        EXPECT_EQ(plan.skipped.size(), c.skipped) << c.what;
    }
}

TEST(ScheduleGeneration, AMissingTeamSkipsOnlyItsPairings)
{
    // Removing seed 4 leaves three keys that name it (1: 1-4, 2: 4-2, 3: 3-4) plus their three
    // mirrors. These 6 are skipped and the other 6 are made.
    GroupInput g = GroupOfFour();
    g.teams.pop_back();
    const Plan plan = Generate({g});
    EXPECT_EQ(plan.matches.size(), 6u);
    EXPECT_TRUE(plan.groupsWithoutMatches.isEmpty());
    ASSERT_EQ(plan.skipped.size(), 6);
    // skipped lists the first half before the second, so index 3 is the mirror of index 0, written
    // as group name, round, then home and guest seed.
    EXPECT_EQ(plan.skipped[0], QStringLiteral("Kreisliga A, Durchgang 1: 1 - 4"));
    EXPECT_EQ(plan.skipped[3], QStringLiteral("Kreisliga A, Durchgang 4: 4 - 1"));
}

// However the keys are typed, no team plays twice in one round: a pairing that would give one
// of its teams a second match is left out and named.
TEST(ScheduleGeneration, NoTeamPlaysTwiceInOneRound)
{
    struct Case {
        const char *what;
        std::vector<PairingKey> extraKeys;
        QStringList secondMatches;
        int skipped;
    };
    // In the first case, six typed rounds give a mirror offset of 3: the mirrors of rounds 1 to 3
    // land on the typed rounds 4 to 6 and are named, and those of rounds 4 to 6 land on 7 to 9,
    // which have no row. In the second case the extra 1: 1-2 repeats seed 1, and its mirror 4: 2-1
    // meets 4: 4-1. In the third, round 2 is doubled along with its mirror round 5.
    const Case cases[] = {
        {"keys typed for all six rounds: the mirrored first half would double rounds 4 to 6",
         {{4, 4, 1}, {4, 3, 2}, {5, 1, 3}, {5, 2, 4}, {6, 2, 1}, {6, 4, 3}},
         {"Kreisliga A, Durchgang 4: 4 - 1", "Kreisliga A, Durchgang 4: 3 - 2", "Kreisliga A, Durchgang 5: 1 - 3",
          "Kreisliga A, Durchgang 5: 2 - 4", "Kreisliga A, Durchgang 6: 2 - 1", "Kreisliga A, Durchgang 6: 4 - 3"},
         6 /* rounds 7 to 9 have no round row */},
        {"a third pairing in round 1 names seed 1 again", {{1, 1, 2}},
         {"Kreisliga A, Durchgang 1: 1 - 2", "Kreisliga A, Durchgang 4: 2 - 1"}, 0},
        {"the keys of one round twice", {{2, 3, 1}, {2, 4, 2}},
         {"Kreisliga A, Durchgang 2: 3 - 1", "Kreisliga A, Durchgang 2: 4 - 2", "Kreisliga A, Durchgang 5: 1 - 3",
          "Kreisliga A, Durchgang 5: 2 - 4"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GroupInput g = GroupOfFour();
        for (const PairingKey &key : c.extraKeys)
            g.size->keys.push_back(key);
        // stable_sort orders the keys by round but keeps the typed order within a round. In the
        // second case the appended 1-2 therefore follows 1-4 and is the pairing that is refused.
        std::stable_sort(g.size->keys.begin(), g.size->keys.end(),
                         [](const PairingKey &a, const PairingKey &b) { return a.durchgangNr < b.durchgangNr; });
        const Plan plan = Generate({g});
        EXPECT_EQ(plan.secondMatches, c.secondMatches);
        EXPECT_EQ(plan.skipped.size(), c.skipped);
        EXPECT_TRUE(plan.groupsWithoutMatches.isEmpty());
        ASSERT_EQ(plan.matches.size(), 12u);
        // Each (round, team) pair may be inserted once; a failed insert means a team plays twice
        // in that round.
        std::set<std::pair<int, int>> roundAndTeam;
        for (const Match &m : plan.matches) {
            EXPECT_TRUE(roundAndTeam.insert({m.durchgangNr, m.heimMannschaftId}).second) << m.durchgangNr;
            EXPECT_TRUE(roundAndTeam.insert({m.durchgangNr, m.gastMannschaftId}).second) << m.durchgangNr;
        }
    }
}

TEST(ScheduleGeneration, HalfOfAnOddNumberOfRoundsDropsTheRemainder)
{
    GroupInput g = GroupOfFour();
    g.size->rounds.pop_back(); // five rows: the second half starts at round 1 + 2
    const Plan plan = Generate({g});
    // Round 3 of the second half falls on round 3 of the first, whose teams play already.
    EXPECT_EQ(plan.secondMatches,
              (QStringList{QStringLiteral("Kreisliga A, Durchgang 3: 4 - 1"), QStringLiteral("Kreisliga A, Durchgang 3: 3 - 2")}));
    // 6 first-half matches plus 4 mirrors: those of rounds 1 and 2 go to rounds 3 and 4, where
    // only round 3 clashes, and round 3's mirror goes to 5. Round 3's two clashes leave 10
    // matches.
    ASSERT_EQ(plan.matches.size(), 10u);
    EXPECT_EQ(plan.matches[6].durchgangNr, 4);
    EXPECT_EQ(plan.matches[9].durchgangNr, 5);
}

TEST(ScheduleGeneration, ARoundWithoutYearStopsTheWholeRun)
{
    GroupInput g = GroupOfFour();
    // One round row without a year makes Generate throw AppError rather than return a partial
    // Plan.
    g.size->rounds[1].jahr = 0;
    EXPECT_THROW(Generate({g}), AppError);
}

TEST(ScheduleGeneration, NoGroupsNoMatches)
{
    const Plan plan = Generate({});
    EXPECT_TRUE(plan.matches.empty());
    EXPECT_TRUE(plan.groupsWithoutMatches.isEmpty());
}

TEST(ScheduleGeneration, MatchDayOfWeekYearAndWeekday)
{
    // Weekday 7 is Saturday and 1 Sunday. KW 1 with year 2025 gives 30 Dec 2025 for a Tuesday but
    // 4 Jan 2025 for a Saturday, the same pair the round-dates window stores.
    struct Case { int kw, jahr, wochentag; QDate day; };
    const Case cases[] = {
        {40, 2008, 7, QDate(2008, 10, 4)},
        {40, 2008, 1, QDate(2008, 10, 5)},    // Sunday ends the ISO week
        {40, 2008, 0, NoDate()},              // no weekday: no date
        {1, 2008, 3, QDate(2008, 1, 1)},      // 1 January counts
        {1, 2015, 5, QDate(2015, 1, 1)},
        {1, 2025, 3, QDate(2025, 12, 30)},    // week 1 of 2026 taken from a December day
        {1, 2025, 7, QDate(2025, 1, 4)},
        {53, 2009, 7, QDate(2010, 1, 2)},     // the week's Saturday lies in the next year
        {53, 2027, 7, QDate(2027, 1, 2)},     // week 53 of 2026 taken from a January day
        {53, 2008, 7, NoDate()},              // 2008 has no week 53
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wettkampftag(c.kw, c.jahr, c.wochentag), c.day) << c.kw << "/" << c.jahr << "/" << c.wochentag;
    // A year of 0 throws instead of giving no date.
    EXPECT_THROW(Wettkampftag(40, 0, 7), AppError);
}

// The cases fix the order of the locks: the offline flag wins over results, and results win over
// an existing plan.
TEST(LeagueRules, StrongestLockAndWhoMayLiftIt)
{
    using LeagueRules::Lock;
    struct Case { bool offline, ergebnisse, plan; Lock lock; };
    const Case cases[] = {
        {false, false, false, Lock::None},        {false, false, true, Lock::Wettkampfplan},
        {false, true, true, Lock::Ergebnisse},    {true, true, true, Lock::Vandrello},
        {true, false, false, Lock::Vandrello},    {false, true, false, Lock::Ergebnisse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeagueRules::LockOf(c.offline, c.ergebnisse, c.plan), c.lock) << c.offline << c.ergebnisse << c.plan;
    // Lock::None has no notice; the Wettkampfplan notice is the text the round-dates window shows.
    EXPECT_TRUE(LeagueRules::LockNotice(Lock::None).isEmpty());
    EXPECT_EQ(LeagueRules::LockNotice(Lock::Wettkampfplan), QStringLiteral("Es existiert bereits ein Wettkampfplan. Vorgang nicht möglich!"));

    struct Lift { bool edit, ctrl; int prgKey; bool lifted; };
    // Among these cases only editing with Ctrl held and a program key of 0 lifts a lock.
    const Lift lifts[] = {{true, true, 0, true}, {true, true, 10, false}, {true, false, 0, false}, {false, true, 0, false}};
    for (const Lift &l : lifts)
        EXPECT_EQ(LeagueRules::LockLifted(l.edit, l.ctrl, l.prgKey), l.lifted) << l.edit << l.ctrl << l.prgKey;
}
