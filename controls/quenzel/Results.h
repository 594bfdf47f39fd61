// The results the library makes of Windows error codes.
#pragma once

#include "GUserText.h"

#include <windows.h>

namespace quenzel {

// (e & 0xFFFF) | 0x80070000: the one way a Win32 error code, of the registry
// or of a module load, becomes a result.
inline HRESULT FromWin32Error(LONG error) {
    return static_cast<HRESULT>((static_cast<unsigned long>(error) & 0xFFFFu) | 0x80070000u);
}

// A step whose result says it ran out of memory says nothing about what it
// was asked: the call ends there, as it does when the library's own
// allocation fails. Any other result comes back for the caller to weigh.
inline HRESULT EndOnOutOfMemory(HRESULT hr) {
    if (hr == E_OUTOFMEMORY)
        throw GMemoryException();
    return hr;
}

}  // namespace quenzel
