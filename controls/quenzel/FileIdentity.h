// The class a server file, or any reference text, names: the file goes
// through GetRunMacro's own resolution, without an owner window.
#pragma once

#include "MacroReference.h"

#include <windows.h>

namespace quenzel {

// The CLSID of the command GetRunMacro would give for reference (ANSI), whose
// pieces the caller has cut; a reference with an empty target answers as a
// browse the user cancelled: no command, whose empty ProgID resolves to
// nothing. Throws GMemoryException.
HRESULT ClassIdFromFileName(const char* reference, const MacroReference& pieces, CLSID* clsid);

// The class a reference text names, tried as a macro file, as a ProgID, then
// as a CLSID text; pieces are cut from the text's ANSI form. The first
// success ends the chain with its result. Out of memory ends it at once,
// since it says nothing about the text: GMemoryException. Otherwise the last
// attempt's failure comes back, and clsid holds what the failed attempts
// left in it.
HRESULT ClassOfReferenceText(const GUserText& text, const MacroReference& pieces, CLSID* clsid);

}  // namespace quenzel
