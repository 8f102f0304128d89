// The classic C runtime's generator. These definitions take the place of glibc's rand
// and srand for the whole process (see stdlib.h in platform/include): a seed must give
// the same sequence, and so the same board, on every machine.
#include <stdlib.h>

#include <cstdint>

// Declared as the C library does: glibc's declarations are noexcept, musl's (the web
// build's C library) are not.
#if defined(__GLIBC__)
#define STAKKO_C_NOEXCEPT noexcept
#else
#define STAKKO_C_NOEXCEPT
#endif

namespace {
// The runtime starts as if seeded with 1.
uint32_t g_state = 1;
}  // namespace

extern "C" void srand(unsigned int seed) STAKKO_C_NOEXCEPT { g_state = seed; }

extern "C" int rand(void) STAKKO_C_NOEXCEPT {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}
