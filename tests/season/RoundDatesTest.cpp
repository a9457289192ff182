/*
 * Exercises the round-dates window TfrTerminDurchgaenge against a database whose autumn 2025
 * season has group sizes 6 and 8 in its discipline. Each test opens the window in slot 10 of the
 * window area and triggers its actions or calls its handlers. It reads the generated rounds back
 * through qr2, which lists the rounds of the size selected in qr1. app.user answers questions from
 * a queued list and records every message by kind, so the tests can check both the dialogs and the
 * rows written.
 */
#include "AppFixture.h"
#include "Errors.h"
#include "FRPrint.h"
#include "LeagueData.h"
#include "QtPrinters.h"
#include "Query.h"
#include "TerminDurchgaenge.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
class RoundDates : public ::testing::Test
{
protected:
    // The connection comes first, then the season and the two size rows. The active-season query
    // is refreshed only after that and must find the new season; the ASSERT stops the test
    // otherwise.
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Herbst"), 2025);
        const int lg = data.value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        for (int size : {6, 8}) {
            // Each size row takes its id from the Firebird generator GEN_GRUPPEN_ID, read through
            // RDB$DATABASE, before the insert uses it.
            const int g = data.value(QStringLiteral("SELECT GEN_ID(GEN_GRUPPEN_ID, 1) FROM RDB$DATABASE")).toInt();
            data.exec(QStringLiteral("INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) VALUES (:P1, :P2, :P3)"), {g, lg, size});
        }
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        // Slot 10 is taken here for every ShowChildForm(10) of the tests; TearDown releases it.
        area.use(10);
    }
    void TearDown() override
    {
        area.release();
    }

    // Fetches all rows first so rowCount covers the whole list, then collects DURCHGANG of every
    // row in the query's order.
    QList<int> rounds(TfrTerminDurchgaenge *w)
    {
        w->qr2->fetchAll();
        QList<int> result;
        for (int r = 0; r < w->qr2->rowCount(); ++r)
            result << w->qr2->valueAt(r, w->qr2->columnIndex(QStringLiteral("DURCHGANG"))).toInt();
        return result;
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    WindowArea area;
    int saison = 0;
};
} // namespace

// Size 6 gives rounds 1 to 10. After qr1 moves to the next size, size 8 gives 14 rounds. Both
// counts equal 2 × (size − 1).
TEST_F(RoundDates, GeneratesRoundsOfBothHalves)
{
    auto *w = ShowChildForm<TfrTerminDurchgaenge>(10);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TerminDurchgaenge"));
    w->acCreateGruppen->trigger();
    EXPECT_EQ(rounds(w), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    w->qr1->next();
    w->acCreateGruppen->trigger();
    EXPECT_EQ(rounds(w).size(), 14);

    // Again, answered No: a second set beside the old one; Yes: replaced.
    app.user.questionAnswers = {false};
    // With one answer queued, the third run asks once; No keeps the 14 existing rows and adds 14
    // more.
    w->acCreateGruppen->trigger();
    EXPECT_EQ(rounds(w).size(), 28);
    app.user.questionAnswers = {true};
    w->acCreateGruppen->trigger();
    EXPECT_EQ(rounds(w).size(), 14);
    // The question recorded last is the one asked before each repeated run.
    EXPECT_EQ(app.user.texts(QStringLiteral("question")).last(),
              QStringLiteral("ACHTUNG es sind bereits Gruppen angelegt. Wollen sie die \r\nGruppen vorher löschen?"));
}

TEST_F(RoundDates, CalendarFillsConsecutiveRounds)
{
    auto *w = ShowChildForm<TfrTerminDurchgaenge>(10);
    ASSERT_NE(w, nullptr);
    w->acCreateGruppen->trigger();
    w->qr2->first();

    w->jm1DblClick(); // nothing chosen yet
    EXPECT_TRUE(w->qr2->value(QStringLiteral("KW")).isNull());

    // KW and JAHR are stored per chosen day. 30 Dec 2025 lies in ISO week 1 of 2026 yet keeps JAHR
    // 2025, and 2 Jan 2027 lies in ISO week 53 of 2026 yet keeps 2027. Wettkampftag in
    // ScheduleGenerationTest turns the pairs 1/2025 and 53/2027 back into these same days.
    struct Case { QDate day; int kw; int jahr; };
    const Case cases[] = {
        {QDate(2025, 10, 8), 41, 2025},
        {QDate(2025, 12, 30), 1, 2025},  // week 1 of the next year, the December's year
        {QDate(2027, 1, 2), 53, 2027},   // the last week of the year before, the January's year
    };
    // Each double-click writes the chosen day into the current row and moves on, so three clicks
    // fill rows 0 to 2 and leave the cursor on row 3.
    for (const Case &c : cases) {
        w->daySelected(c.day);
        w->jm1DblClick();
    }
    w->qr2->fetchAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w->qr2->valueAt(i, w->qr2->columnIndex(QStringLiteral("KW"))).toInt(), cases[i].kw) << i;
        EXPECT_EQ(w->qr2->valueAt(i, w->qr2->columnIndex(QStringLiteral("JAHR"))).toInt(), cases[i].jahr) << i;
    }
    EXPECT_EQ(w->qr2->currentRow(), 3);

    // Choosing the same day again clears it: the next double-click writes nothing.
    w->daySelected(QDate(2025, 11, 5));
    w->daySelected(QDate(2025, 11, 5));
    w->jm1DblClick();
    EXPECT_TRUE(w->qr2->value(QStringLiteral("KW")).isNull());

    // On the last row the row is written and the list stays there.
    w->qr2->last();
    w->daySelected(QDate(2026, 3, 4));
    w->jm1DblClick();
    // On the last row there is no next row: atEnd stays true and the row holds KW 10, the ISO week
    // of 4 Mar 2026.
    EXPECT_TRUE(w->qr2->atEnd());
    EXPECT_EQ(w->qr2->value(QStringLiteral("KW")).toInt(), 10);
}

