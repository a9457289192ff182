#pragma once

#include <QString>

// Tests whose outcome depends on keys and focus run on an X desktop of their own
// (tests/support/x-session). Such a binary is marked before main (OnXDesktop.cpp, linked in by
// tnx_run_on_x) and fails at once, saying what is missing, instead of running elsewhere.
namespace XDesktop {

// Marks the binary; `problem` names what of the desktop is missing, empty when it is complete.
bool Require(QString (*problem)());
bool Required();

// Before the application starts: false, the reason on stderr, for a marked binary whose platform
// is not xcb on a display. Listing the tests needs no desktop.
bool PlatformReady(bool listing);
// Once the application runs: false, the reason on stderr, when the X server lacks XTest or no
// window manager runs on it.
bool DesktopReady(bool listing);

// Whether the command line only lists the tests.
bool Listing(int argc, char **argv);

} // namespace XDesktop
