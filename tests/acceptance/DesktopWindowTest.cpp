// The windows of the catalogue on an X desktop, as a user meets them there: windows opened over a
// maximised one, the keys after a menu closed with Escape, the context menus of the grids and a
// new row typed from the keyboard.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "CheckModule.h"
#include "ErgebnisMeldung.h"
#include "ImportMeldungen.h"
#include "ListBase.h"
#include "Main1.h"
#include "WidgetDriver.h"
#include "WindowCatalogue.h"
#include "XKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace Drive;

namespace {

#define PRESS(key, modifiers)                                                                                              \
    do {                                                                                                                   \
        QString reason_;                                                                                                   \
        EXPECT_TRUE(XKeys::Press(key, modifiers, &reason_)) << reason_.toStdString();                                      \
    } while (false)

QString Title(QMdiSubWindow *sub)
{
    return sub && sub->widget() ? sub->widget()->windowTitle() : QString();
}

QMdiSubWindow *Open(TfrMain1 &main, const char *action)
{
    main.action(QString::fromLatin1(action))->trigger();
    Settle();
    return main.mdiArea->activeSubWindow();
}

void CloseAll(TfrMain1 &main)
{
    main.action(QStringLiteral("acAlleFensterSchliessen"))->trigger();
    Settle();
}

// The screen as the X server shows it within the widget.
QImage OnScreen(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of pixels in which the two pictures differ.
double Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (double(a.width()) * a.height());
}

} // namespace

// The program's main window on a small season, logged in.
class DesktopWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        started = StartWithSmallSeason(app);
        ASSERT_TRUE(started);
    }

    AppFixture app;
    std::unique_ptr<TfrMain1> started;
};

// A window opened while another child window is maximised opens maximised, the main window's
// title names it, and the screen shows it alone: what it shows stays the same when everything is
// drawn anew.
TEST_F(DesktopWindows, AWindowOpenedOverAMaximisedOneOpensMaximised)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Activate(&main);

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child)
            continue;
        QMdiSubWindow *below = Open(main, shot.name == QLatin1String("Vereine") ? "acGaue" : "acVereine");
        ASSERT_NE(below, nullptr);
        below->showMaximized();
        Settle();
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            auto *sub = qobject_cast<QMdiSubWindow *>(window);
            ASSERT_NE(sub, nullptr);
            // Whatever the window's opening left to the event loop has run, as for a user.
            QTest::qWait(200);
            EXPECT_TRUE(sub->isMaximized());
            EXPECT_EQ(sub->geometry(), main.mdiArea->viewport()->rect());
            EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral("[") + Title(sub) + QStringLiteral("]")))
                << main.windowTitle().toStdString();
            const QImage shown = OnScreen(main.mdiArea->viewport());
            main.repaint();
            sub->repaint();
            for (QWidget *w : sub->findChildren<QWidget *>())
                if (w->isVisible())
                    w->repaint();
            QTest::qWait(100);
            EXPECT_LT(Difference(shown, OnScreen(main.mdiArea->viewport())), 0.01) << "something stale stayed drawn";
            checked << shot.name;
        });
        CloseAll(main);
    }
    for (const char *name : {"Gaue", "Disziplinen", "TerminDurchgaenge", "ErgebnisMeldung", "Pruefungsergebnis"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name;
}

// Shift+F10 and the menu key open a grid's context menu at its current cell, in every grid that
// has one.
TEST_F(DesktopWindows, TheMenuKeysOpenAGridsContextMenuAtItsCell)
{
    TfrMain1 &main = *started;
    main.showMaximized();

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            for (QAbstractItemView *grid : window->findChildren<QAbstractItemView *>()) {
                if (!grid->isVisible() || grid->contextMenuPolicy() != Qt::ActionsContextMenu || grid->actions().isEmpty())
                    continue;
                for (const QKeyCombination key : {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), QKeyCombination(Qt::Key_Menu)}) {
                    const QString where = shot.name + QLatin1Char('/') + grid->objectName() + QLatin1Char('/')
                        + QKeySequence(key).toString();
                    SCOPED_TRACE(where.toStdString());
                    Activate(window->window());
                    grid->setFocus(Qt::TabFocusReason);
                    if (grid->model() && grid->model()->rowCount() > 0)
                        grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 1));
                    Settle();
                    QRect cell = grid->visualRect(grid->currentIndex());
                    cell.moveTopLeft(grid->viewport()->mapToGlobal(cell.topLeft()));
                    // The menu waits for the user; it is looked at and closed meanwhile.
                    QList<QAction *> offered;
                    QPoint menuAt;
                    QTimer look;
                    QObject::connect(&look, &QTimer::timeout, &look, [&] {
                        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                            offered = menu->actions();
                            menuAt = menu->pos();
                            menu->close();
                        }
                    });
                    look.start(30);
                    PRESS(key.key(), key.keyboardModifiers());
                    (void)QTest::qWaitFor([&] { return !offered.isEmpty(); }, 2000);
                    look.stop();
                    EXPECT_EQ(offered, grid->actions()) << "no context menu";
                    if (!offered.isEmpty() && grid->currentIndex().isValid()) {
                        EXPECT_TRUE(cell.adjusted(-2, -2, 2, 2).contains(menuAt))
                            << "at " << menuAt.x() << "," << menuAt.y() << ", the cell at " << cell.x() << "," << cell.y();
                    }
                    checked << where;
                }
            }
        });
    }
    EXPECT_TRUE(std::any_of(checked.cbegin(), checked.cend(), [](const QString &w) { return w.startsWith(QLatin1String("AuswertungSchuetze/")); }))
        << checked.join(QLatin1Char(' ')).toStdString();
}

