// Drops in the league tree: which are allowed, what they store, and that a drop is one transaction.
#include "Errors.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "LeagueTree.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>
#include <map>

using namespace LeagueTree;

namespace {

// Two leagues with groups and teams: L1 holds G11 (teams T111, T112) and G12 (team T121), L2 holds G21.
struct Keys {
    // Each node is given by league, group and team keys. Keys are filled down to the node's level
    // and the rest are 0, so G11 and G12 share league 1.
    NodeKeys L1{1, 0, 0}, L2{2, 0, 0};
    NodeKeys G11{1, 11, 0}, G12{1, 12, 0}, G21{2, 21, 0};
    NodeKeys T111{1, 11, 111}, T112{1, 11, 112}, T121{1, 12, 121};
    NodeKeys None{0, 0, 0};
};

// DropAllowed and DropAction are checked separately because they can differ. A team on its own
// group is allowed, yet its action is Nothing, and with Ctrl a group on a team is allowed with no
// action either.
TEST(LeagueTreeRules, AllowedDropsAndTheirActionsBySourceTargetAndCtrl)
{
    const Keys k;
    struct Case {
        const char *name;
        NodeKeys source, target;
        bool allowedPlain, allowedCtrl;
        Action plain, ctrl;
    };
    const Case cases[] = {
        {"league on league", k.L1, k.L2, true, true, Action::MoveLiga, Action::MoveLiga},
        {"league on itself", k.L1, k.L1, true, true, Action::MoveLiga, Action::MoveLiga},
        {"league on group", k.L1, k.G11, false, false, Action::Nothing, Action::Nothing},
        {"league on team", k.L1, k.T111, false, false, Action::Nothing, Action::Nothing},
        {"group on group of its league", k.G11, k.G12, true, true, Action::MoveGruppe, Action::MoveGruppe},
        {"group on its league", k.G11, k.L1, true, true, Action::GruppeFirst, Action::CopyGruppe},
        {"group on another league", k.G11, k.L2, false, true, Action::Nothing, Action::CopyGruppe},
        {"group on group of another league", k.G11, k.G21, false, true, Action::Nothing, Action::MoveGruppe},
        {"group on team", k.G11, k.T111, false, true, Action::Nothing, Action::Nothing},
        {"team on team of its group", k.T111, k.T112, true, true, Action::MoveMannschaft, Action::MoveMannschaft},
        {"team on team of another group", k.T111, k.T121, false, false, Action::Nothing, Action::Nothing},
        {"team on its group", k.T111, k.G11, true, true, Action::Nothing, Action::Nothing},
        {"team on another group", k.T111, k.G12, false, false, Action::Nothing, Action::Nothing},
        {"team on league", k.T111, k.L1, false, false, Action::Nothing, Action::Nothing},
        {"node without keys", k.None, k.L1, false, false, Action::Nothing, Action::Nothing},
        {"on a node without keys", k.G11, k.None, false, false, Action::Nothing, Action::Nothing},
    };
    // Each case is checked four ways: allowed and action, each without and with Ctrl.
    for (const Case &c : cases) {
        EXPECT_EQ(DropAllowed(c.source, c.target, false), c.allowedPlain) << c.name;
        EXPECT_EQ(DropAllowed(c.source, c.target, true), c.allowedCtrl) << c.name << " with Ctrl";
        EXPECT_EQ(DropAction(c.source, c.target, false), c.plain) << c.name;
        EXPECT_EQ(DropAction(c.source, c.target, true), c.ctrl) << c.name << " with Ctrl";
    }
}

// A season whose leagues A, B, C, groups a1..a3 (of A) and b1 (of B) and teams t1..t4 (of a1)
// are stored with the numbers a case gives.
class LeagueTreeDrops : public ::testing::Test
{
public:
    // Every league and group is stored with the number 1000, so among equal numbers the drop has
    // to take its order from the tree's list. Teams get seeds 1 to 4 and clubs 7001 to 7004.
    void SetUp() override
    {
        saison = data.saison();
        A = data.liga(saison, QStringLiteral("A"), 1000);
        B = data.liga(saison, QStringLiteral("B"), 1000);
        C = data.liga(saison, QStringLiteral("C"), 1000);
        a1 = data.gruppe(A, QStringLiteral("a1"), 1000);
        a2 = data.gruppe(A, QStringLiteral("a2"), 1000);
        a3 = data.gruppe(A, QStringLiteral("a3"), 1000);
        b1 = data.gruppe(B, QStringLiteral("b1"), 1000);
        for (int i = 0; i < 4; ++i)
            t[i] = data.mannschaft(a1, data.verein(7001 + i, QStringLiteral("V%1").arg(i + 1)), 1, i + 1);
        ligaNames = {{A, "A"}, {B, "B"}, {C, "C"}};
        gruppeNames = {{a1, "a1"}, {a2, "a2"}, {a3, "a3"}, {b1, "b1"}};
        teamNames = {{t[0], "t1"}, {t[1], "t2"}, {t[2], "t3"}, {t[3], "t4"}};
    }

