/*
 * Drives the league window (TfrLigen) end to end against a real database, through its actions,
 * tree and queries. LeagueData rows are written first, then the window opens, and the tests check
 * both the stored rows and the tree the window builds. The Leagues fixture opens the connection,
 * selects a season as the active one and gives each test a WindowArea that TearDown empties again.
 * LeagueDrops adds a fixed set of leagues, groups and teams and shows the window on screen, so
 * that real mouse drags can reorder or copy nodes. Runs, Drag and Picture turn an action, a drag
 * and the tree into things an assertion can test.
 */
#include "AppFixture.h"
#include "Errors.h"
#include "FRPrint.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "Ligen.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Vereine.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {
// False when the operation was refused with the silent abort.
// False when the operation ended with the silent abort, thrown or ended inside an action's slot.
bool Runs(const std::function<void()> &operation)
{
    // The count is read before the call, so aborts left over from earlier operations do not count
    // against this one.
    const int aborts = SlotAbortCount();
    try {
        operation();
    } catch (const SilentAbort &) {
        return false;
    }
    // An abort that ends inside an action's slot never reaches the catch above; it only shows as a
    // higher count. Any exception other than SilentAbort is not caught and leaves Runs.
    return SlotAbortCount() == aborts;
}

// Drags one node onto another with the mouse, through the tree's viewport; keys are held at the
// release (and for the moves through the scripted user). No target: released below the last node.
void Drag(QTreeWidget *tree, QTreeWidgetItem *from, QTreeWidgetItem *to, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    // Events go to the viewport and not to the tree, because the viewport is the widget that
    // handles the mouse for the items.
    QWidget *viewport = tree->viewport();
    const QPoint a = tree->visualItemRect(from).center();
    // The fallback point is centred across the viewport and 4 pixels above its bottom edge, so the
    // drop lands on the empty area below the last row.
    QPoint b = QPoint(viewport->width() / 2, viewport->height() - 4);
    if (to)
        b = tree->visualItemRect(to).center();
    QTest::mousePress(viewport, Qt::LeftButton, keys, a);
    // A first move of startDragDistance + 1 pixels is what makes Qt start a drag at all; moving
    // straight to b would only be taken as a click.
    QTest::mouseMove(viewport, a + QPoint(0, QApplication::startDragDistance() + 1));
    QTest::mouseMove(viewport, b);
    QTest::mouseRelease(viewport, Qt::LeftButton, keys, b);
}

// The tree as text: one line per node, indented by level.
QStringList Picture(QTreeWidget *tree)
{
    QStringList lines;
    // QTreeWidgetItemIterator walks every item depth first, collapsed ones included, so the
    // picture does not depend on which nodes are expanded.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        // The depth is the number of ancestors: a team under a group under a league has depth 2.
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        // Two dots per level, and the text is trimmed, so the node " Falke, 1" at depth 2 becomes
        // "....Falke, 1".
        lines << QString(depth * 2, QLatin1Char('.')) + (*it)->text(0).trimmed();
    }
    return lines;
}

// The base fixture: a connected app, one active season and one window area per test, plus helpers
// that create clubs, count rows and find nodes.
class Leagues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        // Every test works in the season "Herbst" 2025; its GAU_ID is kept so that new clubs can
        // be tied to it.
        saison = data.saison(QStringLiteral("Herbst"), 2025);
        gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        dmH->qrAktiveSaison->refresh();
        // The active-season query has to stand on the new season before any window opens, or the
        // window would load another season.
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        area.use(10);
    }
    void TearDown() override
    {
        // Any edit still open in one of the three queries of a TfrLigen is cancelled first, so
        // each sub-window is closed with its queries browsing.
        for (QMdiSubWindow *sub : area.subWindowList()) {
            if (auto *w = qobject_cast<TfrLigen *>(sub->widget()))
                for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
                    if (q->isEditing())
                        q->cancel();
            sub->close();
        }
        area.release();
    }

    // Creates a club and puts it into the GAU of the test season.
    int verein(int nr, const QString &kurzname)
    {
        const int id = data.verein(nr, kurzname);
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau, id});
        return id;
    }
    // Returns the first column of the first row as an int, which suits both COUNT(*) and
    // single-value selects.
    int count(const QString &sql, const QVariantList &params = {}) { return data.value(sql, params).toInt(); }
    TfrLigen *open()
    {
        auto *w = ShowChildForm<TfrLigen>(10);
        // EXPECT and not ASSERT, because gtest allows ASSERT only in functions returning void;
        // callers assert on the result themselves.
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QTreeWidgetItem *node(TfrLigen *w, const QString &text)
    {
        // The match is exact, so callers must include the leading space seen in node texts. Only
        // the first match is returned, and nullptr when there is none.
        const auto found = w->VST->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Members are built in declaration order, so app exists before data takes dmH->coTNLX.
    AppFixture app;
    LeagueData data{dmH->coTNLX};
    WindowArea area;
    int saison = 0, gau = 0;
};
} // namespace

