// The transfer of pool pairings into the result reports, on a real database: which report the
// takeover rule takes, what the result report holds, and what a refused or failing pairing
// leaves behind.
#include "PoolTransfer.h"

#include "PoolData.h"

#include "FreshDatabase.h"
#include "LeagueData.h"
#include "MldImport.h"
#include "TempHome.h"
#include "TextFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QList<PoolLine> kLines = {
    {'H', 70001, 385.5},
    {'H', 70002, 380},
    {'G', 70011, 379.5},
    {'G', 70012, 370, "J", "N", "N"},
};
// The guest club saw one ring less for a home shooter.
const QList<PoolLine> kOtherLines = {kLines[0], {'H', 70002, 379}, kLines[2], kLines[3]};

// Each test gets a season with one league, two groups and the clubs 7001 and 7002. In group A,
// nord1 plays at home against sued1 in round 1 (w1) and round 2 (w2). The group-B teams exist only
// so that a shooter can be regular in another group. The transfer always runs for `saison`.
class PoolTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saison = data.saison(QStringLiteral("RWK 2025/26"), 2026);
        liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        gruppe = data.gruppe(liga, QStringLiteral("Gruppe A"), 1);
        gruppeB = data.gruppe(liga, QStringLiteral("Gruppe B"), 2);
        const int nord = data.verein(7001, QStringLiteral("SV Nord"));
        const int sued = data.verein(7002, QStringLiteral("SV Süd"));
        // passes maps each pass number to the id the database gave it. Result rows are checked
        // against these ids. 70001–70003 belong to club 7001 and 70011–70012 to club 7002.
        for (int passNr : {70001, 70002, 70003})
            passes[passNr] = data.pass(passNr, nord);
        for (int passNr : {70011, 70012})
            passes[passNr] = data.pass(passNr, sued);
        nord1 = data.mannschaft(gruppe, nord, 1, 1);
        sued1 = data.mannschaft(gruppe, sued, 1, 2);
        // nordB and suedB are only used to build a group-B round-1 match. In it, 70003 is regular
        // outside group A.
        nordB = data.mannschaft(gruppeB, nord, 2, 1);
        suedB = data.mannschaft(gruppeB, sued, 2, 2);
        // Both matches have nord1 at home. Result rows of home shooters must therefore carry
        // nord1, and rows of guest shooters sued1.
        w1 = data.wettkampf(gruppe, 1, QDate(2025, 10, 3), nord1, sued1);
        w2 = data.wettkampf(gruppe, 2, QDate(2025, 10, 10), nord1, sued1);
    }

    // heim and gast build a report of club 7001 as type 'H' and of club 7002 as type 'G'. Without
    // `lines` both hold kLines, so by default the two reports of a match agree.
    PoolReport heim(int w, const QList<PoolLine> &lines = kLines) { return MakePoolReport(w, 7001, 'H', lines); }
    PoolReport gast(int w, const QList<PoolLine> &lines = kLines) { return MakePoolReport(w, 7002, 'G', lines); }
    // r is taken by value, so the caller's report keeps its own release flag. Only the returned
    // copy is released.
    PoolReport released(PoolReport r)
    {
        r.released = true;
        return r;
    }

    // The protocol callback appends in call order, so tests can compare the whole list of refusal
    // lines. The return value is what tests compare against the number of pairings taken over.
    int transfer(const PoolFilter &filter = {})
    {
        PoolTransfer t(db.connection(), saison, filter);
        t.setProtocol([this](const QString &line) { protocol.append(line); });
        return t.MeldungenUebertragen();
    }

    // The argument is spliced after "SELECT COUNT(*) FROM ", so it can be a bare table or a table
    // with a WHERE clause. For example, count("IMPORTMLDHEADER WHERE EXPORTFEHLER IS NOT NULL")
    // counts refused pool reports.
    int count(const QString &sql, const QVariantList &params = {})
    {
        return data.value(QStringLiteral("SELECT COUNT(*) FROM ") + sql, params).toInt();
    }
    // The column name is put into the SQL text with arg() because names cannot be bound; only the
    // match id is a parameter. Tests read an invalid result as "no result header for this match".
    QVariant resultOf(int w, const QString &column)
    {
        return data.value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1").arg(column), {w});
    }
    // Returns the reason stored on a pool header. Tests expect null for a report that was not the
    // chosen one or was never refused.
    QVariant exportFehler(int importHeaderId)
    {
        return data.value("SELECT EXPORTFEHLER FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1", {importHeaderId});
    }

    FreshDatabase db;
    // data is declared after db and members are built in declaration order, so db.connection()
    // already exists when data is constructed.
    LeagueData data{db.connection()};
    // All ids stay 0 until SetUp fills them from the rows it creates.
    int saison = 0, liga = 0, gruppe = 0, gruppeB = 0, nord1 = 0, sued1 = 0, nordB = 0, suedB = 0, w1 = 0, w2 = 0;
    QMap<int, int> passes;
    QStringList protocol;
};

