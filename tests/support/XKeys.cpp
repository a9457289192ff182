#include "XKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace {

// Counts the key releases the program's X connection reads: a key sent is read once its
// release has come in.
class ReleaseCounter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        constexpr unsigned char kKeyRelease = 3, kFocusIn = 9, kFocusOut = 10;
        if (eventType != "xcb_generic_event_t")
            return false;
        const unsigned char type = *static_cast<const unsigned char *>(message) & 0x7f;
        if (type == kKeyRelease)
            ++released;
        else if (type == kFocusIn || type == kFocusOut)
            focusMoved.start();
        return false;
    }
    long released = 0;
    QElapsedTimer focusMoved; // since the keyboard last went from or to a window of the program
};

struct Session {
    Display *display = nullptr;
    ReleaseCounter counter;
    // Key releases sent so far. A key that opens a dialog is read before its own release: the
    // keys typed into the dialog wait until that release is in, then for their own.
    long sent = 0;
};

// A user answers a window only once it has shown itself active for a moment; meanwhile a window
// manager may still move the keyboard (back to the window below a box that just closed).
constexpr int kReactionMs = 80;

// Lets the program read what was sent; false when a release did not come within the wait.
bool AllRead(Session *s, int milliseconds)
{
    QDeadlineTimer read(milliseconds);
    while (s->counter.released < s->sent && !read.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (s->counter.released >= s->sent)
        return true;
    s->counter.released = s->sent; // what went astray is not waited for again
    return false;
}

Session *TheSession()
{
    static Session *session = [] {
        auto *s = new Session;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return s;
        int event, error, major, minor;
        s->display = XOpenDisplay(nullptr);
        if (s->display && !XTestQueryExtension(s->display, &event, &error, &major, &minor)) {
            XCloseDisplay(s->display);
            s->display = nullptr;
        }
        if (s->display) {
            QCoreApplication::instance()->installNativeEventFilter(&s->counter);
            QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [s] { s->counter.focusMoved.start(); });
        }
        return s;
    }();
    return session;
}

KeySym KeySymOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Menu: return XK_Menu;
    default: break;
    }
    // The printable keys of Latin-1 have the code of their (small) character.
    if (key >= 0x20 && key <= 0xff)
        return QChar(key).toLower().unicode();
    return NoSymbol;
}

KeySym KeySymOfCharacter(QChar c)
{
    if (c == QLatin1Char('\n'))
        return XK_Return;
    if (c == QLatin1Char('\t'))
        return XK_Tab;
    return c.unicode() <= 0xff ? KeySym(c.unicode()) : KeySym(0x1000000 | c.unicode());
}

bool Fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// Sends the symbol with the modifiers: the keys down in order, up in reverse. A key of the
// window manager's (`toDesktop`) never reaches the program, only its modifiers do.
bool Send(KeySym sym, Qt::KeyboardModifiers modifiers, QString *reason, bool toDesktop = false)
{
    Session *s = TheSession();
    if (!s->display)
        return Fail(reason, QStringLiteral("no X server with XTest"));
    Display *d = s->display;
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!code)
        return Fail(reason, QStringLiteral("no key for symbol 0x%1").arg(sym, 0, 16));
    // The level of the key that gives the symbol: plain, Shift, AltGr, AltGr+Shift.
    int level = 0;
    while (level < 4 && XkbKeycodeToKeysym(d, code, 0, level) != sym)
        ++level;
    if (level == 4)
        level = 0;
    std::vector<KeySym> held;
    if (modifiers & Qt::ControlModifier)
        held.push_back(XK_Control_L);
    if (modifiers & Qt::AltModifier)
        held.push_back(XK_Alt_L);
    if (modifiers & Qt::MetaModifier)
        held.push_back(XK_Super_L);
    if ((modifiers & Qt::ShiftModifier) || level == 1 || level == 3)
        held.push_back(XK_Shift_L);
    if (level >= 2)
        held.push_back(XK_ISO_Level3_Shift);

    // A user types into a window that shows itself active: one of ours has the keyboard, for the
    // program and for the X server alike, and has kept it a moment.
    const auto hasKeyboard = [d] {
        const QWindow *window = QGuiApplication::focusWindow();
        if (!window || !window->isExposed())
            return false;
        // An open menu holds the keyboard whatever window has the focus.
        if (window->type() == Qt::Popup)
            return true;
        Window xfocus;
        int revert;
        XGetInputFocus(d, &xfocus, &revert);
        return xfocus == window->winId();
    };
    QDeadlineTimer focus(3000);
    while (!focus.hasExpired()) {
        if (hasKeyboard() && (!s->counter.focusMoved.isValid() || s->counter.focusMoved.hasExpired(kReactionMs)))
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!QGuiApplication::focusWindow())
        return Fail(reason, QStringLiteral("no window of the program has the keyboard"));

    AllRead(s, 5000);
    s->sent += long(held.size()) + (toDesktop ? 0 : 1);
    for (KeySym m : held)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *m), False, CurrentTime);
    XSync(d, False);
    const bool read = AllRead(s, 5000);
    // What the key started (a deferred commit, a focus move) runs before the next key.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return read || Fail(reason, QStringLiteral("the key reached no window of the program"));
}

} // namespace

QString XKeys::DesktopProblem()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("the platform is \"%1\", not xcb").arg(QGuiApplication::platformName());
    Display *d = TheSession()->display;
    if (!d)
        return QStringLiteral("the X server %1 has no XTest extension").arg(qEnvironmentVariable("DISPLAY"));
    // A running window manager names its own window on the root window (EWMH).
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const bool managed = check != None
        && XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
        && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    if (!managed)
        return QStringLiteral("no window manager runs on the X server %1").arg(qEnvironmentVariable("DISPLAY"));
    return {};
}

bool XKeys::Press(int key, Qt::KeyboardModifiers modifiers, QString *reason)
{
    const KeySym sym = KeySymOf(key);
    if (sym == NoSymbol)
        return Fail(reason, QStringLiteral("no symbol for Qt key 0x%1").arg(key, 0, 16));
    if (key == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    return Send(sym, modifiers, reason);
}

bool XKeys::PressForTheDesktop(int key, Qt::KeyboardModifiers modifiers, QString *reason)
{
    const KeySym sym = KeySymOf(key);
    if (sym == NoSymbol)
        return Fail(reason, QStringLiteral("no symbol for Qt key 0x%1").arg(key, 0, 16));
    return Send(sym, modifiers, reason, true);
}

bool XKeys::Type(const QString &text, QString *reason)
{
    for (const QChar c : text)
        if (!Send(KeySymOfCharacter(c), Qt::NoModifier, reason))
            return false;
    return true;
}
