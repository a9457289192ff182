/*
 * Stands in for the user: the constructor installs the object as the program's UserInteraction,
 * and the destructor removes it. Each dialog call appends a kind and text to shown, then pops the
 * next answer from its queue. When the queue is empty, a cancel-like default answers instead. The
 * warning variants reuse question and relabel its record afterwards.
 */
#include "ScriptedUser.h"

ScriptedUser::ScriptedUser()
{
    SetUserInteraction(this);
}

ScriptedUser::~ScriptedUser()
{
    SetUserInteraction(nullptr);
}

QStringList ScriptedUser::texts(const QString &kind) const
{
    QStringList result;
    for (const Shown &s : shown)
        if (kind.isEmpty() || s.kind == kind)
            result.append(s.text);
    return result;
}

void ScriptedUser::information(const QString &text) { shown.push_back({QStringLiteral("information"), text}); }
void ScriptedUser::error(const QString &text) { shown.push_back({QStringLiteral("error"), text}); }
void ScriptedUser::warning(const QString &text) { shown.push_back({QStringLiteral("warning"), text}); }

bool ScriptedUser::question(const QString &text, bool)
{
    shown.push_back({QStringLiteral("question"), text});
    // With the queue empty, questionDefault answers; it is false unless the test sets it, so an
    // unscripted question answers no.
    if (questionAnswers.empty())
        return questionDefault;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

bool ScriptedUser::warningQuestion(const QString &text, bool defaultYes)
{
    const bool answer = question(text, defaultYes);
    // question has just pushed the record, so back() is its entry; it has also consumed one
    // questionAnswers value.
    shown.back().kind = QStringLiteral("warningQuestion");
    return answer;
}

bool ScriptedUser::warningOkCancel(const QString &text)
{
    const bool answer = question(text, true);
    shown.back().kind = QStringLiteral("warningOkCancel");
    return answer;
}

UserInteraction::Answer ScriptedUser::questionYesNoCancel(const QString &text)
{
    shown.push_back({QStringLiteral("question"), text});
    if (yesNoCancelAnswers.empty())
        return Answer::Cancel;
    const Answer answer = yesNoCancelAnswers.front();
    yesNoCancelAnswers.pop_front();
    return answer;
}

bool ScriptedUser::getText(const QString &, const QString &label, QString &value)
{
    shown.push_back({QStringLiteral("input"), label});
    // With nothing scripted this reads as cancel: value stays untouched and false is returned.
    if (textAnswers.empty())
        return false;
    value = textAnswers.front();
    textAnswers.pop_front();
    return true;
}

QString ScriptedUser::nextFile()
{
    // Open, save and folder dialogs all draw from this one queue in call order; an empty queue
    // gives an empty name.
    if (fileAnswers.empty())
        return QString();
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedUser::getOpenFileName(const QString &, const QString &, const QString &) { return nextFile(); }
QString ScriptedUser::getSaveFileName(const QString &, const QString &dir, const QString &)
{
    // The suggested dir is recorded before answering, even when the dialog is then cancelled.
    offeredSaveNames << dir;
    return nextFile();
}
QString ScriptedUser::getExistingDirectory(const QString &, const QString &) { return nextFile(); }
int ScriptedUser::chooseItem(const QString &, const QString &label, const QStringList &, int)
{
    shown.push_back({QStringLiteral("choice"), label});
    // Returns -1 when no choice is scripted.
    if (choiceAnswers.empty())
        return -1;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
}

Qt::KeyboardModifiers ScriptedUser::keyboardModifiers() { return modifiers; }
void ScriptedUser::beep(int kind) { shown.push_back({QStringLiteral("beep"), QString::number(kind)}); }
void ScriptedUser::shellOpen(const QString &target) { shown.push_back({QStringLiteral("open"), target}); }