// ---------------------------------------------------------------- the takeover rule

TEST_F(PoolTransferTest, TakeoverRuleChoosesTheReportAndTheMethod)
{
    // Agree gives both sides kLines. Differ gives the guest kOtherLines. NoGuestLines gives both
    // sides only the first two, home-only, lines of kLines.
    enum class Lines { Agree, Differ, NoGuestLines };
    // One side's report settings. A Case holds them in std::optional, where nullopt means that
    // side sent no report at all.
    struct Report {
        bool released = false;
        const char *bemerkung = "";
    };
    struct Case {
        const char *name;
        std::optional<Report> h, g;
        Lines lines;
        char taken; // 0: stays in the pool
        // methode is the expected ERFASSUNGSMETHODE. In the table, 2 appears only for agreeing
        // pairs taken from home, 3 for a home report taken alone or against a differing guest, and
        // 4 for a guest report.
        int methode;
    };
    const Report frei{true}, offen{false}, offenMitBemerkung{false, "Scheibe 3 defekt"},
        freiMitBemerkung{true, "Scheibe 3 defekt"};
    // Reading the rows shows three rules. A remark blocks an agreeing pair unless the other side
    // is released. With no guest lines the reports do not count as agreeing. When the reports
    // differ, only the released side can go over.
    const Case cases[] = {
        {"agreeing, nothing released", offen, offen, Lines::Agree, 'H', 2},
        {"agreeing, guest released: still the home report", offen, frei, Lines::Agree, 'H', 2},
        {"agreeing, home remark, nothing released", offenMitBemerkung, offen, Lines::Agree, 0, 0},
        {"agreeing, guest remark, nothing released", offen, offenMitBemerkung, Lines::Agree, 0, 0},
        {"agreeing, home remark, guest released", offenMitBemerkung, frei, Lines::Agree, 'H', 2},
        {"agreeing, guest remark, home released", frei, offenMitBemerkung, Lines::Agree, 'H', 2},
        {"only home, released", frei, std::nullopt, Lines::Agree, 'H', 3},
        {"only home, released, with remark", freiMitBemerkung, std::nullopt, Lines::Agree, 'H', 3},
        {"only home, not released", offen, std::nullopt, Lines::Agree, 0, 0},
        {"only guest, released", std::nullopt, frei, Lines::Agree, 'G', 4},
        {"only guest, released, with remark", std::nullopt, freiMitBemerkung, Lines::Agree, 'G', 4},
        {"only guest, not released", std::nullopt, offen, Lines::Agree, 0, 0},
        {"differing, home released", frei, offen, Lines::Differ, 'H', 3},
        {"differing, guest released", offen, frei, Lines::Differ, 'G', 4},
        {"differing, nothing released", offen, offen, Lines::Differ, 0, 0},
        {"no guest lines anywhere, nothing released", offen, offen, Lines::NoGuestLines, 0, 0},
        {"no guest lines anywhere, guest released", offen, frei, Lines::NoGuestLines, 'G', 4},
    };
    // Both tables are emptied per case, so no earlier case's pool or result can refuse or feed the
    // next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        data.exec("DELETE FROM IMPORTMLDHEADER");
        data.exec("DELETE FROM ERGEBNISMELDUNGHEADER");
        const QList<PoolLine> heimLines = c.lines == Lines::NoGuestLines ? kLines.mid(0, 2) : kLines;
        const QList<PoolLine> gastLines = c.lines == Lines::Differ ? kOtherLines : heimLines;
        // Both reports are built each time, but a side whose optional is empty is skipped. The
        // pool then holds one or two headers.
        for (const auto &[report, r] : {std::pair{c.h, heim(w1, heimLines)}, std::pair{c.g, gast(w1, gastLines)}}) {
            if (!report)
                continue;
            // The structured binding refers to a const pair, so the report is copied before the
            // case's release flag and remark are set.
            PoolReport pr = r;
            pr.released = report->released;
            pr.bemerkung = QString::fromUtf8(report->bemerkung);
            InsertPoolReport(data, pr);
        }
        // Remembered so that an untaken case can prove the pool kept every report it had.
        const int pool = count("IMPORTMLDHEADER");

        EXPECT_EQ(transfer(), c.taken ? 1 : 0);
        // A pairing left waiting is not a refusal: it gets no result header and no EXPORTFEHLER,
        // and the pool stays as it was.
        if (!c.taken) {
            EXPECT_EQ(count("ERGEBNISMELDUNGHEADER"), 0);
            EXPECT_EQ(count("IMPORTMLDHEADER"), pool);
            EXPECT_EQ(count("IMPORTMLDHEADER WHERE EXPORTFEHLER IS NOT NULL"), 0);
            continue;
        }
        EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), c.methode);
        // The home team's rings tell which report went over where the two differ.
        const double heimRinge = c.lines == Lines::Differ && c.taken == 'G' ? 764.5 : 765.5;
        EXPECT_DOUBLE_EQ(resultOf(w1, "HEIM_RINGE").toDouble(), heimRinge);
        // One result row per line of the taken report: 2 for the home-only lines, 4 otherwise.
        EXPECT_EQ(count("ERGEBNISMELDUNG"), c.lines == Lines::NoGuestLines ? 2 : 4);
        // A takeover removes both pool reports of the match and their lines, including the report
        // that was not chosen.
        EXPECT_EQ(count("IMPORTMLDHEADER"), 0);
        EXPECT_EQ(count("IMPORTMELDUNG"), 0);
    }
}