// Once a match exists in a group of the season, the calendar double-click and the round generation
// both abort with SilentAbort after an information message, and the ten rounds of size 6 stay as
// they were.
TEST_F(RoundDates, AScheduleLocksTheRounds)
{
    auto *w = ShowChildForm<TfrTerminDurchgaenge>(10);
    ASSERT_NE(w, nullptr);
    w->acCreateGruppen->trigger();
    const int liga = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int gruppe = data.gruppe(liga, QStringLiteral("A"), 1);
    const int a = data.mannschaft(gruppe, data.verein(7001, QStringLiteral("Adler")), 1);
    const int b = data.mannschaft(gruppe, data.verein(7002, QStringLiteral("Bären")), 1);
    data.wettkampf(gruppe, 1, QDate(2025, 10, 1), a, b);

    w->qr2->first();
    w->daySelected(QDate(2025, 10, 8));
    EXPECT_THROW(w->jm1DblClick(), SilentAbort);
    EXPECT_TRUE(w->qr2->value(QStringLiteral("KW")).isNull());
    EXPECT_THROW(w->CreateGruppen(), SilentAbort);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")).last(),
              QStringLiteral("Es existiert bereits ein Wettkampfplan. Vorgang nicht möglich!"));
    EXPECT_EQ(rounds(w).size(), 10);
}

TEST_F(RoundDates, PrintsTheRoundsOfEveryGroupSize)
{
    // The report template is copied into the home's FRReports folder before
    // InstallPrintReportFormular. The print hook is cleared after printing so it does not outlast
    // this test.
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfTermindurchgaenge.fr3"), templates + QStringLiteral("/rfTermindurchgaenge.fr3"));
    InstallPrintReportFormular();
    auto *w = ShowChildForm<TfrTerminDurchgaenge>(10);
    ASSERT_NE(w, nullptr);
    w->acCreateGruppen->trigger();
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Termindurchgänge.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    // pdftotext writes the text to standard output when given "-"; waitForFinished allows ten
    // seconds.
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Gruppen mit 6 Mannschaften"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gruppen mit 8 Mannschaften"))) << text.toStdString();
}

TEST_F(RoundDates, SaysWhyNothingIsGenerated)
{
    struct Case {
        const char *why;
        const char *sql; // run before the window opens
        QString message;
    };
    // The cases run in order on one database. The first deletes every size row, so the size-1 row
    // that the second inserts for each season's discipline is the only size row left.
    const Case cases[] = {
        {"no group size for the discipline", "DELETE FROM GRUPPEN", TfrTerminDurchgaenge::kKeineGruppengroesse},
        {"a group size of one team",
         "INSERT INTO GRUPPEN (GRUPPEN_ID, DISZIPLIN_ID, GRUPPENZAHL) SELECT GEN_ID(GEN_GRUPPEN_ID, 1), DISZIPLIN_ID, 1 FROM SAISONEN", TfrTerminDurchgaenge::kKeineDurchgaenge.arg(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        data.exec(QString::fromLatin1(c.sql));
        auto *w = ShowChildForm<TfrTerminDurchgaenge>(10);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->gr1->isVisibleTo(w)) << "the group sizes are listed";
        // Cleared after the window opens, so only the action's own message is compared.
        app.user.clear();
        w->acCreateGruppen->trigger();
        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{c.message});
        // Neither case writes any round row.
        EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM TERMINDURCHGANG")).toInt(), 0);
        // The window and every sub-window of the area are closed so nothing of this case stays
        // open into the next.
        w->close();
        for (QMdiSubWindow *sub : area.subWindowList())
            sub->close();
    }
}
