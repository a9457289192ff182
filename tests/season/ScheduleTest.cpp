/*
 * Drives the schedule window TfrWettkampfplan against a database with an autumn season 2009. It
 * covers generating matches from group sizes, pairing keys and round rows, the questions about an
 * old schedule, the locks, the text export, the home-match statistics and the printed reports. The
 * fixture builds data through LeagueData with groupSize, keysOfFour, round, leagueOfFour,
 * standardSeason and homeMatches, and matches() reads the written matches back as seeds. app.user
 * answers questions and file dialogs from queued lists and records every message by kind. Print
 * tests copy a template into the home folder, install the report formular and clear the print
 * hooks afterwards.
 */
#include "AppFixture.h"
#include "Connection.h"
#include "Errors.h"
#include "FRPrint.h"
#include "Gaue.h"
#include "IniFile.h"
#include "LeagueData.h"
#include "PdfText.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Readini.h"
#include "ReportFormular.h"
#include "ScheduleGeneration.h"
#include "TextFiles.h"
#include "Vereine.h"
#include "Wettkampfplan.h"
#include "WidgetDriver.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QStyledItemDelegate>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

// The schedule's own namespace is hidden in the tests by their fixture's name.
static QStringList ClubsWithoutTeamNameIn(Connection &connection, int saisonId)
{
    return Schedule::ClubsWithoutTeamName(connection, saisonId);
}

namespace {
// One written match as the tests compare it: round, day, and the home and guest teams by seed, so
// expectations don't depend on generated ids.
struct Match {
    int round;
    QDate day;
    int heim; // seed numbers
    int gast;
    bool operator==(const Match &o) const { return round == o.round && day == o.day && heim == o.heim && gast == o.gast; }
};

// Lets gtest print a Match as {round, ISO day, home-guest} in failure messages.
void PrintTo(const Match &m, std::ostream *os)
{
    *os << "{" << m.round << ", " << m.day.toString(Qt::ISODate).toStdString() << ", " << m.heim << "-" << m.gast << "}";
}

class Schedule : public ::testing::Test
{
protected:
    // The season is 2009 while the round rows lie in 2008. Its discipline and district are kept
    // for the size rows and for the clubs of homeMatches, and the active-season query must find
    // the new season or the test stops.
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Herbst"), 2009);
        disziplin = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        area.use(10);
    }
    void TearDown() override
    {
        // The print hook is cleared here too, so a test that fails before clearing it does not
        // pass it on.
        SetPrintReportHook({});
        area.release();
    }

