// GetRunMacro: what the user asked to run, turned into one macro command: the
// reference's target, or without one the file the user browses to.
#pragma once

#include "MacroReference.h"

#include <windows.h>

#include <optional>

namespace quenzel {

// What GetRunMacro is asked, as its arguments of the same names give it.
struct RunMacroRequest {
    HWND owner;               // owns the dialogs and warning boxes; may be null
    const GUID* appClsid;     // whose macro folder the browse starts in; may be null
    const char* reference;    // the MacroReference; null browses
    bool wantsFlags;          // the caller gave a flags word
    bool hasTailBuffer;       // the caller gave a tail buffer
    const int* tailCapacity;  // its size on entry, or null
    DWORD kindMask;
};

// What it answers. The export copies it into the caller's buffers, also
// when a failure ended the call: what was answered before stays answered.
struct RunMacroAnswer {
    int cancelled = 0;
    char command[CommandTextSize] = "";  // the CommandText
    GUID clsid = GUID_NULL;
    std::optional<DWORD> flags;  // the command's flags, where the way taken gives them
    // The reference as cut, and what it gives the tail buffer and capacity.
    MacroReference pieces;
    TailHandout tail;
};

// Cuts the reference and hands out its tail, then browses when nothing names
// a target, else resolves the target. Throws GMemoryException.
HRESULT ResolveRunMacro(const RunMacroRequest& request, RunMacroAnswer& answer);

}  // namespace quenzel
