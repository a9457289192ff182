// A binary marked for the X desktop: its one test runs only where XTest and a window manager are.
#include <gtest/gtest.h>

namespace {

TEST(XDesktopProbe, Runs)
{
    SUCCEED();
}

} // namespace
