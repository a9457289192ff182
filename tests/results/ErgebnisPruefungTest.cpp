// The check run, the average result of a side whose opponent did not appear and the unlocking
// of the header's points, all driven through the result-entry window's widgets.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "BusyWindow.h"
#include "CheckModule.h"
#include "DbControls.h"
#include "ErgebnisMeldung.h"
#include "LeagueData.h"
#include "Pruefungsergebnis.h"
#include "WidgetDriver.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Drive;

namespace {

class ErgebnisPruefung : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        d = std::make_unique<LeagueData>(app.dm->coTNLX);
        saison = d->saison(QStringLiteral("RWK 2025"));
        const int liga = d->liga(saison, QStringLiteral("Kreisliga"), 1);
        d->exec(QStringLiteral("UPDATE LIGEN SET MINST = 1, MAXST = 6"));
        gruppe = d->gruppe(liga, QStringLiteral("Gruppe A"), 1);
        adler = d->verein(7001, QStringLiteral("Adler"));
        biber = d->verein(7002, QStringLiteral("Biber"));
        a = d->mannschaft(gruppe, adler, 1);
        b = d->mannschaft(gruppe, biber, 1);
        passA = d->pass(70101, adler, QStringLiteral("Amann"));
        passA2 = d->pass(70102, adler, QStringLiteral("Arndt"));
        passB = d->pass(70201, biber, QStringLiteral("Bauer"));
        app.dm->qrAktiveSaison->refresh();
        ASSERT_TRUE(app.dm->qrAktiveSaison->locateKey(saison));
        check = CreateCheckModule(*app.dm);
        area.use(kRechtJeder);
        area.resize(900, 600);
        area.show();
    }
    void TearDown() override
    {
        delete w;
        area.release(WindowArea::Ending::Delete);
        CurrentUser.PrgKey = kRechtAdmin;
    }

    void openWindow()
    {
        w = new TfrErgebnisMeldung;
        w->resize(1366, 768);
        w->show();
        Activate(w);
        Settle();
    }
    // Rounds 1 to n, Adler and Biber at home in turn, one regular shooter a side.
    void reportsOfRounds(int n)
    {
        for (int round = 1; round <= n; ++round) {
            const bool adlerHeim = round % 2 == 1;
            const int report = d->header(d->wettkampf(gruppe, round, QDate(2025, 10, 4).addDays(7 * (round - 1)),
                                                      adlerHeim ? a : b, adlerHeim ? b : a));
            d->start(report, adlerHeim ? passA : passB, 'H', 370 + round);
            d->start(report, adlerHeim ? passB : passA, 'G', 360 + round);
            reports.push_back(report);
        }
    }
    QString marks()
    {
        QString s;
        for (int report : reports)
            s += header(QStringLiteral("GEPRUEFT"), report).toString();
        return s;
    }
    QVariant header(const QString &column, int report)
    {
        return d->value(QStringLiteral("SELECT %1 FROM ERGEBNISMELDUNGHEADER WHERE ERGEBNISHEADER_ID = :P1").arg(column), {report});
    }
    TfrPruefungsergebnis *resultList()
    {
        for (QMdiSubWindow *sub : area.subWindowList())
            if (auto *list = qobject_cast<TfrPruefungsergebnis *>(sub->widget()))
                return list;
        return nullptr;
    }
    void chooseRound(int round, int match = 0)
    {
        w->cbDurchgang->setCurrentIndex(w->cbDurchgang->findText(QString::number(round)));
        Settle();
        const QRect cell = w->grWettkampf->visualItemRect(w->grWettkampf->item(2 * match, 2));
        QTest::mouseClick(w->grWettkampf->viewport(), Qt::LeftButton, {}, cell.center());
        Settle();
        ASSERT_EQ(w->ChosenMatch(), match);
    }
    void expectIdle()
    {
        EXPECT_FALSE(w->PruefungLaeuft());
        EXPECT_EQ(w->acPruefung->text(), TfrErgebnisMeldung::kPruefungDurchfuehren);
        EXPECT_FALSE(w->pnPruefung->isVisible());
        EXPECT_TRUE(w->clientArea()->isEnabled());
        EXPECT_FALSE(w->acAlleErgebnismeldungen->isChecked()) << "one report is shown again";
        EXPECT_LE(w->qrErgebnisHeader->rowCount(), 1);
    }

    AppFixture app;
    WindowArea area;
    std::unique_ptr<LeagueData> d;
    std::unique_ptr<TdmCheck> check;
    int saison = 0, gruppe = 0, adler = 0, biber = 0, a = 0, b = 0, passA = 0, passA2 = 0, passB = 0;
    std::vector<int> reports;
    TfrErgebnisMeldung *w = nullptr;
};

