// Error trace. Off unless the environment variable QUENZEL_TRACE is set to a
// non-empty value; then each report goes to OutputDebugStringA as
// "quenzel: <source>(<line>): 0x<hr>". Never shows anything to the user.
#pragma once

#include <windows.h>

HRESULT HRerr(HRESULT hr, const void* context, const char* source, int line);

namespace quenzel {

// True when QUENZEL_TRACE is set.
bool Tracing();

// One line of the same trace, "quenzel: <text>\n", formatted as wsprintfA
// formats (at most 1,024 characters), when QUENZEL_TRACE is set. The thread's
// last error is left as it was.
void TraceLine(const char* format, ...);

}  // namespace quenzel