// "+" (the "Einfügen" button) in a list window puts the keyboard in the first field of the new
// row's detail view, whatever field had it before: the keys typed next land there.
TEST_F(DesktopWindows, ANewRowIsTypedFromItsFirstField)
{
    TfrMain1 &main = *started;

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            auto *list = qobject_cast<TfrListBase *>(qobject_cast<QMdiSubWindow *>(window) ? static_cast<QMdiSubWindow *>(window)->widget() : window);
            if (!list || !list->acEinfuegen->isVisible() || !list->acEinfuegen->isEnabled() || !list->acAnsichtWechseln->isVisible()
                || list->qr1->state() != EditableQuery::State::Browse)
                return;
            SCOPED_TRACE(shot.name.toStdString());
            Activate(window->window());
            // The keyboard was in the last field of the detail view.
            Click(list->acAnsichtWechseln);
            QList<QLineEdit *> edits = list->gbDetail->findChildren<QLineEdit *>();
            if (!edits.isEmpty())
                edits.last()->setFocus(Qt::MouseFocusReason);
            Click(list->acEinfuegen);
            ASSERT_EQ(list->qr1->state(), EditableQuery::State::Insert);
            ASSERT_FALSE(list->gridVisible()) << "the new row is typed in the detail view";
            // The field of the detail view that stands first (top, then left) and that the new row
            // lets the user write: an edit or a choice.
            QWidget *page = list->views->currentWidget();
            QWidget *first = nullptr;
            const auto place = [page](QWidget *w) { return w->mapTo(page, QPoint(0, 0)); };
            for (QWidget *w : page->findChildren<QWidget *>()) {
                auto *edit = qobject_cast<QLineEdit *>(w);
                if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || !(edit || qobject_cast<QComboBox *>(w))
                    || (edit && edit->isReadOnly()))
                    continue;
                if (edit && qobject_cast<QComboBox *>(w->parentWidget()))
                    continue; // the text of a choice
                const QPoint at = place(w);
                if (!first || at.y() < place(first).y() - 4 || (std::abs(at.y() - place(first).y()) <= 4 && at.x() < place(first).x()))
                    first = w;
            }
            if (!first) { // every column of the row is chosen by a picker
                Click(list->acVerwerfen);
                return;
            }
            auto *edit = qobject_cast<QLineEdit *>(first);
            QString reason;
            EXPECT_TRUE(XKeys::Type(QStringLiteral("7"), &reason)) << reason.toStdString();
            QWidget *focus = QApplication::focusWidget();
            EXPECT_EQ(focus, first) << (focus ? focus->metaObject()->className() + std::string(" ") + focus->objectName().toStdString() : "none")
                                    << " instead of " << first->objectName().toStdString();
            if (edit) {
                EXPECT_TRUE(edit->text().startsWith(QLatin1Char('7'))) << edit->text().toStdString();
            }
            Click(list->acVerwerfen);
            checked << shot.name;
        });
    }
    for (const char *name : {"Gaue", "Disziplinen", "Vereine", "Paesse", "Saisonen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Alt with a menu title's letter, then Escape: the menu closes and the keys go to the window's
// own controls again (no menu title holds them unseen), also after a second Escape; the window's
// close key then closes it.
TEST_F(DesktopWindows, EscapeFromAMenuGivesTheKeysBackToTheWindow)
{
    TfrMain1 &main = *started;
    main.showMaximized();

    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            QWidget *inner = qobject_cast<QMdiSubWindow *>(window) ? static_cast<QMdiSubWindow *>(window)->widget() : window;
            QMenuBar *bar = nullptr;
            for (QMenuBar *b : inner->findChildren<QMenuBar *>())
                if (b->isVisible() && b->window() == window->window() && (b->parentWidget() == inner || b->parentWidget() == window))
                    bar = b;
            if (!bar || window == &main)
                return;
            SCOPED_TRACE(shot.name.toStdString());
            Activate(window->window());
            if (auto *sub = qobject_cast<QMdiSubWindow *>(window))
                main.mdiArea->setActiveSubWindow(sub);
            QWidget *control = nullptr;
            for (QWidget *w : inner->findChildren<QWidget *>())
                if (!control && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar *>(w))
                    control = w;
            ASSERT_NE(control, nullptr);
            control->setFocus(Qt::TabFocusReason);
            Settle();
            const auto keysInWindow = [&] {
                QWidget *focus = QApplication::focusWidget();
                return !QApplication::activePopupWidget() && focus && inner->isAncestorOf(focus) && !qobject_cast<QMenuBar *>(focus);
            };
            QAction *title = nullptr;
            for (QAction *a : bar->actions())
                if (!title && a->isVisible() && a->menu() && !QKeySequence::mnemonic(a->text()).isEmpty())
                    title = a;
            ASSERT_NE(title, nullptr);
            const QKeySequence alt = QKeySequence::mnemonic(title->text());
            const QPointer<QWidget> open(window);
            const auto closed = [&open] { return !open || !open->isVisible(); };
            for (int escapes : {1, 2}) {
                PRESS(alt[0].key(), alt[0].keyboardModifiers());
                EXPECT_EQ(QApplication::activePopupWidget(), title->menu()) << "Alt opened no menu";
                for (int i = 0; i < escapes; ++i)
                    PRESS(Qt::Key_Escape, Qt::NoModifier);
                (void)QTest::qWaitFor([&] { return keysInWindow() || closed(); }, 1000);
                // The second Escape is the window's own key where it has one: it leaves the window.
                if (escapes == 2 && closed()) {
                    checked << shot.name;
                    return;
                }
                EXPECT_TRUE(keysInWindow()) << escapes << " Escape: the keys are in "
                                            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            }
            PRESS(Qt::Key_W, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(closed()) << "the window's close key did not act";
            checked << shot.name;
        });
    }
    for (const char *name : {"Gaue", "ErgebnisMeldung", "AuswertungSchuetze", "Pruefungsergebnis", "ImportMeldungen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Every window of its own opens with its frame, the title bar the window manager adds included,
// on the screen: a title bar above the screen's edge could not be taken to move the window.
TEST_F(DesktopWindows, EveryWindowOfItsOwnOpensWithItsFrameOnTheScreen)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Settle();

    QStringList checked;
    // The pool as the main window opens it, besides the windows of the catalogue.
    WindowShot pool{QStringLiteral("ImportMeldungen_Menu"), false, [](TfrMain1 &main, const std::function<void(QWidget *)> &visit) {
                        AppFixture::whenModal<TfrImportMeldungen>([visit](TfrImportMeldungen *window) {
                            visit(window);
                            window->close();
                        });
                        main.action(QStringLiteral("acImportMLDs"))->trigger();
                        Settle();
                    }};
    std::vector<WindowShot> shots = WindowCatalogue();
    shots.push_back(pool);
    for (const WindowShot &shot : shots) {
        if (shot.child)
            continue;
        shot.show(main, [&](QWidget *window) {
            if (window == &main || !window->isWindow())
                return;
            SCOPED_TRACE(shot.name.toStdString());
            // The window manager has framed it once the frame reaches above the window; what the
            // program does about the frame it then sees has run too. (The platform window's frame:
            // the widget's copy of it may be left from before the frame came.)
            QWindow *handle = window->windowHandle();
            ASSERT_NE(handle, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([handle] { return handle->frameMargins().top() > 0; }, 3000)) << "no frame";
            QTest::qWait(200);
            const QRect frame = handle->frameGeometry();
            EXPECT_TRUE(window->screen()->geometry().contains(frame))
                << "frame at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            checked << shot.name;
        });
    }
    for (const char *name : {"ImportMeldungen", "ImportMeldungen_Menu", "Nachrichten", "SelectGau", "AuswahlMindeststarts", "ReportPreview"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}

// Closing a window activates the window that was active before it (the one that opened it), not
// the one created before it nor the one below it.
TEST_F(DesktopWindows, ClosingAWindowActivatesTheOneActiveBeforeIt)
{
    TfrMain1 &main = *started;
    main.showMaximized();
    Activate(&main);
    const auto check = dmCheck ? nullptr : CreateCheckModule(*dmH);

    // The check list the result entry opens.
    CloseAll(main);
    Open(main, "acVereine");
    QMdiSubWindow *entry = Open(main, "acErgebnisMeldung");
    auto *meldung = entry ? qobject_cast<TfrErgebnisMeldung *>(entry->widget()) : nullptr;
    ASSERT_NE(meldung, nullptr);
    Click(meldung->acPruefung);
    QMdiSubWindow *list = main.mdiArea->activeSubWindow();
    ASSERT_NE(list, entry) << "the check opened no list";
    PRESS(Qt::Key_F4, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(main.mdiArea->activeSubWindow(), entry) << Title(main.mdiArea->activeSubWindow()).toStdString();
    CloseAll(main);

    // Every child window, opened from "Vereine" while "Gaue", created later, stands behind it.
    QStringList checked;
    for (const WindowShot &shot : WindowCatalogue()) {
        if (!shot.child || shot.name == QLatin1String("Vereine") || shot.name == QLatin1String("Gaue"))
            continue;
        QMdiSubWindow *clubs = Open(main, "acVereine");
        Open(main, "acGaue");
        main.mdiArea->setActiveSubWindow(clubs);
        Settle();
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            auto *sub = qobject_cast<QMdiSubWindow *>(window);
            ASSERT_NE(sub, nullptr);
            // The check list closes the result entry's check first; its opener stays open.
            QMdiSubWindow *before = shot.name == QLatin1String("Pruefungsergebnis") ? nullptr : clubs;
            if (!before)
                for (QMdiSubWindow *other : main.mdiArea->subWindowList())
                    if (Title(other) == QLatin1String("ErgebnisMeldung"))
                        before = other;
            Activate(&main);
            main.mdiArea->setActiveSubWindow(sub);
            const QPointer<QMdiSubWindow> open(sub);
            PRESS(Qt::Key_F4, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(!open || !open->isVisible()) << "Ctrl+F4 did not close it";
            EXPECT_EQ(main.mdiArea->activeSubWindow(), before) << Title(main.mdiArea->activeSubWindow()).toStdString();
            checked << shot.name;
        });
        CloseAll(main);
    }
    for (const char *name : {"Disziplinen", "ErgebnisMeldung", "Pruefungsergebnis", "Ligen"})
        EXPECT_TRUE(checked.contains(QString::fromLatin1(name))) << name << " in " << checked.join(QLatin1Char(' ')).toStdString();
}
