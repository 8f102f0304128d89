// mmsystem.h: the multimedia timer. timeGetTime is the milliseconds since the system
// started (CLOCK_BOOTTIME, so suspended time counts as it does on the platform),
// truncated to 32 bits: it wraps every 49.7 days and callers subtract modulo 2^32.
#pragma once

#include <windows.h>

DWORD WINAPI timeGetTime(void);
