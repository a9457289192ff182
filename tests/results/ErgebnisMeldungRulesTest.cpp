// The entry rules that need no window, and the database look-ups they stand on.
#include "ErgebnisMeldungRules.h"
#include "FreshDatabase.h"
#include "LeagueData.h"
#include "Query.h"

#include <gtest/gtest.h>

using namespace ErgebnisRules;

namespace {

// Ten times the district number, traced as 7 to 70 and 12 to 120, is the prefix the user does not
// type.
TEST(ErgebnisRules, PassNumberPrefixAndRings)
{
    EXPECT_EQ(PassNrPrefix(7), 70);
    EXPECT_EQ(PassNrPrefix(12), 120);
    struct Case { double ringe; bool zentel; QString refusal; };
    // The negative check comes before the tenths check: -0.5 without tenth-ring scoring is refused
    // as negative, not as a tenth. A whole 9.0 or 378.0 passes either way.
    const Case cases[] = {{9.5, false, kOhneZentel}, {9.0, false, QString()}, {9.5, true, QString()},
                          {378.0, false, QString()}, {-1.0, true, kNegativeRinge}, {-0.5, false, kNegativeRinge}};
    for (const Case &c : cases)
        EXPECT_EQ(RingeRefusal(c.ringe, c.zentel), c.refusal) << c.ringe << " " << c.zentel;
}

TEST(ErgebnisRules, RowCarriesOnlyItsSideAndAkNeverCounts)
{
    // Only the row's own side gets a team id and the other stays null. With a second flag of J the
    // team flag posts as N even though the third is J; with N the third passes through.
    RowTeams h = RowPostValues(QStringLiteral("H"), QStringLiteral("J"), QStringLiteral("J"), 11, 22);
    EXPECT_EQ(h.mw, QStringLiteral("N"));
    EXPECT_EQ(h.heimMannschaftId.toInt(), 11);
    EXPECT_TRUE(h.gastMannschaftId.isNull());
    RowTeams g = RowPostValues(QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("J"), 11, 22);
    EXPECT_EQ(g.mw, QStringLiteral("J"));
    EXPECT_TRUE(g.heimMannschaftId.isNull());
    EXPECT_EQ(g.gastMannschaftId.toInt(), 22);
}

TEST(ErgebnisRules, HeaderResultColumnsClearTheMarkGeprueftAloneDoesNot)
{
    QVariantMap read{{QStringLiteral("HEIM_RINGE"), 380.0}, {QStringLiteral("GEPRUEFT"), QStringLiteral("J")},
                     {QStringLiteral("HEIM_STRAFPUNKTETEXT"), QVariant()}};
    QVariantMap onlyMark = read;
    onlyMark[QStringLiteral("GEPRUEFT")] = QStringLiteral("N");
    // GEPRUEFT is left out of the compared columns, so toggling the verified mark alone never
    // counts as a result change.
    EXPECT_FALSE(HeaderResultChanged(read, onlyMark));
    // Each listed result column set to "2" must count as changed, including columns that the read
    // map does not hold at all.
    for (const QString &c : HeaderResultColumns()) {
        QVariantMap now = read;
        now[c] = QStringLiteral("2");
        EXPECT_TRUE(HeaderResultChanged(read, now)) << c.toStdString();
    }
    QVariantMap typed = read;
    typed[QStringLiteral("HEIM_STRAFPUNKTE")] = qlonglong(1);
    QVariantMap zero = read;
    zero[QStringLiteral("HEIM_STRAFPUNKTE")] = 0;
    // An int 0 and a qlonglong 1 differ, so values of different integer types are still compared
    // by their number.
    EXPECT_TRUE(HeaderResultChanged(zero, typed));
    QVariantMap emptyText = read;
    emptyText[QStringLiteral("HEIM_STRAFPUNKTETEXT")] = QString();
    EXPECT_FALSE(HeaderResultChanged(read, emptyText)) << "null and empty are the same text";
}

TEST(ErgebnisRules, ProtectionMatrix)
{
    struct Case { int round; bool st, unlocked, further; bool stRo, passRo, aendRo; QString del; };
    // In round 3 a regular shooter's row locks ST, pass number and change reason, and the unlock
    // flag frees all three. In round 1 the pass number locks only once further reports exist.
    // Deleting a regular shooter is refused in round 3, and in round 1 only with further reports.
    const Case cases[] = {
        {3, true, false, false, true, true, true, kStammNichtLoeschen},
        {3, false, false, false, true, false, true, QString()},
        {1, true, false, false, false, false, true, QString()},
        {1, true, false, true, false, true, true, kStammNichtLoeschenRunde1},
        {1, false, false, true, false, false, true, QString()},
        {3, true, true, false, false, false, false, kStammNichtLoeschen}, // Ctrl never unlocks deleting
        {1, true, true, true, false, false, false, kStammNichtLoeschenRunde1},
    };
    for (const Case &c : cases) {
        const RowProtection p = EditProtection(c.round, c.st, c.unlocked, c.further);
        EXPECT_EQ(p.stReadOnly, c.stRo) << c.round << c.st << c.unlocked << c.further;
        EXPECT_EQ(p.passNrReadOnly, c.passRo) << c.round << c.st << c.unlocked << c.further;
        EXPECT_EQ(p.aenderungReadOnly, c.aendRo) << c.round << c.st << c.unlocked << c.further;
        EXPECT_EQ(DeleteRefusal(c.round, c.st, c.further), c.del) << c.round << c.st << c.further;
    }
    // New rows after round 1 have their ST flag locked, but the pass number stays open for typing.
    EXPECT_TRUE(NewRowProtection(3).stReadOnly);
    EXPECT_FALSE(NewRowProtection(1).stReadOnly);
    EXPECT_FALSE(NewRowProtection(3).passNrReadOnly);
}

TEST(ErgebnisRules, ColouringOnlyInTheSecondHalfForRegularShooters)
{
    // 6 teams: 10 rounds; coloured from round 6 on.
    for (int round = 1; round <= 5; ++round)
        EXPECT_FALSE(CountColoured(true, true, round, 6)) << round;
    // Both flags must be true; clearing either one leaves round 6 uncoloured.
    EXPECT_TRUE(CountColoured(true, true, 6, 6));
    EXPECT_FALSE(CountColoured(false, true, 6, 6));
    EXPECT_FALSE(CountColoured(true, false, 6, 6));
    // A first count above the second gives red, equal counts give green, and two zeros give no
    // colour.
    EXPECT_EQ(ColourOf(3, 2), CountColour::Red);
    EXPECT_EQ(ColourOf(3, 3), CountColour::Green);
    EXPECT_EQ(ColourOf(0, 0), CountColour::None);
}

TEST(ErgebnisRules, PrefillChoice)
{
    // Pass 1 comes twice, pass 3 has its second flag N, and pass 4 has its third flag N.
    const std::vector<ActiveSchuetze> returned = {
        {1, "N", "J", "J", 7001}, {2, "N", "J", "J", 7002}, {1, "N", "J", "J", 7001}, {3, "N", "N", "J", 7003},
        {4, "N", "J", "N", 7004}};
    auto ids = [](const std::vector<ActiveSchuetze> &rows) {
        std::vector<int> v;
        for (const auto &r : rows)
            v.push_back(r.passId);
        return v;
    };
    // With the flag set, pass 3 drops out, the repeated pass 1 is kept once, and pass 4 stays.
    // Clearing the flag keeps 3 as well, and an excluded id such as 2 removes that pass. The order
    // of first appearance is kept.
    EXPECT_EQ(ids(PrefillRows(returned, true, {})), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(ids(PrefillRows(returned, false, {})), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(PrefillRows(returned, false, {2})), (std::vector<int>{1, 3, 4}));
}

class ErgebnisRulesDb : public ::testing::Test
{
protected:
    // Each test gets its own fresh database, so ids and reports never leak between tests.
    FreshDatabase db;
};

TEST_F(ErgebnisRulesDb, ExistingReportByMatchKeyAndMissingReportsWithNotExists)
{
    Connection &c = db.connection();
    LeagueData d(c);
    const int saison = d.saison();
    const int liga = d.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = d.gruppe(liga, QStringLiteral("Gruppe A"), 1);
    const int a = d.mannschaft(gruppe, d.verein(7001, QStringLiteral("Adler")), 1);
    const int b = d.mannschaft(gruppe, d.verein(7002, QStringLiteral("Biber")), 1);
    const int w1 = d.wettkampf(gruppe, 1, QDate(2025, 10, 4), a, b);
    const int w2 = d.wettkampf(gruppe, 2, QDate(2025, 10, 11), b, a);
    // ExistingReport gives 0 while the match has no header and the header's id once it has one.
    EXPECT_EQ(ExistingReport(c, saison, w1), 0);
    const int h1 = d.header(w1);
    EXPECT_EQ(ExistingReport(c, saison, w1), h1);
    EXPECT_THROW(d.header(w1), std::exception) << "the unique match key backs the guard";

    auto missing = [&](const QDate &day) {
        Query q(c, FehlendeErgebnismeldungenSql());
        q.setParam(QStringLiteral("SaisonID"), saison);
        q.setParam(QStringLiteral("wettkampftag"), day);
        q.open();
        QList<int> rounds;
        while (q.next())
            rounds << q.value(0).toInt();
        return rounds;
    };
    EXPECT_EQ(missing(QDate(2025, 10, 1)), QList<int>{});
    // On 1 October no match is due yet; by 11 October round 1 already has its header, so only
    // round 2 is listed.
    EXPECT_EQ(missing(QDate(2025, 10, 11)), QList<int>{2});
    // A header whose match key is empty must not empty the list (NOT IN would).
    d.exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET WETTKAMPF_ID = NULL WHERE ERGEBNISHEADER_ID = :P1"), {h1});
    // With the header's match id nulled, round 1 counts as missing again next to round 2.
    EXPECT_EQ(missing(QDate(2025, 10, 11)), (QList<int>{1, 2}));
    (void)w2;
}

} // namespace
