// ProgID <-> CLSID, the application's registry branch first and the standard
// COM registration as the fallback.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace quenzel {

// The braced text of a CLSID, as StringFromGUID2 writes it.
struct BracedClsid {
    explicit BracedClsid(const CLSID& clsid) { StringFromGUID2(clsid, text, 39); }
    wchar_t text[39];
};

// On success *progId holds a ProgID in task memory (the caller frees it with
// CoTaskMemFree), or stays as the caller set it when the branch holds an
// empty ProgID. The standard answer's codes come back unchanged
// (REGDB_E_CLASSNOTREG for an unregistered class). May throw GMemoryException.
HRESULT ProgIdFromClassId(const CLSID* clsid, OLECHAR** progId);

// The CLSID of a ProgID: the application's branch first, else the standard
// registration, whose result comes back unchanged. Throws GMemoryException.
HRESULT ClassIdFromProgId(const OLECHAR* progId, CLSID* clsid);

}  // namespace quenzel
