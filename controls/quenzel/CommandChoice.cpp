#include "CommandChoice.h"

#include "resource.h"
#include "GUserText.h"
#include "Inspection.h"
#include "ModuleState.h"
#include "Warnings.h"

namespace quenzel {

namespace {

// The catalog of the dialog on screen; one dialog 101 at a time.
CommandCatalog* ChoiceCatalog = nullptr;

// pending is tested first because it can be set while result is a success code. The numeric
// warning is the last resort, for codes that ShowSystemError does not show.
void ExplainFailure(HWND owner, HRESULT result, int pending) {
    if (pending)
        ShowWarning(owner, IDS_REGISTRATION_PENDING);
    else if (result == REGDB_E_CLASSNOTREG)
        ShowWarning(owner, IDS_CLASS_NOT_REGISTERED);
    else if (!ShowSystemError(owner, static_cast<DWORD>(result)))
        ShowWarning(owner, IDS_INSPECTION_FAILED, static_cast<DWORD>(result));
}

// The list box may sort its entries, so the flags are found by the selected
// text, not by its position in the list.
void StoreFlagsOfSelection(const CommandCatalog& catalog, std::optional<DWORD>& flags) {
    catalog.ForEachEntry([&](const CatalogProgId& progId, DWORD entryFlags, const GUID&) {
        if (lstrcmpA(progId.text, catalog.selection) != 0)
            return true;
        flags = entryFlags;
        return false;
    });
}

}  // namespace

HRESULT ChooseMacroCommand(const CommandChoiceRequest& request, CommandChoiceAnswer& answer) {
    answer.cancelled = 0;
    answer.pending = 0;
    answer.chosen = 0;
    try {
        InspectionAnswer inspection;
        const GUserText path(request.file, 0, 0);
        const HRESULT result =
            InspectMacroServer({path.Text(), request.registration, request.kindMask}, inspection);
        answer.pending = inspection.pending;
        CommandCatalog& catalog = inspection.catalog;  // dialog 101 writes its selection
        if (answer.pending || FAILED(result)) {
            ExplainFailure(request.owner, result, answer.pending);
        } else if (catalog.progIds.Count() > 1) {
            const INT_PTR selected =
                DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_CHOOSE_COMMAND), request.owner,
                                ChoiceDialogProc, reinterpret_cast<LPARAM>(&catalog));
            if (selected == -1) {
                answer.cancelled = 1;
            } else {
                answer.chosen = 1;
                lstrcpynA(answer.progId, catalog.selection, CatalogProgIdSize);
                if (request.wantsFlags)
                    StoreFlagsOfSelection(catalog, answer.flags);
            }
        } else if (catalog.progIds.Count() == 1) {
            answer.chosen = 1;
            lstrcpynA(answer.progId, catalog.progIds.Head()->value.text, CatalogProgIdSize);
            if (request.wantsFlags)
                answer.flags = catalog.flags.Head()->value;
        }
        return result;
    } catch (const GMemoryException&) {
        return E_OUTOFMEMORY;
    }
}

INT_PTR CALLBACK ChoiceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The pointer stays valid while the dialog runs, since the modal call returns before the
        // catalog leaves scope.
        ChoiceCatalog = reinterpret_cast<CommandCatalog*>(lParam);
        for (const ProgIdList::Node* entry = ChoiceCatalog->progIds.Head(); entry;
             entry = entry->next)
            SendDlgItemMessageA(dialog, IDC_COMMAND_LIST, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(entry->value.text));
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        // Without a selection this is LB_ERR, which is -1, so OK then ends the dialog just as
        // Cancel does.
        const LRESULT selected = SendDlgItemMessageA(dialog, IDC_COMMAND_LIST, LB_GETCURSEL, 0, 0);
        // Every entry is a catalog text of fewer than 40 characters, so it fits.
        if (selected >= 0)
            SendDlgItemMessageA(dialog, IDC_COMMAND_LIST, LB_GETTEXT, selected,
                                reinterpret_cast<LPARAM>(ChoiceCatalog->selection));
        EndDialog(dialog, selected);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, -1);
        return TRUE;
    case IDC_COMMAND_LIST:
        if (HIWORD(wParam) != LBN_DBLCLK)
            return FALSE;
        // A double click goes through the OK case, so the text is stored before the dialog ends.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace quenzel