    // "A=1 B=2 C=3": the level's rows by stored number, then key.
    QString level(const std::map<int, const char *> &names, const QString &sql, int parent = 0)
    {
        QStringList out;
        // A level without a parent key is read by season, which is how leagues() selects its rows.
        const QList<QVariantMap> rows = parent ? data.rows(sql, {parent}) : data.rows(sql, {saison});
        for (const QVariantMap &row : rows)
            out << QStringLiteral("%1=%2").arg(names.at(row.value("K").toInt())).arg(row.value("N").toInt());
        return out.join(QLatin1Char(' '));
    }
    // Rows are ordered by stored number and then by key, so equal numbers still print in a fixed
    // order.
    QString leagues() { return level(ligaNames, "SELECT LIGEN_ID AS K, REIHENFOLGE AS N FROM LIGEN WHERE SAISON_ID = :P1 ORDER BY 2, 1"); }
    QString groupsOfA() { return level(gruppeNames, "SELECT LIGAGRUPPE_ID AS K, REIHENFOLGE AS N FROM LIGENGRUPPEN WHERE LIGEN_ID = :P1 ORDER BY 2, 1", A); }
    QString seedsOfA1() { return level(teamNames, "SELECT MANNSCHAFT_ID AS K, SETZNR AS N FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 ORDER BY 2, 1", a1); }

    NodeKeys liga(int id) { return {id, 0, 0}; }
    // The group's league is read from the database, so the key stays correct for b1 as well as for
    // A's groups.
    NodeKeys gruppe(int id) { return {data.value("SELECT LIGEN_ID FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1", {id}).toInt(), id, 0}; }
    // The team's league and group are always A and a1, because SetUp stores every team in a1.
    NodeKeys team(int id) { return {A, a1, id}; }

