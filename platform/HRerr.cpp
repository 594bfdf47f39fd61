#include "HRerr.h"

#include <cstdarg>
#include <cstdio>

HRESULT HRerr(HRESULT hr, const void*, const char* source, int line) {
    if (!quenzel::Tracing())
        return hr;
    char report[320];
    _snprintf(report, sizeof report - 1, "quenzel: %s(%d): 0x%08lX\n", source ? source : "?", line,
              static_cast<unsigned long>(hr));
    report[sizeof report - 1] = '\0';
    OutputDebugStringA(report);
    return hr;
}

namespace quenzel {

bool Tracing() {
    char flag[4];
    return GetEnvironmentVariableA("QUENZEL_TRACE", flag, sizeof flag) != 0;
}

void TraceLine(const char* format, ...) {
    const DWORD error = GetLastError();
    if (Tracing()) {
        char text[1025];  // wvsprintfA writes at most 1,024 characters
        va_list arguments;
        va_start(arguments, format);
        wvsprintfA(text, format, arguments);
        va_end(arguments);
        char report[1040];
        wsprintfA(report, "quenzel: %s\n", text);
        OutputDebugStringA(report);
    }
    SetLastError(error);
}

}  // namespace quenzel