// ---------------------------------------------------------------- what goes over

TEST_F(PoolTransferTest, AgreeingPairGoesOverWithRegularShootersOfRoundOne)
{
    // Round 1 of group A entered by hand: Huber regular, Maier not, Schulz regular. Round 1 of
    // group B: 70003 regular there.
    const int r1 = data.header(w1);
    // The flag after the rings is what the later rows read back as ST. Here it says 70001 and
    // 70011 were regular in round 1 and 70002 was not.
    data.start(r1, passes[70001], 'H', 380, "N", "J", "J");
    data.start(r1, passes[70002], 'H', 370, "N", "N", "J");
    data.start(r1, passes[70011], 'G', 375, "N", "J", "J");
    const int rb = data.header(data.wettkampf(gruppeB, 1, QDate(2025, 10, 3), nordB, suedB));
    data.start(rb, passes[70003], 'H', 360, "N", "J", "J");

    // In the expected rows, ST comes from round 1 of group A, not from the file. 70001 becomes J,
    // and 70002 and 70003 become N. The out-of-competition 70012 ends with ST and MW both N.
    const QList<PoolLine> lines = {
        {'H', 70001, 385.5, "N", "N", "J"}, // regular in round 1 although the file says no
        {'H', 70002, 380, "N", "J", "J"},   // not regular in round 1
        {'H', 70003, 370, "N", "J", "J"},   // regular only in another group
        {'G', 70011, 379.5, "N", "N", "J"},
        {'G', 70012, 370, "J", "J", "J"}, // out of competition never counts
    };
    // The guest sends the same lines in reverse order. The pair still counts as agreeing (method
    // 2), so line order plays no part in the comparison.
    PoolReport h = heim(w2, lines), g = gast(w2, QList<PoolLine>(lines.rbegin(), lines.rend()));
    // The report's day becomes WETTKAMPFTAG. Round 2 is what makes the round-1 lookup of regular
    // shooters apply.
    h.tag = g.tag = QDateTime(QDate(2025, 10, 10), QTime(19, 30));
    h.durchgang = g.durchgang = 2;
    InsertPoolReport(data, h);
    InsertPoolReport(data, g);

    EXPECT_EQ(transfer(), 1);
    EXPECT_TRUE(protocol.isEmpty());
    const QList<QVariantMap> headers = data.rows(
        "SELECT * FROM ERGEBNISMELDUNGHEADER WHERE WETTKAMPF_ID = :P1", {w2});
    ASSERT_EQ(headers.size(), 1);
    const QVariantMap &eh = headers[0];
    EXPECT_EQ(eh["ERFASSUNGSMETHODE"].toInt(), 2);
    EXPECT_EQ(eh["GEPRUEFT"].toString(), "N");
    EXPECT_EQ(eh["SAISON_ID"].toInt(), saison);
    EXPECT_EQ(eh["LIGEN_ID"].toInt(), liga);
    EXPECT_EQ(eh["LIGAGRUPPE_ID"].toInt(), gruppe);
    EXPECT_EQ(eh["HEIM_MANNSCHAFT_ID"].toInt(), nord1);
    EXPECT_EQ(eh["GAST_MANNSCHAFT_ID"].toInt(), sued1);
    EXPECT_EQ(eh["WETTKAMPFTAG"].toDate(), QDate(2025, 10, 10));
    EXPECT_EQ(eh["HEIM_NICHTANGETRETTEN"].toString(), "N");
    // All three home rows count: 385.5 + 380 + 370 = 1135.5. On the guest side only 70011 counts,
    // giving 379.5. The higher home total gives 2:0 points.
    EXPECT_DOUBLE_EQ(eh["HEIM_RINGE"].toDouble(), 1135.5);
    EXPECT_DOUBLE_EQ(eh["GAST_RINGE"].toDouble(), 379.5);
    EXPECT_EQ(eh["HEIM_PUNKTE"].toInt(), 2);
    EXPECT_EQ(eh["GAST_PUNKTE"].toInt(), 0);

    // Ordered by row id, the rows follow the taken home report's line order, not the guest's
    // reversed one.
    const QList<QVariantMap> rows = data.rows(
        "SELECT TEMP_PASSNR, PASS_ID, ERGEBNISTYP, RINGE, AK, ST, MW, HEIM_MANNSCHAFT_ID, GAST_MANNSCHAFT_ID, GEAENDERT "
        "FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :P1 ORDER BY ERGEBNISMELDUNG_ID",
        {eh["ERGEBNISHEADER_ID"]});
    struct Row {
        int passNr;
        const char *typ, *ak, *st, *mw;
        double ringe;
    };
    const Row expected[] = {
        {70001, "H", "N", "J", "J", 385.5}, {70002, "H", "N", "N", "J", 380}, {70003, "H", "N", "N", "J", 370},
        {70011, "G", "N", "J", "J", 379.5}, {70012, "G", "J", "N", "N", 370},
    };
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].passNr);
        const QVariantMap &r = rows[i];
        const bool home = QString(expected[i].typ) == "H";
        EXPECT_EQ(r["TEMP_PASSNR"].toInt(), expected[i].passNr);
        EXPECT_EQ(r["PASS_ID"].toInt(), passes[expected[i].passNr]);
        EXPECT_EQ(r["ERGEBNISTYP"].toString(), expected[i].typ);
        EXPECT_DOUBLE_EQ(r["RINGE"].toDouble(), expected[i].ringe);
        EXPECT_EQ(r["AK"].toString() + r["ST"].toString() + r["MW"].toString(),
                  QString(expected[i].ak) + expected[i].st + expected[i].mw);
        // A home row carries only the home team and a guest row only the guest team. Null is
        // mapped to 0 so both cases compare as integers.
        EXPECT_EQ(r["HEIM_MANNSCHAFT_ID"].isNull() ? 0 : r["HEIM_MANNSCHAFT_ID"].toInt(), home ? nord1 : 0);
        EXPECT_EQ(r["GAST_MANNSCHAFT_ID"].isNull() ? 0 : r["GAST_MANNSCHAFT_ID"].toInt(), home ? 0 : sued1);
        EXPECT_EQ(r["GEAENDERT"].toString(), "N");
    }
    EXPECT_EQ(count("IMPORTMLDHEADER"), 0);
    EXPECT_EQ(count("IMPORTMELDUNG"), 0);
}

