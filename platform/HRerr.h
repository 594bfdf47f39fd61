// Error trace. Off unless the environment variable QUENZEL_TRACE is set to a
// non-empty value; then each report goes to OutputDebugStringA as
// "quenzel: <source>(<line>): 0x<hr>". Never shows anything to the user.
#pragma once

#include <windows.h>

HRESULT HRerr(HRESULT hr, const void* context, const char* source, int line);
