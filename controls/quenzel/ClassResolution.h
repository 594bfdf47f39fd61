// A macro named by its class: the server file registered for the class is
// inspected for the class's CommandFlags.
#pragma once

#include "GUserText.h"
#include "SelfRegistration.h"

#include <windows.h>

#include <optional>

namespace quenzel {

// The class a name of fewer than 40 ANSI characters names: as a ProgID
// first, else as a CLSID text. False when it names none (or is longer);
// *byProgId, when given, tells which reading it was. Throws GMemoryException
// when the ProgID lookup runs out of memory.
bool ClassOfProgIdOrClsidText(const GUserText& name, CLSID& clsid, bool* byProgId = nullptr);

// The class is *clsid unless that is null or GUID_NULL; then the reference
// text before its first quote, as a ProgID or a CLSID text (a text that is
// neither gives S_OK at once). Without either, E_INVALIDARG. Finds the
// class's server file (the application's branch, then the standard
// registration), inspects it, and sets flags to those of the class when the
// inspection finds them. Throws GMemoryException.
HRESULT ResolveMacroByClass(const char* reference, const CLSID* clsid, Registration registration,
                            DWORD kindMask, std::optional<DWORD>& flags);

}  // namespace quenzel