TEST_F(PoolTransferTest, RoundOneKeepsTheReportedRegularShooters)
{
    // A released lone home report for round 1. The reported ST values N and J must come back
    // unchanged, ordered by pass number.
    InsertPoolReport(data, released(heim(w1, {{'H', 70001, 380, "N", "N", "J"}, {'H', 70002, 380, "N", "J", "J"}})));
    EXPECT_EQ(transfer(), 1);
    const QList<QVariantMap> rows = data.rows("SELECT ST FROM ERGEBNISMELDUNG ORDER BY TEMP_PASSNR");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["ST"].toString() + rows[1]["ST"].toString(), "NJ");
}

TEST_F(PoolTransferTest, RoundOneTransferredInTheSameRunDecidesTheRegularShootersOfLaterRounds)
{
    // Arrived in this order: round 2 before anything of round 1, then round 1, then round 3.
    // The first round-1 row of a pass decides, also the row taken over a moment before.
    const int w3 = data.wettkampf(gruppe, 3, QDate(2025, 10, 17), nord1, sued1);
    auto report = [&](int w, int durchgang, const QList<PoolLine> &lines) {
        PoolReport r = released(heim(w, lines));
        r.durchgang = durchgang;
        InsertPoolReport(data, r);
    };
    // Inserted before round 1, so it is processed while no round-1 result exists for these passes.
    report(w2, 2, {{'H', 70001, 380, "N", "J", "J"}, {'H', 70002, 375, "N", "J", "J"}});
    // 70001 appears twice in round 1. The home row (J) comes before the guest row (N), and the
    // home row is the one that decides for round 3.
    report(w1, 1, {{'H', 70001, 381, "N", "J", "J"}, {'H', 70002, 376, "N", "N", "J"}, {'G', 70001, 300, "N", "N", "N"}});
    report(w3, 3, {{'H', 70001, 382, "N", "N", "J"}, {'H', 70002, 377, "N", "J", "J"}, {'H', 70003, 370, "N", "J", "J"}});

    // All three lone home reports are released, so each goes over in the order it arrived.
    EXPECT_EQ(transfer(), 3);
    // Joins a match's ST values in row order. For example, "JNN" means the first row is regular
    // and the next two are not.
    auto st = [&](int w) {
        QString s;
        for (const QVariantMap &row : data.rows("SELECT E.ST FROM ERGEBNISMELDUNG E JOIN ERGEBNISMELDUNGHEADER H "
                                                "ON (H.ERGEBNISHEADER_ID = E.ERGEBNISHEADER_ID) WHERE H.WETTKAMPF_ID = :P1 "
                                                "ORDER BY E.ERGEBNISMELDUNG_ID",
                                                {w}))
            s += row["ST"].toString();
        return s;
    };
    EXPECT_EQ(st(w2), "NN") << "round 1 was not in the results yet";
    EXPECT_EQ(st(w1), "JNN") << "round 1 keeps what was reported";
    // 70001 takes J from its first round-1 row. 70002 takes N, as reported in round 1. 70003 has
    // no round-1 row and gets N.
    EXPECT_EQ(st(w3), "JNN") << "Huber's first round-1 row says regular, Maier's not, 70003 did not shoot";
}

