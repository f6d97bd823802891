#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise ends the run and names itself, so the crash log says which
// one the saved input breaks.
inline void require(bool condition, const char* promise)
{
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}
