// GetRunMacro: what the user asked to run, turned into one macro command: the
// reference's target, or without one the file the user browses to.
#pragma once

#include <windows.h>

namespace quenzel {

// The parameters are those of GetRunMacro, whose outputs cancelled, command
// and clsid the caller has cleared. Throws GMemoryException.
HRESULT ResolveRunMacro(HWND owner, const GUID* appClsid, const char* reference, int* cancelled,
                        char* command, GUID* clsid, DWORD* flags, char* tail, int* tailCapacity,
                        DWORD kindMask);

}  // namespace quenzel