    // gtest builds a new fixture for each test, so each test starts on a fresh database.
    FreshDatabase db;
    LeagueData data{db.connection()};
    int saison = 0, A = 0, B = 0, C = 0, a1 = 0, a2 = 0, a3 = 0, b1 = 0;
    int t[4] = {};
    std::map<int, const char *> ligaNames, gruppeNames, teamNames;
};

TEST_F(LeagueTreeDrops, AMovedLevelIsNumberedOneToNInItsNewOrder)
{
    enum Level { Leagues, Groups, Seeds };
    struct Case {
        const char *name;
        std::function<void(LeagueTreeDrops &)> numbers; // stored before the drop; none: all 1000, seeds 1..4
        std::function<DropInput(LeagueTreeDrops &)> drop;
        Action action;
        Level level;
        const char *after;
    };
    // Returns a setter that stores the three given numbers for A, B and C before the drop.
    auto setLigen = [](int a, int b, int c) {
        return [=](LeagueTreeDrops &f) {
            for (auto [id, n] : {std::pair{f.A, a}, {f.B, b}, {f.C, c}})
                f.data.exec("UPDATE LIGEN SET REIHENFOLGE = :P1 WHERE LIGEN_ID = :P2", {n, id});
        };
    };
    // Example: with all leagues at 1000 and the tree showing A, B, C, dropping C on A puts C
    // first, and the level is renumbered C=1 A=2 B=3. With numbers 1, 2, 3, dropping A on C puts A
    // after C, giving B=1 C=2 A=3.
    const Case cases[] = {
        {"equal numbers: C on A goes before A", {},
         [](auto &f) { return DropInput{f.liga(f.C), f.liga(f.A), false, {f.A, f.B, f.C}, 0}; },
         Action::MoveLiga, Leagues, "C=1 A=2 B=3"},
        {"the tree's order decides among equal numbers", {},
         [](auto &f) { return DropInput{f.liga(f.C), f.liga(f.A), false, {f.B, f.A, f.C}, 1}; },
         Action::MoveLiga, Leagues, "B=1 C=2 A=3"},
        {"A on C with a higher number goes after C", setLigen(1, 2, 3),
         [](auto &f) { return DropInput{f.liga(f.A), f.liga(f.C), false, {f.A, f.B, f.C}, 2}; },
         Action::MoveLiga, Leagues, "B=1 C=2 A=3"},
        {"C on A with a lower number goes before A", setLigen(10, 20, 30),
         [](auto &f) { return DropInput{f.liga(f.C), f.liga(f.A), true, {f.A, f.B, f.C}, 0}; },
         Action::MoveLiga, Leagues, "C=1 A=2 B=3"},
        {"a league on itself keeps its place and numbers the level", {},
         [](auto &f) { return DropInput{f.liga(f.B), f.liga(f.B), false, {f.A, f.B, f.C}, 1}; },
         Action::MoveLiga, Leagues, "A=1 B=2 C=3"},
        {"a group goes before the target group", {},
         [](auto &f) { return DropInput{f.gruppe(f.a3), f.gruppe(f.a1), false, {f.a1, f.a2, f.a3}, 0}; },
         Action::MoveGruppe, Groups, "a3=1 a1=2 a2=3"},
        {"a group dropped on the group below it stays before it", {},
         [](auto &f) { return DropInput{f.gruppe(f.a1), f.gruppe(f.a2), false, {f.a1, f.a2, f.a3}, 1}; },
         Action::MoveGruppe, Groups, "a1=1 a2=2 a3=3"},
        {"a group on its league becomes the first", {},
         [](auto &f) { return DropInput{f.gruppe(f.a3), f.liga(f.A), false, {f.a1, f.a2, f.a3}, 0}; },
         Action::GruppeFirst, Groups, "a3=1 a1=2 a2=3"},
        {"Ctrl: a group on a group of another league takes that place in its own league", {},
         [](auto &f) { return DropInput{f.gruppe(f.a3), f.gruppe(f.b1), true, {f.a1, f.a2, f.a3}, 0}; },
         Action::MoveGruppe, Groups, "a3=1 a1=2 a2=3"},
        {"Ctrl: a group on a team changes nothing", {},
         [](auto &f) { return DropInput{f.gruppe(f.a3), f.team(f.t[0]), true, {f.a1, f.a2, f.a3}, 0}; },
         Action::Nothing, Groups, "a1=1000 a2=1000 a3=1000"},
        {"the second team on the first goes before it: distinct seeds", {},
         [](auto &f) { return DropInput{f.team(f.t[1]), f.team(f.t[0]), false, {f.t[0], f.t[1], f.t[2], f.t[3]}, 0}; },
         Action::MoveMannschaft, Seeds, "t2=1 t1=2 t3=3 t4=4"},
        {"a team on a team with a higher seed goes after it", {},
         [](auto &f) { return DropInput{f.team(f.t[0]), f.team(f.t[2]), false, {f.t[0], f.t[1], f.t[2], f.t[3]}, 2}; },
         Action::MoveMannschaft, Seeds, "t2=1 t3=2 t1=3 t4=4"},
        {"hand-typed seeds are renumbered by a drop in their group",
         [](auto &f) {
             // Seeds 5, 7, 9 and 11: the drop of t4 on t1 still yields 1 to 4.
             for (int i = 0; i < 4; ++i)
                 f.data.exec("UPDATE MANNSCHAFTEN SET SETZNR = :P1 WHERE MANNSCHAFT_ID = :P2", {5 + 2 * i, f.t[i]});
         },
         [](auto &f) { return DropInput{f.team(f.t[3]), f.team(f.t[0]), false, {f.t[0], f.t[1], f.t[2], f.t[3]}, 0}; },
         Action::MoveMannschaft, Seeds, "t4=1 t1=2 t2=3 t3=4"},
        {"a team on its own group changes nothing", {},
         [](auto &f) { return DropInput{f.team(f.t[1]), f.gruppe(f.a1), false, {f.t[0], f.t[1], f.t[2], f.t[3]}, 0}; },
         Action::Nothing, Seeds, "t1=1 t2=2 t3=3 t4=4"},
        {"a drop that is not allowed changes nothing", {},
         [](auto &f) { return DropInput{f.gruppe(f.a1), f.liga(f.B), false, {f.a1, f.a2, f.a3}, 1}; },
         Action::Nothing, Groups, "a1=1000 a2=1000 a3=1000"},
    };
    for (const Case &c : cases) {
        LeagueTreeDrops &f = *this;
        // All cases share one database, so the numbers are reset before each case: leagues and
        // groups to 1000, seeds to 1..4.
        for (int id : {A, B, C})
            data.exec("UPDATE LIGEN SET REIHENFOLGE = 1000 WHERE LIGEN_ID = :P1", {id});
        data.exec("UPDATE LIGENGRUPPEN SET REIHENFOLGE = 1000");
        for (int i = 0; i < 4; ++i)
            data.exec("UPDATE MANNSCHAFTEN SET SETZNR = :P1 WHERE MANNSCHAFT_ID = :P2", {i + 1, t[i]});
        if (c.numbers)
            c.numbers(f);
        const DropResult result = Drop(db.connection(), saison, c.drop(f));
        EXPECT_EQ(result.action, c.action) << c.name;
        EXPECT_EQ(result.lock, LeagueRules::Lock::None) << c.name;
        EXPECT_FALSE(result.stale) << c.name;
        // Only the level the case moves is compared with its expected numbers. The checks below
        // confirm that the other levels kept their starting values.
        const QString after = c.level == Leagues ? leagues() : c.level == Groups ? groupsOfA() : seedsOfA1();
        EXPECT_EQ(after, QString::fromLatin1(c.after)) << c.name;
        if (c.level != Groups) {
            EXPECT_EQ(groupsOfA(), QStringLiteral("a1=1000 a2=1000 a3=1000")) << c.name << ": other levels keep theirs";
        }
        if (c.level != Leagues) {
            EXPECT_EQ(leagues(), QStringLiteral("A=1000 B=1000 C=1000")) << c.name << ": other levels keep theirs";
        }
        // Even the Ctrl drop of a3 on b1 only reorders a3 within A, so A still holds its three
        // groups.
        EXPECT_EQ(data.value("SELECT COUNT(*) FROM LIGENGRUPPEN WHERE LIGEN_ID = :P1", {A}).toInt(), 3)
            << c.name << ": a group never changes its league";
        // Drop must end its transaction whether it wrote something or not.
        EXPECT_FALSE(db.connection().inTransaction()) << c.name;
    }
}

TEST_F(LeagueTreeDrops, ACopiedGroupCarriesItsTeamsUnderANewKeyAfterTheLeaguesGroups)
{
    // b1 is stored with 7, so the copy placed after B's groups gets 8.
    data.exec("UPDATE LIGENGRUPPEN SET REIHENFOLGE = 7 WHERE LIGAGRUPPE_ID = :P1", {b1});
    // Team t4's seed 9 must survive the copy, since the copies are compared seed by seed.
    data.exec("UPDATE MANNSCHAFTEN SET SETZNR = 9 WHERE MANNSCHAFT_ID = :P1", {t[3]});
    const DropResult result = Drop(db.connection(), saison, {gruppe(a1), liga(B), true, {a1, a2, a3}, 1});
    ASSERT_EQ(result.action, Action::CopyGruppe);
    const int copy = result.newLigaGruppeId;
    EXPECT_GT(copy, 0);
    EXPECT_NE(copy, a1);
    const QVariantMap group = data.rows("SELECT LIGEN_ID, BEZEICHNUNG, REIHENFOLGE FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1",
                                        {copy}).value(0);
    EXPECT_EQ(group.value("LIGEN_ID").toInt(), B);
    EXPECT_EQ(group.value("BEZEICHNUNG").toString(), QStringLiteral("a1"));
    EXPECT_EQ(group.value("REIHENFOLGE").toInt(), 8) << "after the league's groups, as the tree shows it";
    auto teams = [this](int gruppe) {
        QStringList out;
        for (const QVariantMap &row : data.rows("SELECT M.MANNSCHAFT_ID, V.KURZNAME, M.MANNSCHAFTSNR, M.SETZNR FROM MANNSCHAFTEN M "
                                                "JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) WHERE M.LIGAGRUPPE_ID = :P1 "
                                                "ORDER BY M.SETZNR", {gruppe}))
            out << QStringLiteral("%1/%2/%3").arg(row.value("KURZNAME").toString()).arg(row.value("MANNSCHAFTSNR").toInt())
                       .arg(row.value("SETZNR").toInt());
        return out;
    };
    // Teams are compared by short name, team number and seed, not by key, because the copies are
    // new rows.
    EXPECT_EQ(teams(copy), teams(a1));
    EXPECT_EQ(teams(copy).size(), 4);
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM MANNSCHAFTEN M WHERE M.LIGAGRUPPE_ID = :P1 AND EXISTS "
                         "(SELECT 1 FROM MANNSCHAFTEN O WHERE O.LIGAGRUPPE_ID = :P2 AND O.MANNSCHAFT_ID = M.MANNSCHAFT_ID)",
                         {copy, a1}).toInt(), 0) << "the copied teams are rows of their own";
    EXPECT_EQ(groupsOfA(), QStringLiteral("a1=1000 a2=1000 a3=1000")) << "the source stays where it was";

    // Into its own league too; a group without teams is copied as well.
    const DropResult own = Drop(db.connection(), saison, {gruppe(a2), liga(A), true, {a1, a2, a3}, 0});
    ASSERT_EQ(own.action, Action::CopyGruppe);
    // A's three groups all hold 1000, so the copy into its own league gets 1001. a2 has no teams,
    // and its copy is created all the same.
    EXPECT_EQ(data.value("SELECT REIHENFOLGE FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1", {own.newLigaGruppeId}).toInt(), 1001);
    EXPECT_EQ(teams(own.newLigaGruppeId).size(), 0);
}

