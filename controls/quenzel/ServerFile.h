// The server file of a class: LocalServer32 before InprocServer32, the
// application's branch before HKEY_CLASSES_ROOT.
#pragma once

#include <windows.h>

namespace quenzel {

constexpr DWORD ServerPathSize = 260;

// The whole search. file (260 bytes, or null) receives at most 259
// characters and the terminator. A path of 260 characters or more cannot be
// read: the folded ERROR_MORE_DATA. May throw GMemoryException.
HRESULT LocateServerFile(const CLSID& clsid, char* file);

// Its two steps, for the callers that add to the search. The branch step
// fails with E_FAIL when no application is identified. Given branchProgId
// (260 bytes), it also reads the class's ProgID in the branch, which stays
// there even when the step fails; a ProgID value that cannot be read or is
// not REG_SZ fails the step, a missing ProgID key does not. With
// followCodeBase, a standard registration that names the runtime loader
// "mscoree.dll" gives its "CodeBase" instead, without a leading "file:///".
HRESULT BranchServerFile(const CLSID& clsid, char* file, char* branchProgId = nullptr);
HRESULT StandardServerFile(const CLSID& clsid, char* file, bool followCodeBase = false);

}  // namespace quenzel