    // Adds a size row of the season's discipline with an id from GEN_GRUPPEN_ID and returns that
    // id, which the key and round rows refer to.
    int groupSize(int size)
    {
        const int g = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
        data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, :P3)"),
                  {g, disziplin, size});
        return g;
    }
    // The keys of four teams: three rounds of two pairings.
    void keysOfFour(int g)
    {
        // Each row is {round, pairing number, home seed, guest seed}: round 1 has 1-4 and 2-3,
        // round 2 has 3-1 and 4-2, and round 3 has 1-2 and 3-4, the same pairings as GroupOfFour.
        const int keys[][4] = {{1, 1, 1, 4}, {1, 2, 2, 3}, {2, 1, 3, 1}, {2, 2, 4, 2}, {3, 1, 1, 2}, {3, 2, 3, 4}};
        for (const auto &k : keys)
            data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (PAARSCHLUESSEL_ID, GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, "
                                     "HEIMSETZNR, GASTSETZNR) VALUES (GEN_ID(GEN_PAARUNGSSCHLUESSEL_ID, 1), :P1, :P2, :P3, :P4, :P5)"),
                      {g, k[0], k[1], k[2], k[3]});
    }
    // jahr is a QVariant so a test can store NULL; von and nach default to 0, meaning no shift.
    void round(int g, int durchgang, int kw, const QVariant &jahr, int wochentag, int von = 0, int nach = 0)
    {
        data.exec(QStringLiteral("INSERT INTO TERMINDURCHGANG (TERMINDURCHGANG_ID, GRUPPEN_ID, DURCHGANG, KW, JAHR, WOCHENTAG, "
                                 "VONWOCHENTAG, NACHWOCHENTAG) VALUES (GEN_ID(GEN_TERMINDURCHGANG_ID, 1), :P1, :P2, :P3, :P4, :P5, "
                                 ":P6, :P7)"),
                  {g, durchgang, kw, jahr, wochentag, von, nach});
    }
    // Kreisliga, group A (weekday Friday, 4 teams), teams of Adler, Bären, Club, Dachs with seeds 1 to 4.
    void leagueOfFour()
    {
        // Sets the fixture's liga and gruppe. teams[i] is the team of club 7001 + i with team
        // number 1 and seed i + 1, so seed 4 is Dachs.
        liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
        const char *clubs[] = {"Adler", "Bären", "Club", "Dachs"};
        for (int i = 0; i < 4; ++i)
            teams[i] = data.mannschaft(gruppe, data.verein(7001 + i, QString::fromUtf8(clubs[i])), 1, i + 1);
    }
    // A complete set-up: keys, six Saturday rounds from KW 40 of 2008, one group of four.
    void standardSeason()
    {
        // The size row comes first because keys and rounds refer to its id; rounds r = 1 to 6 fall
        // on KW 39 + r, from Saturday 4 Oct to 8 Nov.
        const int g = groupSize(4);
        keysOfFour(g);
        for (int r = 1; r <= 6; ++r)
            round(g, r, 39 + r, 2008, 7);
        leagueOfFour();
    }
    QList<Match> matches()
    {
        QList<Match> result;
        // Inner joins on both teams turn ids into seeds. Ordering by WETTKAMPF_ID returns the
        // matches in the order of their ids.
        for (const QVariantMap &row : data.rows(QStringLiteral(
                 "SELECT W.DURCHGANGNR, W.WETTKAMPFTAG, MH.SETZNR AS HS, MG.SETZNR AS GS FROM WETTKAMPF W "
                 "JOIN MANNSCHAFTEN MH ON (MH.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                 "JOIN MANNSCHAFTEN MG ON (MG.MANNSCHAFT_ID = W.GAST_MANNSCHAFT_ID) ORDER BY W.WETTKAMPF_ID")))
            result << Match{row.value(QStringLiteral("DURCHGANGNR")).toInt(), row.value(QStringLiteral("WETTKAMPFTAG")).toDate(),
                            row.value(QStringLiteral("HS")).toInt(), row.value(QStringLiteral("GS")).toInt()};
        return result;
    }
    int matchCount() { return data.value(QStringLiteral("SELECT COUNT(*) FROM WETTKAMPF")).toInt(); }
    void copyTemplate(const QString &name)
    {
        const QString templates = app.home.file(QStringLiteral("FRReports"));
        QDir().mkpath(templates);
        // The file is removed first because QFile::copy does not overwrite an existing file; the
        // copy must then succeed.
        QFile::remove(templates + QLatin1Char('/') + name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/") + name, templates + QLatin1Char('/') + name));
    }
    TfrWettkampfplan *open()
    {
        // EXPECT_NE, because gtest's ASSERT macros only work in functions returning void; a null
        // result is reported but still returned.
        auto *w = ShowChildForm<TfrWettkampfplan>(10);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Home matches of three clubs and the bye club on two days (d1, d2).
    void homeMatches()
    {
        // Clubs of the season's district; the bye club is 7999.
        auto club = [this](int nr, const char *name, const QVariant &max) {
            // Every club gets the season's district, its MAXDURCHGAENGE (NULL for Club and the bye
            // club) and STAENDE_10M 6.
            const int v = data.verein(nr, QString::fromUtf8(name));
            data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1, MAXDURCHGAENGE = :P2, STAENDE_10M = 6 WHERE VEREIN_ID = :P3"),
                      {gau, max, v});
            return v;
        };
        const int adler = club(7001, "Adler", 2), baeren = club(7002, "Bären", 1), clubC = club(7003, "Club", QVariant());
        const int frei = club(7999, "Frei", QVariant());
        liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
        const int a1 = data.mannschaft(gruppe, adler, 1), a2 = data.mannschaft(gruppe, adler, 2), a3 = data.mannschaft(gruppe, adler, 3);
        const int b1 = data.mannschaft(gruppe, baeren, 1), c1 = data.mannschaft(gruppe, clubC, 1), c2 = data.mannschaft(gruppe, clubC, 2);
        // The bye club's team has team number 0.
        const int f = data.mannschaft(gruppe, frei, 0);
        data.wettkampf(gruppe, 1, d1, a1, c1);
        data.wettkampf(gruppe, 1, d1, a2, c2);
        data.wettkampf(gruppe, 1, d1, a3, b1);
        data.wettkampf(gruppe, 1, d1, c1, f); // against the bye club: not counted
        // Per club and day this gives Adler 3 home matches on d1 and Bären 1 on d2. Away, Club
        // plays 2 and Bären 1 on d1, and Adler 1 on d2.
        data.wettkampf(gruppe, 2, d2, b1, a1);
    }
    // Saturdays of KW 40 and 41 of 2008.
    const QDate d1{2008, 10, 4}, d2{2008, 10, 11};

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    WindowArea area;
    int saison = 0, disziplin = 0, gau = 0, liga = 0, gruppe = 0;
    int teams[4] = {};
};

// Texts the window shows; \r\n is the line break inside a message.
const QString kFertig = QStringLiteral("fertig");
const QString kOldRows = QStringLiteral("Es existieren noch Wettkampfeinträge. Sollen sie gelöscht \r\nwerden?");
const QString kDeleteAll = QStringLiteral("Wollen Sie wirklich den kompletten Wettkampf löschen?");
} // namespace

// Twelve matches in written order: rounds 1 to 3 from the keys and rounds 4 to 6 their mirror, one
// Saturday per round from 4 Oct to 8 Nov 2008. Afterwards qr1 lists all of them, stands on the
// first and shows club name with team number.
TEST_F(Schedule, FourTeamsGetTwelveMatchesWithTheSecondHalfMirrored)
{
    standardSeason();
    auto *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Wettkampfplan"));
    w->acCreateWettkampf->trigger();
    const QList<Match> expected = {
        {1, QDate(2008, 10, 4), 1, 4}, {1, QDate(2008, 10, 4), 2, 3},  {2, QDate(2008, 10, 11), 3, 1},
        {2, QDate(2008, 10, 11), 4, 2}, {3, QDate(2008, 10, 18), 1, 2}, {3, QDate(2008, 10, 18), 3, 4},
        {4, QDate(2008, 10, 25), 4, 1}, {4, QDate(2008, 10, 25), 3, 2}, {5, QDate(2008, 11, 1), 1, 3},
        {5, QDate(2008, 11, 1), 2, 4},  {6, QDate(2008, 11, 8), 2, 1},  {6, QDate(2008, 11, 8), 4, 3},
    };
    EXPECT_EQ(matches(), expected);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});
    // generating() is false again once the run is over.
    EXPECT_FALSE(w->generating());
    w->qr1->fetchAll();
    EXPECT_EQ(w->qr1->rowCount(), 12);
    EXPECT_EQ(w->qr1->currentRow(), 0);
    EXPECT_EQ(w->qr1->text(QStringLiteral("TAUSCHEN")), QStringLiteral("N"));
    EXPECT_EQ(w->qr1->text(QStringLiteral("HEIM_VEREIN")), QStringLiteral("Adler 1"));
    EXPECT_EQ(w->qr1->text(QStringLiteral("GAST_VEREIN")), QStringLiteral("Dachs 1"));

    // The day as the grid shows it to the user.
    struct DelegateProbe : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    const int dayColumn = w->gr1->columnOf(QStringLiteral("WETTKAMPFTAG"));
    auto *delegate = qobject_cast<QStyledItemDelegate *>(w->gr1->itemDelegateForColumn(dayColumn));
    ASSERT_NE(delegate, nullptr);
    // The using-declaration only makes the protected initStyleOption nameable. The pointer it
    // yields is a member of QStyledItemDelegate, so it can be called on the grid's own delegate
    // for the day column.
    QStyleOptionViewItem option;
    (delegate->*(&DelegateProbe::initStyleOption))(&option, w->qr1->index(0, dayColumn));
    EXPECT_EQ(option.text, QStringLiteral("Sa, 04.Okt.2008"));
}