// Builds leagues with two, two and zero groups and some teams, then checks the tree's order, its
// colours, its node data, the warning marks, how focus moves the queries, expand and collapse, and
// when the tree is rebuilt.
TEST_F(Leagues, TreeOfLeaguesGroupsAndTeamsWithWarnings)
{
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 2);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 1);
    const int l3 = data.liga(saison, QStringLiteral("Leer"), 3);
    // The stated numbers of groups and teams are set here so that each entry of the case table
    // below has exactly one mismatch or one match.
    data.exec(QStringLiteral("UPDATE LIGEN SET GRUPPENANZAHL = 2 WHERE LIGEN_ID IN (:P1, :P2)"), {l1, l2});
    data.exec(QStringLiteral("UPDATE LIGEN SET GRUPPENANZAHL = 0 WHERE LIGEN_ID = :P1"), {l3});
    const int g1 = data.gruppe(l1, QStringLiteral("Nord"), 1);
    const int g2 = data.gruppe(l1, QStringLiteral("Sued"), 2);
    const int g3 = data.gruppe(l2, QStringLiteral("Mitte"), 1);
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 2 WHERE LIGAGRUPPE_ID = :P1"), {g1});
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 6 WHERE LIGAGRUPPE_ID = :P1"), {g3});
    const int a = verein(7001, QStringLiteral("Adler"));
    const int b = verein(7002, QStringLiteral("Falke"));
    // Falke gets seed 2 and Adler seed 1, so the tree must list Adler first; the number after the
    // comma in the node text is the team number, not the seed.
    data.mannschaft(g1, b, 1, 2);
    data.mannschaft(g1, a, 2, 1);
    for (int i = 0; i < 5; ++i)
        data.mannschaft(g3, verein(7100 + i, QStringLiteral("K%1").arg(i)), 1, i + 1);
    auto *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ligen"));

    // Leagues are ordered by their order value: Bezirksliga (1), Kreisliga (2), Leer (3).
    ASSERT_EQ(w->VST->topLevelItemCount(), 3);
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Bezirksliga")) << "league order first";
    EXPECT_EQ(w->VST->topLevelItem(0)->foreground(0).color(), QColor(Qt::blue));
    QTreeWidgetItem *kreis = w->VST->topLevelItem(1);
    ASSERT_EQ(kreis->childCount(), 2);
    EXPECT_EQ(kreis->child(0)->text(0), QStringLiteral(" Nord"));
    EXPECT_EQ(kreis->child(0)->foreground(0).color(), QColor(Qt::black));
    ASSERT_EQ(kreis->child(0)->childCount(), 2);
    EXPECT_EQ(kreis->child(0)->child(0)->text(0), QStringLiteral(" Adler, 2")) << "teams by seed number";
    EXPECT_EQ(kreis->child(0)->child(1)->text(0), QStringLiteral(" Falke, 1"));
    EXPECT_EQ(kreis->child(1)->childCount(), 0) << "a group without teams";
    EXPECT_EQ(w->VST->topLevelItem(2)->childCount(), 0) << "a league without groups";

    // Nummer carries the seed, so Falke's node holds 2 even though its text shows ", 1".
    const TTreeData team = TfrLigen::NodeData(kreis->child(0)->child(1));
    EXPECT_EQ(team.LigenID, l1);
    EXPECT_EQ(team.LigaGruppeID, g1);
    EXPECT_GT(team.MannschaftID, 0);
    EXPECT_EQ(team.Nummer, 2);

    struct Case { QTreeWidgetItem *node; bool warning; const char *why; };
    // Each case pairs a node with whether its stated count differs from what is present under it.
    const Case cases[] = {
        {w->VST->topLevelItem(0), true, "two groups stated, one there"},
        {w->VST->topLevelItem(0)->child(0), true, "six teams stated, five there"},
        {kreis, false, "two groups, two there"},
        {kreis->child(0), false, "two teams, two there"},
        {kreis->child(1), true, "four stated, none there"},
        {w->VST->topLevelItem(2), false, "none stated, none there"},
        {kreis->child(0)->child(0), false, "teams never warn"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfrLigen::NodeShowsWarning(c.node), c.warning) << c.why;
    w->VST->grab(); // paints the warning pictures

    // Focus on a team puts all three boxes on its league, group and team.
    w->VST->setCurrentItem(kreis->child(0)->child(1));
    // Focusing a team moves qr1, qr2 and qr3 and also qrVerein.
    EXPECT_EQ(w->qr1->value(QStringLiteral("LIGEN_ID")).toInt(), l1);
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), g1);
    EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), b);
    EXPECT_EQ(w->qrVerein->text(QStringLiteral("KURZNAME")), QStringLiteral("Falke")) << "the club follows the team";
    w->VST->setCurrentItem(kreis->child(1));
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), g2);
    // A group without teams leaves the team query with no rows.
    EXPECT_EQ(w->qr3->rowCount(), 0);

    // Collapse all, then expand all, then collapse again, so that the Auto checks below start with
    // Kreisliga closed.
    w->acTreeSchliessen->trigger();
    EXPECT_FALSE(kreis->isExpanded());
    w->acTreeOeffnen->trigger();
    EXPECT_TRUE(kreis->isExpanded());
    w->acTreeSchliessen->trigger();
    // With Auto off, focusing a node leaves it closed.
    w->cbAuto->setChecked(false);
    w->VST->setCurrentItem(kreis);
    EXPECT_FALSE(kreis->isExpanded());
    w->cbAuto->setChecked(true);
    // Kreisliga is already the current item, and setting the same item again emits no change, so
    // focus goes to another node first.
    w->VST->setCurrentItem(w->VST->topLevelItem(0));
    w->VST->setCurrentItem(kreis);
    EXPECT_TRUE(kreis->isExpanded()) << "Auto expands the focused node";

    // Deleting does not rebuild the tree; "Aktualisieren" does.
    w->VST->setCurrentItem(node(w, QStringLiteral(" Leer")));
    // The single queued Yes answers the delete question.
    app.user.questionAnswers = {true};
    w->acLiga.Loeschen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN WHERE LIGEN_ID = :P1"), {l3}), 0);
    // The league is gone from the database, but its node stays until the tree is rebuilt.
    EXPECT_EQ(w->VST->topLevelItemCount(), 3);
    data.exec(QStringLiteral("UPDATE LIGEN SET BEZEICHNUNG = 'Oberliga' WHERE LIGEN_ID = :P1"), {l2});
    w->acTreeAktualisieren->trigger();
    // Leer is no longer there and the renamed Bezirksliga, still first by order, shows its new
    // name.
    EXPECT_EQ(w->VST->topLevelItemCount(), 2);
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Oberliga"));
}

