#pragma once

#include <QMdiArea>

class QMdiSubWindow;

// The window area child windows open in, set up as the main window's is (InstallMdiArea).
// release(), or the area's end, closes the sub-windows still open and gives the area up.
class WindowArea : public QMdiArea
{
public:
    // How the sub-windows still open go: closed as their frames close them, or deleted
    // without being asked.
    enum class Ending { Close, Delete };

    ~WindowArea() override;
    // Child windows open here from now on.
    void use();
    // ... for a user of this rights level.
    void use(int rightsLevel);
    void release(Ending ending = Ending::Close);
};

// Clicks the close button in a child window's title bar, as the user closes it.
void ClickCloseButton(QMdiSubWindow *frame);
