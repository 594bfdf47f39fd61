#include "BrowseDialog.h"

#include "resource.h"
#include "ClassIdentity.h"
#include "CommandChoice.h"
#include "GUserText.h"
#include "MacroDirectory.h"
#include "MacroReference.h"
#include "ModuleState.h"
#include "Warnings.h"

#include <commdlg.h>

#include <cstddef>
#include <cstring>

namespace quenzel {

namespace {

constexpr DWORD BrowseBufferSize = 260;
static_assert(BrowseBufferSize == MacroDirectorySize, "the starting folder is the macro folder");
// The structure as it was before the fields of later systems: 76 bytes, 136 on x64.
constexpr DWORD BrowseStructSize = offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR);
static_assert(BrowseStructSize == (sizeof(void*) == 8 ? 136 : 76), "the short dialog structure");
constexpr DWORD BrowseFlags =
    OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
constexpr int HelpButtonId = 1038;  // pshHelp
constexpr WPARAM HelpCommand = 0xE146;

// The dialog structure as the dialog started; the hook takes its owner and
// context from here. One browse at a time.
OPENFILENAMEA SavedBrowse;

// Every comma becomes a separator. The walk goes by characters, so that a
// trail byte of a double-byte character is never taken for a comma.
void CutAtCommas(char* filter) {
    char* const end = filter + strlen(filter);
    for (char* at = filter; at < end;) {
        char* const next = CharNextA(at);
        if (*at == ',')
            *at = '\0';
        at = next;
    }
}

bool IsHelpRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        return LOWORD(wParam) == HelpButtonId;
    return message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_HELP;
}

// 0 lets the dialog close with the file; 1 refuses it.
UINT_PTR ConfirmFile(HWND hook, const OPENFILENAMEA* dialog) {
    auto* context = reinterpret_cast<BrowseContext*>(SavedBrowse.lCustData);
    CommandChoiceAnswer choice;
    const HRESULT result = ChooseMacroCommand(
        {dialog->lpstrFile, hook, true, Registration::Allowed, context->kindMask}, choice);
    context->chosen = choice.chosen;
    if (choice.chosen)
        memcpy(context->progId, choice.progId, sizeof context->progId);
    if (choice.flags)
        context->flags = *choice.flags;
    const LONG verdict = FAILED(result) || choice.pending || choice.cancelled ? 1 : 0;
    // The explorer-style dialog only honours a refusal stored as the message result.
    SetWindowLongPtrA(hook, DWLP_MSGRESULT, verdict);
    return static_cast<UINT_PTR>(verdict);
}

// The folder the dialog starts in: the application's macro folder. It only
// places the dialog, so a folder that cannot be read, for lack of memory as
// for any other reason, leaves the choice to the system.
void FindStartingFolder(const GUID* appClsid, char (&directory)[BrowseBufferSize]) {
    directory[0] = '\0';
    if (!appClsid)
        return;
    try {
        ReadMacroDirectory(*appClsid, directory);
    } catch (const GMemoryException&) {
        directory[0] = '\0';
    }
}

}  // namespace

UINT_PTR CALLBACK BrowseHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        memcpy(&SavedBrowse, reinterpret_cast<const void*>(lParam), BrowseStructSize);
        return 0;
    }
    if ((message == WM_COMMAND || message == WM_NOTIFY) && IsHelpRequest(message, wParam, lParam)) {
        if (!SavedBrowse.hwndOwner)
            return 0;
        SendMessageA(SavedBrowse.hwndOwner, WM_COMMAND, HelpCommand, 0);
        return 1;
    }
    if (message == FileOkMessage)
        return ConfirmFile(hook, reinterpret_cast<const OPENFILENAMEA*>(lParam));
    return 0;
}

HRESULT Browse(const RunMacroRequest& request, RunMacroAnswer& answer) {
    GUserText title, allLabel, macroLabel;
    if (!title.LoadStringResource(ResourceModule, IDS_CAPTION) ||
        !allLabel.LoadStringResource(ResourceModule, IDS_FILTER_ALL) ||
        !macroLabel.LoadStringResource(ResourceModule, IDS_FILTER_MACROS))
        return E_FAIL;

    GUserText filterText(macroLabel);
    filterText.MultiCat(3, L" (*.exe;*.dll;*.ocx),*.exe;*.dll;*.ocx,", allLabel.Text(),
                        L" (*.*),*.*,");
    // Room for the text and the two terminators that end the filter.
    if (strlen(static_cast<const char*>(filterText)) + 2 > BrowseBufferSize)
        return E_FAIL;
    char filter[BrowseBufferSize] = {};
    lstrcpynA(filter, filterText, BrowseBufferSize);
    CutAtCommas(filter);

    char directory[BrowseBufferSize];
    FindStartingFolder(request.appClsid, directory);

    BrowseContext context = {};
    context.kindMask = request.kindMask;
    char file[BrowseBufferSize] = {};

    OPENFILENAMEA dialog = {};
    dialog.lStructSize = BrowseStructSize;
    dialog.hwndOwner = request.owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = BrowseBufferSize;
    dialog.lpstrInitialDir = directory;
    dialog.lpstrTitle = title;
    dialog.Flags = BrowseFlags;
    if (LOBYTE(LOWORD(GetVersion())) >= 4)
        dialog.Flags |= OFN_EXPLORER;
    dialog.lpstrDefExt = "exe";
    dialog.lCustData = reinterpret_cast<LPARAM>(&context);
    dialog.lpfnHook = BrowseHook;

    if (!GetOpenFileNameA(&dialog)) {
        answer.cancelled = 1;
        return CommDlgExtendedError() ? E_FAIL : S_OK;
    }

    if (context.chosen) {
        lstrcpynA(answer.command, context.progId, CatalogProgIdSize);
        const GUserText progId(context.progId, 0, 0);
        const HRESULT result = ClassIdFromProgId(progId.Text(), &answer.clsid);
        if (result == CO_E_CLASSSTRING)
            ShowWarning(request.owner, IDS_BAD_CLASS_STRING, progId.Text());
        answer.flags = context.flags;
        return result;
    }

    // The file holds no command: the host runs it as a program.
    answer.clsid = GUID_NULL;
    GUserText quoted = WideText(QuoteText);
    quoted += file;
    quoted += QuoteText;
    HRESULT result = S_OK;
    if (FAILED(PutCommandText(quoted, answer.command)))
        result = E_UNEXPECTED;
    answer.flags = context.flags;
    return result;
}

}  // namespace quenzel
