// Every action of every window of the catalogue can be reached from the keyboard: in a menu of a
// menu bar whose title has an accelerator (Alt+letter; F10 opens the bar), in a menu a key opens,
// on a control that Tab reaches, or by a key of its own that its tooltip names. No key means two
// things at once.
#include "AppFixture.h"
#include "ActiveWindow.h"
#include "DbControls.h"
#include "KeyboardAccess.h"
#include "Main1.h"
#include "BaseChild.h"
#include "WindowCatalogue.h"
#include "XKeys.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSet>
#include <QShortcutEvent>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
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

// Shown, or on a page of a tab widget that the keyboard turns to (Ctrl+Tab).
bool ShownOrOnAPage(const QWidget *w, const QWidget *window)
{
    for (; w && w != window; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    return w == window && window->isVisible();
}

// Controls of Qt's own that work by other keys: the scroll buttons of a tab bar, the overflow
// button of a tool bar or menu bar, the buttons of a line edit or a calendar, a table's corner.
bool PartOfACompositeControl(const QWidget *button, const QWidget *window)
{
    for (const QWidget *w = button->parentWidget(); w && w != window; w = w->parentWidget())
        for (const char *composite : {"QTabBar", "QToolBar", "QMenuBar", "QLineEdit", "QCalendarWidget", "QAbstractSpinBox",
                                      "QComboBox", "QDockWidget", "QAbstractItemView"})
            if (w->inherits(composite))
                return true;
    return false;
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
    // Enabled actions on the screen whose tooltips name a key.
    QList<QAction *> keyed;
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
        if (!ShownOrOnAPage(bar, window))
            continue;
        for (QAction *a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            if (auto *widgetAction = qobject_cast<QWidgetAction *>(a)) {
                auto *button = qobject_cast<QToolButton *>(widgetAction->defaultWidget());
                // A menu button that Tab reaches opens its menu with Space.
                if (button && button->menu() && !(button->focusPolicy() & Qt::TabFocus))
                    buttonMenus << button->menu();
                continue;
            }
            if (qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                shown << a;
        }
    }
    // A button of its own is a stop of Tab (then Space) unless it takes no focus.
    for (QToolButton *button : window->findChildren<QToolButton *>())
        if (ShownOrOnAPage(button, window) && !qobject_cast<QToolBar *>(button->parentWidget()) && button->defaultAction()) {
            if (button->focusPolicy() & Qt::TabFocus)
                reachable.insert(button->defaultAction());
            shown << button->defaultAction();
        }
    // Any other button: a stop of Tab, or a key of its own.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!ShownOrOnAPage(button, window) || !button->isEnabled() || PartOfACompositeControl(button, window))
            continue;
        if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->defaultAction())
            continue;
        // A data control of a column that is never typed shows its value only.
        if (qobject_cast<DbCheckBox *>(button) && button->focusPolicy() == Qt::NoFocus)
            continue;
        // Of radio buttons that exclude each other Tab reaches the chosen one, the arrow keys the others.
        if (button->autoExclusive() && button->isCheckable()) {
            bool group = false;
            for (QAbstractButton *other : button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                group = group || (other->autoExclusive() && other->isVisible() && (other->focusPolicy() & Qt::TabFocus));
            if (group)
                continue;
        }
        if (!(button->focusPolicy() & Qt::TabFocus) && button->shortcut().isEmpty())
            r.unreachable << (button->objectName().isEmpty() ? button->text() : button->objectName());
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
            if (a->isEnabled() && !r.keyed.contains(a)
                && std::any_of(a->associatedObjects().cbegin(), a->associatedObjects().cend(), [](QObject *o) {
                       auto *w = qobject_cast<QWidget *>(o);
                       return w && w->isVisible();
                   }))
                r.keyed << a;
            continue;
        }
        if (!reachable.contains(a))
            r.unreachable << NameOf(a);
    }
    r.unreachable.removeDuplicates();
    r.tooltipsWithoutKey.removeDuplicates();
    return r;
}

// Catches the key's shortcut event on its way to an action and every key press meanwhile: the
// key is tried without acting.
class KeyProbe : public QObject
{
public:
    explicit KeyProbe(QAction *target) : m_target(target) { qApp->installEventFilter(this); }
    ~KeyProbe() override { qApp->removeEventFilter(this); }
    bool reached = false;
    bool ambiguous = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            if (watched == m_target) {
                reached = true;
                ambiguous = ambiguous || static_cast<QShortcutEvent *>(event)->isAmbiguous();
            }
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }

