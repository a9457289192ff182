// The check-result window: one row per message of the last run, refilled on every run, and
// the jump to the shooter evaluation of a message.
#include "Check.h"
#include "FreshDatabase.h"
#include "Pruefungsergebnis.h"
#include "ScriptedUser.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>

namespace {

// Fixture for the tests of this window. Its members are built in declaration order, so `db` and
// `env` already exist when the initializer builds `check` from the connection and the environment.
// The constructor makes `check` the global `dmCheck` and calls `use()` on the area before showing
// it at 900 by 600.
class CheckResultWindow : public ::testing::Test
{
protected:
    CheckResultWindow()
        : check(db.connection(), env)
    {
        // `dmCheck` points at a member of this fixture, so the destructor must clear it before
        // `check` is destroyed.
        dmCheck = &check;
        area.use();
        area.resize(900, 600);
        area.show();
    }
    // Undoes what the constructor and the tests changed globally. Resetting the opener to an empty
    // function drops a test's lambda, which may hold a reference to a local vector of that test.
    // `dmCheck` is nulled in the body, which runs before the members are destroyed.
    ~CheckResultWindow() override
    {
        area.release(WindowArea::Ending::Delete);
        SetAuswertungSchuetzeOpener({});
        dmCheck = nullptr;
    }

    // Reaches the window's grid directly through its member `sgPruefungsergebnis`.
    QTableWidget &grid(TfrPruefungsergebnis &w) { return *w.sgPruefungsergebnis; }
    // The window's layout and the header's stretch come after the events that follow its showing.
    static void settle()
    {
        // `processEvents` handles the events posted so far, and events posted while handling them
        // wait for the next pass, so several passes are made.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    FreshDatabase db;
    FixedCheckEnvironment env;
    TdmCheck check;
    ScriptedUser user;
    WindowArea area;
};

TEST_F(CheckResultWindow, ShowsTheMessagesAndRefillsOnEveryRun)
{
    // A one-line message, so its row 0 is expected to keep the minimum row height.
    check.AddMsgItem(2, QStringLiteral("Die PassNr 70009 exisitiert nicht"), 70009);
    // Five lines separated by `\r\n`, so row 1 must grow taller than four lines of the grid's
    // font.
    check.AddMsgItem(3, QStringLiteral("Eins\r\nZwei\r\nDrei\r\nVier\r\nPrüfung:CheckInnerhalbLiga"), 70001);
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    settle();
    ASSERT_EQ(grid(*w).rowCount(), 2);
    // The number column counts from 1: row index 1 shows "2", even though that message's type is
    // 3.
    EXPECT_EQ(grid(*w).item(1, TfrPruefungsergebnis::colNr)->text(), QStringLiteral("2"));
    // The type is read from the item's `Qt::UserRole` data, not from its shown text.
    EXPECT_EQ(grid(*w).item(0, TfrPruefungsergebnis::colTyp)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(grid(*w).item(1, TfrPruefungsergebnis::colTyp)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(grid(*w).rowHeight(0), TfrPruefungsergebnis::kMinMessageRowHeight);
    EXPECT_GT(grid(*w).rowHeight(1), 4 * QFontMetrics(grid(*w).font()).height()) << "as high as its five lines";
    // Saves a picture of the grid to `TNX_SCREENSHOT_DIR`, or to the temp directory when that is
    // unset. The result of `save` is not checked, so a failed write does not fail the test.
    grid(*w).grab().save(QDir(qEnvironmentVariable("TNX_SCREENSHOT_DIR", QDir::tempPath())).filePath(QStringLiteral("Pruefungsergebnis.png")));

    // The next run's window shows the next run's messages.
    check.ClearMsgItems();
    check.AddMsgItem(2, QStringLiteral("A"), 1);
    check.AddMsgItem(2, QStringLiteral("B"), 2);
    check.AddMsgItem(2, QStringLiteral("C"), 3);
    // Showing the results again must return the same window, and the area must still hold a single
    // subwindow rather than a second copy.
    EXPECT_EQ(ShowPruefungsergebnis(), w);
    EXPECT_EQ(area.subWindowList().size(), 1);
    ASSERT_EQ(grid(*w).rowCount(), 3);
    EXPECT_EQ(grid(*w).item(2, TfrPruefungsergebnis::colMeldung)->text(), QStringLiteral("C"));
}

TEST_F(CheckResultWindow, EvaluationOfTheCurrentMessagesShooter)
{
    check.AddMsgItem(2, QStringLiteral("Mannschaft"), 0);
    check.AddMsgItem(2, QStringLiteral("Schütze"), 70001);
    // The window is built while no opener is set, so its jump action must start disabled.
    SetAuswertungSchuetzeOpener({});
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->acAuswertungSchuetzen->isEnabled()) << "an empty opener disables the jump";

    std::vector<int> opened;
    // The recording opener returns 1; the test never reads that value.
    SetAuswertungSchuetzeOpener([&opened](int passNr) {
        opened.push_back(passNr);
        return 1;
    });
    // The test triggers a new run after setting the opener so that the jump becomes enabled.
    w->acPruefungStarten->trigger();
    ASSERT_TRUE(w->acAuswertungSchuetzen->isEnabled());
    // The current row chooses the pass that is opened: row 1 gives 70001, then row 0 gives 0.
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
    // Calls the handler directly, because `trigger()` does nothing on a disabled `QAction`. The
    // single row of no message must still open nothing, so `opened` keeps its two entries.
    w->acAuswertungSchuetzenExecute();
    EXPECT_EQ(opened.size(), 2u);
}

// The messages take the window's free width, and a message longer than its column wraps
// into as many lines as it needs: its row shows the whole text, in a small window too.
TEST_F(CheckResultWindow, MessagesTakeTheFreeWidthAndShowTheirWholeText)
{
    // The text is longer than the message column at either window size and has a second line after
    // `\r\n`.
    const QString within = QStringLiteral("Der Schütze 70101-Adler1, Max hat in der Liga Kreisliga in der Gruppe A im "
                                          "Durchgang 3 bereits für eine andere Mannschaft geschossen und ist in der "
                                          "gleichen Liga schon gestartet\r\nPrüfung:CheckInnerhalbLiga");
    check.AddMsgItem(2, within, 70101);
    check.AddMsgItem(3, QStringLiteral("Kurz"), 70102);
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    QTableWidget &g = grid(*w);
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    // An invalid `QSize` stands for the maximised case, so the loop checks maximised first and
    // then a normal window of 520 by 300.
    for (const QSize size : {QSize(), QSize(520, 300)}) {
        if (size.isValid()) {
            frame->showNormal();
            frame->resize(size);
        } else {
            frame->showMaximized();
        }
        settle();
        SCOPED_TRACE(size.isValid() ? "small" : "maximised");
        // The message column must take exactly the viewport width left over after the three other
        // columns.
        const int others = g.columnWidth(TfrPruefungsergebnis::colFixed) + g.columnWidth(TfrPruefungsergebnis::colNr)
            + g.columnWidth(TfrPruefungsergebnis::colTyp);
        EXPECT_EQ(g.columnWidth(TfrPruefungsergebnis::colMeldung), g.viewport()->width() - others);
        // The text may use the column width less 4 pixels.
        const int width = g.columnWidth(TfrPruefungsergebnis::colMeldung) - 4;
        const QFontMetrics metrics(g.font());
        // The height the text needs when wrapped to that width. `\r\n` is replaced by `\n` so that
        // each line break counts once.
        const int needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                within.split(QStringLiteral("\r\n")).join(QLatin1Char('\n'))).height();
        EXPECT_GE(g.rowHeight(0), needed);
        // The last line is painted inside the row: some pixel of its text differs from the background.
        g.scrollToTop();
        // The cell of row 0's message, in viewport coordinates, taken after scrolling to the top
        // so the cell lies inside the viewport.
        const QRect cell = g.visualRect(g.model()->index(0, TfrPruefungsergebnis::colMeldung));
        // Moving the current cell to row 1 keeps row 0 from being drawn as the current cell when
        // it is grabbed.
        g.setCurrentCell(1, TfrPruefungsergebnis::colNr);
        const QImage picture = g.viewport()->grab(cell).toImage();
        // The pixel two in from the cell's bottom-right corner is taken as the background colour.
        const QColor background = picture.pixelColor(picture.width() - 2, picture.height() - 2);
        bool inked = false;
        // Only the band of the last line is scanned: from `needed` minus one font height up to
        // `needed`, and clipped to the picture's height.
        for (int y = needed - metrics.height(); y < needed && y < picture.height() && !inked; ++y)
            for (int x = 0; x < picture.width() && !inked; ++x)
                inked = picture.pixelColor(x, y) != background;
        EXPECT_TRUE(inked) << "the message's last line";
    }
    frame->showMaximized();
    settle();
    // Going back to maximised from the small size must widen the message column again.
    EXPECT_GT(g.columnWidth(TfrPruefungsergebnis::colMeldung), 606);
}

// The list opens with the focus in its grid, on the first message, ready for the keyboard.
TEST_F(CheckResultWindow, OpensWithTheFocusOnTheFirstMessage)
{
    // Makes the area the active window; `QApplication::focusWidget` reports focus only within the
    // active window.
    area.activateWindow();
    QApplication::setActiveWindow(&area);
    check.AddMsgItem(2, QStringLiteral("A"), 70101);
    TfrPruefungsergebnis *w = ShowPruefungsergebnis();
    ASSERT_NE(w, nullptr);
    // One pass of events lets the new subwindow's activation and focus take effect.
    QCoreApplication::processEvents();
    EXPECT_EQ(area.activeSubWindow()->widget(), w);
    EXPECT_EQ(QApplication::focusWidget(), w->sgPruefungsergebnis);
    EXPECT_EQ(w->sgPruefungsergebnis->currentRow(), 0);
}

} // namespace
