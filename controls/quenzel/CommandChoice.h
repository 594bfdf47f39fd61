// The choice of one command from a macro server file: the file is inspected,
// a failure is explained in a warning box, a single command is taken as it
// is, and among several the user picks one in dialog 101.
#pragma once

#include "SelfRegistration.h"

#include <windows.h>

namespace quenzel {

// cancelled, pending and chosen are set to 0 first. progId (40 bytes)
// receives the chosen command when chosen becomes 1; flags (may be null) its
// CommandFlags. Result: the inspection's HRESULT, or E_OUTOFMEMORY.
HRESULT ChooseMacroCommand(const char* file, HWND owner, int* cancelled, int* pending, int* chosen,
                           char* progId, DWORD* flags, Registration registration, DWORD kindMask);

// Dialog 101: lParam of WM_INITDIALOG is the CommandCatalog whose ProgIDs are
// listed. Ends with the list position of the selection, or -1.
INT_PTR CALLBACK ChoiceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quenzel
