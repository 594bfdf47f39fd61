// GetRunMacro's resolution of a reference that names a target: a CLSID text
// with a tail, a class by ProgID or CLSID text, else a server file to choose
// a command from.
#pragma once

#include "MacroReference.h"
#include "RunMacro.h"

#include <windows.h>

namespace quenzel {

// pieces were cut from request.reference and name a target; the tail is
// handed out already. Reads a tail's target as a CLSID text; else resolves a
// ProgID or CLSID text by its class; else chooses a command from the file
// and looks up its CLSID. Throws GMemoryException.
HRESULT ResolveReference(const RunMacroRequest& request, const MacroReference& pieces,
                         RunMacroAnswer& answer);

}  // namespace quenzel
