// The browse of GetRunMacro: the system's open-file dialog, whose hook
// inspects each file the user confirms and keeps the dialog open until a
// file is usable or the user gives up.
#pragma once

#include "CommandCatalog.h"
#include "RunMacro.h"

#include <windows.h>

namespace quenzel {

// What the hook hands back from inside the dialog.
struct BrowseContext {
    int chosen;
    char progId[CatalogProgIdSize];
    DWORD flags;
    DWORD kindMask;
};

// Loads the dialog's texts and builds its filter, finds the macro folder to
// start in, shows the open-file dialog (its hook chooses a command from each
// file confirmed), then resolves the chosen ProgID or quotes the file.
HRESULT Browse(const RunMacroRequest& request, RunMacroAnswer& answer);

UINT_PTR CALLBACK BrowseHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quenzel