TEST_F(LeagueTreeDrops, ALockedSeasonRefusesEveryDropAndWritesNothing)
{
    const int ma = t[0], mb = t[1];
    const std::vector<DropInput> drops = {
        {liga(C), liga(A), false, {A, B, C}, 0},
        {gruppe(a3), gruppe(a1), false, {a1, a2, a3}, 0},
        {gruppe(a3), liga(A), false, {a1, a2, a3}, 0},
        {gruppe(a1), liga(B), true, {a1, a2, a3}, 1},
        {team(t[3]), team(t[0]), false, {t[0], t[1], t[2], t[3]}, 0},
        {team(t[3]), gruppe(a1), true, {t[0], t[1], t[2], t[3]}, 0},
    };
    // Each lock is imposed on its own. The Ergebnisse case also stores a match, yet the lock
    // reported is Ergebnisse.
    const std::pair<LeagueRules::Lock, std::function<void()>> locks[] = {
        {LeagueRules::Lock::Vandrello, [&] { data.exec("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J' WHERE SAISON_ID = :P1", {saison}); }},
        {LeagueRules::Lock::Ergebnisse, [&] { data.header(data.wettkampf(a1, 1, QDate(2025, 10, 1), ma, mb)); }},
        {LeagueRules::Lock::Wettkampfplan, [&] { data.wettkampf(a1, 1, QDate(2025, 10, 1), ma, mb); }},
    };
    const int groups = data.value("SELECT COUNT(*) FROM LIGENGRUPPEN").toInt();
    // Headers, matches and the offline flag are cleared first, so only the lock just imposed is in
    // force.
    for (const auto &[lock, impose] : locks) {
        data.exec("DELETE FROM ERGEBNISMELDUNGHEADER");
        data.exec("DELETE FROM WETTKAMPF");
        data.exec("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'N'");
        impose();
        for (const DropInput &drop : drops) {
            const DropResult result = Drop(db.connection(), saison, drop);
            EXPECT_EQ(result.lock, lock);
            EXPECT_EQ(result.action, Action::Nothing);
        }
        EXPECT_EQ(leagues(), QStringLiteral("A=1000 B=1000 C=1000"));
        EXPECT_EQ(groupsOfA(), QStringLiteral("a1=1000 a2=1000 a3=1000"));
        EXPECT_EQ(seedsOfA1(), QStringLiteral("t1=1 t2=2 t3=3 t4=4"));
        EXPECT_EQ(data.value("SELECT COUNT(*) FROM LIGENGRUPPEN").toInt(), groups) << "no copy";
    }
}

