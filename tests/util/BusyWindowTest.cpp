// Work that lets the event loop run inside a window: the window's controls are disabled but its
// cancel button, its input is dropped, and a close waits for the work's end. The work here is the
// helper module's wait, driven from a button of the window as a user starts it.
#include "BusyWindow.h"
#include "Wexllib.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// A dialog with a work button, a cancel action that must stay usable, a send action that must
// not, an edit, a list, and the displays of a run.
class WorkDialog : public QDialog
{
public:
    WorkDialog()
    {
        auto *layout = new QVBoxLayout(this);
        bar = new QToolBar(this);
        acSenden = bar->addAction(QStringLiteral("Senden"));
        acAbbrechen = bar->addAction(QStringLiteral("Abbrechen"));
        layout->addWidget(bar);
        edName = new QLineEdit(this);
        layout->addWidget(edName);
        lbSchritte = new QListWidget(this);
        lbSchritte->addItems({QStringLiteral("Start"), QStringLiteral("Ende")});
        layout->addWidget(lbSchritte);
        moLog = new QPlainTextEdit(this);
        moLog->setReadOnly(true);
        layout->addWidget(moLog);
        lbStatus = new QLabel(this);
        layout->addWidget(lbStatus);
        pbFortschritt = new QProgressBar(this);
        layout->addWidget(pbFortschritt);
        btStart = new QPushButton(QStringLiteral("Start"), this);
        layout->addWidget(btStart);
        QObject::connect(acSenden, &QAction::triggered, [this] { ++sent; });
        QObject::connect(acAbbrechen, &QAction::triggered, [this] { cancelled = true; });
        QObject::connect(btStart, &QPushButton::clicked, [this] {
            const BusyWindow busy(this, {acAbbrechen});
            moLog->appendPlainText(QStringLiteral("gestartet"));
            WaitSeconds(0.3);
            moLog->appendPlainText(QStringLiteral("beendet"));
            ++runs;
        });
    }

    QWidget *button(QAction *action) const { return bar->widgetForAction(action); }

    QToolBar *bar = nullptr;
    QAction *acSenden = nullptr;
    QAction *acAbbrechen = nullptr;
    QLineEdit *edName = nullptr;
    QListWidget *lbSchritte = nullptr;
    QPlainTextEdit *moLog = nullptr;
    QLabel *lbStatus = nullptr;
    QProgressBar *pbFortschritt = nullptr;
    QPushButton *btStart = nullptr;
    int sent = 0;
    int runs = 0;
    bool cancelled = false;
};

// Runs `during` once the event loop turns inside the work started by the click.
void ClickDuringWork(QWidget *start, const std::function<void()> &during)
{
    bool ran = false;
    // Owned by this call: a timer the work never let fire dies with it.
    QObject scope;
    QTimer::singleShot(50, &scope, [&] {
        ran = true;
        during();
    });
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(ran) << "the work did not let the event loop run";
}

