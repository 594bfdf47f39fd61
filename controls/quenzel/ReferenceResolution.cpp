// GetRunMacro's resolution of a reference that names a target.
#include "ReferenceResolution.h"

#include "resource.h"
#include "ClassIdentity.h"
#include "ClassResolution.h"
#include "CommandChoice.h"
#include "ModuleState.h"
#include "Warnings.h"

#include <cstring>

namespace quenzel {

namespace {

// Chooses a command from the file, then looks up the chosen ProgID's CLSID;
// a file without commands is the command itself.
HRESULT RunFile(const RunMacroRequest& request, const MacroReference& pieces,
                RunMacroAnswer& answer) {
    CommandChoiceAnswer choice;
    HRESULT result = ChooseMacroCommand(
        {pieces.target, request.owner, request.wantsFlags, Registration::Allowed, request.kindMask},
        choice);
    answer.cancelled = choice.cancelled;
    if (choice.flags)
        answer.flags = choice.flags;
    if (choice.pending)
        return E_ABORT;
    if (FAILED(result))
        return result;
    if (choice.chosen) {
        const GUserText name(choice.progId, 0, 0);
        result = ClassIdFromProgId(name.Text(), &answer.clsid);
        if (result == CO_E_CLASSSTRING) {
            ShowWarning(request.owner, IDS_BAD_CLASS_STRING, name.Text());
            return result;
        }
        if (FAILED(result))
            return result;
        const HRESULT put =
            PutCommandText(ComposeCommandText(name, pieces.middle, GUserText()), answer.command);
        return FAILED(put) ? put : result;
    }
    if (choice.cancelled)
        return result;
    // The file holds no command: the host runs it as a program, without arguments.
    if (strlen(request.reference) >= static_cast<size_t>(CommandTextSize))
        return E_INVALIDARG;
    lstrcpynA(answer.command, pieces.target, CommandTextSize);
    return result;
}

}  // namespace

HRESULT ResolveReference(const RunMacroRequest& request, const MacroReference& pieces,
                         RunMacroAnswer& answer) {
    if (pieces.tail.Length() > 0) {
        HRESULT result = CLSIDFromString(pieces.target.Text(), &answer.clsid);
        const HRESULT put = PutCommandText(
            ComposeCommandText(pieces.target, pieces.middle, pieces.tail), answer.command);
        if (FAILED(put))
            result = put;
        return result;
    }

    // A target of fewer than 40 characters may name a class: a ProgID (the
    // inspection may then register the server) or a CLSID text (it may not).
    // Failed attempts must not leave anything in the caller's CLSID.
    CLSID found = GUID_NULL;
    bool byProgId = false;
    if (!ClassOfProgIdOrClsidText(pieces.target, found, &byProgId))
        return RunFile(request, pieces, answer);
    answer.clsid = found;
    const Registration registration = byProgId ? Registration::Allowed : Registration::NotAllowed;
    const HRESULT result =
        ResolveMacroByClass(nullptr, &answer.clsid, registration, request.kindMask, answer.flags);
    const HRESULT put = PutCommandText(
        ComposeCommandText(pieces.target, pieces.middle, GUserText()), answer.command);
    return FAILED(put) ? put : result;
}

}  // namespace quenzel
