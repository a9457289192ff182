#pragma once

#include <cstring>

// "--tiny" on a benchmark's command line asks for a smoke run: the benchmark runs at a tiny
// size, to show that it still runs to its end and prints its ratio line; its figures mean
// nothing. The flag is taken out of the arguments (before the application object and the
// benchmark library read them).
inline bool TinyRun(int &argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tiny") != 0)
            continue;
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        argv[--argc] = nullptr;
        return true;
    }
    return false;
}
