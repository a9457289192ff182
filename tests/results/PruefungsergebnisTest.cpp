// The check-result window: one row per message of the last run, refilled on every run, and
// the jump to the shooter evaluation of a message.
#include "Check.h"
#include "FreshDatabase.h"
#include "Pruefungsergebnis.h"
#include "ScriptedUser.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QTableWidget>

namespace {

class CheckResultWindow : public ::testing::Test
{
protected:
    CheckResultWindow()
        : check(db.connection(), env)
    {
        dmCheck = &check;
        SetMdiArea(&area);
        area.resize(900, 600);
        area.show();
    }
    ~CheckResultWindow() override
    {
        for (QMdiSubWindow *sub : area.subWindowList())
            delete sub;
        SetMdiArea(nullptr);
        SetAuswertungSchuetzeOpener({});
        dmCheck = nullptr;
    }

    QTableWidget &grid(TfrPruefungsergebnis &w) { return *w.sgPruefungsergebnis; }

    FreshDatabase db;
    FixedCheckEnvironment env;
    TdmCheck check;
    ScriptedUser user;
    QMdiArea area;
};

TEST_F(CheckResultWindow, ShowsTheMessagesAndRefillsOnEveryRun)
{
    check.AddMsgItem(2, QStringLiteral("Die PassNr 70009 exisitiert nicht"), 70009);
    check.AddMsgItem(3, QStringLiteral("Eins\r\nZwei\r\nDrei\r\nVier\r\nPrüfung:CheckInnerhalbLiga"), 70001);
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(grid(*w).rowCount(), 2);
    EXPECT_EQ(grid(*w).item(1, TfrPruefungsergebnis::colNr)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid(*w).item(0, TfrPruefungsergebnis::colTyp)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(grid(*w).item(1, TfrPruefungsergebnis::colTyp)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(grid(*w).rowHeight(0), TfrPruefungsergebnis::kMinMessageRowHeight);
    EXPECT_GT(grid(*w).rowHeight(1), 4 * QFontMetrics(grid(*w).font()).height()) << "as high as its five lines";
    grid(*w).grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("Pruefungsergebnis.png")));

    // The next run's window shows the next run's messages.
    check.ClearMsgItems();
    check.AddMsgItem(2, QStringLiteral("A"), 1);
    check.AddMsgItem(2, QStringLiteral("B"), 2);
    check.AddMsgItem(2, QStringLiteral("C"), 3);
    EXPECT_EQ(ShowPruefungsergebnis(), w);
    EXPECT_EQ(area.subWindowList().size(), 1);
    ASSERT_EQ(grid(*w).rowCount(), 3);
    EXPECT_EQ(grid(*w).item(2, TfrPruefungsergebnis::colMeldung)->text(), QStringLiteral("C"));
}

TEST_F(CheckResultWindow, EvaluationOfTheCurrentMessagesShooter)
{
    check.AddMsgItem(2, QStringLiteral("Mannschaft"), 0);
    check.AddMsgItem(2, QStringLiteral("Schütze"), 70001);
    SetAuswertungSchuetzeOpener({});
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->acAuswertungSchuetzen->isEnabled()) << "an empty opener disables the jump";

    std::vector<int> opened;
    SetAuswertungSchuetzeOpener([&opened](int passNr) {
        opened.push_back(passNr);
        return 1;
    });
    w->acPruefungStarten->trigger();
    ASSERT_TRUE(w->acAuswertungSchuetzen->isEnabled());
    grid(*w).setCurrentCell(1, TfrPruefungsergebnis::colMeldung);
    w->acAuswertungSchuetzen->trigger();
    grid(*w).setCurrentCell(0, TfrPruefungsergebnis::colMeldung);
    w->acAuswertungSchuetzen->trigger();
    EXPECT_EQ(opened, (std::vector<int>{70001, 0})) << "a team message opens pass number 0";

    // An empty list shows one row of no message: nothing to evaluate.
    check.ClearMsgItems();
    w->acPruefungStarten->trigger();
    EXPECT_EQ(grid(*w).rowCount(), 1);
    EXPECT_FALSE(w->acAuswertungSchuetzen->isEnabled());
    grid(*w).setCurrentCell(0, TfrPruefungsergebnis::colMeldung);
    w->acAuswertungSchuetzenExecute();
    EXPECT_EQ(opened.size(), 2u);
}

} // namespace