TEST_F(ErgebnisPruefung, NormalRunSkipsVerifiedReportsAndTheCompleteRunFindsABlockedPass)
{
    reportsOfRounds(4);
    // Round 2 was verified before Bauer's pass was blocked; round 4 has no rows at all.
    d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J' WHERE ERGEBNISHEADER_ID = :P1"), {reports[1]});
    d->exec(QStringLiteral("INSERT INTO GESPERRTEPAESSE (GESPERRTEPAESSE_ID, PASSNR, SPERRGRUND) VALUES (1, 70201, 'Doppelstart')"));
    d->exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :P1"), {reports[3]});
    openWindow();
    w->acAlleErgebnismeldungen->trigger();
    Settle();
    ASSERT_EQ(w->qrErgebnisHeader->rowCount(), 4);

    // "Prüfung durchführen" on the lower bar: the verified report is left as it is.
    Click(w->acPruefung);
    EXPECT_EQ(marks(), QStringLiteral("NJNJ"));
    TfrPruefungsergebnis *list = resultList();
    ASSERT_NE(list, nullptr) << "the check-result list opens at the end";
    ASSERT_EQ(dmCheck->MsgItems.size(), 1u);
    EXPECT_TRUE(dmCheck->MsgItems[0].Text.startsWith(QStringLiteral("Der Schütze 70201-Bauer, Max ist gesperrt!")));
    expectIdle();
    EXPECT_FALSE(w->imGeprueft->isVisible()) << "round 1 failed";
    delete list->parentWidget();

    // "Komplettprüfung" also checks the reports that "Geprüfte Meldungen ausblenden" hides.
    d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GEPRUEFT = 'J'"));
    w->acGepruefteAusblenden->trigger();
    Settle();
    EXPECT_EQ(w->qrErgebnisHeader->rowCount(), 0);
    Click(w->acKomplettPruefung);
    EXPECT_EQ(marks(), QStringLiteral("NNNJ"));
    ASSERT_NE(resultList(), nullptr);
    expectIdle();
}

TEST_F(ErgebnisPruefung, CancelKeepsTheMarksOfTheReportsCheckedAndTheWindowIsLockedMeanwhile)
{
    reportsOfRounds(4);
    openWindow();
    bool closed = true, editable = true, stepKeys = true;
    QString caption;
    bool panel = false;
    QObject::connect(w->pbPruefung, &QProgressBar::valueChanged, w, [&](int position) {
        if (position == 1) {
            closed = w->close();
            editable = w->headerActions->Bearbeiten->isEnabled() || w->acGeprueftSetzen->isEnabled() ||
                       w->clientArea()->isEnabled();
            QTest::keyClick(w->grWettkampf, Qt::Key_F7);
            stepKeys = w->cbDurchgang->currentText() != QStringLiteral("1");
            caption = w->acPruefung->text();
            panel = w->pnPruefung->isVisible();
        }
        if (position == 2)
            Click(w->acPruefung);
    });
    Click(w->acPruefung);
    EXPECT_FALSE(closed) << "the window stays open while the run goes";
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(editable);
    EXPECT_FALSE(stepKeys);
    EXPECT_EQ(caption, TfrErgebnisMeldung::kPruefungAbbrechen);
    EXPECT_TRUE(panel);

    EXPECT_EQ(marks(), QStringLiteral("JJNN")) << "exactly the two reports checked before the cancel";
    EXPECT_EQ(resultList(), nullptr) << "no result list after a cancel";
    expectIdle();
    // The chosen match's report with working grids.
    EXPECT_EQ(w->qrErgebnisHeader->value(QStringLiteral("ERGEBNISHEADER_ID")).toInt(), reports[0]);
    EXPECT_TRUE(w->imGeprueft->isVisible());
    EXPECT_EQ(w->grH->model()->rowCount(), 1);
    EXPECT_TRUE(w->headerActions->Bearbeiten->isEnabled());
    Click(w->acGeprueftLoeschen);
    EXPECT_EQ(marks(), QStringLiteral("NJNN"));
    EXPECT_TRUE(w->close());
    w = nullptr;
}

