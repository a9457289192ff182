#pragma once

#include "BaseChild.h"
#include "DM0.h"
#include "Wexllib.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <memory>

// The MDI area the child windows open in; the main window installs it.
void SetMdiArea(QMdiArea *area);
QMdiArea *MdiArea();
// Sets an area up as the main window's is and makes it the one child windows open in: a closed
// window hands the front to the one active before it (the one it was opened from).
void InstallMdiArea(QMdiArea *area);

// Brings the first child whose name contains namePart (and, when given, whose caption is
// caption) to the front; false when there is none.
bool BringChildToFront(const QString &namePart, const QString &caption = QString());
// More than one child is an instance of the active child's class.
bool ActiveChildHasTwin();
// Adds a created window to the MDI area under its name (a taken name gets "_1", "_2", ...).
void AddMdiChild(TfrBaseChild *window, const QString &baseName);
// The window's name as the framework would give it: the class name without its first letter.
QString ComponentBaseName(const QMetaObject &meta);

// Opens a window as an MDI child: one instance per class unless Ctrl is held.
template <typename Window>
Window *ShowChildForm(int requiredLevel)
{
    CheckRights(requiredLevel);
    const QString baseName = ComponentBaseName(Window::staticMetaObject);
    if (!CtrlDown() && BringChildToFront(baseName))
        return nullptr;
    auto window = std::make_unique<Window>();
    AddMdiChild(window.get(), baseName);
    // From here the MDI area owns the window.
    return window.release();
}

// Opens a window modally, releases it afterwards and returns its modal result.
template <typename Window>
int ShowModalForm(int requiredLevel)
{
    CheckRights(requiredLevel);
    const auto window = std::make_unique<Window>();
    window->setObjectName(ComponentBaseName(Window::staticMetaObject));
    return window->showModal();
}
