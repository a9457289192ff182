#pragma once

class QWidget;

// Makes the window the active one, as a click on it does. On an X desktop the window manager
// hands it the keyboard a moment later: this waits until it has, so that the keys a test sends
// next go where a user's would.
void Activate(QWidget *window);