TEST_F(ErgebnisPruefung, TheRunHoldsTheWindowAndACloseMeanwhileIsNotCarriedOutLater)
{
    reportsOfRounds(4);
    openWindow();
    chooseRound(1);
    w->grWettkampf->setFocus();
    bool busy = false, closed = true, menus = false, keyTaken = true;
    QObject::connect(w->pbPruefung, &QProgressBar::valueChanged, w, [&](int position) {
        if (position != 1)
            return;
        busy = BusyWindow::isBusy(w);
        QTest::keyClick(w->cbDurchgang, Qt::Key_Down);
        keyTaken = w->cbDurchgang->currentText() != QStringLiteral("1");
        closed = w->close();
        // The menus stay open for the run's own entries, which cancel it.
        menus = w->menuBar()->isEnabled() && w->acKomplettPruefung->isEnabled() && !w->acAlleErgebnismeldungen->isEnabled();
        Click(w->acKomplettPruefung);
    });
    Click(w->acPruefung);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(keyTaken) << "input to the window's controls is dropped";
    EXPECT_FALSE(closed);
    EXPECT_TRUE(menus);
    EXPECT_EQ(marks(), QStringLiteral("JNNN")) << "the menu's entry cancelled the run after one report";
    Settle();
    Settle();
    EXPECT_FALSE(BusyWindow::isBusy(w));
    EXPECT_TRUE(w->isVisible()) << "a close refused during the run does not come afterwards";
    EXPECT_EQ(QApplication::focusWidget(), w->grWettkampf) << "the focus is back where the run found it";
    expectIdle();
    EXPECT_TRUE(w->close());
    w = nullptr;
}

