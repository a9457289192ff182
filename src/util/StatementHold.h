#pragma once

#include <QString>

#include <functional>

// Lets a test make a signal arrive at a known point of a build that runs statement by statement,
// instead of guessing that point with a sleep. With TORNALBEX_HOLD_AT=N in the environment the
// build says "Angehalten vor Anweisung N" on standard error before its N-th statement (with
// TORNALBEX_HOLD_AT=Ende: "Angehalten am Ende" once the last one ran) and waits there until
// `released` answers true (a signal was noted) or standard input brings a line or ends.
// Without the variable nothing holds.
class StatementHold
{
public:
    explicit StatementHold(std::function<bool()> released);

    // Before each statement.
    void beforeStatement();
    // After the last statement, before the result is given its place.
    void atEnd();

private:
    void hold(const QString &where);

    std::function<bool()> m_released;
    int m_holdAt = 0;
    bool m_holdAtEnd = false;
    int m_statements = 0;
};