TEST_F(PoolTransferTest, MatchPointsComeFromTheReportsRings)
{
    struct Case {
        const char *name;
        QList<PoolLine> lines;
        int heimPunkte, gastPunkte;
    };
    // Each case is a released lone home report, so every pairing goes over with method 3. Points
    // come from the two ring totals: 1:1 when equal (also 0 against 0 with no shooter), otherwise
    // 2:0 for the higher side.
    const Case cases[] = {
        {"equal rings", {{'H', 70001, 380}, {'G', 70011, 380}}, 1, 1},
        {"home ahead", {{'H', 70001, 380}, {'G', 70011, 375}}, 2, 0},
        {"guest ahead", {{'H', 70001, 375}, {'G', 70011, 380}}, 0, 2},
        {"no shooter at all", {}, 1, 1},
        // The result arithmetic takes over from the rows: nobody counts, nobody scores.
        {"no shooter counts", {{'H', 70001, 380, "N", "J", "N"}, {'G', 70011, 370, "N", "J", "N"}}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the result header is cleared. The pool report of the previous case was removed by
        // its own takeover.
        data.exec("DELETE FROM ERGEBNISMELDUNGHEADER");
        InsertPoolReport(data, released(heim(w1, c.lines)));
        EXPECT_EQ(transfer(), 1);
        EXPECT_EQ(resultOf(w1, "HEIM_PUNKTE").toInt(), c.heimPunkte);
        EXPECT_EQ(resultOf(w1, "GAST_PUNKTE").toInt(), c.gastPunkte);
        EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), 3);
    }
}

// ---------------------------------------------------------------- refusals and failures

TEST_F(PoolTransferTest, AnExistingReportIsNeverOverwritten)
{
    // A result already entered by hand for w1: one home row of 300 rings, read back as
    // ERFASSUNGSMETHODE 1.
    const int typed = data.header(w1);
    data.start(typed, passes[70001], 'H', 300);
    // The pair differs and only the guest is released, so the guest report is the one chosen and
    // refused.
    const int h = InsertPoolReport(data, heim(w1));
    const int g = InsertPoolReport(data, released(gast(w1, kOtherLines)));

    EXPECT_EQ(transfer(), 0);
    // The released guest report is the chosen one and carries the reason.
    EXPECT_EQ(exportFehler(g).toString(), "Ergebnismeldung existiert bereits.");
    EXPECT_TRUE(exportFehler(h).isNull());
    EXPECT_EQ(protocol, QStringList{QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: "
                                                   "Ergebnismeldung existiert bereits.")
                                        .arg(w1)});
    // The hand-entered result is untouched. The pool keeps both reports with their 4 + 4 lines.
    EXPECT_EQ(count("ERGEBNISMELDUNGHEADER"), 1);
    EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), 1);
    EXPECT_DOUBLE_EQ(resultOf(w1, "HEIM_RINGE").toDouble(), 300);
    EXPECT_EQ(count("ERGEBNISMELDUNG"), 1);
    EXPECT_EQ(count("IMPORTMLDHEADER"), 2);
    EXPECT_EQ(count("IMPORTMELDUNG"), 8);

    // The next run says it again.
    data.exec("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = NULL");
    EXPECT_EQ(transfer(), 0);
    EXPECT_EQ(exportFehler(g).toString(), "Ergebnismeldung existiert bereits.");

    // Deleted by hand in the result entry: now it goes over.
    data.exec("DELETE FROM ERGEBNISMELDUNGHEADER");
    EXPECT_EQ(transfer(), 1);
    EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), 4);
}

