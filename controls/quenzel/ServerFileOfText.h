// GetFileNameGivenProgID: the server file of whatever class a text names.
#pragma once

#include <windows.h>

namespace quenzel {

// GetFileNameGivenProgID: the server file of the class a reference text
// names (as a macro file, a ProgID or a CLSID text); without a class, the
// search for GUID_NULL. fileName (260 bytes, or null) starts empty.
// Throws GMemoryException.
HRESULT LocateServerFileOfText(const char* text, char* fileName);

}  // namespace quenzel
