// GetRunMacro: what the user asked to run, turned into one macro command.
#include "RunMacro.h"

#include "BrowseDialog.h"
#include "MacroReference.h"
#include "ReferenceResolution.h"
#include "quenzel_exports.h"

namespace quenzel {

HRESULT ResolveRunMacro(HWND owner, const GUID* appClsid, const char* reference, int* cancelled,
                        char* command, GUID* clsid, DWORD* flags, char* tail, int* tailCapacity,
                        DWORD kindMask) {
    MacroReference pieces;
    // The null test comes first, so the parser is never given a null reference. Browsing covers
    // both a missing reference and one the parser turns down. The tail goes to the parser alone,
    // so it is settled before any target is resolved.
    if (!reference || !ParseMacroReference(reference, pieces, tail, tailCapacity))
        return Browse(owner, appClsid, cancelled, command, clsid, flags, kindMask);
    return ResolveReference(owner, reference, pieces, cancelled, command, clsid, flags, kindMask);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetRunMacro(HWND owner, const GUID* appClsid, const char* reference,
                                           int* cancelled, char* command, GUID* clsid, DWORD* flags,
                                           char* tail, int* tailCapacity, DWORD kindMask,
                                           DWORD /*passThrough*/) {
    // Only these three outputs are required here, because they are written just below, before
    // anything else can fail.
    if (!cancelled || !command || !clsid)
        return E_POINTER;
    *cancelled = 0;
    command[0] = '\0';
    *clsid = GUID_NULL;
    // ResolveRunMacro may throw GMemoryException, so the export runs it inside ExportBoundary
    // instead of calling it directly.
    return quenzel::ExportBoundary([&] {
        return quenzel::ResolveRunMacro(owner, appClsid, reference, cancelled, command, clsid,
                                        flags, tail, tailCapacity, kindMask);
    });
}