TEST_F(PoolTransferTest, AFailingPairingStaysWholeAndTheNextGoesThrough)
{
    // Rings the database refuses, in a row after the header and the first rows.
    data.exec("ALTER TABLE ERGEBNISMELDUNG ADD CONSTRAINT CHK_TEST_RINGE CHECK (RINGE <= 1000)");
    const QList<PoolLine> refused = {kLines[0], kLines[1], kLines[2], {'G', 70012, 1001}};
    const int h1 = InsertPoolReport(data, heim(w1, refused));
    const int g1 = InsertPoolReport(data, gast(w1, refused));
    InsertPoolReport(data, heim(w2));
    InsertPoolReport(data, gast(w2));

    EXPECT_EQ(transfer(), 1);
    // No header is left for w1, so the writes of the failed pairing were undone as a whole.
    EXPECT_FALSE(resultOf(w1, "ERGEBNISHEADER_ID").isValid());
    // 70001 shoots in both matches, so a single row proves none of w1's earlier rows survived.
    EXPECT_EQ(count("ERGEBNISMELDUNG WHERE TEMP_PASSNR = 70001"), 1); // only w2's
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w1}), 2);
    EXPECT_EQ(count("IMPORTMELDUNG WHERE IMPORTHEADER_ID IN (:P1, :P2)", {h1, g1}), 8);
    // The three flag columns of the guest report, concatenated. The failed pairing leaves them as
    // "JJJ"; the import test shows "NNN" for a lone report.
    EXPECT_EQ(data.value("SELECT HEADEREQUEL || HEIMEQUEL || GASTEQUEL FROM IMPORTMLDHEADER WHERE IMPORTHEADER_ID = :P1",
                         {g1})
                  .toString(),
              "JJJ");
    // The reason carries the database's own error text, which names the constraint.
    const QString reason = exportFehler(h1).toString();
    EXPECT_TRUE(reason.startsWith("Die Übertragung ist fehlgeschlagen: ")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("CHK_TEST_RINGE")) << reason.toStdString();
    ASSERT_EQ(protocol.size(), 1);
    EXPECT_EQ(protocol[0], QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: %2").arg(w1).arg(reason));

    // The failure of w1 does not stop the run: the agreeing, unreleased pair of w2 goes over with
    // method 2.
    EXPECT_EQ(resultOf(w2, "ERFASSUNGSMETHODE").toInt(), 2);
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w2}), 0);
}

TEST_F(PoolTransferTest, APassGoneSinceTheImportRefusesItsPairing)
{
    // An agreeing pair, so the home report is chosen. Both reports name 70002.
    const int h1 = InsertPoolReport(data, heim(w1));
    InsertPoolReport(data, gast(w1));
    // This report names only 70001, so the deleted pass does not affect it.
    InsertPoolReport(data, released(heim(w2, {{'H', 70001, 380}})));
    // The pass disappears after the reports entered the pool, so the check happens at transfer
    // time.
    data.exec("DELETE FROM PASS WHERE PASSNR = 70002");

    EXPECT_EQ(transfer(), 1);
    EXPECT_FALSE(resultOf(w1, "ERGEBNISHEADER_ID").isValid());
    EXPECT_EQ(exportFehler(h1).toString(), "Die PassNr 70002 existiert nicht.");
    EXPECT_EQ(protocol, QStringList{QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: "
                                                   "Die PassNr 70002 existiert nicht.")
                                        .arg(w1)});
    // The refused pairing keeps both its reports in the pool.
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w1}), 2);
    EXPECT_EQ(resultOf(w2, "ERFASSUNGSMETHODE").toInt(), 3);
}

// ---------------------------------------------------------------- the pool list