// The grid shows a match day as "ddd, dd.mmm.yyyy": the day's two letters without a dot, the
// month's three letters, for every day of the week and every month.
TEST_F(Schedule, GridShowsEveryDayAndMonthWithItsShortName)
{
    leagueOfFour();
    // One match per month of 2026, covering every weekday from Monday to Sunday, between rotating
    // pairs of the four teams.
    const std::pair<QDate, const char *> days[] = {
        {QDate(2026, 1, 5), "Mo, 05.Jan.2026"},  {QDate(2026, 2, 3), "Di, 03.Feb.2026"},  {QDate(2026, 3, 4), "Mi, 04.Mär.2026"},
        {QDate(2026, 4, 2), "Do, 02.Apr.2026"},  {QDate(2026, 5, 1), "Fr, 01.Mai.2026"},  {QDate(2026, 6, 6), "Sa, 06.Jun.2026"},
        {QDate(2026, 7, 5), "So, 05.Jul.2026"},  {QDate(2026, 8, 3), "Mo, 03.Aug.2026"},  {QDate(2026, 9, 1), "Di, 01.Sep.2026"},
        {QDate(2026, 10, 7), "Mi, 07.Okt.2026"}, {QDate(2026, 11, 5), "Do, 05.Nov.2026"}, {QDate(2026, 12, 4), "Fr, 04.Dez.2026"},
    };
    for (int i = 0; i < 12; ++i)
        data.wettkampf(gruppe, i + 1, days[i].first, teams[i % 4], teams[(i + 1) % 4]);
    auto *w = open();
    w->qr1->fetchAll();
    ASSERT_EQ(w->qr1->rowCount(), 12);
    struct DelegateProbe : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    const int dayColumn = w->gr1->columnOf(QStringLiteral("WETTKAMPFTAG"));
    auto *delegate = qobject_cast<QStyledItemDelegate *>(w->gr1->itemDelegateForColumn(dayColumn));
    ASSERT_NE(delegate, nullptr);
    QStringList shown, expected;
    for (int row = 0; row < 12; ++row) {
        QStyleOptionViewItem option;
        (delegate->*(&DelegateProbe::initStyleOption))(&option, w->qr1->index(row, dayColumn));
        shown << option.text;
        const QDate day = w->qr1->valueAt(row, w->qr1->columnIndex(QStringLiteral("WETTKAMPFTAG"))).toDate();
        // Each row's expected text is looked up by its date, so the grid's row order doesn't
        // matter; the size check shows that every date was found.
        for (const auto &[date, text] : days)
            if (date == day)
                expected << QString::fromUtf8(text);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(expected.size(), 12);
}

TEST_F(Schedule, RoundWeekdayGroupWeekdayAndShift)
{
    const int g = groupSize(4);
    keysOfFour(g);
    round(g, 1, 40, 2008, 0);          // the group's Friday
    round(g, 2, 41, 2008, 7, 7, 6);    // Saturday moved to Friday
    round(g, 3, 42, 2008, 7, 5, 6);    // Thursday moved: Saturday stays
    round(g, 4, 43, 2008, 0, 6, 2);    // the group's Friday moved to Monday
    round(g, 5, 44, 2008, 7, 7, 6);    // the second half moves too
    round(g, 6, 45, 2008, 7);
    leagueOfFour();
    auto *w = open();
    w->acCreateWettkampf->trigger();
    // Two matches share each round's day, so a day is kept only when it differs from the one
    // before. That leaves one day per round: Fri 3 Oct, Sat moved to Fri 10 Oct, Sat 18 Oct, Fri
    // moved to Mon 20 Oct, Sat moved to Fri 31 Oct, and Sat 8 Nov.
    QList<QDate> days;
    for (const Match &m : matches())
        if (days.isEmpty() || days.last() != m.day)
            days << m.day;
    EXPECT_EQ(days, (QList<QDate>{QDate(2008, 10, 3), QDate(2008, 10, 10), QDate(2008, 10, 18), QDate(2008, 10, 20),
                                  QDate(2008, 10, 31), QDate(2008, 11, 8)}));
}

TEST_F(Schedule, OldScheduleQuestions)
{
    standardSeason();
    auto *w = open();
    w->acCreateWettkampf->trigger();
    ASSERT_EQ(matchCount(), 12);

    // No to the first question: nothing changes, nothing more is said.
    app.user.clear();
    // One answer is queued because only one question is expected.
    app.user.questionAnswers = {false};
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 12);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{kOldRows});
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());

    // Yes, then No to the deletion: the old rows stay and a whole second schedule joins them.
    app.user.clear();
    app.user.questionAnswers = {true, false};
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 24);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), (QStringList{kOldRows, kDeleteAll}));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});

    // Yes and Yes: replaced.
    app.user.questionAnswers = {true, true};
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 12);
    w->qr1->fetchAll();
    EXPECT_EQ(w->qr1->rowCount(), 12);

    // "Wettkampf löschen": No keeps, Yes deletes.
    app.user.questionAnswers = {false};
    w->acDeleteAll->trigger();
    EXPECT_EQ(matchCount(), 12);
    app.user.questionAnswers = {true};
    w->acDeleteAll->trigger();
    EXPECT_EQ(matchCount(), 0);
    w->qr1->fetchAll();
    EXPECT_EQ(w->qr1->rowCount(), 0);
}

// A size row and keys exist but no league group does, so the run pairs nothing and still ends with
// fertig.
TEST_F(Schedule, NoLeaguesEndsWithFertigAndNoRows)
{
    const int g = groupSize(4);
    keysOfFour(g);
    auto *w = open();
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 0);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});
}

TEST_F(Schedule, GroupsWithoutMatchesAreNamedBesideFertig)
{
    standardSeason();
    // A second league whose group of six has a size row with neither keys nor round rows.
    groupSize(6);
    const int bezirksliga = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    const int b = data.gruppe(bezirksliga, QStringLiteral("B"), 1);
    // ANZAHLVEREINE 6 makes the group look for the size-6 row, which has no keys.
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 6 WHERE LIGAGRUPPE_ID = :P1"), {b});
    auto *w = open();
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 12);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{kFertig + QStringLiteral("\r\n\r\nOhne Wettkämpfe blieben:\r\n"
                                                   "Bezirksliga B: keine Paarungsschlüssel für Gruppengröße 6")});

    // Without a size row of its number the group of the first league gets nothing either.
    app.user.clear();
    app.user.questionAnswers = {true, true};
    // No size row has 5, and the two Yes answers delete the 12 old rows, so none remain. Kreisliga
    // is listed before Bezirksliga.
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 5 WHERE LIGAGRUPPE_ID = :P1"), {gruppe});
    w->acCreateWettkampf->trigger();
    EXPECT_EQ(matchCount(), 0);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{kFertig + QStringLiteral("\r\n\r\nOhne Wettkämpfe blieben:\r\n"
                                                   "Kreisliga A: keine Gruppengröße 5 in der Disziplin\r\n"
                                                   "Bezirksliga B: keine Paarungsschlüssel für Gruppengröße 6")});
}

