/*
 * Keeps the one installed backend in a file-scope pointer; installing replaces it.
 */
#include "LoginBackend.h"

namespace {
LoginBackend *g_backend = nullptr;
}

LoginBackend *InstalledLoginBackend()
{
    return g_backend;
}

void InstallLoginBackend(LoginBackend *backend)
{
    g_backend = backend;
}
