/*
 * Ui() hands out the installed interaction first, then the default. Without either, it falls back
 * to one that writes each message to the Qt log and answers every question negatively.
 */
#include "UserInteraction.h"

#include <QDebug>

namespace {
UserInteraction *g_installed = nullptr;
UserInteraction *g_default = nullptr;

// Without a screen nobody can answer: messages go to the log and every question is answered No.
class LoggingUserInteraction : public UserInteraction
{
public:
    void information(const QString &text) override { qInfo().noquote() << text; }
    void error(const QString &text) override { qCritical().noquote() << text; }
    void warning(const QString &text) override { qWarning().noquote() << text; }
    bool question(const QString &text, bool) override
    {
        qInfo().noquote() << text;
        return false;
    }
    bool warningQuestion(const QString &text, bool) override
    {
        qWarning().noquote() << text;
        return false;
    }
    Answer questionYesNoCancel(const QString &text) override
    {
        qInfo().noquote() << text;
        return Answer::Cancel;
    }
    // A prompt or choice counts as cancelled: false, an empty name or -1.
    bool getText(const QString &, const QString &, QString &) override { return false; }
    QString getOpenFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString getSaveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString getExistingDirectory(const QString &, const QString &) override { return {}; }
    int chooseItem(const QString &, const QString &, const QStringList &, int) override { return -1; }
    Qt::KeyboardModifiers keyboardModifiers() override { return Qt::NoModifier; }
    void beep(int) override {}
    void shellOpen(const QString &) override {}
};
} // namespace

UserInteraction &Ui()
{
    // Built at the first call even when another is installed, and kept for the program's life.
    static LoggingUserInteraction logging;
    if (g_installed)
        return *g_installed;
    return g_default ? *g_default : logging;
}

// Only the pointer is kept, so the caller must keep the object alive while it is installed.
void SetUserInteraction(UserInteraction *ui)
{
    g_installed = ui;
}

void SetDefaultUserInteraction(UserInteraction *ui)
{
    g_default = ui;
}
