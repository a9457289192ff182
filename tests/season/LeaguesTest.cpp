#include "AppFixture.h"
#include "Errors.h"
#include "FRPrint.h"
#include "GuardedConnect.h"
#include "LeagueData.h"
#include "Ligen.h"
#include "QtPrinters.h"
#include "Query.h"
#include "Vereine.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>

namespace {
// False when the operation was refused with the silent abort.
// False when the operation ended with the silent abort, thrown or ended inside an action's slot.
bool Runs(const std::function<void()> &operation)
{
    const int aborts = SlotAbortCount();
    try {
        operation();
    } catch (const SilentAbort &) {
        return false;
    }
    return SlotAbortCount() == aborts;
}

class Leagues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.connect();
        saison = data.saison(QStringLiteral("Herbst"), 2025);
        gau = data.value(QStringLiteral("SELECT GAU_ID FROM SAISONEN WHERE SAISON_ID = :P1"), {saison}).toInt();
        dmH->qrAktiveSaison->refresh();
        ASSERT_TRUE(dmH->qrAktiveSaison->locateKey(saison));
        SetMdiArea(&area);
        CurrentUser.PrgKey = 10;
    }
    void TearDown() override
    {
        for (QMdiSubWindow *sub : area.subWindowList()) {
            if (auto *w = qobject_cast<TfrLigen *>(sub->widget()))
                for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
                    if (q->isEditing())
                        q->cancel();
            sub->close();
        }
        SetMdiArea(nullptr);
    }

    int verein(int nr, const QString &kurzname)
    {
        const int id = data.verein(nr, kurzname);
        data.exec(QStringLiteral("UPDATE VEREINE SET GAU_ID = :P1 WHERE VEREIN_ID = :P2"), {gau, id});
        return id;
    }
    int count(const QString &sql, const QVariantList &params = {}) { return data.value(sql, params).toInt(); }
    TfrLigen *open()
    {
        auto *w = ShowChildForm<TfrLigen>(10);
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QTreeWidgetItem *node(TfrLigen *w, const QString &text)
    {
        const auto found = w->VST->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    AppFixture app;
    LeagueData data{dmH->coTNLX};
    QMdiArea area;
    int saison = 0, gau = 0;
};
} // namespace

TEST_F(Leagues, TreeOfLeaguesGroupsAndTeamsWithWarnings)
{
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 2);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 1);
    const int l3 = data.liga(saison, QStringLiteral("Leer"), 3);
    data.exec(QStringLiteral("UPDATE LIGEN SET GRUPPENANZAHL = 2 WHERE LIGEN_ID IN (:P1, :P2)"), {l1, l2});
    data.exec(QStringLiteral("UPDATE LIGEN SET GRUPPENANZAHL = 0 WHERE LIGEN_ID = :P1"), {l3});
    const int g1 = data.gruppe(l1, QStringLiteral("Nord"), 1);
    const int g2 = data.gruppe(l1, QStringLiteral("Sued"), 2);
    const int g3 = data.gruppe(l2, QStringLiteral("Mitte"), 1);
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 2 WHERE LIGAGRUPPE_ID = :P1"), {g1});
    data.exec(QStringLiteral("UPDATE LIGENGRUPPEN SET ANZAHLVEREINE = 6 WHERE LIGAGRUPPE_ID = :P1"), {g3});
    const int a = verein(7001, QStringLiteral("Adler"));
    const int b = verein(7002, QStringLiteral("Falke"));
    data.mannschaft(g1, b, 1, 2);
    data.mannschaft(g1, a, 2, 1);
    for (int i = 0; i < 5; ++i)
        data.mannschaft(g3, verein(7100 + i, QStringLiteral("K%1").arg(i)), 1, i + 1);
    auto *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ligen"));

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

    const TTreeData team = TfrLigen::NodeData(kreis->child(0)->child(1));
    EXPECT_EQ(team.LigenID, l1);
    EXPECT_EQ(team.LigaGruppeID, g1);
    EXPECT_GT(team.MannschaftID, 0);
    EXPECT_EQ(team.Nummer, 2);

    struct Case { QTreeWidgetItem *node; bool warning; const char *why; };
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
    EXPECT_EQ(w->qr1->value(QStringLiteral("LIGEN_ID")).toInt(), l1);
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), g1);
    EXPECT_EQ(w->qr3->value(QStringLiteral("VEREIN_ID")).toInt(), b);
    EXPECT_EQ(w->qrVerein->text(QStringLiteral("KURZNAME")), QStringLiteral("Falke")) << "the club follows the team";
    w->VST->setCurrentItem(kreis->child(1));
    EXPECT_EQ(w->qr2->value(QStringLiteral("LIGAGRUPPE_ID")).toInt(), g2);
    EXPECT_EQ(w->qr3->rowCount(), 0);

    w->acTreeSchliessen->trigger();
    EXPECT_FALSE(kreis->isExpanded());
    w->acTreeOeffnen->trigger();
    EXPECT_TRUE(kreis->isExpanded());
    w->acTreeSchliessen->trigger();
    w->cbAuto->setChecked(false);
    w->VST->setCurrentItem(kreis);
    EXPECT_FALSE(kreis->isExpanded());
    w->cbAuto->setChecked(true);
    w->VST->setCurrentItem(w->VST->topLevelItem(0));
    w->VST->setCurrentItem(kreis);
    EXPECT_TRUE(kreis->isExpanded()) << "Auto expands the focused node";

    // Deleting does not rebuild the tree; "Aktualisieren" does.
    w->VST->setCurrentItem(node(w, QStringLiteral(" Leer")));
    app.user.questionAnswers = {true};
    w->acLiga.Loeschen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN WHERE LIGEN_ID = :P1"), {l3}), 0);
    EXPECT_EQ(w->VST->topLevelItemCount(), 3);
    data.exec(QStringLiteral("UPDATE LIGEN SET BEZEICHNUNG = 'Oberliga' WHERE LIGEN_ID = :P1"), {l2});
    w->acTreeAktualisieren->trigger();
    EXPECT_EQ(w->VST->topLevelItemCount(), 2);
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Oberliga"));
}

