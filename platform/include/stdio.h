// stdio.h: the C library's stdio.h, with the classic runtime's text mode for fopen.
//
// On the platform a stream opened without "b" in its mode is a text stream: each "\n"
// written reaches the file as CR LF, and a CR LF read comes back as one "\n". glibc makes
// no such difference, so the program's fopen is bound (by its link name, not by a macro,
// so std::fopen and ::fopen stay one function) to platform/crt's, which opens the file
// with glibc and, for a text mode, hands back a stream that translates on its way to and
// from the file. Streams opened with "b", and every stream of the libraries the platform
// layer uses (SDL, fontconfig, FreeType), are glibc's own.
//
// Seeking a text stream works on the file's own byte positions, as it does on the
// platform; the offset of a position inside translated text is not meaningful there
// either, beyond one that ftell returned.
#pragma once

#if defined(__cplusplus)
extern "C" {
#endif

struct _IO_FILE;
struct _IO_FILE* fopen(const char* __restrict path, const char* __restrict mode) __asm__("stakko_crt_fopen");

#if defined(__cplusplus)
}
#endif

#include_next <stdio.h>
