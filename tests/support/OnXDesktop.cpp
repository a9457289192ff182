// Linked into each test binary that runs on an X desktop: marks it before main, so that it fails
// where XTest or the window manager is missing instead of running without them.
#include "XDesktop.h"
#include "XKeys.h"

namespace {
const bool g_marked = XDesktop::Require(&XKeys::DesktopProblem);
} // namespace
