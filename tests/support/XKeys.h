#pragma once

#include <QString>
#include <Qt>

// Keys as a user types them on an X desktop: sent through the X server (XTest), so that the
// window manager's focus and the platform's key bindings decide where they go and what they
// mean. Only on the xcb platform (tests/support/x-session starts the server).
namespace XKeys {

// What the keys need and the session lacks: the xcb platform, the XTest extension, a window
// manager (it gives the keyboard to the active window). Empty when nothing is missing.
QString DesktopProblem();

// Presses and releases the key (a Qt key: letters, digits, '+', the function, cursor and
// editing keys) with the modifiers held, as the German keyboard of the session has it. Waits
// until a window of the program has the keyboard, sends the key, then until the program has
// read it and done its work. False with a reason when no window took the key.
bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString *reason = nullptr);

// A key the window manager takes for itself (Alt+F4 closes the active window): sent as above,
// waiting only until the program has read its modifiers. What the window manager does then
// reaches the program a moment later.
bool PressForTheDesktop(int key, Qt::KeyboardModifiers modifiers, QString *reason = nullptr);

// Types the characters of text, one key (with Shift or AltGr where the layout needs them) each.
bool Type(const QString &text, QString *reason = nullptr);

} // namespace XKeys