// Checks the defaults of a new league, the refusal of a league without KURZNAME, and how the
// weekday radio buttons feed a new group.
TEST_F(Leagues, NewLeagueNeedsAShortNameAndRebuildsTheTree)
{
    auto *w = open();
    ASSERT_NE(w, nullptr);
    w->acLiga.Einfuegen->trigger();
    // A new league starts with order 1000 and 4 for both MAXST and MINST.
    EXPECT_EQ(w->qr1->value(QStringLiteral("REIHENFOLGE")).toInt(), 1000);
    EXPECT_EQ(w->qr1->value(QStringLiteral("MAXST")).toInt(), 4);
    EXPECT_EQ(w->qr1->value(QStringLiteral("MINST")).toInt(), 4);
    w->qr1->setValue(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Kreisliga"));
    w->qr1->setValue(QStringLiteral("MINDESTSTARTS"), 3);
    // The NOT NULL violation does not escape the action; it reaches the scripted user as one error
    // text.
    EXPECT_NO_THROW(w->acLiga.Bestaetigen->trigger());
    const QStringList errors = app.user.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1) << "KURZNAME is NOT NULL";
    EXPECT_TRUE(errors[0].contains(QStringLiteral("KURZNAME"))) << errors[0].toStdString();
    // After the failed post the row is still being inserted, so setting KURZNAME and confirming
    // again is enough.
    EXPECT_EQ(w->qr1->state(), EditableQuery::State::Insert) << "the row stays being inserted";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN")), 0);
    w->qr1->setValue(QStringLiteral("KURZNAME"), QStringLiteral("KL"));
    w->acLiga.Bestaetigen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN WHERE SAISON_ID = :P1 AND REIHENFOLGE = 1000"), {saison}), 1)
        << "the new league belongs to the active season";
    ASSERT_EQ(w->VST->topLevelItemCount(), 1);
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Kreisliga"));

    // A group of it: weekday by the radio buttons; its post rebuilds the tree.
    w->acGruppe.Einfuegen->trigger();
    w->qr2->setValue(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Gruppe A"));
    w->qr2->setValue(QStringLiteral("KURZNAME"), QStringLiteral("A"));
    // Seven buttons; the third one writes 4 into WOCHENTAG, as the test expects.
    ASSERT_EQ(w->rbWochentag.size(), 7);
    w->rbWochentag[2]->click();
    EXPECT_TRUE(w->rbWochentag[2]->isChecked());
    EXPECT_EQ(w->qr2->value(QStringLiteral("WOCHENTAG")).toInt(), 4) << "Mi";
    w->acGruppe.Bestaetigen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT WOCHENTAG FROM LIGENGRUPPEN")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT REIHENFOLGE FROM LIGENGRUPPEN")), 1000);
    ASSERT_EQ(w->VST->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(w->VST->topLevelItem(0)->child(0)->text(0), QStringLiteral(" Gruppe A"));
    // Once the group is posted the query is browsing: the click is ignored and the checked button
    // still matches the stored value.
    w->rbWochentag[6]->click();
    EXPECT_EQ(w->qr2->value(QStringLiteral("WOCHENTAG")).toInt(), 4) << "browsing: the click changes nothing";
    EXPECT_TRUE(w->rbWochentag[2]->isChecked());
}

TEST_F(Leagues, TeamsFromThePickerAreNumberedPerClubAndSeason)
{
    // Two leagues with one group each, plus a team of Adler numbered 5 in another season, to show
    // that team numbers count only the active season.
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    const int g1 = data.gruppe(l1, QStringLiteral("Nord"), 1);
    const int g2 = data.gruppe(l2, QStringLiteral("Sued"), 1);
    const int a = verein(7001, QStringLiteral("Adler"));
    const int b = verein(7002, QStringLiteral("Falke"));
    // Another season's team of the club does not count.
    const int other = data.saison(QStringLiteral("Alt"), 2024);
    const int gOther = data.gruppe(data.liga(other, QStringLiteral("Alt"), 1), QStringLiteral("Alt"), 1);
    // Without this, Adler's number 5 from the other season would raise the numbers that the checks
    // below expect.
    data.mannschaft(gOther, a, 5);
    auto *w = open();
    ASSERT_NE(w, nullptr);

    // A bye team first: number 0, shown as "Frei" only, not counted.
    w->VST->setCurrentItem(node(w, QStringLiteral(" Nord")));
    // The bye team gets team number 0 and seed 1000, and it belongs to a club whose short name is
    // Frei.
    w->acFreieManschaft->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN M JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                                   "WHERE M.LIGAGRUPPE_ID = :P1 AND V.KURZNAME = 'Frei' AND M.MANNSCHAFTSNR = 0 "
                                   "AND M.SETZNR = 1000"), {g1}), 1);
    EXPECT_NE(node(w, QStringLiteral(" Frei")), nullptr);
    EXPECT_EQ(TfrLigen::NodeData(w->VST->currentItem()).LigaGruppeID, g1) << "the new team's node is selected";

    // Queues a handler for the next modal club picker: it activates the given rows and then takes
    // them over.
    auto pick = [](const QList<int> &rows) {
        AppFixture::whenModal<TfrVereine>([rows](TfrVereine *d) {
            for (int row : rows)
                emit d->gr1->rowActivated(row);
            d->acUebernehmen->trigger();
        });
    };
    // Rows 0 and 1 of the picker give Adler and Falke, each with team number 1 in Nord.
    pick({0, 1});
    // The insert always ends with the silent abort, yet the picked teams are stored and the team
    // query is browsing again.
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); })) << "the insert ends with the silent cancel";
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g1, a}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g1, b}), 1);
    EXPECT_NE(node(w, QStringLiteral(" Adler, 1")), nullptr);

    w->VST->setCurrentItem(node(w, QStringLiteral(" Sued")));
    // Adler again, now in Sued: its second team of this season gets number 2.
    pick({0});
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g2, a}), 2)
        << "a second team of the club in the same season";
    // Falke has one team this season, so the next number is 2; a club without teams starts at 1.
    EXPECT_EQ(w->GetNextManschaftsNr(b), 2);
    EXPECT_EQ(w->GetNextManschaftsNr(verein(7003, QStringLiteral("Neu"))), 1);

    // Nothing picked: nothing inserted.
    AppFixture::whenModal<TfrVereine>([](TfrVereine *d) { d->close(); });
    // The closed picker inserts nothing, so Sued still holds only Adler's team.
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g2}), 1);
}

