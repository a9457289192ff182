/*
 * Records whether the binary is marked for the X desktop and checks that desktop. Require stores
 * the problem function, and Required reports whether that has happened. PlatformReady and then
 * DesktopReady each return true for an unmarked binary or a test listing. Otherwise they print a
 * reason to stderr and return false when the platform is not xcb, DISPLAY is unset, or the stored
 * function names a problem.
 */
#include "XDesktop.h"

#include <cstring>
#include <iostream>

namespace {
// Constant-initialised: set by a marking object's initialiser before main, whatever the order.
QString (*g_problem)() = nullptr;

bool Refuse(const QString &reason)
{
    std::cerr << "This test runs on an X desktop (tests/support/x-session) and cannot run here: " << reason.toStdString()
              << std::endl;
    return false;
}
} // namespace

bool XDesktop::Require(QString (*problem)())
{
    g_problem = problem;
    return true;
}

bool XDesktop::Required()
{
    return g_problem != nullptr;
}

bool XDesktop::PlatformReady(bool listing)
{
    if (!Required() || listing)
        return true;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "xcb")
        return Refuse(QStringLiteral("the platform is \"%1\", not xcb").arg(QString::fromLocal8Bit(platform)));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return Refuse(QStringLiteral("DISPLAY is not set"));
    return true;
}

bool XDesktop::DesktopReady(bool listing)
{
    if (!Required() || listing)
        return true;
    const QString problem = g_problem();
    // An empty problem passes; any other text goes to Refuse, which prints it and yields false.
    return problem.isEmpty() || Refuse(problem);
}

bool XDesktop::Listing(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}
