/*
 * Returns the given HRESULT unchanged, so a return statement can wrap the call.
 */
#include "HRerr.h"

#include <cstdio>

HRESULT HRerr(HRESULT hr, const void*, const char* source, int line) {
    char flag[4];
    // If flag is too small, the result is the size needed, so longer values switch the trace on
    // too.
    const DWORD length = GetEnvironmentVariableA("QUENZEL_TRACE", flag, sizeof flag);
    if (length == 0)
        return hr;
    char report[320];
    _snprintf(report, sizeof report - 1, "quenzel: %s(%d): 0x%08lX\n", source ? source : "?", line,
              static_cast<unsigned long>(hr));
    report[sizeof report - 1] = '\0';
    OutputDebugStringA(report);
    return hr;
}
