#pragma once

#include "UserInteraction.h"

#include <memory>

class QInputDialog;
class QWidget;

// The production implementation with real dialogs.
class DialogUserInteraction : public UserInteraction
{
public:
    void information(const QString &text) override;
    void error(const QString &text) override;
    void warning(const QString &text) override;
    bool question(const QString &text, bool defaultYes = true) override;
    bool warningQuestion(const QString &text, bool defaultYes = true) override;
    bool warningOkCancel(const QString &text) override;
    Answer questionYesNoCancel(const QString &text) override;
    bool getText(const QString &title, const QString &label, QString &value) override;
    QString getOpenFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString getSaveFileName(const QString &title, const QString &dir, const QString &filter) override;
    QString getExistingDirectory(const QString &title, const QString &dir) override;
    int chooseItem(const QString &title, const QString &label, const QStringList &items, int current) override;
    Qt::KeyboardModifiers keyboardModifiers() override;
    void beep(int kind) override;
    void shellOpen(const QString &target) override;
    void setBusy(bool busy) override;
};

// The dialog of getText, wide enough that the frame shows its whole title and the field its value.
std::unique_ptr<QInputDialog> MakeTextDialog(QWidget *parent, const QString &title, const QString &label, const QString &value);

// Makes the real dialogs the default interaction of the program.
void InstallDialogUserInteraction();