// Adler already has one team in Nord. The second is added without a question; the third asks, and
// stays unposted until the answer is Yes.
TEST_F(Leagues, AThirdTeamOfAClubInOneGroupAsksFirst)
{
    const int g = data.gruppe(data.liga(saison, QStringLiteral("Kreisliga"), 1), QStringLiteral("Nord"), 1);
    const int a = verein(7001, QStringLiteral("Adler"));
    data.mannschaft(g, a, 1, 1);
    auto *w = open();
    ASSERT_NE(w, nullptr);
    w->VST->setCurrentItem(node(w, QStringLiteral(" Nord")));
    auto pickAdler = [] {
        AppFixture::whenModal<TfrVereine>([](TfrVereine *d) {
            emit d->gr1->rowActivated(0);
            d->acUebernehmen->trigger();
        });
    };
    // The picker's row 0 is Adler, the only club of the GAU.
    pickAdler();
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_TRUE(app.user.texts(QStringLiteral("question")).isEmpty()) << "a second team needs no question";
    // With one team there, the limit check passes without asking.
    EXPECT_EQ(w->CheckMannschaftLimit(g, a, 0), true);

    // No to the question: the third team is not posted.
    app.user.questionAnswers = {false};
    pickAdler();
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrLigen::kLimitQuestion});
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Insert) << "answered No: the row stays being edited";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 2);
    // With Yes queued, confirming posts the waiting row; the new team gets number 3, one above the
    // two before it.
    app.user.questionAnswers = {true};
    w->acMannschaft.Bestaetigen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(MANNSCHAFTSNR) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 3);
}

// Runs every edit, insert and delete action under each of the three season locks, at levels 10 and
// 0 with and without Ctrl, and checks which ones pass and which give the lock's notice.
TEST_F(Leagues, LockedSeasonRefusesChangesExceptLevelZeroWithCtrl)
{
    enum class Lock { Vandrello, Ergebnisse, Wettkampfplan };
    enum Op { EditLiga, InsertLiga, DeleteLiga, EditGruppe, InsertGruppe, DeleteGruppe, EditTeam, InsertTeam, DeleteTeam,
              FreieMannschaft };
    const std::pair<Lock, QString> locks[] = {
        {Lock::Vandrello, TfrLigen::kLockVandrello},
        {Lock::Ergebnisse, TfrLigen::kLockErgebnisse},
        {Lock::Wettkampfplan, TfrLigen::kLockWettkampfplan},
    };
    const int l = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int g = data.gruppe(l, QStringLiteral("Nord"), 1);
    const int a = verein(7001, QStringLiteral("Adler"));
    const int b = verein(7002, QStringLiteral("Falke"));
    const int ma = data.mannschaft(g, a, 1, 1);
    const int mb = data.mannschaft(g, b, 1, 2);
    auto *w = open();
    ASSERT_NE(w, nullptr);

    auto run = [w](Op op) {
        switch (op) {
        case EditLiga: w->acLiga.Bearbeiten->trigger(); break;
        case InsertLiga: w->acLiga.Einfuegen->trigger(); break;
        case DeleteLiga: w->acLiga.Loeschen->trigger(); break;
        case EditGruppe: w->acGruppe.Bearbeiten->trigger(); break;
        case InsertGruppe: w->acGruppe.Einfuegen->trigger(); break;
        case DeleteGruppe: w->acGruppe.Loeschen->trigger(); break;
        case EditTeam: w->acMannschaft.Bearbeiten->trigger(); break;
        case InsertTeam: w->acMannschaft.Einfuegen->trigger(); break;
        case DeleteTeam: w->acMannschaft.Loeschen->trigger(); break;
        case FreieMannschaft: w->acFreieManschaft->trigger(); break;
        }
    };
    const Op ops[] = {EditLiga, InsertLiga, DeleteLiga, EditGruppe, InsertGruppe, DeleteGruppe, EditTeam, InsertTeam,
                      DeleteTeam, FreieMannschaft};
    // Each lock is set up from a clean state: headers and matches are deleted, so only the lock
    // under test holds.
    for (const auto &[lock, notice] : locks) {
        data.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER"));
        data.exec(QStringLiteral("DELETE FROM WETTKAMPF"));
        // OFFLINEDBERZEUGT is J only for the Vandrello lock.
        data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = :P1 WHERE SAISON_ID = :P2"),
                  {lock == Lock::Vandrello ? QStringLiteral("J") : QStringLiteral("N"), saison});
        // The window reads the flag through the active-season query, so the query is refreshed
        // after the update.
        dmH->qrAktiveSaison->refresh();
        // The other two locks come from data: a match alone for Wettkampfplan, and a match plus a
        // result header for Ergebnisse.
        if (lock != Lock::Vandrello) {
            const int match = data.wettkampf(g, 1, QDate(2025, 10, 1), ma, mb);
            if (lock == Lock::Ergebnisse)
                data.header(match);
        }
        // Per lock 2 levels × 2 Ctrl states × 10 operations = 40 runs, 120 in all.
        for (int level : {10, 0})
            for (bool ctrl : {false, true})
                for (Op op : ops) {
                    CurrentUser.PrgKey = level;
                    app.user.modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
                    app.user.clear();
                    app.user.questionAnswers = {false}; // deleting: asked means allowed; nothing goes
                    // Each run starts with no current item, and then the team's node is sought, so
                    // every operation begins on the same league, group and team.
                    w->VST->setCurrentItem(nullptr);
                    w->SearchActiveNode(l, g, ma);
                    // Only level 0 with Ctrl gets past a lock, and only for the five operations
                    // named here; inserts of groups and teams and all deletes below the league
                    // stay refused.
                    const bool allowed = level == 0 && ctrl && (op == EditLiga || op == InsertLiga || op == DeleteLiga
                                                                || op == EditGruppe || op == EditTeam);
                    // A picker that opens although it should not is closed: the case fails instead of hanging.
                    if (op == InsertTeam)
                        AppFixture::whenModal<TfrVereine>([](TfrVereine *d) { d->close(); });
                    const bool ran = Runs([&] { run(op); });
                    const QString label = QStringLiteral("lock %1 level %2 ctrl %3 op %4")
                                              .arg(int(lock)).arg(level).arg(ctrl).arg(int(op));
                    // The lock lets the league delete through, but the references stop it: the one
                    // group, and under the Ergebnisse lock also the one result header.
                    if (allowed && op == DeleteLiga) {
                        // The lock lets the delete pass; the league's group (and report) keep it.
                        EXPECT_FALSE(ran) << label.toStdString();
                        EXPECT_EQ(app.user.texts(QStringLiteral("information")),
                                  QStringList{QStringLiteral("Die Liga kann nicht gelöscht werden, weil noch darauf verwiesen wird: "
                                                             "Gruppen (1)%1.")
                                                  .arg(lock == Lock::Ergebnisse ? QStringLiteral(", Ergebnismeldungen (1)") : QString())})
                            << label.toStdString();
                    } else if (allowed) {
                        EXPECT_TRUE(ran) << label.toStdString();
                        EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty()) << label.toStdString();
                    } else {
                        EXPECT_FALSE(ran) << label.toStdString();
                        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{notice}) << label.toStdString();
                    }
                    // An allowed edit or insert leaves its query editing; cancelling it keeps the
                    // next run from finding an open edit.
                    for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
                        if (q->isEditing())
                            q->cancel();
                }
        // Nothing was stored: an allowed insert was cancelled and every delete was refused or
        // answered No.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGENGRUPPEN")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN")), 2);
    }
    // The modifiers are reset so that no later scripted action holds Ctrl.
    app.user.modifiers = Qt::NoModifier;
}

