#pragma once

#include "UserInteraction.h"

#include <QStringList>

#include <deque>

// Answers the program's questions from a script and records every message it was shown.
// Installed for its lifetime.
class ScriptedUser : public UserInteraction
{
public:
    struct Shown {
        QString kind; // "information", "error", "warning", "question", "warningQuestion", "beep", "open"
        QString text;
    };

    ScriptedUser();
    ~ScriptedUser() override;

    std::vector<Shown> shown;
    std::deque<bool> questionAnswers;        // default answer when empty: questionDefault
    bool questionDefault = false;
    std::deque<Answer> yesNoCancelAnswers;   // default Cancel
    std::deque<QString> textAnswers;         // getText; empty deque = cancelled
    std::deque<QString> fileAnswers;         // open/save/folder dialogs; empty = cancelled
    QStringList offeredSaveNames;            // what each save dialog offered
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::deque<int> choiceAnswers;           // chooseItem; empty deque = cancelled

    // Texts shown of one kind (all kinds for an empty kind).
    QStringList texts(const QString &kind = QString()) const;
    void clear() { shown.clear(); }

    void information(const QString &text) override;
    void error(const QString &text) override;
    void warning(const QString &text) override;
    bool question(const QString &text, bool defaultYes = true) override;
    // Recorded as "warningQuestion"; answered from questionAnswers like question.
    bool warningQuestion(const QString &text, bool defaultYes = true) override;
    // Recorded as "warningOkCancel"; answered from questionAnswers like question (true: OK).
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

private:
    QString nextFile();
};