private:
    QAction *m_target;
};

// The controls a user can put the focus on that an action's key is meant to act from.
QList<QWidget *> PlacesOfTheKey(QAction *a, QWidget *window)
{
    QList<QWidget *> scopes;
    if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
        for (QObject *o : a->associatedObjects())
            if (auto *w = qobject_cast<QWidget *>(o); w && !qobject_cast<QToolButton *>(w) && !qobject_cast<QMenu *>(w))
                scopes << w;
    } else {
        scopes << window;
    }
    QList<QWidget *> places;
    for (QWidget *scope : scopes)
        for (QWidget *w : QList<QWidget *>{scope} + scope->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar *>(w)
                && !places.contains(w))
                places << w;
    return places;
}

// Presses the action's key from its places in turn: empty when one of them reaches it alone,
// else what went wrong. A key that a text field takes on this desktop alone (Ctrl+E on X11)
// must reach the action from every place, the text fields too.
QString TryKey(QAction *a, QWidget *window)
{
    const QKeySequence key = a->shortcut();
    const QString name = NameOf(a) + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')');
    const bool everywhere = IsPlatformTextKey(key);
    bool ambiguous = false, reached = false;
    for (QWidget *place : PlacesOfTheKey(a, window)) {
        place->setFocus(Qt::TabFocusReason);
        Settle();
        if (QApplication::focusWidget() != place)
            continue;
        KeyProbe probe(a);
        QTest::keyClick(place, key[0].key(), key[0].keyboardModifiers());
        const bool alone = probe.reached && !probe.ambiguous;
        if (alone && !everywhere)
            return {};
        if (!alone && everywhere)
            return name + QStringLiteral(" is taken by ") + (place->objectName().isEmpty() ? QString::fromLatin1(place->metaObject()->className()) : place->objectName());
        reached = reached || alone;
        ambiguous = ambiguous || probe.ambiguous;
    }
    if (reached)
        return {};
    return name + (ambiguous ? QStringLiteral(" means two things") : QStringLiteral(" acts from nowhere"));
}

// Tab leaves every control that takes the focus for the next one, so that it reaches all of
// the window; only a text being written keeps Tab as its own character.
QStringList TabTraps(QWidget *window)
{
    const auto takesTab = [window](QWidget *w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QMenuBar *>(w)
            && window->isAncestorOf(w);
    };
    QStringList traps;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!takesTab(w))
            continue;
        if (auto *text = qobject_cast<QTextEdit *>(w); text && !text->isReadOnly() && !text->tabChangesFocus())
            continue;
        if (auto *text = qobject_cast<QPlainTextEdit *>(w); text && !text->isReadOnly() && !text->tabChangesFocus())
            continue;
        w->setFocus(Qt::TabFocusReason);
        Settle();
        // The control itself, or the part of it that takes the focus (a tab widget's bar).
        QWidget *before = QApplication::focusWidget();
        if (!before || (before != w && !w->isAncestorOf(before)))
            continue;
        // Alone in its window Tab has nowhere else to go.
        const QList<QWidget *> all = window->findChildren<QWidget *>();
        if (std::none_of(all.cbegin(), all.cend(), [&](QWidget *other) {
                return takesTab(other) && other != before && !before->isAncestorOf(other) && !other->isAncestorOf(before);
            }))
            continue;
        QTest::keyClick(before, Qt::Key_Tab);
        Settle();
        if (QApplication::focusWidget() == before)
            traps << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    traps.removeDuplicates();
    return traps;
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