// A result header locks the season. Level 0 with Ctrl can still start editing the league, and the
// rename is stored and shows in the tree.
TEST_F(Leagues, LevelZeroWithCtrlRenamesALeagueOfASeasonWithResults)
{
    const int l = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int g = data.gruppe(l, QStringLiteral("Nord"), 1);
    const int ma = data.mannschaft(g, verein(7001, QStringLiteral("Adler")), 1, 1);
    const int mb = data.mannschaft(g, verein(7002, QStringLiteral("Falke")), 1, 2);
    data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), ma, mb));
    auto *w = open();
    ASSERT_NE(w, nullptr);
    // At the default level the edit is refused.
    EXPECT_FALSE(Runs([w] { w->acLiga.Bearbeiten->trigger(); }));
    CurrentUser.PrgKey = 0;
    app.user.modifiers = Qt::ControlModifier;
    w->acLiga.Bearbeiten->trigger();
    // Ctrl is needed only when the edit starts; the post goes through without it.
    app.user.modifiers = Qt::NoModifier;
    w->qr1->setValue(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Kreisoberliga"));
    w->acLiga.Bestaetigen->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGEN WHERE LIGEN_ID = :P1"), {l}).toString(),
              QStringLiteral("Kreisoberliga"));
    // Posting the league updates its node, with no Aktualisieren.
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Kreisoberliga"));
}

TEST_F(Leagues, PrintsLeaguesWithTheirGroupsAndTeams)
{
    // The report template is copied into the app's home folder, where printing looks for it.
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    // TNX_FRREPORTS_DIR is a compile-time path pasted in front of the file name.
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfLigen_Gruppen.fr3"), templates + QStringLiteral("/rfLigen_Gruppen.fr3"));
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    data.mannschaft(data.gruppe(l1, QStringLiteral("Nordgruppe"), 1), verein(7001, QStringLiteral("Adler")), 1, 1);
    data.mannschaft(data.gruppe(l2, QStringLiteral("Suedgruppe"), 1), verein(7002, QStringLiteral("Falke")), 1, 1);
    // Installs the report hook; it is removed again right after printing.
    InstallPrintReportFormular();
    auto *w = open();
    ASSERT_NE(w, nullptr);
    // The user clicks the last league.
    area.resize(1200, 900);
    area.show();
    area.subWindowList().first()->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTreeWidgetItem *last = node(w, QStringLiteral(" Bezirksliga"));
    ASSERT_NE(last, nullptr);
    // A real click on Bezirksliga moves the league query to its second row, which is what the
    // check after printing relies on.
    QTest::mouseClick(w->VST->viewport(), Qt::LeftButton, {}, w->VST->visualItemRect(last).center());
    ASSERT_EQ(w->qr1->currentRow(), 1);
    // Printing walks the league query, and afterwards the window must be back on the first league.
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    EXPECT_EQ(w->qr1->currentRow(), 0) << "the league query is back on its first row";
    EXPECT_EQ(w->VST->currentItem(), w->VST->topLevelItem(0)) << "and the window shows the first league";
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Ligen_Gruppen.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    // pdftotext with -layout writes the text to stdout ("-"); the test needs the tool on the PATH,
    // or waitForFinished fails.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    const char *order[] = {"Aufstellung der Ligen und dessen Gruppen", "Saison: Herbst", "Kreisliga", "Nordgruppe",
                           "Adler", "Bezirksliga", "Suedgruppe", "Falke", "Seite 1 von 1"};
    // Each expected text is searched after the position of the one before, so the whole list has
    // to appear in this order.
    int at = -1;
    for (const char *expected : order) {
        const int next = text.indexOf(QString::fromUtf8(expected), at + 1);
        EXPECT_GT(next, at) << expected << "\n" << text.toStdString();
        // A missing text gives -1 and fails its check; taking the max keeps the search from
        // jumping back to the start for the texts after it.
        at = std::max(at, next);
    }
}