TEST_F(PoolTransferTest, OnlyWhatThePoolListShowsIsConsidered)
{
    const int nextSeason = data.saison(QStringLiteral("RWK 2026/27"), 2027);
    const int g = data.gruppe(data.liga(nextSeason, QStringLiteral("Kreisliga"), 1), QStringLiteral("Gruppe A"), 1);
    const int wNext = data.wettkampf(g, 1, QDate(2026, 10, 2), data.mannschaft(g, data.verein(7101, "SV Ost"), 1),
                                     data.mannschaft(g, data.verein(7102, "SV West"), 1));
    // A report for a match of another season. It stays in the pool through every case below.
    InsertPoolReport(data, {wNext, 7101, 'H', {}, {}, QDateTime(QDate(2026, 10, 2), QTime(19, 0)), "N", "N", 1, true});

    // Rebuilds the same pool before each case. w1 is an agreeing, unreleased pair. w2 differs and
    // only the home side is released. The other season's report is left alone.
    auto reset = [&] {
        data.exec("DELETE FROM ERGEBNISMELDUNGHEADER");
        data.exec("DELETE FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID IN (:P1, :P2)", {w1, w2});
        InsertPoolReport(data, heim(w1));                        // agreeing
        InsertPoolReport(data, gast(w1));
        InsertPoolReport(data, released(heim(w2)));              // differing, released
        InsertPoolReport(data, gast(w2, kOtherLines));
    };
    struct Case {
        const char *name;
        PoolFilter::Choice choice;
        bool w1Taken, w2Taken;
    };
    // The choice restricts which pairings are considered. Differing pairs are only w2 and agreeing
    // ones only w1. No report carries a reason, so "Nicht Übernommene" takes nothing.
    const Case cases[] = {
        {"Alles anzeigen", PoolFilter::Choice::AllesAnzeigen, true, true},
        {"Nur Unterschiedliche", PoolFilter::Choice::NurUnterschiedliche, false, true},
        {"Unterschiedliche nicht", PoolFilter::Choice::UnterschiedlicheNichtAnzeigen, true, false},
        {"Nicht Übernommene", PoolFilter::Choice::NichtUebernommene, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The returned count equals the number of matches whose result header appears.
        EXPECT_EQ(transfer({c.choice, std::nullopt}), int(c.w1Taken) + int(c.w2Taken));
        EXPECT_EQ(resultOf(w1, "ERGEBNISHEADER_ID").isValid(), c.w1Taken);
        EXPECT_EQ(resultOf(w2, "ERGEBNISHEADER_ID").isValid(), c.w2Taken);
        // Another season's reports wait until that season is the active one.
        EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {wNext}), 1);
    }

    // Reports not taken before carry a reason and are listed under "Nicht Übernommene".
    reset();
    // Only the guest report of w2 gets a reason, yet the list shows the match once. The released
    // home report is the one that goes over.
    data.exec("UPDATE IMPORTMLDHEADER SET EXPORTFEHLER = 'alt' WHERE WETTKAMPF_ID = :P1 AND ERGEBNISTYP = 'G'", {w2});
    // Built directly so that PoolList() and MeldungenUebertragen() run on the same filtered
    // object.
    PoolTransfer t(db.connection(), saison, {PoolFilter::Choice::NichtUebernommene, std::nullopt});
    const QList<PoolListRow> list = t.PoolList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].wettkampfId, w2);
    EXPECT_EQ(t.MeldungenUebertragen(), 1);
    EXPECT_EQ(resultOf(w2, "ERFASSUNGSMETHODE").toInt(), 3);
}

TEST_F(PoolTransferTest, DateFilterHidesLaterReportsButTheTransferRemovesThem)
{
    const QDate bis(2025, 10, 5);
    // w1: home report on the filter's last day (in the evening), released; the guest report
    // dated after it is hidden, counts as missing, and still goes with its pairing.
    PoolReport h1 = released(heim(w1)), g1 = gast(w1);
    // The evening of the last day is still inside the filter, so the cut falls after the whole
    // day.
    h1.tag = QDateTime(bis, QTime(19, 30));
    g1.tag = QDateTime(bis.addDays(1), QTime(19, 30));
    InsertPoolReport(data, h1);
    InsertPoolReport(data, g1);
    // w2: only the hidden guest report is released: nothing to take while the filter is on.
    PoolReport h2 = heim(w2), g2 = released(gast(w2));
    h2.tag = QDateTime(bis, QTime(10, 0));
    g2.tag = QDateTime(bis.addDays(1), QTime(10, 0));
    InsertPoolReport(data, h2);
    InsertPoolReport(data, g2);

    // Only w1 goes: its released home report stands alone while the guest report is hidden (method
    // 3).
    EXPECT_EQ(transfer({PoolFilter::Choice::AllesAnzeigen, bis}), 1);
    EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), 3);
    // The hidden guest report of w1 is removed with its pairing.
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w1}), 0);
    // What is left is w2's two reports with 4 lines each.
    EXPECT_EQ(count("IMPORTMELDUNG"), 8); // w2's two reports
    // w2's visible home report is not released, and its released guest report is hidden.
    EXPECT_FALSE(resultOf(w2, "ERGEBNISHEADER_ID").isValid());

    // Without the filter the guest report of w2 is there and released.
    EXPECT_EQ(transfer(), 1);
    // Once the filter is off, w2's released guest report is the one taken.
    EXPECT_EQ(resultOf(w2, "ERFASSUNGSMETHODE").toInt(), 4);
}

