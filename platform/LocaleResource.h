// Locale resource files: resource-only modules attached as data, so that no
// code of theirs ever runs.
#pragma once

#include <windows.h>

// Looks for name, in this order:
//  1. <folder>\<LANGID>\<file>, LANGID the user's UI language as four hex digits
//     (0409 for US English);
//  2. <folder>\<file>;
//  3. for a bare file name that is not the module's own (own 0), the normal
//     DLL search.
// <folder> is the folder of name when it has one, else the folder of module.
// With own 1 the file belongs to module itself and is never taken from
// elsewhere on the search path, where another version could lie. The
// arguments selector and reserved are accepted for the callers' sake and not
// used. Returns the data-file handle, to be released with FreeLibrary, or null.
HMODULE AttachLocaleResDLL(HMODULE module, const char* name, int selector, int reserved, int own);