TEST(KeyboardReach, EveryActionOfEveryWindowHasAMenuOrAKey)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    const QString mainLetters = MenuAccelerators(main.menuBar());
    ASSERT_EQ(mainLetters.size(), main.menuBar()->actions().size()) << mainLetters.toStdString();

    QStringList visited, clashes;
    for (const WindowShot &shot : WindowCatalogue()) {
        shot.show(main, [&](QWidget *window) {
            SCOPED_TRACE(shot.name.toStdString());
            visited << shot.name;
            const Reach r = Inspect(window);
            EXPECT_EQ(r.titlesWithoutAccelerator, QStringList());
            EXPECT_EQ(r.unreachable, QStringList());
            EXPECT_EQ(r.tooltipsWithoutKey, QStringList());
            // The keys act, with the focus where they are meant to act from.
            Activate(window->window());
            Settle();
            QStringList keysThatFail;
            for (QAction *a : r.keyed)
                if (const QString fault = TryKey(a, window); !fault.isEmpty())
                    keysThatFail << fault;
            // Also the keys of the bars on the pages of tabs and page lists not shown at first.
            for (QStackedWidget *pages : window->findChildren<QStackedWidget *>()) {
                if (!pages->isVisible())
                    continue;
                const int shown = pages->currentIndex();
                for (int i = 0; i < pages->count(); ++i) {
                    if (i == shown)
                        continue;
                    pages->setCurrentIndex(i);
                    Settle();
                    for (QAction *a : Inspect(window).keyed) {
                        const auto onPage = [page = pages->widget(i)](QObject *o) {
                            auto *bar = qobject_cast<QToolBar *>(o);
                            return bar && page->isAncestorOf(bar);
                        };
                        if (std::any_of(a->associatedObjects().cbegin(), a->associatedObjects().cend(), onPage))
                            if (const QString fault = TryKey(a, window); !fault.isEmpty())
                                keysThatFail << fault;
                    }
                }
                pages->setCurrentIndex(shown);
                Settle();
            }
            keysThatFail.removeDuplicates();
            EXPECT_EQ(keysThatFail, QStringList());
            EXPECT_EQ(TabTraps(window), QStringList());
            for (const QString &clash : AmbiguousKeys(window->window()))
                if (!clashes.contains(clash))
                    clashes << clash;

            // A window without a menu bar is a dialog: Tab and the keys above reach all of it.
            QMenuBar *bar = MenuBarOf(window);
            if (!bar)
                return;
            // Its letters differ from each other. A child window keeps its own: the main window's
            // titles that share one give it up while the child is the active window, so that Alt
            // with the letter opens the child's menu.
            const QString letters = MenuAccelerators(bar);
            for (const QChar c : letters)
                EXPECT_EQ(letters.count(c), 1) << "letter " << QString(c).toStdString() << " in " << letters.toStdString();
            if (main.isAncestorOf(bar) && bar != main.menuBar()) {
                const QString around = MenuAccelerators(main.menuBar());
                for (const QChar c : letters)
                    EXPECT_FALSE(around.contains(c)) << "letter " << QString(c).toStdString() << " also in the main window's "
                                                     << around.toStdString();
            }

            // F10 opens the first menu, Alt with a title's letter that title's menu.
            Activate(window->window());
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
    // Every window of the catalogue opened.
    QStringList all;
    for (const WindowShot &shot : WindowCatalogue())
        all << shot.name;
    EXPECT_EQ(visited, all);
}


// Ctrl+F4 and Ctrl+W close every child window and every list or editor window of its own, as the
// keys of the desktop reach them; the dialogs that have the keys close by them too.
TEST(KeyboardReach, CloseKeysCloseEveryWindow)
{
    AppFixture app;
    const std::unique_ptr<TfrMain1> started = StartWithSmallSeason(app);
    ASSERT_TRUE(started);
    TfrMain1 &main = *started;
    for (const QKeySequence &key : WindowCloseKeys()) {
        QStringList closed, stayed;
        for (const WindowShot &shot : WindowCatalogue()) {
            shot.show(main, [&](QWidget *window) {
                const bool child = qobject_cast<QMdiSubWindow *>(window) != nullptr;
                if (window == &main || (!child && !qobject_cast<TfrBaseChild *>(window) && !HasActionKey(window, key)))
                    return;
                const QPointer<QWidget> open(window);
                QWidget *top = window->window();
                Activate(top);
                (void)QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }, 3000);
                FocusIn(window);
                Settle();
                QString reason;
                EXPECT_TRUE(XKeys::Press(key[0].key(), key[0].keyboardModifiers(), &reason)) << shot.name.toStdString() << ": "
                                                                                            << reason.toStdString();
                Settle();
                (open && open->isVisible() ? stayed : closed) << shot.name;
            });
        }
        EXPECT_EQ(stayed, QStringList()) << key.toString().toStdString();
        // The child windows, the pickers, the pool, the message board and the help editor are among them.
        for (const char *name : {"Vereine", "Paesse", "ErgebnisMeldung", "Pruefungsergebnis", "SelectVerein", "ImportMeldungen", "Nachrichten",
                                 "HilfeEdit"})
            EXPECT_TRUE(closed.contains(QString::fromLatin1(name))) << name << " " << key.toString().toStdString();
    }
}