TEST_F(ErgebnisPruefung, AverageOfASideWhoseOpponentDidNotAppear)
{
    const int c = d->mannschaft(gruppe, d->verein(7003, QStringLiteral("Cobra")), 1);
    const int e = d->mannschaft(gruppe, d->verein(7004, QStringLiteral("Elch")), 1);
    // Round 1: Adler 370, Biber did not appear. Round 2: Adler 375 at Biber, and absent at Cobra.
    // Round 3: Biber did not appear again. Round 4: Cobra did not appear against Elch, and Elch
    // (no results so far) did not appear against Cobra.
    auto report = [&](int round, int home, int guest, const char *absent) {
        const int r = d->header(d->wettkampf(gruppe, round, QDate(2025, 10, 4).addDays(7 * (round - 1)), home, guest));
        if (*absent)
            d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET %1_NICHTANGETRETTEN = 'J', GEPRUEFT = 'J' "
                                   "WHERE ERGEBNISHEADER_ID = :P1").arg(QString::fromLatin1(absent)), {r});
        return r;
    };
    const int r1 = report(1, a, b, "GAST");
    d->start(r1, passA, 'H', 370);
    const int r2 = report(2, b, a, "");
    d->start(r2, passB, 'H', 360);
    d->start(r2, passA, 'G', 375);
    const int r2c = report(2, c, a, "GAST");
    const int r3 = report(3, a, b, "GAST");
    const int r4 = report(4, c, e, "HEIM");
    const int r4e = report(4, e, c, "GAST");
    (void)r2c;
    openWindow();

    chooseRound(2);
    EXPECT_FALSE(w->acHeimDurchschnittCalc->isEnabled());
    EXPECT_FALSE(w->acGastDurchschnittCalc->isEnabled());

    // Later rounds take the earlier ones (the absent start at Cobra left out), round 1 takes round 2.
    struct Case {
        int round, report;
        double average;
    };
    for (const Case &k : {Case{3, r3, 372.5}, Case{1, r1, 375.0}}) {
        SCOPED_TRACE(k.round);
        ASSERT_NO_FATAL_FAILURE(chooseRound(k.round));
        ASSERT_TRUE(w->acHeimDurchschnittCalc->isEnabled());
        EXPECT_FALSE(w->acGastDurchschnittCalc->isEnabled());
        EXPECT_TRUE(w->imGeprueft->isVisible());
        Click(w->acHeimDurchschnittCalc);
        EXPECT_DOUBLE_EQ(header(QStringLiteral("HEIM_RINGE"), k.report).toDouble(), k.average);
        EXPECT_DOUBLE_EQ(header(QStringLiteral("GAST_RINGE"), k.report).toDouble(), 0.0);
        EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), k.report).toInt(), 2);
        EXPECT_EQ(header(QStringLiteral("GAST_PUNKTE"), k.report).toInt(), 0);
        EXPECT_EQ(header(QStringLiteral("HEIM_DURCHSCHNITT"), k.report).toString(), QStringLiteral("J"));
        EXPECT_EQ(header(QStringLiteral("GAST_DURCHSCHNITT"), k.report).toString(), QStringLiteral("N"));
        EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), k.report).toString(), QStringLiteral("N"));
        EXPECT_FALSE(w->imGeprueft->isVisible());
        EXPECT_EQ(w->findChild<DbEdit *>(QStringLiteral("heimRinge"))->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                  k.average) << "the window shows the stored figures";
    }

    // A shooter row typed in later leaves the average result as it is.
    ASSERT_NO_FATAL_FAILURE(chooseRound(3));
    Click(w->heimActions->Einfuegen);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("102"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    w->grH->edit(w->grH->currentIndex());
    TypeCell(w->grH, QStringLiteral("390"), false);
    Click(w->heimActions->Bestaetigen);
    EXPECT_EQ(d->value(QStringLiteral("SELECT COUNT(*) FROM ERGEBNISMELDUNG WHERE ERGEBNISHEADER_ID = :P1"), {r3}).toInt(), 1);
    EXPECT_DOUBLE_EQ(header(QStringLiteral("HEIM_RINGE"), r3).toDouble(), 372.5);
    EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), r3).toInt(), 2);
    EXPECT_EQ(header(QStringLiteral("GAST_PUNKTE"), r3).toInt(), 0);

    // The guest side without earlier results: the notice, nothing changes.
    ASSERT_NO_FATAL_FAILURE(chooseRound(4, 0));
    ASSERT_TRUE(w->acGastDurchschnittCalc->isEnabled());
    app.user.clear();
    Click(w->acGastDurchschnittCalc);
    EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{TfrErgebnisMeldung::kDurchschnittNullHinweis});
    EXPECT_EQ(header(QStringLiteral("GAST_DURCHSCHNITT"), r4).toString(), QStringLiteral("N"));
    EXPECT_EQ(header(QStringLiteral("GEPRUEFT"), r4).toString(), QStringLiteral("J"));

    // The home side asks first; only Yes takes the 0 over.
    ASSERT_NO_FATAL_FAILURE(chooseRound(4, 1));
    for (bool yes : {false, true}) {
        app.user.clear();
        app.user.questionAnswers.push_back(yes);
        Click(w->acHeimDurchschnittCalc);
        EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrErgebnisMeldung::kDurchschnittNullFrage});
        EXPECT_EQ(header(QStringLiteral("HEIM_DURCHSCHNITT"), r4e).toString(), yes ? QStringLiteral("J") : QStringLiteral("N"));
        EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), r4e).toInt(), yes ? 2 : 0);
    }
}

