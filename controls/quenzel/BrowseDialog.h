// The browse of GetRunMacro: the system's open-file dialog, whose hook
// inspects each file the user confirms and keeps the dialog open until a
// file is usable or the user gives up.
#pragma once

#include "CommandCatalog.h"

#include <windows.h>

namespace quenzel {

// What the hook hands back from inside the dialog.
struct BrowseContext {
    int chosen;
    char progId[CatalogProgIdSize];
    DWORD flags;
    DWORD kindMask;
};

// Same parameters as the GetRunMacro arguments of the same names.
HRESULT Browse(HWND owner, const GUID* appClsid, int* cancelled, char* command, GUID* clsid,
               DWORD* flags, DWORD kindMask);

UINT_PTR CALLBACK BrowseHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quenzel
