#pragma once

#include <QProcess>
#include <QScopeGuard>

// A program started by a test does not outlive it, whichever assertion ends the test.
[[nodiscard]] inline auto KillWhenLeft(QProcess &program)
{
    return qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
}
