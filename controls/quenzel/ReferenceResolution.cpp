// GetRunMacro's resolution of a reference that names a target.
#include "ReferenceResolution.h"

#include "resource.h"
#include "ClassIdentity.h"
#include "ClassResolution.h"
#include "CommandCatalog.h"
#include "CommandChoice.h"
#include "ModuleState.h"
#include "Warnings.h"

#include <cstring>

namespace quenzel {

namespace {

// A target of fewer than 40 characters may name a class: a ProgID (the
// inspection may then register the server) or a CLSID text (it may not).
bool ResolveAsClass(const MacroReference& pieces, GUID* clsid, DWORD* flags, DWORD kindMask,
                    HRESULT& result) {
    // Failed attempts must not leave anything in the caller's CLSID.
    CLSID found = GUID_NULL;
    bool byProgId = false;
    if (!ClassOfProgIdOrClsidText(pieces.target, found, &byProgId))
        return false;
    *clsid = found;
    const Registration registration = byProgId ? Registration::Allowed : Registration::NotAllowed;
    result = ResolveMacroByClass(nullptr, clsid, flags, registration, kindMask);
    return true;
}

HRESULT RunFile(HWND owner, const char* reference, const MacroReference& pieces, int* cancelled,
                char* command, GUID* clsid, DWORD* flags, DWORD kindMask) {
    int pending = 0;
    int chosen = 0;
    char progId[CatalogProgIdSize];
    HRESULT result = ChooseMacroCommand(pieces.target, owner, cancelled, &pending, &chosen, progId,
                                        flags, Registration::Allowed, kindMask);
    if (pending)
        return E_ABORT;
    if (FAILED(result))
        return result;
    if (chosen) {
        const GUserText name(progId, 0, 0);
        result = ClassIdFromProgId(name.Text(), clsid);
        if (result == CO_E_CLASSSTRING) {
            ShowWarning(owner, IDS_BAD_CLASS_STRING, name.Text());
            return result;
        }
        if (FAILED(result))
            return result;
        const HRESULT put =
            PutCommandText(ComposeCommandText(name, pieces.middle, GUserText()), command);
        return FAILED(put) ? put : result;
    }
    if (*cancelled)
        return result;
    // The file holds no command: the host runs it as a program, without arguments.
    if (strlen(reference) >= static_cast<size_t>(CommandTextSize))
        return E_INVALIDARG;
    lstrcpynA(command, pieces.target, CommandTextSize);
    return result;
}

}  // namespace

HRESULT ResolveReference(HWND owner, const char* reference, const MacroReference& pieces,
                         int* cancelled, char* command, GUID* clsid, DWORD* flags, DWORD kindMask) {
    if (pieces.tail.Length() > 0) {
        HRESULT result = CLSIDFromString(pieces.target.Text(), clsid);
        const HRESULT put =
            PutCommandText(ComposeCommandText(pieces.target, pieces.middle, pieces.tail), command);
        if (FAILED(put))
            result = put;
        return result;
    }

    HRESULT result = S_OK;
    if (ResolveAsClass(pieces, clsid, flags, kindMask, result)) {
        const HRESULT put =
            PutCommandText(ComposeCommandText(pieces.target, pieces.middle, GUserText()), command);
        return FAILED(put) ? put : result;
    }
    return RunFile(owner, reference, pieces, cancelled, command, clsid, flags, kindMask);
}

}  // namespace quenzel