namespace {
// A season of three leagues; Kreisliga holds Nord (three teams), Sued and West.
class LeagueDrops : public Leagues
{
protected:
    // Three leagues (order 1–3), Kreisliga with groups Nord, Sued and West (order 1–3), and Nord
    // with Adler, Falke and Habicht at seeds 1–3. Nord states three teams and Kreisliga three
    // groups, so neither warns.
    void SetUp() override
    {
        Leagues::SetUp();
        kreis = data.liga(saison, QStringLiteral("Kreisliga"), 1);
        bezirk = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
        ober = data.liga(saison, QStringLiteral("Oberliga"), 3);
        nord = data.gruppe(kreis, QStringLiteral("Nord"), 1);
        sued = data.gruppe(kreis, QStringLiteral("Sued"), 2);
        west = data.gruppe(kreis, QStringLiteral("West"), 3);
        // Stated counts that match what is present, so a later warning check on a copy tests only
        // the copy.
        data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 3 WHERE LIGAGRUPPE_ID = :P1"), {nord});
        data.exec(QStringLiteral("UPDATE LIGEN SET GRUPPENANZAHL = 3 WHERE LIGEN_ID = :P1"), {kreis});
        adler = data.mannschaft(nord, verein(7001, QStringLiteral("Adler")), 1, 1);
        falke = data.mannschaft(nord, verein(7002, QStringLiteral("Falke")), 1, 2);
        habicht = data.mannschaft(nord, verein(7003, QStringLiteral("Habicht")), 1, 3);
        w = open();
        ASSERT_NE(w, nullptr);
        // The drags need the nodes on the screen.
        area.resize(1200, 900);
        area.show();
        area.subWindowList().first()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    // Runs a query with NAME and N columns and joins the rows as NAME=N with spaces, for example
    // "Adler=1 Falke=2 Habicht=3".
    QString numbers(const QString &sql, int parent)
    {
        QStringList out;
        for (const QVariantMap &row : data.rows(sql, {parent}))
            out << row.value(QStringLiteral("NAME")).toString() + QLatin1Char('=') + row.value(QStringLiteral("N")).toString();
        return out.join(QLatin1Char(' '));
    }
    QString leagueNumbers()
    {
        // The id breaks ties, so two rows with the same order value still come out in a fixed
        // order.
        return numbers(QStringLiteral("SELECT BEZEICHNUNG AS NAME, REIHENFOLGE AS N FROM LIGEN WHERE SAISON_ID = :P1 "
                                      "ORDER BY REIHENFOLGE, LIGEN_ID"), saison);
    }
    QString groupNumbers(int liga)
    {
        return numbers(QStringLiteral("SELECT BEZEICHNUNG AS NAME, REIHENFOLGE AS N FROM LIGENGRUPPEN WHERE LIGEN_ID = :P1 "
                                      "ORDER BY REIHENFOLGE, LIGAGRUPPE_ID"), liga);
    }
    QString seeds(int gruppe)
    {
        return numbers(QStringLiteral("SELECT V.KURZNAME AS NAME, M.SETZNR AS N FROM MANNSCHAFTEN M JOIN VEREINE V ON "
                                      "(V.VEREIN_ID = M.VEREIN_ID) WHERE M.LIGAGRUPPE_ID = :P1 ORDER BY M.SETZNR, M.MANNSCHAFT_ID"), gruppe);
    }

    TfrLigen *w = nullptr;
    int kreis = 0, bezirk = 0, ober = 0, nord = 0, sued = 0, west = 0, adler = 0, falke = 0, habicht = 0;
};
} // namespace

// Real drags reorder teams, groups and leagues and are checked against both the stored order
// numbers and the tree. Refused drops change nothing, Ctrl copies a group with its teams, and the
// window's order getters and setters are tried last.
TEST_F(LeagueDrops, DraggingInTheTreeReordersTeamsGroupsAndLeaguesAndCopiesWithCtrl)
{
    // The second team on the first: before it, and both levels' numbers stay distinct.
    Drag(w->VST, node(w, QStringLiteral(" Falke, 1")), node(w, QStringLiteral(" Adler, 1")));
    // Falke (seed 2) dropped on Adler (seed 1) goes before it, and the seeds are numbered again 1
    // to 3.
    EXPECT_EQ(seeds(nord), QStringLiteral("Falke=1 Adler=2 Habicht=3"));
    EXPECT_EQ(Picture(w->VST).mid(2, 3), (QStringList{QStringLiteral("....Falke, 1"), QStringLiteral("....Adler, 1"),
                                                      QStringLiteral("....Habicht, 1")}));
    EXPECT_EQ(w->VST->currentItem(), node(w, QStringLiteral(" Falke, 1")));
    EXPECT_EQ(TfrLigen::NodeData(node(w, QStringLiteral(" Adler, 1"))).Nummer, 2);
    EXPECT_EQ(w->qr3->value(QStringLiteral("MANNSCHAFT_ID")).toInt(), falke) << "the moved team in its box";
    EXPECT_EQ(w->qr3->value(QStringLiteral("SETZNR")).toInt(), 1);

    // A group on its own league: the first group.
    Drag(w->VST, node(w, QStringLiteral(" West")), node(w, QStringLiteral(" Kreisliga")));
    // Dropped on its own league, West becomes first: West=1 Nord=2 Sued=3.
    EXPECT_EQ(groupNumbers(kreis), QStringLiteral("West=1 Nord=2 Sued=3"));
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), west);
    EXPECT_EQ(w->qr2->value(QStringLiteral("REIHENFOLGE")).toInt(), 1);
    EXPECT_TRUE(node(w, QStringLiteral(" Nord"))->isExpanded()) << "the moved level keeps its open nodes";

    // A league onto one with a higher number: after it.
    Drag(w->VST, node(w, QStringLiteral(" Kreisliga")), node(w, QStringLiteral(" Oberliga")));
    // Kreisliga (1) dropped on Oberliga (3) goes after it: Bezirksliga=1 Oberliga=2 Kreisliga=3.
    EXPECT_EQ(leagueNumbers(), QStringLiteral("Bezirksliga=1 Oberliga=2 Kreisliga=3"));
    EXPECT_EQ(w->qr1->value(QStringLiteral("LIGEN_ID")).toInt(), kreis);
    EXPECT_EQ(w->qr1->value(QStringLiteral("REIHENFOLGE")).toInt(), 3);
    const QStringList moved = {QStringLiteral("Bezirksliga"), QStringLiteral("Oberliga"), QStringLiteral("Kreisliga"),
                               QStringLiteral("..West"), QStringLiteral("..Nord"), QStringLiteral("....Falke, 1"),
                               QStringLiteral("....Adler, 1"), QStringLiteral("....Habicht, 1"), QStringLiteral("..Sued")};
    EXPECT_EQ(Picture(w->VST), moved);
    // Rebuilding from the database gives the same picture, which proves the drops were stored and
    // not only shown.
    w->acTreeAktualisieren->trigger();
    EXPECT_EQ(Picture(w->VST), moved) << "the rebuilt tree keeps the order of the drops";

    // Not allowed while dragging: a team on another group's node, a drop outside any node.
    app.user.clear();
    // A team on another group's node, a team released below the last node, and a group on another
    // league without Ctrl: all three are refused with no message.
    Drag(w->VST, node(w, QStringLiteral(" Adler, 1")), node(w, QStringLiteral(" Sued")));
    Drag(w->VST, node(w, QStringLiteral(" Adler, 1")), nullptr);
    Drag(w->VST, node(w, QStringLiteral(" Sued")), node(w, QStringLiteral(" Oberliga")));
    EXPECT_EQ(Picture(w->VST), moved);
    EXPECT_EQ(seeds(nord), QStringLiteral("Falke=1 Adler=2 Habicht=3"));
    EXPECT_TRUE(app.user.texts().isEmpty());

    // Ctrl: Nord with its teams copied into the Oberliga under a new key.
    app.user.modifiers = Qt::ControlModifier;
    // The scripted modifiers and the keys held at release both say Ctrl, since Drag reads the keys
    // only at the release.
    Drag(w->VST, node(w, QStringLiteral(" Nord")), node(w, QStringLiteral(" Oberliga")), Qt::ControlModifier);
    app.user.modifiers = Qt::NoModifier;
    // Oberliga had no groups before, so its only group is the copy.
    const int copy = data.value(QStringLiteral("SELECT LIGAGRUPPE_ID FROM LIGENGRUPPEN WHERE LIGEN_ID = :P1"), {ober}).toInt();
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, nord);
    EXPECT_EQ(seeds(copy), QStringLiteral("Falke=1 Adler=2 Habicht=3"));
    EXPECT_EQ(seeds(nord), QStringLiteral("Falke=1 Adler=2 Habicht=3")) << "the source keeps its teams";
    QTreeWidgetItem *oberliga = node(w, QStringLiteral(" Oberliga"));
    ASSERT_EQ(oberliga->childCount(), 1);
    QTreeWidgetItem *copied = oberliga->child(0);
    EXPECT_EQ(copied->text(0), QStringLiteral(" Nord"));
    EXPECT_EQ(TfrLigen::NodeData(copied).LigaGruppeID, copy);
    EXPECT_EQ(TfrLigen::NodeData(copied).LigenID, ober);
    ASSERT_EQ(copied->childCount(), 3);
    EXPECT_EQ(copied->child(0)->text(0), QStringLiteral(" Falke, 1")) << "the copied teams by name";
    // The copied teams are new rows, with ids above every team created in SetUp.
    EXPECT_GT(TfrLigen::NodeData(copied->child(0)).MannschaftID, habicht);
    EXPECT_FALSE(TfrLigen::NodeShowsWarning(copied)) << "three teams stated, three there";
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), copy) << "the copy in the box of groups";
    const QStringList withCopy = Picture(w->VST);
    w->acTreeAktualisieren->trigger();
    EXPECT_EQ(Picture(w->VST), withCopy);

    // The order numbers through the window's getters and setters.
    EXPECT_EQ(w->GetLigenreihenfolge(ober), 2);
    // These values are the ones the drops above left: Oberliga is 2nd, West is 1st and Adler is at
    // seed 2.
    EXPECT_EQ(w->GetLigenGruppenReihenfolge(west), 1);
    EXPECT_EQ(w->GetManschaftSetzNr(adler), 2);
    // The window is placed on Adler first, and the setter then writes the new seed into the team
    // query at that row.
    w->SearchActiveNode(kreis, nord, adler);
    w->SetManschaftSetzNr(adler, 7);
    EXPECT_EQ(w->qr3->value(QStringLiteral("MANNSCHAFT_ID")).toInt(), adler);
    EXPECT_EQ(w->qr3->value(QStringLiteral("SETZNR")).toInt(), 7);
    w->SetLigaGruppeReihenfolge(nord, 9);
    EXPECT_EQ(w->qr2->value(QStringLiteral("REIHENFOLGE")).toInt(), 9);
    w->SetLigenreihenfolge(bezirk, 8);
    EXPECT_EQ(w->qr1->value(QStringLiteral("LIGEN_ID")).toInt(), bezirk);
    EXPECT_EQ(w->qr1->value(QStringLiteral("REIHENFOLGE")).toInt(), 8);
    // Copying Sued into Bezirksliga returns the new group's id, which is above the first copy's.
    EXPECT_GT(w->CopyLigaGruppe(sued, bezirk), copy);
}

