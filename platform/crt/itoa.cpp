// itoa as the classic runtime has it: radix 10 signed, other radixes unsigned.
#include <stdlib.h>

#include <cstdint>

extern "C" char* _itoa(int value, char* buffer, int radix) {
    if (buffer == nullptr) {
        return nullptr;
    }
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Work in unsigned so that the most negative value needs no special case.
    uint32_t magnitude = static_cast<uint32_t>(value);
    char* out = buffer;
    if (radix == 10 && value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char digits[33];
    int count = 0;
    do {
        uint32_t digit = magnitude % static_cast<uint32_t>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    *out = '\0';
    return buffer;
}

extern "C" char* itoa(int value, char* buffer, int radix) { return _itoa(value, buffer, radix); }
