// A failed property in a fuzz target: print what broke and abort, so the fuzzer keeps the
// input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void fuzz_check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}
