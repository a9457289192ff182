#include "AppFixture.h"
#include "ActiveWindow.h"
#include "Base.h"
#include "Benutzer.h"
#include "DialogUserInteraction.h"
#include "WindowArea.h"
#include "WindowOpeners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>
#include <QTest>

TEST(BaseWindows, TwinWarningBlinksWhileASecondInstanceIsOpen)
{
    AppFixture app;
    app.connect();
    WindowArea area;
    area.resize(800, 600);
    area.show();
    area.use();
    auto *first = ShowChildForm<TfrBenutzer>(0);
    app.user.modifiers = Qt::ControlModifier;
    auto *second = ShowChildForm<TfrBenutzer>(0);
    app.user.modifiers = Qt::NoModifier;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("frBenutzer"));
    EXPECT_EQ(second->objectName(), QStringLiteral("frBenutzer_1"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Benutzer_1"));
    EXPECT_TRUE(ActiveChildHasTwin());
    EXPECT_TRUE(second->Timer1->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->pnInfo->isVisible(); }, 10000));
    EXPECT_EQ(second->pnInfo->text(), QStringLiteral("Eine weitere Instanz des Formulars ist aktiv!!!"));

    first->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ActiveChildHasTwin());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second->Timer1->isActive(); }, 10000)) << "the warning stops at the next tick";
    EXPECT_FALSE(second->pnInfo->isVisible());
    second->close();
    area.release();
}

TEST(BaseWindows, DiscardQuestionGuardsUnpostedEdits)
{
    AppFixture app;
    app.connect();
    WindowArea area;
    area.use();
    auto *window = ShowChildForm<TfrBenutzer>(0);
    ASSERT_NE(window, nullptr);
    window->qr1->insert();
    app.user.questionAnswers = {false, true};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Modified);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(area.subWindowList().first()->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(app.user.texts(QStringLiteral("question")).size(), 2);
    area.release();
}

// The window area of the tests is set up as the main window's: closing the active window hands
// the front to the window that was active before it, not to the one created after it.
TEST(BaseWindows, TheTestsWindowAreaHandsTheFrontOnAsTheMainWindowsDoes)
{
    AppFixture app;
    app.connect();
    WindowArea area;
    area.resize(800, 600);
    area.show();
    area.use();
    EXPECT_EQ(area.activationOrder(), QMdiArea::ActivationHistoryOrder);
    app.user.modifiers = Qt::ControlModifier;
    QList<QMdiSubWindow *> frames;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(ShowChildForm<TfrBenutzer>(0), nullptr);
        frames << area.activeSubWindow();
    }
    app.user.modifiers = Qt::NoModifier;
    // The third was active, then the first: closing the first brings the third forward.
    area.setActiveSubWindow(frames[0]);
    QCoreApplication::processEvents();
    frames[0]->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(area.activeSubWindow(), frames[2]);
    area.release();
}

// The real question boxes over a program window: Enter takes the default button, Escape No/Cancel.
TEST(BaseWindows, QuestionBoxesAnswerEnterAndEscape)
{
    TfrBase window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    Activate(&window);
    // The offscreen platform may not report the window active; the keys go to it all the same.
    static_cast<void>(QTest::qWaitForWindowActive(&window, 2000));
    DialogUserInteraction dialogs;
    const auto pressInBox = [&window](Qt::Key key) {
        QTimer::singleShot(0, &window, [key, &window] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, key);
        });
    };
    pressInBox(Qt::Key_Return);
    EXPECT_TRUE(dialogs.question(QStringLiteral("Weiter?"), true));
    pressInBox(Qt::Key_Enter);
    EXPECT_FALSE(dialogs.question(QStringLiteral("Weiter?"), false));
    pressInBox(Qt::Key_Escape);
    EXPECT_FALSE(dialogs.warningQuestion(QStringLiteral("Löschen?"), true));
    pressInBox(Qt::Key_Return);
    EXPECT_EQ(dialogs.questionYesNoCancel(QStringLiteral("Speichern?")), UserInteraction::Answer::Yes);
    pressInBox(Qt::Key_Escape);
    EXPECT_EQ(dialogs.questionYesNoCancel(QStringLiteral("Speichern?")), UserInteraction::Answer::Cancel);

    // A box over the program's window keeps its Enter (the window turns Enter into Tab for its own controls).
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Weiter?"), QMessageBox::Yes | QMessageBox::No, &window);
    box.setDefaultButton(QMessageBox::Yes);
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return); });
    EXPECT_EQ(box.exec(), QMessageBox::Yes);
}
