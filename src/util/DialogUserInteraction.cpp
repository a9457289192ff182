/*
 * Carries out the program's user interaction with Qt's message boxes, input and file dialogs and
 * the desktop services. Each dialog is parented to the active window and captioned with the
 * application display name. The yes/no questions go through Ask, which sets the default and escape
 * buttons and maps a frame close to the escape answer. InstallDialogUserInteraction registers one
 * static instance as the program's default.
 */
#include "DialogUserInteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace {
// Null when no window of the application is active; the dialog is then top-level.
QWidget *DialogParent()
{
    return QApplication::activeWindow();
}

QString Caption()
{
    return QGuiApplication::applicationDisplayName();
}

// Enter presses the default button, Escape the "Nein" (or "Abbrechen" where there is one).
QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, Caption(), text, buttons, DialogParent());
    box.setDefaultButton(defaultButton);
    // Cancel when it is offered, otherwise No.
    box.setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No);
    const int answer = box.exec();
    // A box closed by its window frame answers as Escape does.
    if (!box.clickedButton())
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    return QMessageBox::StandardButton(answer);
}
} // namespace

void InstallDialogUserInteraction()
{
    static DialogUserInteraction dialogs;
    SetDefaultUserInteraction(&dialogs);
}

// Each setBusy(true) pushes a wait cursor on Qt's override stack and each setBusy(false) pops one,
// so the calls must come in pairs.
void DialogUserInteraction::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void DialogUserInteraction::information(const QString &text)
{
    QMessageBox::information(DialogParent(), Caption(), text, QMessageBox::Ok);
}

void DialogUserInteraction::error(const QString &text)
{
    QMessageBox::critical(DialogParent(), Caption(), text, QMessageBox::Ok);
}

void DialogUserInteraction::warning(const QString &text)
{
    QMessageBox::warning(DialogParent(), Caption(), text, QMessageBox::Ok);
}

bool DialogUserInteraction::question(const QString &text, bool defaultYes)
{
    return Ask(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

bool DialogUserInteraction::warningQuestion(const QString &text, bool defaultYes)
{
    return Ask(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No,
               defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

bool DialogUserInteraction::warningOkCancel(const QString &text)
{
    return Ask(QMessageBox::Warning, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

UserInteraction::Answer DialogUserInteraction::questionYesNoCancel(const QString &text)
{
    switch (Ask(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    // Escape or a frame close arrives here as Cancel through Ask.
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

std::unique_ptr<QInputDialog> MakeTextDialog(QWidget *parent, const QString &title, const QString &label, const QString &value)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextValue(value);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    // The frame needs room for the title beside its buttons; the field for a long value.
    const QFontMetrics metrics(dialog->font());
    // With a 300-pixel title and a 200-pixel value, the candidates are 460 and 280, so the minimum
    // width is 460; short texts get 360.
    const int titleRoom = metrics.horizontalAdvance(title) + 160;
    const int valueRoom = metrics.horizontalAdvance(value) + 80;
    dialog->setMinimumWidth(std::max({360, titleRoom, valueRoom}));
    // Resized to the minimum width, so the dialog opens no wider than needed.
    dialog->resize(dialog->minimumWidth(), dialog->sizeHint().height());
    return dialog;
}

bool DialogUserInteraction::getText(const QString &title, const QString &label, QString &value)
{
    const auto dialog = MakeTextDialog(DialogParent(), title, label, value);
    // On cancel, value keeps what the caller passed in.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    value = dialog->textValue();
    return true;
}

QString DialogUserInteraction::getOpenFileName(const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(DialogParent(), title, dir, filter);
}

QString DialogUserInteraction::getSaveFileName(const QString &title, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(DialogParent(), title, dir, filter);
}

QString DialogUserInteraction::getExistingDirectory(const QString &title, const QString &dir)
{
    return QFileDialog::getExistingDirectory(DialogParent(), title, dir);
}

int DialogUserInteraction::chooseItem(const QString &title, const QString &label, const QStringList &items, int current)
{
    bool ok = false;
    // A negative current selects the first item. The list is not editable, so the result is one of
    // the items; among duplicate entries, indexOf finds the first.
    const QString item = QInputDialog::getItem(DialogParent(), title, label, items, std::max(0, current), false, &ok);
    // -1 means the dialog was cancelled.
    return ok ? int(items.indexOf(item)) : -1;
}

Qt::KeyboardModifiers DialogUserInteraction::keyboardModifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

void DialogUserInteraction::beep(int)
{
    // The desktop offers one sound; the kinds differ only where the platform can tell them apart.
    QApplication::beep();
}

void DialogUserInteraction::shellOpen(const QString &target)
{
    // A text with a scheme separator or the mailto prefix opens as an address; a relative path
    // such as "bericht.pdf" becomes a file URL resolved against the current working directory.
    const bool isAddress = target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:"));
    QDesktopServices::openUrl(isAddress ? QUrl(target) : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}
