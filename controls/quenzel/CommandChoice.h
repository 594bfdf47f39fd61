// The choice of one command from a macro server file: the file is inspected,
// a failure is explained in a warning box, a single command is taken as it
// is, and among several the user picks one in dialog 101.
#pragma once

#include "CommandCatalog.h"
#include "SelfRegistration.h"

#include <windows.h>

#include <optional>

namespace quenzel {

// What a choice is asked: the server file (ANSI path), the owner of the
// warning boxes and of dialog 101 (may be null), whether the chosen
// command's flags are wanted, and what the inspection may do and look for.
struct CommandChoiceRequest {
    const char* file;
    HWND owner;
    bool wantsFlags;
    Registration registration;
    DWORD kindMask;
};

// What it answers besides its result.
struct CommandChoiceAnswer {
    int cancelled = 0;  // the user cancelled dialog 101
    int pending = 0;    // the server's registration process was still running after the wait
    int chosen = 0;     // a command was chosen: progId holds it
    char progId[CatalogProgIdSize];
    // The chosen command's CommandFlags, when wanted and found.
    std::optional<DWORD> flags;
};

// Inspects the file, then warns of a failure, takes the only command, or has
// the user pick one of several in dialog 101 (its flags found by the text
// picked). Result: the inspection's HRESULT, or E_OUTOFMEMORY.
HRESULT ChooseMacroCommand(const CommandChoiceRequest& request, CommandChoiceAnswer& answer);

// Dialog 101: lParam of WM_INITDIALOG is the CommandCatalog whose ProgIDs are
// listed. Ends with the list position of the selection, or -1.
INT_PTR CALLBACK ChoiceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quenzel