TEST_F(Leagues, NewLeagueNeedsAShortNameAndRebuildsTheTree)
{
    auto *w = open();
    ASSERT_NE(w, nullptr);
    w->acLiga.Einfuegen->trigger();
    EXPECT_EQ(w->qr1->value(QStringLiteral("REIHENFOLGE")).toInt(), 1000);
    EXPECT_EQ(w->qr1->value(QStringLiteral("MAXST")).toInt(), 4);
    EXPECT_EQ(w->qr1->value(QStringLiteral("MINST")).toInt(), 4);
    w->qr1->setValue(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Kreisliga"));
    w->qr1->setValue(QStringLiteral("MINDESTSTARTS"), 3);
    EXPECT_NO_THROW(w->acLiga.Bestaetigen->trigger());
    const QStringList errors = app.user.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1) << "KURZNAME is NOT NULL";
    EXPECT_TRUE(errors[0].contains(QStringLiteral("KURZNAME"))) << errors[0].toStdString();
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
    ASSERT_EQ(w->rbWochentag.size(), 7);
    w->rbWochentag[2]->click();
    EXPECT_TRUE(w->rbWochentag[2]->isChecked());
    EXPECT_EQ(w->qr2->value(QStringLiteral("WOCHENTAG")).toInt(), 4) << "Mi";
    w->acGruppe.Bestaetigen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT WOCHENTAG FROM LIGENGRUPPEN")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT REIHENFOLGE FROM LIGENGRUPPEN")), 1000);
    ASSERT_EQ(w->VST->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(w->VST->topLevelItem(0)->child(0)->text(0), QStringLiteral(" Gruppe A"));
    w->rbWochentag[6]->click();
    EXPECT_EQ(w->qr2->value(QStringLiteral("WOCHENTAG")).toInt(), 4) << "browsing: the click changes nothing";
    EXPECT_TRUE(w->rbWochentag[2]->isChecked());
}