// Keys typed for all six rounds of a group of four (the window does not check them): every team
// gets one match per round, the mirrored pairings that would double rounds 4 to 6 are named
// beside "fertig", and those of rounds 7 to 9, which have no round date, in the warning.
TEST_F(Schedule, KeysForEveryRoundGiveNoTeamASecondMatchInARound)
{
    standardSeason();
    // standardSeason made exactly one size row.
    const int g = data.value(QStringLiteral("SELECT GRUPPEN_ID FROM GRUPPEN")).toInt();
    const int keys[][4] = {{4, 1, 4, 1}, {4, 2, 3, 2}, {5, 1, 1, 3}, {5, 2, 2, 4}, {6, 1, 2, 1}, {6, 2, 4, 3}};
    // The extra keys for rounds 4 to 6 are the mirrors of rounds 1 to 3.
    for (const auto &k : keys)
        data.exec(QStringLiteral("INSERT INTO PAARUNGSSCHLUESSEL (GRUPPEN_ID, DURCHGANGNR, PAARUNGNR, HEIMSETZNR, GASTSETZNR) "
                                 "VALUES (:P1, :P2, :P3, :P4, :P5)"),
                  {g, k[0], k[1], k[2], k[3]});
    auto *w = open();
    // The area is sized and shown before Drive::Click acts on the window.
    area.resize(1366, 768);
    area.show();
    Drive::Click(w->acCreateWettkampf);
    EXPECT_EQ(matchCount(), 12);
    // Counts the (round, team) pairs taken more than once; the IN join yields one row per team of
    // each match.
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM (SELECT W.DURCHGANGNR, M.MANNSCHAFT_ID FROM WETTKAMPF W "
                                        "JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID IN (W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID)) "
                                        "GROUP BY 1, 2 HAVING COUNT(*) > 1)"))
                  .toInt(),
              0)
        << "no team twice in a round";
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              QStringList{kFertig + QStringLiteral("\r\n\r\nNicht erzeugt, weil eine der Mannschaften in diesem Durchgang schon "
                                                   "einen Wettkampf hat:\r\n"
                                                   "Kreisliga A, Durchgang 4: 4 - 1\r\nKreisliga A, Durchgang 4: 3 - 2\r\n"
                                                   "Kreisliga A, Durchgang 5: 1 - 3\r\nKreisliga A, Durchgang 5: 2 - 4\r\n"
                                                   "Kreisliga A, Durchgang 6: 2 - 1\r\nKreisliga A, Durchgang 6: 4 - 3")});
    const QStringList warnings = app.user.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    // The warning names pairings of rounds 7 to 9, which have no round row: 7: 1-4 mirrors typed
    // round 4's 4-1, and 9: 3-4 mirrors round 6's 4-3. Round 4 clashes belong only to the
    // information text.
    for (const char *pairing : {"Durchgang 7: 1 - 4", "Durchgang 9: 3 - 4"})
        EXPECT_TRUE(warnings[0].contains(QLatin1String(pairing))) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains(QLatin1String("Durchgang 4"))) << warnings[0].toStdString();
}

TEST_F(Schedule, AMissingTeamSkipsItsMatchesAndSaysSoOnce)
{
    standardSeason();
    // Deleting seed 4's team leaves its keys without a team. The 6 pairings naming seed 4 are
    // skipped and listed in a single warning, and the run still ends with fertig.
    data.exec(QStringLiteral("DELETE FROM MANNSCHAFTEN WHERE MANNSCHAFT_ID = :P1"), {teams[3]});
    auto *w = open();
    w->acCreateWettkampf->trigger();
    const QList<Match> made = matches();
    EXPECT_EQ(made.size(), 6);
    for (const Match &m : made)
        EXPECT_TRUE(m.heim != 4 && m.gast != 4);
    const QStringList warnings = app.user.texts(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Kreisliga A, Durchgang 1: 1 - 4"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Kreisliga A, Durchgang 4: 4 - 1"))) << warnings[0].toStdString();
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});
}

// The whole schedule is computed before the first row is written and written in one transaction:
// a failure part way writes nothing and keeps the schedule there was.
TEST_F(Schedule, ARoundWithoutYearStopsTheRunAndWritesNothing)
{
    const int g = groupSize(4);
    keysOfFour(g);
    round(g, 1, 40, 2008, 7);
    // Round 2 has JAHR NULL.
    round(g, 2, 41, QVariant(), 7);
    for (int r = 3; r <= 6; ++r)
        round(g, r, 39 + r, 2008, 7);
    leagueOfFour();
    auto *w = open();
    // CreateWettkampf throws AppError. Afterwards no match row exists, generating() is false again
    // and qr1 isn't left editing.
    EXPECT_THROW(w->CreateWettkampf(), AppError);
    EXPECT_EQ(matchCount(), 0);
    EXPECT_FALSE(w->generating());
    EXPECT_FALSE(w->qr1->isEditing());
    w->qr1->fetchAll();
    EXPECT_EQ(w->qr1->rowCount(), 0);
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
}

TEST_F(Schedule, ADatabaseErrorPartWayKeepsTheOldSchedule)
{
    standardSeason();
    auto *w = open();
    w->acCreateWettkampf->trigger();
    ASSERT_EQ(matchCount(), 12);
    const QList<Match> before = matches();

    // The eighth row of the new run is refused by the database.
    data.exec(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused'"));
    // The trigger refuses round 4 with seed 3 at home, the eighth row 4: 3-2 in generation order.
    // The two Yes answers delete the old rows first, yet the old twelve remain, so the deletion is
    // undone together with the failed inserts.
    data.exec(QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR WETTKAMPF BEFORE INSERT AS BEGIN "
                             "IF (NEW.DURCHGANGNR = 4 AND NEW.HEIM_MANNSCHAFT_ID = %1) THEN EXCEPTION E_TEST_REFUSED; END")
                  .arg(teams[2]));
    app.user.clear();
    app.user.questionAnswers = {true, true};
    EXPECT_THROW(w->CreateWettkampf(), DbError);
    EXPECT_EQ(matches(), before);
    EXPECT_FALSE(w->generating());
    w->qr1->fetchAll();
    // qr1 still shows the twelve old rows.
    EXPECT_EQ(w->qr1->rowCount(), 12);
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
}

TEST_F(Schedule, ResultsOrTheCompanionDatabaseLockTheSchedule)
{
    standardSeason();
    auto *w = open();
    w->acCreateWettkampf->trigger();

    // Unlocked: a row is edited and deleted.
    w->qr1->first();
    // acBearbeiten, setValue and acBestaetigen edit one row and post it, leaving exactly one
    // TAUSCHEN = 'J' in the table.
    w->acBearbeiten->trigger();
    w->qr1->setValue(QStringLiteral("TAUSCHEN"), QStringLiteral("J"));
    w->acBestaetigen->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM WETTKAMPF WHERE TAUSCHEN = 'J'")).toInt(), 1);
    // The delete asks once; Yes removes the current row, leaving 11.
    app.user.questionAnswers = {true};
    w->acLoeschen->trigger();
    EXPECT_EQ(matchCount(), 11);
    EXPECT_EQ(app.user.texts(QStringLiteral("question")).last(),
              QStringLiteral("Wollen Sie wirklich die aktuellen Datensatz löschen?"));

    // A result header for the lowest match id makes every change below abort with the results
    // notice.
    const int header = data.header(data.value(QStringLiteral("SELECT MIN(WETTKAMPF_ID) FROM WETTKAMPF")).toInt());
    const QString results = QStringLiteral("Es existieren bereits Ergebnisse. Vorgang nicht möglich!");
    // Yes answers are queued so that no question answered No can be what stops a call.
    app.user.questionAnswers = {true, true, true};
    EXPECT_THROW(w->CreateWettkampf(), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(), results);
    EXPECT_THROW(w->DeleteWettkampf(), SilentAbort);
    w->qr1->first();
    // Editing and deleting through qr1 abort as well, and qr1 is not left in edit state.
    EXPECT_THROW(w->qr1->edit(), SilentAbort);
    EXPECT_FALSE(w->qr1->isEditing());
    EXPECT_THROW(w->qr1->remove(), SilentAbort);
    EXPECT_EQ(matchCount(), 11);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(), results);

    // Removing the header lifts the results lock; OFFLINEDBERZEUGT = 'J' then sets the offline
    // lock.
    data.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1"), {header});
    data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = 'J' WHERE SAISON_ID = :P1"), {saison});
    // The active-season query is read again and repositioned so its row carries the changed flag.
    dmH->qrAktiveSaison->refresh();
    ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
    EXPECT_THROW(w->CreateWettkampf(), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(), QStringLiteral("Vandrello Datenbank ist erzeugt. Vorgang nicht möglich!"));
    EXPECT_THROW(w->DeleteWettkampf(), SilentAbort);
    EXPECT_EQ(matchCount(), 11);
}