TEST_F(LeagueTreeDrops, ARowGoneSinceTheTreeWasBuiltOrARefusedUpdateWritesNothing)
{
    // The group is stored and then deleted, so its key names a row the tree could still show but
    // the database no longer has.
    const int gone = data.gruppe(A, QStringLiteral("weg"), 1000);
    data.exec("DELETE FROM LIGENGRUPPEN WHERE LIGAGRUPPE_ID = :P1", {gone});
    // The missing group is used as source, as target and as the source of a Ctrl copy. Each drop
    // reports stale, returns an empty order and writes nothing.
    for (const DropInput &drop : {DropInput{{A, gone, 0}, gruppe(a1), false, {a1, a2, gone, a3}, 0},
                                  DropInput{gruppe(a1), {A, gone, 0}, false, {a1, a2, gone, a3}, 2},
                                  DropInput{{A, gone, 0}, liga(B), true, {a1, a2, gone, a3}, 1}}) {
        const DropResult result = Drop(db.connection(), saison, drop);
        EXPECT_TRUE(result.stale);
        EXPECT_TRUE(result.order.empty());
    }
    EXPECT_EQ(groupsOfA(), QStringLiteral("a1=1000 a2=1000 a3=1000"));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM LIGENGRUPPEN WHERE LIGEN_ID = :P1", {B}).toInt(), 1);

    // A group stored after the tree was built keeps its place behind the groups shown.
    const int neu = data.gruppe(A, QStringLiteral("neu"), 1);
    // Without this entry, groupsOfA would throw on the new row's key.
    gruppeNames.emplace(neu, "neu");
    EXPECT_EQ(Drop(db.connection(), saison, {gruppe(a3), gruppe(a1), false, {a1, a2, a3}, 0}).order,
              (std::vector<int>{a3, a1, a2, neu}));
    EXPECT_EQ(groupsOfA(), QStringLiteral("a3=1 a1=2 a2=3 neu=4"));

    // The database refuses the third number: the first two are not kept either.
    db.connection().execute("CREATE EXCEPTION E_NEIN 'Nein'");
    db.connection().execute("CREATE TRIGGER T_NEIN FOR LIGEN BEFORE UPDATE AS BEGIN "
                            "IF (NEW.REIHENFOLGE = 3) THEN EXCEPTION E_NEIN; END");
    EXPECT_THROW(Drop(db.connection(), saison, {liga(C), liga(A), false, {A, B, C}, 0}), DbError);
    EXPECT_EQ(leagues(), QStringLiteral("A=1000 B=1000 C=1000"));
    EXPECT_FALSE(db.connection().inTransaction());
}

// The getters return 0 for a missing row, and the setters throw AppError instead. CopyLigenGruppe
// returns 0 when the group does not exist.
TEST_F(LeagueTreeDrops, GettersAndSettersOfTheOrderNumbers)
{
    SetLigenreihenfolge(db.connection(), B, 5);
    SetLigaGruppeReihenfolge(db.connection(), a2, 6);
    SetManschaftSetzNr(db.connection(), t[2], 7);
    EXPECT_EQ(GetLigenreihenfolge(db.connection(), B), 5);
    EXPECT_EQ(GetLigenGruppenReihenfolge(db.connection(), a2), 6);
    EXPECT_EQ(GetManschaftSetzNr(db.connection(), t[2]), 7);
    EXPECT_EQ(GetLigenreihenfolge(db.connection(), 999999), 0);
    EXPECT_THROW(SetLigenreihenfolge(db.connection(), 999999, 1), AppError);
    EXPECT_THROW(SetLigaGruppeReihenfolge(db.connection(), 999999, 1), AppError);
    EXPECT_THROW(SetManschaftSetzNr(db.connection(), 999999, 1), AppError);
    EXPECT_EQ(CopyLigenGruppe(db.connection(), 999999, A), 0) << "a group that is not stored is not copied";
}

} // namespace
