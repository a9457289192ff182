#include "KeyboardAccess.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

namespace {

const char *const kTipBase = "tnxTipBase";    // the tooltip without its key
const char *const kTipShown = "tnxTipShown";  // the tooltip as last set here
const char *const kTipFromText = "tnxTipText"; // the tooltip follows the action's text
const char *const kMenuBarKey = "tnxMenuBarKey"; // the window's F10 is there
const char *const kMenuBarLeft = "tnxMenuBarLeft"; // a closed menu hands the keys back
const char *const kOwnTitle = "tnxOwnTitle";       // a title's text with its own letter
const char *const kYielded = "tnxYielded";         // ... given up for another bar's title

// A menu of the bar closed with Escape leaves the bar holding the keyboard with no title drawn
// as chosen (the style marks a title only while its menu is open): the keys would go nowhere
// the user can see. The window's control gets them back at once instead.
void HandKeysBackWhenMenusClose(QMenuBar *bar)
{
    if (bar->property(kMenuBarLeft).toBool())
        return;
    bar->setProperty(kMenuBarLeft, true);
    for (QAction *title : bar->actions()) {
        QMenu *menu = title->menu();
        if (!menu)
            continue;
        QObject::connect(menu, &QMenu::aboutToHide, bar, [bar] {
            QTimer::singleShot(0, bar, [bar] {
                // Another menu of the bar opened (Left, Right), or a choice already left the bar.
                if (QApplication::activePopupWidget() || !bar->hasFocus())
                    return;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(bar, &escape);
            });
        });
    }
}

QChar AcceleratorOf(const QString &title)
{
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != QLatin1Char('&'))
            continue;
        if (title.at(i + 1) != QLatin1Char('&'))
            return title.at(i + 1).toUpper();
        ++i; // "&&" is a plain ampersand
    }
    return QChar();
}

// The caption as a tooltip shows it: without accelerator marks and trailing dots.
QString PlainText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    while (plain.endsWith(QLatin1Char('.')) || plain.endsWith(QChar(0x2026)))
        plain.chop(1);
    return plain.trimmed();
}

void UpdateToolTip(QAction *action)
{
    const QString current = action->toolTip();
    QString base = action->property(kTipBase).toString();
    const bool known = action->property(kTipShown).isValid();
    if (!known || current != action->property(kTipShown).toString()) {
        // A tooltip set since (or the first one seen): it is the new base.
        const bool fromText = current == PlainText(action->text());
        action->setProperty(kTipFromText, fromText);
        base = current;
    } else if (action->property(kTipFromText).toBool()) {
        base = PlainText(action->text());
    }
    action->setProperty(kTipBase, base);
    const QString key = action->shortcut().toString(QKeySequence::NativeText);
    const QString wanted = key.isEmpty() ? base : QStringLiteral("%1 (%2)").arg(base, key);
    action->setProperty(kTipShown, wanted);
    if (current != wanted)
        action->setToolTip(wanted);
}

QMenuBar *MenuBarOf(QWidget *window)
{
    if (!window)
        return nullptr;
    // menuWidget(), not menuBar(): asking must not create a bar.
    if (auto *main = qobject_cast<QMainWindow *>(window))
        return qobject_cast<QMenuBar *>(main->menuWidget());
    // A dialog holds its bar in its layout.
    return window->isWindow() && window->layout() ? qobject_cast<QMenuBar *>(window->layout()->menuBar()) : nullptr;
}

} // namespace

QString MenuAccelerators(const QMenuBar *bar)
{
    QString letters;
    if (!bar)
        return letters;
    for (const QAction *a : bar->actions()) {
        const QChar c = AcceleratorOf(a->text());
        if (!c.isNull() && a->isVisible())
            letters += c;
    }
    return letters;
}

void AssignMenuAccelerators(QMenuBar *bar, const QString &taken)
{
    if (!bar)
        return;
    QString used = taken.toUpper() + MenuAccelerators(bar);
    for (QAction *a : bar->actions()) {
        if (!a->menu() || !AcceleratorOf(a->text()).isNull())
            continue;
        const QString title = a->text();
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i).toUpper();
            if (!c.isLetter() || used.contains(c))
                continue;
            QString marked = title;
            marked.insert(i, QLatin1Char('&'));
            a->setText(marked);
            used += c;
            break;
        }
    }
}

void YieldMenuAccelerators(QMenuBar *bar, const QString &letters)
{
    if (!bar)
        return;
    for (QAction *title : bar->actions()) {
        if (!title->menu())
            continue;
        // The text as last given to the title (with its letter) unless this took the letter away.
        const bool yielded = title->property(kYielded).toBool();
        const QString own = yielded ? title->property(kOwnTitle).toString() : title->text();
        title->setProperty(kOwnTitle, own);
        const QChar letter = AcceleratorOf(own);
        const bool yield = !letter.isNull() && letters.toUpper().contains(letter);
        QString text = own;
        if (yield) {
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            text.remove(QLatin1Char('&'));
            text.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
        }
        title->setProperty(kYielded, yield);
        if (title->text() != text)
            title->setText(text);
    }
}

