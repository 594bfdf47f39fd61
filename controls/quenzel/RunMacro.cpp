// GetRunMacro: what the user asked to run, turned into one macro command.
#include "RunMacro.h"

#include "BrowseDialog.h"
#include "MacroReference.h"
#include "ReferenceResolution.h"
#include "quenzel_exports.h"

#include <cstring>

namespace quenzel {

HRESULT ResolveRunMacro(const RunMacroRequest& request, RunMacroAnswer& answer) {
    if (!request.reference)
        return Browse(request, answer);
    answer.pieces = ParseMacroReference(request.reference);
    answer.tail = HandOutTail(answer.pieces, request.hasTailBuffer, request.tailCapacity);
    if (answer.pieces.target.Length() == 0)
        return Browse(request, answer);
    return ResolveReference(request, answer.pieces, answer);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetRunMacro(HWND owner, const GUID* appClsid, const char* reference,
                                           int* cancelled, char* command, GUID* clsid, DWORD* flags,
                                           char* tail, int* tailCapacity, DWORD kindMask,
                                           DWORD /*passThrough*/) {
    if (!cancelled || !command || !clsid)
        return E_POINTER;
    *cancelled = 0;
    command[0] = '\0';
    *clsid = GUID_NULL;
    const quenzel::RunMacroRequest request{
        owner, appClsid, reference, flags != nullptr, tail != nullptr, tailCapacity, kindMask};
    quenzel::RunMacroAnswer answer;
    const HRESULT result =
        quenzel::ExportBoundary([&] { return quenzel::ResolveRunMacro(request, answer); });
    *cancelled = answer.cancelled;
    memcpy(command, answer.command, strlen(answer.command) + 1);
    *clsid = answer.clsid;
    if (flags && answer.flags)
        *flags = *answer.flags;
    quenzel::GiveTail(answer.tail, answer.pieces, tail, tailCapacity);
    return result;
}
