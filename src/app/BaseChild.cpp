/*
 * Builds the common frame of child windows: a hidden yellow information label above a client area,
 * a "Formular" menu and a toolbar with the inherited close action, and a status bar. On
 * activation, caught in event(), the caption is set from the object name, and a two-second timer
 * starts while ActiveChildHasTwin reports a twin. Each tick toggles the warning text until no twin
 * remains. On close, open grid cells are committed and beforeCloseQuestion runs; if any watched
 * query is still editing, the user is asked once. Declining keeps the window, and accepting
 * cancels every editing query. Watched queries and report datasets are only collected here, in
 * order of registration.
 */
#include "BaseChild.h"

#include "DbGrid.h"
#include "EditableQuery.h"
#include "GuardedConnect.h"
#include "KeyboardAccess.h"
#include "UserInteraction.h"
#include "WindowOpeners.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QVBoxLayout>

const QString TfrBaseChild::kTwinWarning = QStringLiteral("Eine weitere Instanz des Formulars ist aktiv!!!");
const QString TfrBaseChild::kDiscardQuestion = QStringLiteral("Wollen Sie wirklich alle änderungen verwerfen?");

TfrBaseChild::TfrBaseChild(QWidget *parent)
    : TfrBase(parent)
{
    // An accepted close deletes the window, so a pointer to it must not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);

    pnInfo = new QLabel(this);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    pnInfo->setAutoFillBackground(true);
    QPalette p = pnInfo->palette();
    p.setColor(QPalette::Window, QColor(Qt::yellow));
    pnInfo->setPalette(p);
    pnInfo->setAlignment(Qt::AlignCenter);
    pnInfo->setVisible(false);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnInfo);
    m_client = new QWidget(central);
    m_client->setObjectName(QStringLiteral("clientArea"));
    // Stretch 1 gives the client area all remaining height; the information label takes only the
    // height of its text.
    layout->addWidget(m_client, 1);
    setCentralWidget(central);

    mnFormular = menuBar()->addMenu(QStringLiteral("Formular"));
    mnFormular->setObjectName(QStringLiteral("mnFormular"));
    // One action serves the menu and the toolbar, so its shortcut and enabled state apply to both.
    mnFormular->addAction(acBeenden);
    tbBeenden = addToolBar(QStringLiteral("Beenden"));
    tbBeenden->setObjectName(QStringLiteral("tbBeenden"));
    tbBeenden->addAction(acBeenden);

    sb1 = new QStatusBar(this);
    sb1->setObjectName(QStringLiteral("sb1"));
    setStatusBar(sb1);
    sbPanel0 = new QLabel(sb1);
    sbPanel0->setObjectName(QStringLiteral("sbPanel0"));
    sbPanel0->setStyleSheet(QStringLiteral("color: red;"));
    sbPanel0->setMinimumWidth(90);
    sb1->addWidget(sbPanel0);

    Timer1 = new QTimer(this);
    // Each tick flips the warning text, so it shows for 2 s, is blank for 2 s, and so on.
    Timer1->setInterval(2000);
    GuardedConnect(Timer1, &QTimer::timeout, this, &TfrBaseChild::timerTick);
    Modified = false;
}

QString TfrBaseChild::CaptionFromName(const QString &name)
{
    // Only a leading "fr" is cut; a name without it, such as "Gaue", is returned unchanged.
    if (name.startsWith(QLatin1String("fr")))
        return name.mid(2);
    return name;
}

void TfrBaseChild::registerReportDataset(const QString &name, EditableQuery *query, const QStringList &fields)
{
    m_reportDatasets.push_back({name, query, fields});
}

void TfrBaseChild::watchQuery(EditableQuery *query)
{
    m_queries.push_back(query);
}

bool TfrBaseChild::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        activated();
    return TfrBase::event(event);
}

void TfrBaseChild::activated()
{
    // A modally shown window never warns. An already running timer is not restarted, so the blink
    // keeps its rhythm when the window is activated again.
    if (!isShownModally() && ActiveChildHasTwin()) {
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
        pnInfo->clear();
        pnInfo->setVisible(false);
    }
    // Windows whose name contains "frBeleg" keep the title they set themselves; all others get it
    // from their name on every activation.
    if (!objectName().contains(QLatin1String("frBeleg")))
        setWindowTitle(CaptionFromName(objectName()));
}

void TfrBaseChild::timerTick()
{
    // The twin may have closed since the last tick; the timer then stops itself and the label
    // hides.
    if (!ActiveChildHasTwin()) {
        Timer1->stop();
        pnInfo->clear();
        pnInfo->setVisible(false);
        return;
    }
    m_blinkOn = !m_blinkOn;
    // The label stays visible on blank ticks, so the client area below it does not jump up and
    // down.
    pnInfo->setVisible(true);
    pnInfo->setText(m_blinkOn ? kTwinWarning : QString());
}

void TfrBaseChild::showEvent(QShowEvent *event)
{
    // The close keys close a window of its own as they close a child window in its frame (whose
    // frame has them: there they would mean two things).
    if (isWindow() && acBeenden->shortcut().isEmpty())
        SetCloseKeys(acBeenden);
    TfrBase::showEvent(event);
    // A non-modal child is moved to the top-left corner of the MDI area each time it is shown.
    if (!isShownModally()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->move(0, 0);
    }
}

void TfrBaseChild::closeEvent(QCloseEvent *event)
{
    // Text still in an open cell belongs to its row: the question knows of it, "Nein" keeps it.
    const QList<DbGrid *> grids = findChildren<DbGrid *>();
    // Stays false if RunGuarded returns before the lambda's last line has run; the close is then
    // ignored and the window stays open.
    bool taken = false;
    RunGuarded([&] {
        for (DbGrid *grid : grids)
            grid->commitEdit();
        beforeCloseQuestion();
        taken = true;
    });
    if (!taken) {
        event->ignore();
        return;
    }
    // Only the first editing query leads to the question, and one "yes" covers all of them.
    // Modified is set even when the user then keeps the window.
    for (EditableQuery *q : m_queries) {
        if (q->isEditing()) {
            Modified = true;
            if (!Ui().question(kDiscardQuestion)) {
                event->ignore();
                // The keys go back into the cell they were typing in (a click on the frame's
                // close button may have closed it already).
                for (DbGrid *grid : grids)
                    QMetaObject::invokeMethod(grid, &DbGrid::reopenTakenCell, Qt::QueuedConnection);
                return;
            }
            break;
        }
    }
    // After consent, every editing query is cancelled, not only the one that led to the question.
    for (EditableQuery *q : m_queries)
        if (q->isEditing())
            q->cancel();
    // The base class decides whether the close is accepted; the MDI frame is closed only if it
    // was.
    TfrBase::closeEvent(event);
    // The MDI frame goes with the window.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && event->isAccepted())
        sub->close();
}