TEST_F(Leagues, TeamsFromThePickerAreNumberedPerClubAndSeason)
{
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    const int g1 = data.gruppe(l1, QStringLiteral("Nord"), 1);
    const int g2 = data.gruppe(l2, QStringLiteral("Sued"), 1);
    const int a = verein(7001, QStringLiteral("Adler"));
    const int b = verein(7002, QStringLiteral("Falke"));
    // Another season's team of the club does not count.
    const int other = data.saison(QStringLiteral("Alt"), 2024);
    const int gOther = data.gruppe(data.liga(other, QStringLiteral("Alt"), 1), QStringLiteral("Alt"), 1);
    data.mannschaft(gOther, a, 5);
    auto *w = open();
    ASSERT_NE(w, nullptr);

    // A bye team first: number 0, shown as "Frei" only, not counted.
    w->VST->setCurrentItem(node(w, QStringLiteral(" Nord")));
    w->acFreieManschaft->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN M JOIN VEREINE V ON (V.VEREIN_ID = M.VEREIN_ID) "
                                   "WHERE M.LIGAGRUPPE_ID = :P1 AND V.KURZNAME = 'Frei' AND M.MANNSCHAFTSNR = 0 "
                                   "AND M.SETZNR = 1000"), {g1}), 1);
    EXPECT_NE(node(w, QStringLiteral(" Frei")), nullptr);
    EXPECT_EQ(TfrLigen::NodeData(w->VST->currentItem()).LigaGruppeID, g1) << "the new team's node is selected";

    auto pick = [](const QList<int> &rows) {
        AppFixture::whenModal<TfrVereine>([rows](TfrVereine *d) {
            for (int row : rows)
                emit d->gr1->rowActivated(row);
            d->acUebernehmen->trigger();
        });
    };
    pick({0, 1});
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); })) << "the insert ends with the silent cancel";
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Browse);
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g1, a}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g1, b}), 1);
    EXPECT_NE(node(w, QStringLiteral(" Adler, 1")), nullptr);

    w->VST->setCurrentItem(node(w, QStringLiteral(" Sued")));
    pick({0});
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT MANNSCHAFTSNR FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1 AND VEREIN_ID = :P2"), {g2, a}), 2)
        << "a second team of the club in the same season";
    EXPECT_EQ(w->GetNextManschaftsNr(b), 2);
    EXPECT_EQ(w->GetNextManschaftsNr(verein(7003, QStringLiteral("Neu"))), 1);

    // Nothing picked: nothing inserted.
    AppFixture::whenModal<TfrVereine>([](TfrVereine *d) { d->close(); });
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g2}), 1);
}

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
    pickAdler();
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_TRUE(app.user.texts(QStringLiteral("question")).isEmpty()) << "a second team needs no question";
    EXPECT_EQ(w->CheckMannschaftLimit(g, a, 0), true);

    app.user.questionAnswers = {false};
    pickAdler();
    EXPECT_FALSE(Runs([w] { w->acMannschaft.Einfuegen->trigger(); }));
    EXPECT_EQ(app.user.texts(QStringLiteral("question")), QStringList{TfrLigen::kLimitQuestion});
    EXPECT_EQ(w->qr3->state(), EditableQuery::State::Insert) << "answered No: the row stays being edited";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 2);
    app.user.questionAnswers = {true};
    w->acMannschaft.Bestaetigen->trigger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(MANNSCHAFTSNR) FROM MANNSCHAFTEN WHERE LIGAGRUPPE_ID = :P1"), {g}), 3);
}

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
    for (const auto &[lock, notice] : locks) {
        data.exec(QStringLiteral("DELETE FROM ERGEBNISMELDUNGHEADER"));
        data.exec(QStringLiteral("DELETE FROM WETTKAMPF"));
        data.exec(QStringLiteral("UPDATE SAISONEN SET OFFLINEDBERZEUGT = :P1 WHERE SAISON_ID = :P2"),
                  {lock == Lock::Vandrello ? QStringLiteral("J") : QStringLiteral("N"), saison});
        dmH->qrAktiveSaison->refresh();
        if (lock != Lock::Vandrello) {
            const int match = data.wettkampf(g, 1, QDate(2025, 10, 1), ma, mb);
            if (lock == Lock::Ergebnisse)
                data.header(match);
        }
        for (int level : {10, 0})
            for (bool ctrl : {false, true})
                for (Op op : ops) {
                    CurrentUser.PrgKey = level;
                    app.user.modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
                    app.user.clear();
                    app.user.questionAnswers = {false}; // deleting: asked means allowed; nothing goes
                    w->VST->setCurrentItem(nullptr);
                    w->SearchActiveNode(l, g, ma);
                    const bool allowed = level == 0 && ctrl && (op == EditLiga || op == InsertLiga || op == DeleteLiga
                                                                || op == EditGruppe || op == EditTeam);
                    // A picker that opens although it should not is closed: the case fails instead of hanging.
                    if (op == InsertTeam)
                        AppFixture::whenModal<TfrVereine>([](TfrVereine *d) { d->close(); });
                    const bool ran = Runs([&] { run(op); });
                    const QString label = QStringLiteral("lock %1 level %2 ctrl %3 op %4")
                                              .arg(int(lock)).arg(level).arg(ctrl).arg(int(op));
                    if (allowed) {
                        EXPECT_TRUE(ran) << label.toStdString();
                        EXPECT_TRUE(app.user.texts(QStringLiteral("information")).isEmpty()) << label.toStdString();
                    } else {
                        EXPECT_FALSE(ran) << label.toStdString();
                        EXPECT_EQ(app.user.texts(QStringLiteral("information")), QStringList{notice}) << label.toStdString();
                    }
                    for (EditableQuery *q : {w->qr1, w->qr2, w->qr3})
                        if (q->isEditing())
                            q->cancel();
                }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGEN")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LIGENGRUPPEN")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MANNSCHAFTEN")), 2);
    }
    app.user.modifiers = Qt::NoModifier;
}

