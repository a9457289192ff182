/*
 * Activates the widget's top-level window and, on xcb only, waits up to three seconds for focus to
 * reach it, then drains pending events.
 */
#include "ActiveWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

void Activate(QWidget *window)
{
    QWidget *top = window->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        (void)QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }, 3000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
