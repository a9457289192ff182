#include "WindowArea.h"

#include "DM0.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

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

void ClickCloseButton(QMdiSubWindow *frame)
{
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = frame->windowFlags();
    option.titleBarState = QStyle::State_Active;
    option.rect = QRect(0, 0, frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame));
    const QRect button = frame->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, frame);
    // The frame takes a press only on the button the mouse is over.
    QMouseEvent move(QEvent::MouseMove, button.center(), frame->mapToGlobal(button.center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(frame, &move);
    QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, button.center());
}
