// Warning boxes of the macro-selection operations. Both can be called from
// error paths without further care: neither lets an exception out.
#pragma once

#include <windows.h>

#include <cstdarg>

namespace quenzel {

// Shows string id of quenzel.drx with the given inserts; shows nothing when
// the text cannot be formatted.
void ShowWarning(HWND owner, UINT id, ...);
void ShowWarningV(HWND owner, UINT id, va_list inserts);

// Shows the system's text for code followed by string 15 with the code.
// Returns 1 when a box was shown, 0 when the system has no text for the code.
// Without inserts (the form with two arguments, or a null list), insert
// sequences in the system text are shown as they stand.
int ShowSystemError(HWND owner, DWORD code);
int ShowSystemErrorV(HWND owner, DWORD code, va_list* inserts);

}  // namespace quenzel