// At level 0 with Ctrl, under each lock, every kind of drop is refused, with and without Ctrl,
// each time with the lock's notice, and neither the tree nor the stored numbers change.
TEST_F(LeagueDrops, ALockedSeasonRefusesEveryDropWithItsNotice)
{
    // The match in Nord stays for all three locks, so every lock here also has a match planned.
    const int match = data.wettkampf(nord, 1, QDate(2025, 10, 1), adler, falke);
    const std::pair<const char *, QString> locks[] = {
        {"Vandrello", TfrLigen::kLockVandrello},
        {"Ergebnisse", TfrLigen::kLockErgebnisse},
        {"Wettkampfplan", TfrLigen::kLockWettkampfplan},
    };
    // The picture, the numbers and the group count are taken once and must hold after every lock.
    const QStringList before = Picture(w->VST);
    const QString numbersBefore = leagueNumbers() + groupNumbers(kreis) + seeds(nord);
    const int groups = count(QStringLiteral("SELECT COUNT(*) FROM LIGENGRUPPEN"));
    // The strongest hand: level 0 holding Ctrl.
    CurrentUser.PrgKey = 0;
    // Scripted Ctrl stays on for the whole loop; only the drag without Ctrl turns it off.
    app.user.modifiers = Qt::ControlModifier;
    for (const auto &[name, notice] : locks) {
        data.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER"));
        // This update has no WHERE clause, so every season gets the flag.
        data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = :P1"),
                  {QString::fromLatin1(name) == QLatin1String("Vandrello") ? QStringLiteral("J") : QStringLiteral("N")});
        if (QString::fromLatin1(name) == QLatin1String("Ergebnisse"))
            data.header(match);
        // League onto league, a group onto a group and onto its league, and a team onto a team and
        // onto its group.
        const std::pair<const char *, const char *> drops[] = {
            {" Oberliga", " Kreisliga"}, {" West", " Nord"}, {" West", " Kreisliga"},
            {" Nord", " Kreisliga"}, {" Habicht, 1", " Adler, 1"}, {" Habicht, 1", " Nord"},
        };
        for (const auto &[from, to] : drops) {
            app.user.clear();
            // The same drop is tried first without Ctrl and then with it, so each pair must give
            // two notices.
            for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                // For the drop without Ctrl the scripted modifiers must not claim Ctrl either.
                if (!keys)
                    app.user.modifiers = Qt::NoModifier;
                EXPECT_FALSE(Runs([&] { Drag(w->VST, node(w, QString::fromUtf8(from)), node(w, QString::fromUtf8(to)), keys); }))
                    << name << from << to;
                // Ctrl is set again for the next drop.
                app.user.modifiers = Qt::ControlModifier;
            }
            EXPECT_EQ(app.user.texts(QStringLiteral("information")), (QStringList{notice, notice})) << name << from << to;
        }
        EXPECT_EQ(Picture(w->VST), before) << name;
        EXPECT_EQ(leagueNumbers() + groupNumbers(kreis) + seeds(nord), numbersBefore) << name;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGENGRUPPEN")), groups) << name << ": nothing copied";
    }
    app.user.modifiers = Qt::NoModifier;
}