TEST(BusyWindow, DuringTheWaitOnlyTheCancelIsUsableAndTheControlsComeBackAfterwards)
{
    WorkDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.edName->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    ClickDuringWork(dialog.btStart, [&] {
        EXPECT_FALSE(dialog.edName->isEnabled());
        EXPECT_FALSE(dialog.lbSchritte->isEnabled());
        EXPECT_FALSE(dialog.btStart->isEnabled());
        EXPECT_FALSE(dialog.button(dialog.acSenden)->isEnabled());
        EXPECT_TRUE(dialog.acAbbrechen->isEnabled());
        EXPECT_TRUE(dialog.button(dialog.acAbbrechen)->isEnabled());
        // The run keeps showing: its log, status and progress are not greyed.
        EXPECT_TRUE(dialog.moLog->isEnabled());
        EXPECT_TRUE(dialog.lbStatus->isEnabled());
        EXPECT_TRUE(dialog.pbFortschritt->isEnabled());

        QTest::keyClicks(dialog.edName, QStringLiteral("abc"));
        QTest::mouseClick(dialog.button(dialog.acSenden), Qt::LeftButton);
        QTest::mouseClick(dialog.btStart, Qt::LeftButton);
        QTest::mouseClick(dialog.button(dialog.acAbbrechen), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.edName->text().isEmpty()) << "typing into the window waits for the work";
    EXPECT_EQ(dialog.sent, 0);
    EXPECT_EQ(dialog.runs, 1) << "the work was not started a second time";
    EXPECT_TRUE(dialog.cancelled) << "the cancel button stays usable";
    EXPECT_EQ(dialog.moLog->toPlainText(), QStringLiteral("gestartet\nbeendet"));

    for (QWidget *w : std::initializer_list<QWidget *>{dialog.edName, dialog.lbSchritte, dialog.btStart,
                                                      dialog.button(dialog.acSenden)})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(BusyWindow::isBusy(&dialog));
    QTest::keyClicks(dialog.edName, QStringLiteral("xy"));
    EXPECT_EQ(dialog.edName->text(), QStringLiteral("xy"));
}

// The close button, a close by the program and Escape all ask to close: the window stays while
// the work runs and closes once it has ended, the work's output complete.
TEST(BusyWindow, ACloseDuringTheWaitComesAfterTheWork)
{
    struct Case {
        const char *name;
        std::function<void(WorkDialog &)> close;
    };
    const Case cases[] = {
        {"close", [](WorkDialog &d) { d.close(); }},
        {"escape", [](WorkDialog &d) { QTest::keyClick(d.button(d.acAbbrechen), Qt::Key_Escape); }},
        {"escape_in_the_log", [](WorkDialog &d) { QTest::keyClick(d.moLog, Qt::Key_Escape); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        bool openAfterClose = false;
        ClickDuringWork(dialog.btStart, [&] {
            c.close(dialog);
            openAfterClose = dialog.isVisible();
        });
        EXPECT_TRUE(openAfterClose);
        EXPECT_EQ(dialog.runs, 1);
        EXPECT_EQ(dialog.moLog->toPlainText(), QStringLiteral("gestartet\nbeendet"));
        EXPECT_TRUE(dialog.isVisible()) << "the close waits until the handler has returned";
        QTest::qWait(20);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// The keys of the window's actions wait as their buttons do; an action the work switches
// meanwhile shows that state afterwards, one it leaves alone its state of before.
TEST(BusyWindow, ActionsRunNeitherByButtonNorByKeyAndKeepTheStateTheWorkLeftThem)
{
    QMainWindow window;
    auto *bar = window.addToolBar(QStringLiteral("Aktionen"));
    QAction *enabledBefore = bar->addAction(QStringLiteral("Export starten"));
    enabledBefore->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *disabledBefore = bar->addAction(QStringLiteral("Hochladen"));
    QAction *switchedOn = bar->addAction(QStringLiteral("Abmelden"));
    QAction *switchedOff = bar->addAction(QStringLiteral("Anmelden"));
    QAction *menuAction = window.menuBar()->addMenu(QStringLiteral("Formular"))->addAction(QStringLiteral("Beenden"));
    menuAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    window.setCentralWidget(new QLineEdit(&window));
    disabledBefore->setEnabled(false);
    switchedOn->setEnabled(false);
    int triggered = 0;
    for (QAction *action : {enabledBefore, menuAction})
        QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.centralWidget()->setFocus();
    {
        const BusyWindow busy(&window);
        EXPECT_TRUE(BusyWindow::isBusy(&window));
        EXPECT_FALSE(window.menuBar()->isEnabled());
        EXPECT_FALSE(bar->isEnabled());
        QTest::keyClick(window.centralWidget(), Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(window.centralWidget(), Qt::Key_B, Qt::ControlModifier);
        switchedOn->setEnabled(true);
        switchedOff->setEnabled(false);
        {
            // A second guard inside the first changes nothing when it ends.
            const BusyWindow inner(&window);
        }
        EXPECT_FALSE(bar->isEnabled());
    }
    EXPECT_EQ(triggered, 0);
    EXPECT_FALSE(BusyWindow::isBusy(&window));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    const std::pair<QAction *, bool> states[] = {
        {enabledBefore, true}, {disabledBefore, false}, {switchedOn, true}, {switchedOff, false}};
    for (const auto &[action, enabled] : states) {
        EXPECT_EQ(action->isEnabled(), enabled) << action->text().toStdString();
        EXPECT_EQ(bar->widgetForAction(action)->isEnabled(), enabled) << action->text().toStdString();
    }
    QTest::keyClick(window.centralWidget(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(window.centralWidget(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(triggered, 2) << "the keys work again";
}

// An MDI child closed from its frame during the work stays until the work has ended, then closes
// and goes.
TEST(BusyWindow, MdiChildClosedFromItsFrameGoesAfterTheWork)
{
    QMdiArea area;
    auto *child = new QMainWindow;
    child->setAttribute(Qt::WA_DeleteOnClose);
    auto *edit = new QLineEdit(child);
    child->setCentralWidget(edit);
    QMdiSubWindow *sub = area.addSubWindow(child);
    area.show();
    QPointer<QMainWindow> alive(child);
    bool openAfterClose = false;
    {
        const BusyWindow busy(child);
        EXPECT_FALSE(edit->isEnabled());
        QTimer::singleShot(20, &area, [&] {
            sub->close();
            openAfterClose = alive && child->isVisible() && area.subWindowList().size() == 1;
        });
        WaitSeconds(0.1);
    }
    EXPECT_TRUE(openAfterClose);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(edit->isEnabled());
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << "the child is gone once the work has ended";
}

} // namespace
