// Every action of the main window and of every MDI child can be reached from the keyboard: in a
// menu of a menu bar whose title has an accelerator (Alt+letter; F10 opens the bar), in a menu
// a key opens, or by a key of its own that its tooltip names. No key means two things at once.
#include "AppFixture.h"
#include "KeyboardAccess.h"
#include "Main1.h"
#include "WindowCatalogue.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

// Readable texts in the failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QString NameOf(const QAction *a)
{
    return a->objectName().isEmpty() ? a->text() : a->objectName();
}

QMenuBar *MenuBarOf(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window))
        window = sub->widget();
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        if (bar->parentWidget() == window)
            return bar;
    return nullptr;
}

void CollectMenu(QMenu *menu, QSet<QAction *> &reachable)
{
    for (QAction *a : menu->actions()) {
        reachable.insert(a);
        if (a->menu())
            CollectMenu(a->menu(), reachable);
    }
}

// What a user sees to act on, and what of it the keyboard reaches.
struct Reach {
    QStringList titlesWithoutAccelerator;
    QStringList unreachable;
    QStringList tooltipsWithoutKey;
};

Reach Inspect(QWidget *window)
{
    Reach r;
    QSet<QAction *> reachable;
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            if (!a->isVisible() || !a->menu())
                continue;
            if (QKeySequence::mnemonic(a->text()).isEmpty()) {
                r.titlesWithoutAccelerator << a->text();
                continue;
            }
            reachable.insert(a);
            CollectMenu(a->menu(), reachable);
        }
    }
    // On tool bars, on buttons of their own, in the context menus of controls that take the focus.
    QList<QAction *> shown;
    QList<QMenu *> buttonMenus;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            if (auto *widgetAction = qobject_cast<QWidgetAction *>(a)) {
                auto *button = qobject_cast<QToolButton *>(widgetAction->defaultWidget());
                if (button && button->menu())
                    buttonMenus << button->menu();
                continue;
            }
            if (qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                shown << a;
        }
    }
    // A button of its own is a stop of Tab (then Space) unless it takes no focus.
    for (QToolButton *button : window->findChildren<QToolButton *>())
        if (button->isVisible() && !qobject_cast<QToolBar *>(button->parentWidget()) && button->defaultAction()) {
            if (button->focusPolicy() & Qt::TabFocus)
                reachable.insert(button->defaultAction());
            shown << button->defaultAction();
        }
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->contextMenuPolicy() == Qt::ActionsContextMenu && w->focusPolicy() != Qt::NoFocus)
            for (QAction *a : w->actions())
                reachable.insert(a); // the menu key opens them
    for (QMenu *menu : buttonMenus)
        if (!reachable.contains(menu->menuAction()))
            r.unreachable << menu->title();
    for (QAction *a : shown) {
        if (!a->shortcut().isEmpty()) {
            if (!a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)))
                r.tooltipsWithoutKey << NameOf(a) + QStringLiteral(" \"") + a->toolTip() + QLatin1Char('"');
            continue;
        }
        if (!reachable.contains(a))
            r.unreachable << NameOf(a);
    }
    r.unreachable.removeDuplicates();
    r.tooltipsWithoutKey.removeDuplicates();
    return r;
}

// The widgets within which an action's key acts.
QList<QWidget *> ScopesOf(QAction *a)
{
    QList<QWidget *> scopes;
    for (QObject *o : a->associatedObjects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        // A menu's actions act where its menu bar or button does.
        while (auto *menu = qobject_cast<QMenu *>(w)) {
            const auto owners = menu->menuAction()->associatedObjects();
            w = owners.isEmpty() ? nullptr : qobject_cast<QWidget *>(owners.first());
        }
        if (!w)
            continue;
        if (a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut) {
            QWidget *scope = w;
            while (scope && !scope->isWindow() && !qobject_cast<QMdiSubWindow *>(scope))
                scope = scope->parentWidget();
            w = scope;
        }
        if (w && !scopes.contains(w))
            scopes << w;
    }
    return scopes;
}

