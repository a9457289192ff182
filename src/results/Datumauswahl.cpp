/*
 * Shows a small tool window that holds only a calendar set to today and returns mrOk when a day is
 * activated. Enter is handed to the calendar while it has the focus, and Escape cancels a modal
 * run or closes the window. The first show centres it on the screen of the window the user works
 * in.
 */
#include "Datumauswahl.h"

#include "GuardedConnect.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QScreen>

TfrDatumauswahl::TfrDatumauswahl(QWidget *parent)
    : TfrBase(parent)
{
    setObjectName(QStringLiteral("frDatumauswahl"));
    setWindowTitle(QStringLiteral("frDatumauswahl"));
    setWindowFlag(Qt::Tool);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setSelectedDate(QDate::currentDate());
    setCentralWidget(Calendar);
    // The calendar's activated signal, sent on a double-click or Enter on a day, ends a modal run
    // with mrOk; SelectDatum in the entry window then reads selectedDate.
    GuardedConnect(Calendar, &QCalendarWidget::activated, this, [this] { setModalResult(TfrBase::mrOk); });
    // The minimum width is at least the title's width, so the caption is not cut on this narrow
    // window.
    setMinimumWidth(std::max(minimumSizeHint().width(), captionWidth()));
}

bool TfrDatumauswahl::handleEnterKey(QKeyEvent *event)
{
    // Enter on a day is the keyboard's double-click: the calendar takes it (a day typed as
    // digits first) and reports the day as chosen.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == Calendar)
            return false;
    // Outside the calendar, Enter gets TfrBase's handling.
    return TfrBase::handleEnterKey(event);
}

void TfrDatumauswahl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // A modal run ends with mrCancel, which the caller treats as no date; a window shown
        // without a modal run is simply closed.
        if (isShownModally())
            setModalResult(TfrBase::mrCancel);
        else
            close();
        return;
    }
    TfrBase::keyPressEvent(event);
}

void TfrDatumauswahl::showEvent(QShowEvent *event)
{
    TfrBase::showEvent(event);
    // Placing happens on the first show only; a later show keeps the spot the user moved the
    // window to.
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen the program works on.
    const QWidget *over = QApplication::activeWindow();
    // The active window gives the screen, unless it is this dialog itself or there is none; then
    // the primary screen is used.
    const QScreen *screen = over && over != this ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    resize(size().expandedTo(minimumSize()));
    QRect frame = frameGeometry();
    // The frame, title bar included, is centred in the screen's available area.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
