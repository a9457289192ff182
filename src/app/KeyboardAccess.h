#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

// Every action of a window within reach of the keyboard, as a desktop program offers it: the
// titles of its menu bar carry accelerators (Alt+letter), F10 opens the bar, and the key of an
// action stands in its tooltip.

// The accelerator letters the titles of a menu bar use, in upper case.
QString MenuAccelerators(const QMenuBar *bar);

// Gives each title of the bar without an accelerator one: the first of its letters that neither
// another title nor `taken` uses. A title whose letters are all taken keeps none.
void AssignMenuAccelerators(QMenuBar *bar, const QString &taken);

// The action's tooltip names its key ("Bearbeiten (F2)"), also after the key or text changes.
void ShowKeyInToolTip(QAction *action);

// The above for a window about to be shown: its menu bar's titles (leaving the letters of the
// menu bars of the windows around it to those, except in a child window: the active child's
// menus come first, see YieldMenuAccelerators), the tooltips of all its actions. A dialog with
// a menu bar of its own gets its F10 here; a TfrBase window has it already.
void ProvideKeyboardAccess(QWidget *window);

// The titles of the bar whose letter is among `letters` give it up (their text loses the mark)
// for as long as another bar of the window uses it, the active child window's; the others have
// their own letter again. An empty `letters` gives every title its letter back.
void YieldMenuAccelerators(QMenuBar *bar, const QString &letters);

// F10: the first menu of the window's menu bar opens; false when the window has no such bar.
bool OpenMenuBar(QWidget *window);

// The action's key. Without scope it acts anywhere in its window; with scope widgets only while
// the focus is within one of them, so that boxes of one window can use the same keys.
void SetActionKey(QAction *action, const QKeySequence &key, const QList<QWidget *> &scope = {});

// A Ctrl+letter key that a text field takes for itself on this platform alone (on X11 Ctrl+E
// goes to the end of the line, Ctrl+K and Ctrl+U delete). Where a window has an action with
// such a key the action takes it, in its text fields too, so that the program's keys mean the
// same on every desktop.
bool IsPlatformTextKey(const QKeySequence &key);
// True when the window has an enabled action with the key.
bool HasActionKey(const QWidget *window, const QKeySequence &key);

// Ctrl+F4 and Ctrl+W close a window on every platform: a child window in its frame as a window
// of its own. (The platform's close key is only one of them: Ctrl+W on X11.)
QList<QKeySequence> WindowCloseKeys();
void SetCloseKeys(QAction *action);

// The keys of a record's actions, the same in every window: Ctrl+Home, Ctrl+Up, Ctrl+Down,
// Ctrl+End move; F2 edits, Ins inserts, Ctrl+Del deletes, Ctrl+S stores, Esc discards, Ctrl+R
// reads anew. `added` is held besides (a second record of one window).
enum class RecordKey { Erster, Vorheriger, Naechster, Letzter, Bearbeiten, Einfuegen, Loeschen, Bestaetigen, Verwerfen, Aktualisieren };
QKeySequence RecordKeySequence(RecordKey key, Qt::KeyboardModifiers added = Qt::NoModifier);
