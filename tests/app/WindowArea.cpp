#include "WindowArea.h"

#include "DM0.h"
#include "WindowOpeners.h"

#include <QMdiSubWindow>

WindowArea::~WindowArea()
{
    // What a test left open goes as the area's own end would take it, asking nothing.
    release(Ending::Delete);
}

void WindowArea::use()
{
    InstallMdiArea(this);
}

void WindowArea::use(int rightsLevel)
{
    use();
    CurrentUser.PrgKey = rightsLevel;
}

void WindowArea::release(Ending ending)
{
    for (QMdiSubWindow *sub : subWindowList()) {
        if (ending == Ending::Delete)
            delete sub;
        else
            sub->close();
    }
    if (MdiArea() == this)
        SetMdiArea(nullptr);
}
