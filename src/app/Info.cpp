/*
 * Shows an about dialog: the application version, the time stamp of the executable file, the
 * database structure version, and History.rtf from the program directory in a read-only, unwrapped
 * text view. The dialog is centred on its screen in the constructor. showEvent resets both scroll
 * bars once the view has its final size. ShowInfo runs the dialog modally.
 */
#include "Info.h"

#include "DM0.h"
#include "RtfFiles.h"
#include "WexlDateUtil.h"
#include "Wexllib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

TfrInfo::TfrInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frInfo"));
    setWindowTitle(QStringLiteral("frInfo"));
    auto *layout = new QVBoxLayout(this);
    auto *info = new QGroupBox(QStringLiteral("Info"), this);
    auto *form = new QFormLayout(info);
    lbProgrammversion = new QLabel(QCoreApplication::applicationVersion(), info);
    lbVom = new QLabel(DateTimeToStr(FileDateTime(QCoreApplication::applicationFilePath())), info);
    // Without dmH or an open connection, CheckDBVersion is not called and 0 is shown, so the
    // dialog also opens without a database.
    const int version = dmH && dmH->coTNLX.isOpen() ? dmH->CheckDBVersion() : 0;
    lbDatenbankversion = new QLabel(QString::number(version), info);
    form->addRow(QStringLiteral("Programmversion:"), lbProgrammversion);
    form->addRow(QStringLiteral("vom:"), lbVom);
    form->addRow(QStringLiteral("Datenbankversion:"), lbDatenbankversion);
    layout->addWidget(info);
    reHistory = new QTextEdit(this);
    reHistory->setObjectName(QStringLiteral("reHistory"));
    reHistory->setReadOnly(true);
    reHistory->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(reHistory, 1);
    const QString history = ProgramFile(QStringLiteral("History.rtf"));
    // Without the file, the history view stays empty.
    if (QFileInfo::exists(history)) {
        reHistory->clear();
        LoadRtfFile(history, *reHistory->document());
    }
    // The history reads from its beginning, not from where loading left the cursor.
    reHistory->moveCursor(QTextCursor::Start);
    resize(560, 480);
    // For example, an available area of 1920x1040 at the origin has centre (959,519), and a
    // 560x480 rect has centre (279,239), so the dialog moves to (680,280).
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Before the view had its size, keeping the cursor visible may have scrolled it a little.
    reHistory->verticalScrollBar()->setValue(reHistory->verticalScrollBar()->minimum());
    reHistory->horizontalScrollBar()->setValue(reHistory->horizontalScrollBar()->minimum());
}

void ShowInfo()
{
    TfrInfo info;
    info.exec();
}
