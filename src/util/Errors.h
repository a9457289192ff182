#pragma once

#include <QString>
#include <stdexcept>

// A refused operation that already told the user why: it unwinds to the event loop
// and is swallowed there without a second dialog.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "SilentAbort"; }
};

// An error with a German message meant for the user.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The German text of any exception, for the error dialog.
QString ExceptionText(const std::exception &e);
