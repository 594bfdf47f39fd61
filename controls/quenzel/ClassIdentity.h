// ProgID <-> CLSID, the application's registry branch first and the standard
// COM registration as the fallback.
#pragma once

#include <windows.h>
#include <objbase.h>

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

// The class a reference text names, tried as a macro file, as a ProgID, then
// as a CLSID text; the first success ends the chain with its result. Out of
// memory ends it at once with E_OUTOFMEMORY, since it says nothing about the
// text. Otherwise the last attempt's failure comes back, and clsid holds what
// the failed attempts left in it.
HRESULT ClassOfText(const OLECHAR* text, CLSID* clsid);