void ShowKeyInToolTip(QAction *action)
{
    if (!action || action->isSeparator() || action->property(kTipShown).isValid())
        return;
    UpdateToolTip(action);
    QObject::connect(action, &QAction::changed, action, [action] { UpdateToolTip(action); });
}

void ProvideKeyboardAccess(QWidget *window)
{
    if (!window)
        return;
    if (QMenuBar *bar = MenuBarOf(window)) {
        // The menu bars of the windows around this one stay reachable: their letters are taken.
        // A child window's titles keep their own first letters: its menus come first while it
        // is the active one.
        QString taken;
        bool child = false;
        for (QWidget *outer = window->parentWidget(); outer && !child; outer = outer->parentWidget())
            child = qobject_cast<QMdiSubWindow *>(outer) != nullptr;
        for (QWidget *outer = window->parentWidget(); outer && !child; outer = outer->parentWidget())
            taken += MenuAccelerators(MenuBarOf(outer));
        AssignMenuAccelerators(bar, taken);
        HandKeysBackWhenMenusClose(bar);
        // A dialog's F10 (the windows of TfrBase see their keys before their controls do).
        if (!qobject_cast<QMainWindow *>(window) && !window->property(kMenuBarKey).toBool()) {
            window->setProperty(kMenuBarKey, true);
            auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
            QObject::connect(f10, &QShortcut::activated, window, [window] { OpenMenuBar(window); });
        }
    }
    for (QAction *a : window->findChildren<QAction *>())
        ShowKeyInToolTip(a);
}

void SetActionKey(QAction *action, const QKeySequence &key, const QList<QWidget *> &scope)
{
    if (!action)
        return;
    action->setShortcut(key);
    if (scope.isEmpty()) {
        action->setShortcutContext(Qt::WindowShortcut);
        return;
    }
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QWidget *w : scope)
        if (w && !w->actions().contains(action))
            w->addAction(action);
}

bool IsPlatformTextKey(const QKeySequence &key)
{
    static const QList<QKeySequence> keys = [] {
        QList<QKeySequence> found;
        for (const QKeySequence::StandardKey text :
             {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfBlock,
              QKeySequence::MoveToEndOfBlock, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
              QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextLine,
              QKeySequence::MoveToPreviousLine})
            for (const QKeySequence &binding : QKeySequence::keyBindings(text))
                if (binding.count() == 1 && binding[0].keyboardModifiers() == Qt::ControlModifier
                    && binding[0].key() >= Qt::Key_A && binding[0].key() <= Qt::Key_Z)
                    found.append(binding);
        return found;
    }();
    return keys.contains(key);
}

bool HasActionKey(const QWidget *window, const QKeySequence &key)
{
    for (const QAction *a : window->findChildren<QAction *>())
        if (a->isEnabled() && a->shortcuts().contains(key))
            return true;
    return false;
}

QList<QKeySequence> WindowCloseKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)};
}

void SetCloseKeys(QAction *action)
{
    action->setShortcuts(WindowCloseKeys());
    action->setShortcutContext(Qt::WindowShortcut);
}

QKeySequence RecordKeySequence(RecordKey key, Qt::KeyboardModifiers added)
{
    const auto combine = [added](Qt::KeyboardModifiers modifiers, Qt::Key k) {
        return QKeySequence(QKeyCombination(modifiers | added, k));
    };
    switch (key) {
    case RecordKey::Erster: return combine(Qt::ControlModifier, Qt::Key_Home);
    case RecordKey::Vorheriger: return combine(Qt::ControlModifier, Qt::Key_Up);
    case RecordKey::Naechster: return combine(Qt::ControlModifier, Qt::Key_Down);
    case RecordKey::Letzter: return combine(Qt::ControlModifier, Qt::Key_End);
    case RecordKey::Bearbeiten: return combine(Qt::NoModifier, Qt::Key_F2);
    case RecordKey::Einfuegen: return combine(Qt::NoModifier, Qt::Key_Insert);
    case RecordKey::Loeschen: return combine(Qt::ControlModifier, Qt::Key_Delete);
    case RecordKey::Bestaetigen: return combine(Qt::ControlModifier, Qt::Key_S);
    case RecordKey::Verwerfen: return combine(Qt::NoModifier, Qt::Key_Escape);
    case RecordKey::Aktualisieren: return combine(Qt::ControlModifier, Qt::Key_R);
    }
    return QKeySequence();
}

bool OpenMenuBar(QWidget *window)
{
    QMenuBar *bar = MenuBarOf(window);
    if (!bar || !bar->isVisible())
        return false;
    for (QAction *a : bar->actions()) {
        if (a->isVisible() && a->isEnabled() && a->menu()) {
            bar->setActiveAction(a);
            return true;
        }
    }
    return false;
}
