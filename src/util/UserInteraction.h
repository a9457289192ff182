#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;

// Everything the program asks of the person at the screen goes through here, so that
// tests can answer scripted and see which words were used.
class UserInteraction
{
public:
    enum class Answer { Yes, No, Cancel, Ok };

    virtual ~UserInteraction() = default;

    // A plain notice with an OK button.
    virtual void information(const QString &text) = 0;
    // An error the user must acknowledge (error symbol, OK).
    virtual void error(const QString &text) = 0;
    // A warning with an OK button.
    virtual void warning(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString &text, bool defaultYes = true) = 0;
    // Yes/No question under the warning symbol, for steps that are hard to take back.
    virtual bool warningQuestion(const QString &text, bool defaultYes = true) = 0;
    // OK/Cancel under the warning symbol; true for OK.
    virtual bool warningOkCancel(const QString &text) { return warningQuestion(text, true); }
    // Yes/No/Cancel question.
    virtual Answer questionYesNoCancel(const QString &text) = 0;
    // Returns false when cancelled.
    virtual bool getText(const QString &title, const QString &label, QString &value) = 0;
    virtual QString getOpenFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString getSaveFileName(const QString &title, const QString &dir, const QString &filter) = 0;
    virtual QString getExistingDirectory(const QString &title, const QString &dir) = 0;
    // A choice from a list; -1 when cancelled.
    virtual int chooseItem(const QString &title, const QString &label, const QStringList &items, int current) = 0;
    // Keys held at this moment.
    virtual Qt::KeyboardModifiers keyboardModifiers() = 0;
    // A system sound; kind as BeepKind takes it.
    virtual void beep(int kind) = 0;
    // Asks the desktop to open a file, folder or web address.
    virtual void shellOpen(const QString &target) = 0;
    // The hourglass while a long step runs; calls nest.
    virtual void setBusy(bool busy) { (void)busy; }
};

// The interaction in force: the installed one, else the default (the real dialogs once the
// program has set them up), else one that only logs and answers No.
UserInteraction &Ui();
// Installs another interaction (tests); nullptr restores the default. Not owned.
void SetUserInteraction(UserInteraction *ui);
// The interaction used when none is installed (the program's dialogs). Not owned.
void SetDefaultUserInteraction(UserInteraction *ui);