namespace {
// Pads weekday, date and home team to 62 characters, then adds ': ' and the guest. "Samstag
// 04.10.2008 Adler 1" has 26 characters, so 36 spaces follow.
QString Line(const QString &weekday, const QString &date, const QString &home, const QString &guest)
{
    return PadText(62, weekday + QLatin1Char(' ') + date + QLatin1Char(' ') + home, QLatin1Char(' ')) + QStringLiteral(": ")
        + guest;
}

// The three header lines this test expects before each group: season line, class and group line,
// and 80 dashes.
QStringList Header(const QString &liga, const QString &gruppe)
{
    return {QStringLiteral("Terminplan Herbst"), QStringLiteral("Klasse: %1   Gruppe: %2").arg(liga, gruppe),
            QString(80, QLatin1Char('-'))};
}

// Encodes each line in Windows-1252 and ends it with CR LF, because the exported file is compared
// byte for byte.
QByteArray Bytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToCp1252(line) + "\r\n";
    return bytes;
}

// Returns an empty array when the file can't be opened, so a missing file fails the comparison
// instead of throwing.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST_F(Schedule, TextExportWithHeadersFixedWidthAndRoundBreaks)
{
    copyTemplate(QStringLiteral("rfWettkampfplanHeader.txt"));
    leagueOfFour();
    const int dachs = teams[3];
    // Dachs loses its team number, so its name is followed by a space and nothing ("Dachs ");
    // Bären's number becomes 2.
    data.exec(QStringLiteral("UPDATE MANNSCHAFTEN SET MANNSCHAFTSNR = NULL WHERE MANNSCHAFT_ID = :P1"), {dachs});
    data.exec(QStringLiteral("UPDATE MANNSCHAFTEN SET MANNSCHAFTSNR = 2 WHERE MANNSCHAFT_ID = :P1"), {teams[1]});
    data.wettkampf(gruppe, 1, QDate(2008, 10, 4), teams[0], teams[1]);
    data.wettkampf(gruppe, 1, QDate(2008, 10, 4), dachs, teams[2]);
    data.wettkampf(gruppe, 2, QDate(2008, 10, 11), teams[1], teams[0]);
    // A second league of eight: the counter runs on from the first group.
    const int liga2 = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    const int gruppe2 = data.gruppe(liga2, QStringLiteral("B"), 1);
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 8 WHERE LIGAGRUPPE_ID = :P1"), {gruppe2});
    // Adler and Club get team number 2 and seeds 1 and 2 in group B.
    const int adler2 = data.mannschaft(gruppe2, data.value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7001")).toInt(), 2, 1);
    const int club2 = data.mannschaft(gruppe2, data.value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = 7003")).toInt(), 2, 2);
    // Five rounds of group B on Sundays from 5 Oct 2008, with home and guest alternating.
    for (int i = 0; i < 5; ++i)
        data.wettkampf(gruppe2, i + 1, QDate(2008, 10, 5).addDays(7 * i), i % 2 ? club2 : adler2, i % 2 ? adler2 : club2);

    auto *w = open();
    const QString folder = app.home.file(QStringLiteral("exporte"));
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + TfrWettkampfplan::ExportFileName(2009);
    EXPECT_EQ(TfrWettkampfplan::ExportFileName(2009), QStringLiteral("Terminplan 2008_2009.txt"));
    // The save dialog is answered with this path.
    app.user.fileAnswers = {file};
    w->acWettkampfplanExport->trigger();

    const QString sa = QStringLiteral("Samstag"), so = QStringLiteral("Sonntag");
    // The expected layout has a blank line after each round of group A and two blank lines before
    // the next header. In group B the break comes after its third line, since the counter carries
    // on from group A.
    QStringList expected = Header(QStringLiteral("Kreisliga"), QStringLiteral("A"));
    expected << Line(sa, QStringLiteral("04.10.2008"), QStringLiteral("Adler 1"), QString::fromUtf8("Bären 2"))
             << Line(sa, QStringLiteral("04.10.2008"), QStringLiteral("Dachs "), QStringLiteral("Club 1")) << QString()
             << Line(sa, QStringLiteral("11.10.2008"), QString::fromUtf8("Bären 2"), QStringLiteral("Adler 1"))
             << QString() << QString() << Header(QStringLiteral("Bezirksliga"), QStringLiteral("B"))
             << Line(so, QStringLiteral("05.10.2008"), QStringLiteral("Adler 2"), QStringLiteral("Club 2"))
             << Line(so, QStringLiteral("12.10.2008"), QStringLiteral("Club 2"), QStringLiteral("Adler 2"))
             << Line(so, QStringLiteral("19.10.2008"), QStringLiteral("Adler 2"), QStringLiteral("Club 2")) << QString()
             << Line(so, QStringLiteral("26.10.2008"), QStringLiteral("Club 2"), QStringLiteral("Adler 2"))
             << Line(so, QStringLiteral("02.11.2008"), QStringLiteral("Adler 2"), QStringLiteral("Club 2"));
    const QByteArray bytes = ReadAll(file);
    EXPECT_EQ(bytes, Bytes(expected)) << bytes.toStdString();
    // The same 36 spaces checked on the raw bytes, with Bären encoded in Windows-1252.
    EXPECT_TRUE(bytes.contains(QByteArray("Adler 1") + QByteArray(62 - 26, ' ') + ": B\xE4ren 2\r\n"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});
    // The chosen folder and file name are remembered in the program's ini file under the section
    // TfrWettkampfplan.
    IniFile ini(ProgramIni());
    ini.load();
    EXPECT_EQ(ini.readString(QStringLiteral("TfrWettkampfplan"), QStringLiteral("InitialDir")), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(ini.readString(QStringLiteral("TfrWettkampfplan"), QStringLiteral("FileName")), QStringLiteral("Terminplan 2008_2009.txt"));

    // Cancelling the dialog: nothing written, nothing said.
    app.user.clear();
    // The file of the first export is removed, so the existence check shows that the cancelled
    // export wrote nothing.
    QFile::remove(file);
    w->acWettkampfplanExport->trigger();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
    EXPECT_TRUE(app.user.texts(QStringLiteral("error")).isEmpty());
}

// Every template line holds its placeholder twice and only the first is replaced: [Sportjahr] by
// the season name Herbst, [Klasse] and [Gruppe] by nothing. The header is still written although
// the season has no group.
TEST_F(Schedule, EmptyScheduleExportsTheHeaderOfAnEmptyGroupReplacingOnlyTheFirstPlaceholder)
{
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    ASSERT_TRUE(WriteCp1252Lines(templates + QStringLiteral("/rfWettkampfplanHeader.txt"),
                                 {QStringLiteral("[Sportjahr] [Sportjahr]"), QStringLiteral("<[Klasse]>"),
                                  QStringLiteral("[Gruppe]|[Gruppe]")}));
    auto *w = open();
    const QString file = app.home.file(QStringLiteral("leer.txt"));
    app.user.fileAnswers = {file};
    w->acWettkampfplanExport->trigger();
    EXPECT_EQ(ReadAll(file), QByteArray("Herbst [Sportjahr]\r\n<>\r\n|[Gruppe]\r\n"));
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{kFertig});
}

// No template is copied into the home folder, so the export throws AppError before any file exists
// and reports no fertig.
TEST_F(Schedule, AMissingHeaderTemplateEndsTheExportWithoutAFile)
{
    standardSeason();
    auto *w = open();
    w->acCreateWettkampf->trigger();
    app.user.clear();
    const QString file = app.home.file(QStringLiteral("plan.txt"));
    app.user.fileAnswers = {file};
    EXPECT_THROW(w->WettkampfplanExport(), AppError);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty());
}

namespace {
// What the print hook saw in its last call: report id, print mode, base name, mail subject and a
// copy of the report query's rows.
struct Hooked {
    int report = -1;
    int mode = -1;
    QString baseName;
    QString subject;
    QList<QVariantMap> rows;
};

// Fetches everything, then copies every column of every row by name, so the rows outlive the query
// being closed after printing.
QList<QVariantMap> RowsOf(EditableQuery *q)
{
    QList<QVariantMap> rows;
    q->fetchAll();
    for (int r = 0; r < q->rowCount(); ++r) {
        QVariantMap row;
        for (const QString &c : q->columnNames())
            row.insert(c, q->valueAt(r, q->columnIndex(c)));
        rows << row;
    }
    return rows;
}
} // namespace

TEST_F(Schedule, HomeMatchStatistics)
{
    homeMatches();
    auto *w = open();
    Hooked hooked;
    // The hook records each report call: it checks that the window owns it, snapshots the query of
    // that report and returns true.
    SetPrintReportHook([&hooked, w](int report, int mode, QWidget *owner, const QString &baseName) {
        EXPECT_EQ(owner, w);
        hooked = {report, mode, baseName, ReportEmailSubject,
                  RowsOf(report == rfHeimrechtSpiegel ? w->qrHeimRechtSpiegel : w->qrAnzahlHeimkaempfe)};
        return true;
    });

    w->acHeimRechtSpiegel->trigger();
    EXPECT_EQ(hooked.report, int(rfHeimrechtSpiegel));
    EXPECT_EQ(hooked.mode, 0);
    EXPECT_EQ(hooked.baseName, QString());
    // One mirror row per club and day with matches, whose CELLE ends in the home/away counts.
    // Adler has 3/0 on d1 and Club 0/2, because the match against the bye club isn't counted;
    // Bären has 1/0 on d2. ANZAHLMANNSCHAFTEN is the club's team count.
    struct Spiegel { QDate day; QString club; QString celle; QString tage; int mannschaften; };
    const Spiegel spiegel[] = {
        {d1, QStringLiteral("Adler"), QStringLiteral("255/3/0"), QStringLiteral("04.10"), 3},
        {d1, QString::fromUtf8("Bären"), QStringLiteral("32768/0/1"), QStringLiteral("04.10"), 1},
        {d1, QStringLiteral("Club"), QStringLiteral("65535/0/2"), QStringLiteral("04.10"), 2},
        {d2, QStringLiteral("Adler"), QStringLiteral("32768/0/1"), QStringLiteral("11.10"), 3},
        {d2, QString::fromUtf8("Bären"), QStringLiteral("65535/1/0"), QStringLiteral("11.10"), 1},
    };
    ASSERT_EQ(hooked.rows.size(), int(std::size(spiegel)));
    for (int i = 0; i < hooked.rows.size(); ++i) {
        const QVariantMap &row = hooked.rows[i];
        EXPECT_EQ(row.value(QStringLiteral("WETTKAMPFTAG")).toDate(), spiegel[i].day) << i;
        EXPECT_EQ(row.value(QStringLiteral("KURZNAME")).toString(), spiegel[i].club) << i;
        EXPECT_EQ(row.value(QStringLiteral("CELLE")).toString(), spiegel[i].celle) << i;
        EXPECT_EQ(row.value(QStringLiteral("TAGE")).toString(), spiegel[i].tage) << i;
        EXPECT_EQ(row.value(QStringLiteral("ANZAHLMANNSCHAFTEN")).toInt(), spiegel[i].mannschaften) << i;
    }

    // This report comes in mode 2 with a base name, which also becomes the mail subject; its query
    // is closed again once the hook returns.
    w->acAnzahlHeimkaempfe->trigger();
    EXPECT_EQ(hooked.report, int(rfAnzahlHeimkaempfe));
    EXPECT_EQ(hooked.mode, 2);
    EXPECT_EQ(hooked.baseName, QString::fromUtf8("AnzahlHeimkämpfe"));
    EXPECT_EQ(hooked.subject, QString::fromUtf8("AnzahlHeimkämpfe"));
    EXPECT_FALSE(w->qrAnzahlHeimkaempfe->isOpen());
    QStringList pairs;
    for (const QVariantMap &row : hooked.rows)
        pairs << row.value(QStringLiteral("HEIM_VEREIN")).toString() + QLatin1Char('-') + row.value(QStringLiteral("GAST_VEREIN")).toString()
                     + QLatin1Char('/') + row.value(QStringLiteral("ANZAHLMANNSCHAFTEN")).toString();
    // One row per match with the home club's team count. Here the match against the bye club is
    // listed, as Club-Frei/2.
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("Adler-Club/3"), QStringLiteral("Adler-Club/3"),
                                  QString::fromUtf8("Adler-Bären/3"), QString::fromUtf8("Bären-Adler/1"),
                                  QStringLiteral("Club-Frei/2")}));
}

