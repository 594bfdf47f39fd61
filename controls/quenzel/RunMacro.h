// GetRunMacro's resolution of what the user asked to run: a reference whose
// target is a CLSID text with a tail, a class by ProgID or CLSID text, or a
// server file to choose a command from; without a target, the browse.
#pragma once

#include "MacroReference.h"

#include <windows.h>

namespace quenzel {

// The parameters are those of GetRunMacro, whose outputs cancelled, command
// and clsid the caller has cleared. Throws GMemoryException.
HRESULT ResolveRunMacro(HWND owner, const GUID* appClsid, const char* reference, int* cancelled,
                        char* command, GUID* clsid, DWORD* flags, char* tail, int* tailCapacity,
                        DWORD kindMask);

// The same for pieces cut from reference that name a target: no browse, and
// the tail already handed out.
HRESULT ResolveReference(HWND owner, const char* reference, const MacroReference& pieces,
                         int* cancelled, char* command, GUID* clsid, DWORD* flags, DWORD kindMask);

}  // namespace quenzel
