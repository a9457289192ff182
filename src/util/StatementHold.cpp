#include "StatementHold.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {
// A hold nobody releases must not keep a test run for good.
constexpr int kLongestHoldMs = 120000;
} // namespace

StatementHold::StatementHold(std::function<bool()> released)
    : m_released(std::move(released))
{
    const QByteArray at = qgetenv("TORNALBEX_HOLD_AT");
    if (at == "Ende")
        m_holdAtEnd = true;
    else
        m_holdAt = at.toInt();
}

void StatementHold::beforeStatement()
{
    if (++m_statements == m_holdAt)
        hold(QStringLiteral("vor Anweisung %1").arg(m_holdAt));
}

void StatementHold::atEnd()
{
    if (m_holdAtEnd)
        hold(QStringLiteral("am Ende"));
}

void StatementHold::hold(const QString &where)
{
    std::fprintf(stderr, "Angehalten %s\n", where.toLocal8Bit().constData());
    std::fflush(stderr);
    QElapsedTimer held;
    held.start();
    // Polled in short steps: a signal that came just before the wait began ends it too.
    while (!(m_released && m_released()) && held.elapsed() < kLongestHoldMs) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 20);
        if (ready > 0) {
            char byte;
            const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got <= 0 || byte == '\n')
                return;
        } else if (ready < 0 && errno != EINTR) {
            return;
        }
    }
}
