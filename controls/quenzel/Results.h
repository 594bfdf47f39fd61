// The results the library makes of Windows error codes.
#pragma once

#include <windows.h>

// (e & 0xFFFF) | 0x80070000: the one way a Win32 error code, of the registry
// or of a module load, becomes a result.
inline HRESULT FromWin32Error(LONG error) {
    return static_cast<HRESULT>((static_cast<unsigned long>(error) & 0xFFFFu) | 0x80070000u);
}
