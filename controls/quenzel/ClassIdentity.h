// ProgID <-> CLSID, the application's registry branch first and the standard
// COM registration as the fallback.
#pragma once

#include <windows.h>

// On success *progId holds a ProgID in task memory (the caller frees it with
// CoTaskMemFree), or stays as the caller set it when the branch holds an
// empty ProgID. The standard answer's codes come back unchanged
// (REGDB_E_CLASSNOTREG for an unregistered class). May throw GMemoryException.
HRESULT ProgIdFromClassId(const CLSID* clsid, OLECHAR** progId);