TEST_F(Leagues, LevelZeroWithCtrlRenamesALeagueOfASeasonWithResults)
{
    const int l = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int g = data.gruppe(l, QStringLiteral("Nord"), 1);
    const int ma = data.mannschaft(g, verein(7001, QStringLiteral("Adler")), 1, 1);
    const int mb = data.mannschaft(g, verein(7002, QStringLiteral("Falke")), 1, 2);
    data.header(data.wettkampf(g, 1, QDate(2025, 10, 1), ma, mb));
    auto *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Runs([w] { w->acLiga.Bearbeiten->trigger(); }));
    CurrentUser.PrgKey = 0;
    app.user.modifiers = Qt::ControlModifier;
    w->acLiga.Bearbeiten->trigger();
    app.user.modifiers = Qt::NoModifier;
    w->qr1->setValue(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Kreisoberliga"));
    w->acLiga.Bestaetigen->trigger();
    EXPECT_EQ(data.value(QStringLiteral("SELECT BEZEICHNUNG FROM LIGEN WHERE LIGEN_ID = :P1"), {l}).toString(),
              QStringLiteral("Kreisoberliga"));
    EXPECT_EQ(w->VST->topLevelItem(0)->text(0), QStringLiteral(" Kreisoberliga"));
}

TEST_F(Leagues, PrintsLeaguesWithTheirGroupsAndTeams)
{
    const QString templates = app.home.file(QStringLiteral("FRReports"));
    QDir().mkpath(templates);
    QFile::copy(QStringLiteral(TNX_FRREPORTS_DIR "/rfLigen_Gruppen.fr3"), templates + QStringLiteral("/rfLigen_Gruppen.fr3"));
    const int l1 = data.liga(saison, QStringLiteral("Kreisliga"), 1);
    const int l2 = data.liga(saison, QStringLiteral("Bezirksliga"), 2);
    data.mannschaft(data.gruppe(l1, QStringLiteral("Nordgruppe"), 1), verein(7001, QStringLiteral("Adler")), 1, 1);
    data.mannschaft(data.gruppe(l2, QStringLiteral("Suedgruppe"), 1), verein(7002, QStringLiteral("Falke")), 1, 1);
    InstallPrintReportFormular();
    auto *w = open();
    ASSERT_NE(w, nullptr);
    w->qr1->last();
    w->Print(PrintMode::Pdf);
    SetPrintReportHook({});
    EXPECT_EQ(w->qr1->currentRow(), 0) << "the league query is back on its first row";
    const QString pdf = app.home.file(QStringLiteral("export/pdf/Ligen_Gruppen.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << app.user.texts().join(QLatin1Char('|')).toStdString();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    const char *order[] = {"Aufstellung der Ligen und dessen Gruppen", "Saison: Herbst", "Kreisliga", "Nordgruppe",
                           "Adler", "Bezirksliga", "Suedgruppe", "Falke", "Seite 1 von 1"};
    int at = -1;
    for (const char *expected : order) {
        const int next = text.indexOf(QString::fromUtf8(expected), at + 1);
        EXPECT_GT(next, at) << expected << "\n" << text.toStdString();
        at = std::max(at, next);
    }
}