// The header shows a team's rings as the result tables print them: whole rings, tenths where an
// average stands in for a no-show or the discipline counts tenths.
TEST_F(ErgebnisPruefung, HeaderAndMatchListShowRingsAsTheTablesPrintThem)
{
    // Adler shoots 371, 362 and 373 in rounds 1 to 3; in round 4 Biber does not appear.
    reportsOfRounds(3);
    const int r4 = d->header(d->wettkampf(gruppe, 4, QDate(2025, 10, 25), a, b));
    d->exec(QStringLiteral("UPDATE ERGEBNISMELDUNGHEADER SET GAST_NICHTANGETRETTEN = 'J' WHERE ERGEBNISHEADER_ID = :P1"), {r4});
    openWindow();
    ASSERT_NO_FATAL_FAILURE(chooseRound(4));
    Click(w->acHeimDurchschnittCalc);
    ASSERT_NEAR(header(QStringLiteral("HEIM_RINGE"), r4).toDouble(), 1106.0 / 3, 1e-9);
    auto *heim = w->findChild<DbEdit *>(QStringLiteral("heimRinge"));
    auto *gast = w->findChild<DbEdit *>(QStringLiteral("gastRinge"));

    struct Case {
        const char *zehntel;
        int round;
        const char *heim, *gast;
    };
    // Each case chooses another round than the one before, so the header is read again.
    for (const Case &c : {Case{"N", 4, "368,7", "0"}, Case{"N", 1, "371", "361"}, Case{"J", 4, "368,7", "0,0"},
                          Case{"J", 1, "371,0", "361,0"}}) {
        SCOPED_TRACE(std::string(c.zehntel) + " " + std::to_string(c.round));
        d->exec(QStringLiteral("UPDATE DISZIPLINEN SET ZENTELWERTUNG = :P1"), {QString::fromLatin1(c.zehntel)});
        app.dm->qrAktiveSaison->refresh();
        ASSERT_NO_FATAL_FAILURE(chooseRound(c.round));
        EXPECT_EQ(heim->text(), QString::fromLatin1(c.heim));
        EXPECT_EQ(gast->text(), QString::fromLatin1(c.gast));
        // The match list beside it shows the same figures.
        EXPECT_EQ(w->grWettkampf->item(0, 1)->text(), QString::fromLatin1(c.heim));
        EXPECT_EQ(w->grWettkampf->item(1, 1)->text(), QString::fromLatin1(c.gast));
    }
}

TEST_F(ErgebnisPruefung, PointsAndAverageMarksOpenOnlyToAnAdministratorHoldingCtrl)
{
    reportsOfRounds(2);
    openWindow();
    ASSERT_NO_FATAL_FAILURE(chooseRound(2));
    QWidget *page = w->pc1->widget(0);
    auto *punkte = w->findChild<DbEdit *>(QStringLiteral("heimPunkte"));
    ASSERT_EQ(header(QStringLiteral("HEIM_PUNKTE"), reports[1]).toInt(), 2);

    // Rights level 10 holding Ctrl: still read only.
    app.user.modifiers = Qt::ControlModifier;
    Click(w->headerActions->Bearbeiten);
    EXPECT_TRUE(punkte->isReadOnly());
    Click(w->cbHeimDurchschnitt);
    EXPECT_FALSE(w->cbHeimDurchschnitt->isChecked());
    Click(w->headerActions->Verwerfen);

    // Level 0 holding Ctrl: hand-typed points without an average mark are recomputed at once ...
    CurrentUser.PrgKey = kRechtAdmin;
    Click(w->headerActions->Bearbeiten);
    app.user.modifiers = Qt::NoModifier;
    ASSERT_NO_FATAL_FAILURE(Type(page, QStringLiteral("heimPunkte"), QStringLiteral("1")));
    Click(w->headerActions->Bestaetigen);
    EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), reports[1]).toInt(), 2);
    EXPECT_TRUE(punkte->isReadOnly()) << "read only again after the post";

    // ... and kept while the average mark is set.
    app.user.modifiers = Qt::ControlModifier;
    Click(w->headerActions->Bearbeiten);
    app.user.modifiers = Qt::NoModifier;
    Click(w->cbHeimDurchschnitt);
    ASSERT_NO_FATAL_FAILURE(Type(page, QStringLiteral("heimPunkte"), QStringLiteral("1")));
    Click(w->headerActions->Bestaetigen);
    EXPECT_EQ(header(QStringLiteral("HEIM_DURCHSCHNITT"), reports[1]).toString(), QStringLiteral("J"));
    EXPECT_EQ(header(QStringLiteral("HEIM_PUNKTE"), reports[1]).toInt(), 1);
    EXPECT_TRUE(punkte->isReadOnly());
    EXPECT_TRUE(w->qrErgebnisHeader->column(w->qrErgebnisHeader->columnIndex(QStringLiteral("HEIM_DURCHSCHNITT"))).readOnly);

    // Without Ctrl the administrator cannot touch them either.
    Click(w->headerActions->Bearbeiten);
    EXPECT_TRUE(punkte->isReadOnly());
    Click(w->headerActions->Verwerfen);
}