// A database trigger refuses one seed value, so the drop fails as a whole and the tree shows the
// stored order again. Then a deleted group's stale node, when dragged, makes the tree rebuild.
TEST_F(LeagueDrops, AMoveTheDatabaseRefusesOrOfARowNoLongerStoredRebuildsTheTree)
{
    // Firebird SQL: an exception with its message, raised by a trigger on any update that sets
    // SETZNR to 2.
    dmH->coTNLX.execute(QStringLiteral("CREATE EXCEPTION E_KEINE_SETZNR 'Setznummer gesperrt'"));
    dmH->coTNLX.execute(QStringLiteral("CREATE TRIGGER T_KEINE_SETZNR FOR MANNSCHAFTEN BEFORE UPDATE AS BEGIN "
                                       "IF (NEW.SETZNR = 2) THEN EXCEPTION E_KEINE_SETZNR; END"));
    const QStringList before = Picture(w->VST);
    // Habicht (3) dropped before Adler (1) needs some team at seed 2, which the trigger refuses.
    // Runs is true, because the failure comes to the user as an error and not as a silent abort.
    EXPECT_TRUE(Runs([&] { Drag(w->VST, node(w, QStringLiteral(" Habicht, 1")), node(w, QStringLiteral(" Adler, 1"))); }));
    const QStringList errors = app.user.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Setznummer gesperrt"))) << errors[0].toStdString();
    // Not one of the seeds changed, so the drop is stored either whole or not at all.
    EXPECT_EQ(seeds(nord), QStringLiteral("Adler=1 Falke=2 Habicht=3")) << "nothing of the drop is stored";
    EXPECT_EQ(Picture(w->VST), before) << "the tree shows what is stored";
    EXPECT_EQ(w->VST->currentItem(), node(w, QStringLiteral(" Habicht, 1")));

    // A deleted group keeps its node until a rebuild; dragging it rebuilds the tree.
    w->VST->setCurrentItem(node(w, QStringLiteral(" Sued")));
    // Yes to the delete question; the group row goes, but its node stays.
    app.user.questionAnswers = {true};
    w->acGruppe.Loeschen->trigger();
    ASSERT_NE(node(w, QStringLiteral(" Sued")), nullptr);
    app.user.clear();
    // The node refers to a row that is no longer stored; the drag rebuilds the tree and does not
    // move it.
    Drag(w->VST, node(w, QStringLiteral(" Sued")), node(w, QStringLiteral(" Nord")));
    EXPECT_EQ(node(w, QStringLiteral(" Sued")), nullptr);
    // The remaining groups keep their numbers 1 and 3, with no renumbering and no message.
    EXPECT_EQ(groupNumbers(kreis), QStringLiteral("Nord=1 West=3"));
    EXPECT_TRUE(app.user.texts().isEmpty());
}
