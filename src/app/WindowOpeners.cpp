#include "WindowOpeners.h"

#include "KeyboardAccess.h"

#include <QMenu>
#include <QPointer>

namespace {
QPointer<QMdiArea> g_mdiArea;

TfrBaseChild *ChildOf(QMdiSubWindow *sub)
{
    return sub ? qobject_cast<TfrBaseChild *>(sub->widget()) : nullptr;
}

// The children that are not on their way out (a closed frame waits for its deletion).
QList<QMdiSubWindow *> LiveSubWindows(QMdiArea::WindowOrder order = QMdiArea::CreationOrder)
{
    QList<QMdiSubWindow *> result;
    for (QMdiSubWindow *sub : g_mdiArea->subWindowList(order))
        if (!sub->isHidden() && ChildOf(sub))
            result.append(sub);
    return result;
}
} // namespace

void SetMdiArea(QMdiArea *area)
{
    g_mdiArea = area;
}

QMdiArea *MdiArea()
{
    return g_mdiArea;
}

void InstallMdiArea(QMdiArea *area)
{
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    SetMdiArea(area);
}

QString ComponentBaseName(const QMetaObject &meta)
{
    return QString::fromLatin1(meta.className()).mid(1);
}

bool BringChildToFront(const QString &namePart, const QString &caption)
{
    if (!g_mdiArea)
        return false;
    for (QMdiSubWindow *sub : LiveSubWindows()) {
        TfrBaseChild *child = ChildOf(sub);
        if (!child->objectName().contains(namePart))
            continue;
        if (!caption.isEmpty() && child->windowTitle() != caption)
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        g_mdiArea->setActiveSubWindow(sub);
        sub->raise();
        return true;
    }
    return false;
}

bool ActiveChildHasTwin()
{
    if (!g_mdiArea)
        return false;
    TfrBaseChild *active = ChildOf(g_mdiArea->activeSubWindow());
    if (!active)
        return false;
    int count = 0;
    for (QMdiSubWindow *sub : LiveSubWindows())
        if (ChildOf(sub)->inherits(active->metaObject()->className()))
            ++count;
    return count > 1;
}

void AddMdiChild(TfrBaseChild *window, const QString &baseName)
{
    QString name = baseName;
    if (g_mdiArea) {
        QStringList taken;
        for (QMdiSubWindow *sub : LiveSubWindows())
            taken.append(ChildOf(sub)->objectName());
        for (int n = 1; taken.contains(name); ++n)
            name = baseName + QStringLiteral("_%1").arg(n);
    }
    window->setObjectName(name);
    window->setWindowTitle(TfrBaseChild::CaptionFromName(name));
    if (!g_mdiArea) {
        window->show();
        return;
    }
    // The size the window asks for (its own, or what its content needs), within the free area.
    QSize wanted = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize();
    wanted = wanted.expandedTo(window->sizeHint());
    // Over a maximised child the new one opens maximised too, as the area's own activation has
    // it; it then takes the whole area at once and none of its size is worked out below.
    const QMdiSubWindow *active = g_mdiArea->activeSubWindow();
    const bool overMaximised = active && active->isMaximized() && active->isVisible();
    QMdiSubWindow *sub = g_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's close entry has the platform's close key; the program's close keys are the same everywhere.
    const QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
    if (QMenu *menu = sub->systemMenu())
        for (QAction *entry : menu->actions())
            if (entry->shortcuts() == platformClose)
                entry->setShortcuts(WindowCloseKeys());
    if (overMaximised) {
        sub->showMaximized();
    } else {
        sub->show();
        const QSize frame = sub->size() - window->size();
        const QSize room = g_mdiArea->viewport()->size();
        sub->resize((wanted + frame).boundedTo(room).expandedTo(sub->minimumSizeHint().boundedTo(room)));
    }
    g_mdiArea->setActiveSubWindow(sub);
    sub->raise();
    window->activated();
}
