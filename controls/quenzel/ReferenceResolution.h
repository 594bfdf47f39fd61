// GetRunMacro's resolution of a reference that names a target: a CLSID text
// with a tail, a class by ProgID or CLSID text, else a server file to choose
// a command from.
#pragma once

#include "MacroReference.h"

#include <windows.h>

namespace quenzel {

// pieces were cut from reference and name a target; the tail is handed out
// already. cancelled, command and clsid are cleared by the caller; the other
// parameters are those of GetRunMacro. Throws GMemoryException.
HRESULT ResolveReference(HWND owner, const char* reference, const MacroReference& pieces,
                         int* cancelled, char* command, GUID* clsid, DWORD* flags, DWORD kindMask);

}  // namespace quenzel