// ---------------------------------------------------------------- after an import

TEST_F(PoolTransferTest, ImportRunTransfersThroughItsHook)
{
    TempHome home;
    // Round 3 reverses the sides. A hand-entered result already exists, so the pool reports of w3
    // are refused.
    const int w3 = data.wettkampf(gruppe, 3, QDate(2025, 10, 17), sued1, nord1);
    data.start(data.header(w3), passes[70011], 'H', 300);
    const QString folder = MldImport::ImportRoot() + QStringLiteral("RWK2025262026");
    // Each file is a header line with club and match id followed by the shooter lines. Lines end
    // in CRLF and the text is converted with ToCp1252 before writing.
    auto file = [&](const QString &name, int w, int verein, const QStringList &lines) {
        const QString head = QStringLiteral("RWK;%1;Hans Müller;1;03.10.2025 19:30;%2;;;N;N;1;").arg(verein).arg(w);
        WriteBytes(folder + QLatin1Char('/') + name,
                   ToCp1252((QStringList{head} + lines).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    };
    // Schulz's rings use a decimal comma, 379,5, while the other lines use a point.
    const QStringList shooters = {"H;70001;Huber, Anna;385.5;N;J;J", "H;70002;Maier, Tom;380;N;J;J",
                                  "G;70011;Schulz, Eva;379,5;N;J;J", "G;70012;Wolf, Udo;370;J;N;N"};
    file("heim1.mld", w1, 7001, shooters);
    // The guest file lists the same shooters in reverse order, so w1 is an agreeing pair.
    file("gast1.mld", w1, 7002, QStringList{shooters[3], shooters[2], shooters[1], shooters[0]});
    // w2 gets only a home file. Its report waits in the pool for a release.
    file("heim2.mld", w2, 7001, shooters);
    file("heim3.mld", w3, 7002, shooters);
    file("gast3.mld", w3, 7001, shooters);

    MldImport importer(db.connection());
    PoolTransfer pool(db.connection(), saison);
    // The pool's refusal lines go to the importer's error output, so they land in the importer's
    // protocol before its totals.
    pool.setProtocol([&](const QString &line) { importer.WriteError(line); });
    // The importer calls the hook after reading the files. The 5 is the number of files imported,
    // matching the totals line below.
    EXPECT_EQ(importer.ImportRun([&] { return pool.MeldungenUebertragen(); }), 5);

    // The agreeing w1 goes over from home with 385.5 + 380 = 765.5 home rings.
    EXPECT_EQ(resultOf(w1, "ERFASSUNGSMETHODE").toInt(), 2);
    EXPECT_DOUBLE_EQ(resultOf(w1, "HEIM_RINGE").toDouble(), 765.5);
    EXPECT_EQ(count("ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = (SELECT ERGEBNISHEADER_ID FROM ERGEBNISMELDUNGHEADER "
                    "WHERE WETTKAMPF_ID = :P1)",
                    {w1}),
              4);
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w1}), 0);
    // Only one report of w2: it waits for a release.
    EXPECT_EQ(data.value("SELECT HEADEREQUEL || HEIMEQUEL || GASTEQUEL FROM IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1",
                         {w2})
                  .toString(),
              "NNN");
    // The hand entry of w3 stays (method 1), and both w3 reports remain in the pool.
    EXPECT_EQ(resultOf(w3, "ERFASSUNGSMETHODE").toInt(), 1);
    EXPECT_EQ(count("IMPORTMLDHEADER WHERE WETTKAMPF_ID = :P1", {w3}), 2);

    const QStringList texts = importer.protocolTexts();
    ASSERT_GE(texts.size(), 3);
    // The last three protocol lines: the hook's refusal of w3, then the importer's two totals
    // lines.
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{QStringLiteral("Die Meldung der WettkampfID %1 wurde nicht übertragen: "
                                          "Ergebnismeldung existiert bereits.")
                               .arg(w3),
                           "Insgesammt wurden 5 meldungen in den Pool Importiert.",
                           "Danach wurden 1 korrekte Meldungen automatisch übertragen"}));
    // After the run no .mld file is left in the import folder.
    EXPECT_TRUE(QDir(folder).entryList({"*.mld"}, QDir::Files).isEmpty());
}

} // namespace