TEST_F(Schedule, PrintsTheScheduleAsPdf)
{
    standardSeason();
    copyTemplate(QStringLiteral("rfWettkampfplan.fr3"));
    InstallPrintReportFormular();
    auto *w = open();
    w->acCreateWettkampf->trigger();
    // Moving to the last row first shows that printing leaves qr1 on row 0.
    w->qr1->last();
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    EXPECT_EQ(w->qr1->currentRow(), 0);
    EXPECT_EQ(ReportEmailSubject, QStringLiteral("Wettkampfplan"));
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Wettkampfplan.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    // The text must hold the season, the league, two teams, the first and last match day, and the
    // page footer.
    for (const char *part : {"Saison: Herbst", "Kreisliga", "Adler 1", "Dachs 1", "04.10.2008", "08.11.2008", "Seite 1 von 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
}

// A club stored in "Vereine" without a second name takes its short name, or its name when that is
// empty too; without a short name it takes its second name, or its name. It does not count as
// changed; its teams stand with that name and their number in the schedule and its print, and in
// the pool's list of missing senders. A club of an older database without either is named in a
// notice, and the schedule is made all the same.
TEST_F(Schedule, ClubsStoredWithoutSecondNameNameTheirTeamsAfterTheirShortName)
{
    const int g = groupSize(4);
    keysOfFour(g);
    for (int r = 1; r <= 6; ++r)
        round(g, r, 39 + r, 2008, 7);
    liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
    const QString gauName = data.value(QStringLiteral("SELECT GAU FROM GAUE WHERE GAU_ID = :P1"), {gau}).toString();
    area.resize(1366, 768);
    area.show();

    struct Club {
        const char *nr;
        const char *kurzname; // typed; "": left empty
        const char *zweitname; // typed; "": left empty
        const char *verein;
        const char *storedKurzname;
        const char *storedZweitname;
    };
    // Typed values and what must be stored: Eule's empty second name takes its short name, Falke
    // takes its name for both, and Gans's empty short name takes its second name.
    const Club viaWindow[] = {{"7101", "Eule", "", "SV Eule", "Eule", "Eule"},
                              {"7102", "", "", "SV Falke", "SV Falke", "SV Falke"},
                              {"7105", "", "Gans", "SV Gans", "Gans", "Gans"}};
    auto *clubs = ShowChildForm<TfrVereine>(10);
    ASSERT_NE(clubs, nullptr);
    int seed = 0;
    for (const Club &c : viaWindow) {
        SCOPED_TRACE(c.nr);
        // Each club is entered through the window: insert, pick the district in TfrGaue, type the
        // number and names, then confirm.
        Drive::Click(clubs->acEinfuegen);
        Drive::PickRow<TfrGaue>(QStringLiteral("GAU"), gauName);
        Drive::Click(clubs->acGauAuswaehlen);
        Drive::Type(clubs, QStringLiteral("VEREINSNR"), QString::fromLatin1(c.nr));
        if (*c.kurzname)
            Drive::Type(clubs, QStringLiteral("KURZNAME"), QString::fromUtf8(c.kurzname));
        if (*c.zweitname)
            Drive::Type(clubs, QStringLiteral("ZWEITNAME"), QString::fromUtf8(c.zweitname));
        Drive::Type(clubs, QStringLiteral("VEREIN"), QString::fromUtf8(c.verein));
        Drive::Click(clubs->acBestaetigen);
        // Browse state after confirming means the record was posted; on failure the recorded
        // messages are printed.
        ASSERT_EQ(clubs->qr1->state(), EditableQuery::State::Browse) << app.user.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(clubs->qr1->text(QStringLiteral("ZWEITNAME")), QString::fromUtf8(c.storedZweitname));
        EXPECT_EQ(clubs->qr1->text(QStringLiteral("KURZNAME")), QString::fromUtf8(c.storedKurzname));
        // The status panel stays empty, so the filled-in names don't mark the record as changed.
        EXPECT_EQ(clubs->sbPanel0->text(), QString()) << "not \"Verändert!\"";
        const int id = data.value(QStringLiteral("SELECT VEREIN_ID FROM VEREINE WHERE VEREINSNR = :P1"), {c.nr}).toInt();
        EXPECT_EQ(data.value(QStringLiteral("SELECT ZWEITNAME FROM VEREINE WHERE VEREIN_ID = :P1"), {id}).toString(),
                  QString::fromUtf8(c.storedZweitname));
        EXPECT_EQ(data.value(QStringLiteral("SELECT KURZNAME FROM VEREINE WHERE VEREIN_ID = :P1"), {id}).toString(),
                  QString::fromUtf8(c.storedKurzname));
        // Each club gets one team with team number 1 and the next seed.
        data.mannschaft(gruppe, id, 1, ++seed);
    }
    clubs->close();
    // Of an older database: one without a second name, one without a short name.
    const int old = data.verein(7104, QStringLiteral("Dachs"));
    // Written directly to the table, bypassing the window.
    data.exec(QStringLiteral("UPDATE VEREINE SET ZWEITNAME = NULL WHERE VEREIN_ID = :P1"), {old});
    data.mannschaft(gruppe, old, 1, ++seed);

    auto *w = open();
    app.user.clear();
    Drive::Click(w->acCreateWettkampf);
    EXPECT_EQ(matchCount(), 12) << "the notice stops nothing";
    // The notice is its own information text, shown before fertig, and names the club by number
    // and name.
    EXPECT_EQ(app.user.texts(QStringLiteral("information")),
              (QStringList{TfrWettkampfplan::kClubsWithoutTeamName + QStringLiteral("7104 Dachs"), kFertig}));
    w->qr1->fetchAll();
    QStringList shown;
    for (int row = 0; row < w->qr1->rowCount(); ++row)
        for (const char *column : {"HEIM_VEREIN", "GAST_VEREIN"})
            shown << w->qr1->valueAt(row, w->qr1->columnIndex(QString::fromLatin1(column))).toString();
    // Four teams in twelve matches, so each team appears six times.
    for (const char *team : {"Eule 1", "SV Falke 1", "Gans 1"})
        EXPECT_EQ(shown.count(QString::fromUtf8(team)), 6) << team << "\n" << shown.join(QLatin1Char('|')).toStdString();

    // The pool names the teams after their short names: one report of each of Falke's matches.
    data.exec(QStringLiteral("INSERT INTO IMPORTMLDHEADER (WETTKAMPF_ID, VEREINNR, ERGEBNISTYP) "
                             "SELECT W.WETTKAMPF_ID, 7102, CASE WHEN V.VEREINSNR = 7102 THEN 'H' ELSE 'G' END "
                             "FROM WETTKAMPF W JOIN MANNSCHAFTEN M ON (M.MANNSCHAFT_ID = W.HEIM_MANNSCHAFT_ID) "
                             "JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                             "WHERE EXISTS (SELECT 1 FROM MANNSCHAFTEN X JOIN VEREINE XV ON (XV.VEREIN_ID = X.VEREIN_ID) "
                             "WHERE XV.VEREINSNR = 7102 AND X.MANNSCHAFT_ID IN (W.HEIM_MANNSCHAFT_ID, W.GAST_MANNSCHAFT_ID))"));
    // The inserted headers come from club 7102 for every match it plays, typed H when Falke is at
    // home and G otherwise. WERHATNICHTGESENDET must then list those six matches with a name on
    // both sides of ' - '.
    QStringList missing;
    Query q(dmH->coTNLX, QStringLiteral("SELECT HEIM_VEREIN || ' - ' || GAST_VEREIN FROM WERHATNICHTGESENDET(:SAISON)"));
    q.setParam(QStringLiteral("SAISON"), saison);
    q.open();
    while (q.next())
        missing << q.value(0).toString();
    EXPECT_EQ(missing.size(), 6);
    for (const QString &match : missing)
        EXPECT_TRUE(match.contains(QStringLiteral("SV Falke")) && !match.startsWith(QStringLiteral(" -"))
                    && !match.endsWith(QStringLiteral("- ")))
            << match.toStdString();

    // A club whose short name was emptied afterwards is named too.
    data.exec(QStringLiteral("UPDATE VEREINE SET KURZNAME = '' WHERE VEREINSNR = 7101"));
    // Both clubs are now reported: 7101 after its short name was emptied, and 7104.
    EXPECT_EQ(ClubsWithoutTeamNameIn(dmH->coTNLX, saison), (QStringList{"7101 SV Eule", "7104 Dachs"}));

    // The print is checked for the same team names as the grid.
    copyTemplate(QStringLiteral("rfWettkampfplan.fr3"));
    InstallPrintReportFormular();
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Wettkampfplan.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    const QString text = PdfText(pdf);
    for (const char *team : {"Eule 1", "SV Falke 1", "Gans 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(team))) << team << "\n" << text.toStdString();
}

TEST_F(Schedule, PrintsTheHomeMatchStatisticsAsPdf)
{
    homeMatches();
    copyTemplate(QStringLiteral("rfAnzahlHeimkaempfe.fr3"));
    copyTemplate(QStringLiteral("rfHeimrechtSpiegel.fr3"));
    InstallPrintReportFormular();
    auto *w = open();
    // CallPrintReport is used without the window's actions, so the query parameters are set by
    // hand first.
    w->qrAnzahlHeimkaempfe->setParam(QStringLiteral("SAISON_ID"), saison);
    w->qrHeimRechtSpiegel->setParam(QStringLiteral("SAISON_ID"), saison);
    struct Case { int report; const char *file; std::vector<const char *> parts; };
    const Case cases[] = {
        {rfAnzahlHeimkaempfe, "Anzahl", {"Saison: Herbst", "Adler", "Club", "Frei", "3 Heimk\xC3\xA4mpfe", "Seite 1 von 1"}},
        {rfHeimrechtSpiegel, "Spiegel", {"Saison: Herbst", "04.10", "3/0", "0/1", "1/0", "Seite 1 von 1"}},
    };
    for (const Case &c : cases) {
        // Each report is exported to export/pdf under the given base name.
        CallPrintReport(c.report, PrintMode::Pdf, w, QString::fromLatin1(c.file));
        const QString pdf = app.home.file(QStringLiteral("export/pdf/%1.pdf").arg(QString::fromLatin1(c.file)));
        ASSERT_TRUE(QFileInfo::exists(pdf)) << c.file << app.user.texts().join(QLatin1Char('|')).toStdString();
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(tool.waitForFinished(10000));
        const QString text = QString::fromUtf8(tool.readAllStandardOutput());
        for (const char *part : c.parts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    }
    SetPrintReportHook({});
}

// A bye is printed as "Frei" even when the bye team carries a number; a swapped match shows
// its mark in "Tausch".
TEST_F(Schedule, ScheduleReportPrintsByesAsFreiAndTheSwap)
{
    homeMatches();
    data.exec(QStringLiteral("UPDATE MANNSCHAFTEN M SET MANNSCHAFTSNR = 1 WHERE EXISTS (SELECT 1 FROM VEREINE V "
                             "WHERE V.VEREIN_ID = M.VEREIN_ID AND V.KURZNAME = 'Frei')"));
    // Round 2 holds only Bären 1 - Adler 1, so exactly one X mark is expected.
    data.exec(QStringLiteral("UPDATE WETTKAMPF SET TAUSCHEN = 'J' WHERE DURCHGANGNR = 2"));
    copyTemplate(QStringLiteral("rfWettkampfplan.fr3"));
    InstallPrintReportFormular();
    QString printed;
    // The print function receives the prepared report and keeps its text, returning true.
    SetReportPrintFunction([&printed](const PreparedReport &report, const PrintOptions &, QWidget *) {
        printed = report.text();
        return true;
    });
    auto *w = open();
    w->Print(PrintMode::Drucken);
    SetReportPrintFunction({});
    SetPrintReportHook({});
    const QStringList lines = printed.split(QLatin1Char('\n'));
    // Either form is accepted, with or without a separator after the last column.
    EXPECT_TRUE(lines.contains(QStringLiteral("1 | 04.10.2008 | Club 1 | Frei |"))
                || lines.contains(QStringLiteral("1 | 04.10.2008 | Club 1 | Frei"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("Frei 1"))) << printed.toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf8("2 | 11.10.2008 | Bären 1 | Adler 1 | X"))) << printed.toStdString();
    EXPECT_EQ(printed.count(QStringLiteral("| X")), 1) << printed.toStdString();
}

// The home-right mirror colours each cell by the colour of its row and prints home and away.
TEST_F(Schedule, HomeRightMirrorColoursItsCells)
{
    homeMatches();
    copyTemplate(QStringLiteral("rfHeimrechtSpiegel.fr3"));
    InstallPrintReportFormular();
    std::vector<PreparedItem> cells;
    // Keeps the items framed on all four sides ("ltrb") in data bands, which are the count cells.
    SetReportPrintFunction([&cells](const PreparedReport &report, const PrintOptions &, QWidget *) {
        for (const PreparedPage &page : report.pages)
            for (const PreparedBand &band : page.bands)
                for (const PreparedItem &item : band.items)
                    if (item.frame == QLatin1String("ltrb") && band.kind == ReportBandKind::Data)
                        cells.push_back(item);
        return true;
    });
    auto *w = open();
    // Set by hand because CallPrintReport is used directly.
    w->qrHeimRechtSpiegel->setParam(QStringLiteral("SAISON_ID"), saison);
    CallPrintReport(rfHeimrechtSpiegel, PrintMode::Drucken, w, QString());
    SetReportPrintFunction({});
    SetPrintReportHook({});
    const QColor green(0, 128, 0), yellow(255, 255, 0), red(255, 0, 0);
    // Rows in the order of HomeMatchStatistics: Adler d1, Bären d1, Club d1, Adler d2, Bären d2.
    const std::vector<std::pair<QString, QColor>> expected{
        {QStringLiteral("3/0"), red}, {QStringLiteral("0/1"), green}, {QStringLiteral("0/2"), yellow},
        {QStringLiteral("0/1"), green}, {QStringLiteral("1/0"), yellow}};
    ASSERT_EQ(cells.size(), expected.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].text(), expected[i].first) << i;
        EXPECT_EQ(cells[i].fill, expected[i].second) << i << " " << cells[i].fill.name().toStdString();
    }
}