// Pairs of visible actions with one key whose scopes overlap: neither would act.
QStringList AmbiguousKeys(QWidget *top)
{
    struct Bound {
        QAction *action;
        QList<QWidget *> scopes;
    };
    QList<Bound> bound;
    for (QAction *a : top->findChildren<QAction *>())
        if (a->isVisible() && !a->shortcut().isEmpty())
            bound.append({a, ScopesOf(a)});
    QStringList clashes;
    for (int i = 0; i < bound.size(); ++i)
        for (int j = i + 1; j < bound.size(); ++j) {
            if (bound[i].action->shortcut() != bound[j].action->shortcut())
                continue;
            bool overlap = false;
            for (QWidget *s1 : bound[i].scopes)
                for (QWidget *s2 : bound[j].scopes)
                    overlap = overlap || s1 == s2 || s1->isAncestorOf(s2) || s2->isAncestorOf(s1);
            if (overlap)
                clashes << bound[i].action->shortcut().toString() + QStringLiteral(": ") + NameOf(bound[i].action)
                               + QStringLiteral(" / ") + NameOf(bound[j].action);
        }
    return clashes;
}

// A widget of the window that takes the keyboard.
QWidget *FocusIn(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && window->isAncestorOf(focus))
        return focus;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar *>(w)) {
            w->setFocus(Qt::TabFocusReason);
            return w;
        }
    return nullptr;
}

QMenu *OpenMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

void CloseMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    Settle();
}

} // namespace

TEST(KeyboardReach, EveryActionOfTheMainWindowAndEveryChildHasAMenuOrAKey)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    const QString mainLetters = MenuAccelerators(main.menuBar());
    ASSERT_EQ(mainLetters.size(), main.menuBar()->actions().size()) << mainLetters.toStdString();

    QStringList visited, clashes;
    for (const WindowShot &shot : WindowCatalogue()) {
        // The main window, its children, and the list windows as their pickers show them.
        if (!shot.child && shot.name != QLatin1String("Main1") && !shot.name.startsWith(QLatin1String("Select")))
            continue;
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            visited << shot.name;
            const Reach r = Inspect(window);
            EXPECT_EQ(r.titlesWithoutAccelerator, QStringList());
            EXPECT_EQ(r.unreachable, QStringList());
            EXPECT_EQ(r.tooltipsWithoutKey, QStringList());
            for (const QString &clash : AmbiguousKeys(window->window()))
                if (!clashes.contains(clash))
                    clashes << clash;

            QMenuBar *bar = MenuBarOf(window);
            ASSERT_NE(bar, nullptr) << "a menu bar";
            // Its letters differ from each other and from the main window's around it.
            const QString letters = MenuAccelerators(bar);
            QString all = letters + (main.isAncestorOf(bar) && bar != main.menuBar() ? mainLetters : QString());
            for (const QChar c : all)
                EXPECT_EQ(all.count(c), 1) << "letter " << QString(c).toStdString() << " in " << all.toStdString();

            // F10 opens the first menu, Alt with a title's letter that title's menu.
            QApplication::setActiveWindow(window->window());
            Settle();
            QWidget *focus = FocusIn(window);
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_F10);
            Settle();
            QMenu *opened = OpenMenu();
            ASSERT_NE(opened, nullptr) << "F10 opened no menu";
            EXPECT_TRUE(bar->actions().contains(opened->menuAction())) << opened->title().toStdString();
            CloseMenus();
            for (QAction *title : bar->actions()) {
                if (!title->isVisible() || !title->menu())
                    continue;
                const QKeySequence alt = QKeySequence::mnemonic(title->text());
                focus = FocusIn(window);
                QTest::keyClick(focus, alt[0].key(), alt[0].keyboardModifiers());
                Settle();
                EXPECT_EQ(OpenMenu(), title->menu()) << alt.toString().toStdString() << " for " << title->text().toStdString();
                CloseMenus();
            }
        });
    }
    EXPECT_EQ(clashes, QStringList());
    for (const char *expected : {"Main1", "Gaue", "Ligen", "ErgebnisMeldung", "Pruefungsergebnis", "AuswertungSchuetze", "SelectPass"})
        EXPECT_TRUE(visited.contains(QString::fromLatin1(expected))) << expected;
}