// The run checks against the season as it was when it began. An edit of the active season
// posted while the run lets the loop turn (here its discipline, which decides whose second-club
// entry counts) changes nothing the run does; the next run checks against the new season.
TEST_F(ErgebnisPruefung, AnEditOfTheActiveSeasonDuringARunChangesNothingItChecks)
{
    const int disziplin = d->value(QStringLiteral("SELECT DISZIPLIN_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
    const int andere = d->value(QStringLiteral("SELECT GEN_ID(GEN_DISZIPLINEN_ID, 1) FROM RDB$DATABASE")).toInt();
    d->exec(QStringLiteral("INSERT INTO DISZIPLINEN (DISZIPLIN_ID, WETTKAMPFNR, DISZIPLIN, VERWENDUNG) "
                           "VALUES (:P1, '1.20', 'Luftpistole', 'J')"),
            {andere});
    // Zander's club is Castor; he shoots for Adler on his second-club entry of the season's discipline.
    const int castor = d->verein(7003, QStringLiteral("Castor"));
    const int zander = d->pass(70301, castor, QStringLiteral("Zander"));
    d->exec(QStringLiteral("INSERT INTO ZWEITVEREINE (ZWEITVEREIN_ID, PASS_ID, VEREIN_ID, DISZIPLIN_ID) "
                           "VALUES (1, :P1, :P2, :P3)"),
            {zander, adler, disziplin});
    reportsOfRounds(2);
    // Outside the team's rating, which takes one shooter here.
    d->start(reports[0], zander, 'H', 350, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    d->start(reports[1], zander, 'G', 351, QStringLiteral("N"), QStringLiteral("J"), QStringLiteral("N"));
    openWindow();

    // Posted as the run reaches its first report.
    bool edited = false;
    QObject::connect(w->pbPruefung, &QProgressBar::valueChanged, w, [&](int value) {
        if (value != 1 || edited)
            return;
        edited = true;
        d->exec(QStringLiteral("UPDATE SAISONEN SET DISZIPLIN_ID = :P1 WHERE SAISON_ID = :P2"), {andere, saison});
        app.dm->qrAktiveSaison->refresh();
        app.dm->qrAktiveSaison->locateKey(saison);
    });
    Click(w->acKomplettPruefung);
    ASSERT_TRUE(edited);
    ASSERT_EQ(app.dm->qrAktiveSaison->value(QStringLiteral("DISZIPLIN_ID")).toInt(), andere);
    EXPECT_EQ(marks(), QStringLiteral("JJ"));

    // The next run takes the season as it is now: the entry is of another discipline.
    if (TfrPruefungsergebnis *list = resultList())
        delete list->parentWidget();
    Click(w->acKomplettPruefung);
    EXPECT_EQ(marks(), QStringLiteral("NN"));
}

} // namespace
