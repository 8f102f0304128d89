// stdlib.h: the C library's stdlib.h plus the parts of the classic C runtime that glibc
// lacks or does otherwise.
//
// rand and srand: the program seeds once and draws 900 numbers to build its board, and
// one seed must give the same board on every machine. glibc's generator differs from the
// classic runtime's, so platform/crt defines rand and srand itself (state * 214013 +
// 2531011, draws (state >> 16) & 0x7FFF), and those definitions, linked into the
// executable, take the place of glibc's for the whole process. No macro renames them, so
// std::rand and ::rand stay one function.
//
// itoa: absent from glibc. Radix 10 is signed ("-2147483648" for the most negative value);
// other radixes from 2 to 36 print the value as unsigned, as the runtime does.
#pragma once

#include_next <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

char* itoa(int value, char* buffer, int radix);
char* _itoa(int value, char* buffer, int radix);

#ifdef __cplusplus
}
#endif
