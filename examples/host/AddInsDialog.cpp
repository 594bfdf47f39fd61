/*
 * Shows a modal list of the add-ins and start-up classes behind a set of command references and
 * lets the user install or uninstall the selected one. ShowAddInsDialog gathers the extensions
 * into a Page on its own stack and hands its address to Procedure, which keeps it in DWLP_USER. A
 * list row doubles as an index into the page's vector, so rows and elements must stay in the same
 * order. After a button press, SetInstalled updates the element, then the row's cell, the buttons
 * and the focus follow from it.
 */
#include "AddInsDialog.h"

#include "Automation.h"
#include "HostCommands.h"
#include "ListView.h"
#include "MacroLibrary.h"

#include <commctrl.h>

namespace {

// Each extension holds its COM object, so the objects live as long as the page, which outlasts the
// dialog.
struct Page {
    std::vector<Extension> extensions;
};

const char* InstalledText(const Extension& extension) {
    if (extension.kind == Extension::StartUp)
        return "-";
    return extension.installed ? "yes" : "no";
}

// The search starts at -1, before the first row; the result is -1 when nothing is selected.
int Selected(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_ADDIN_LIST, LVM_GETNEXTITEM,
                                                static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Install for what is not installed, UnInstall for what is; a start-up class
// has no state to go by, so both.
void UpdateButtons(HWND dialog, const Page& page) {
    const int row = Selected(dialog);
    const Extension* chosen = row >= 0 && row < static_cast<int>(page.extensions.size())
                                  ? &page.extensions[row]
                                  : nullptr;
    const bool startUp = chosen && chosen->kind == Extension::StartUp;
    // An add-in that is not installed enables Install and greys UnInstall; with no row chosen,
    // both are grey.
    EnableWindow(GetDlgItem(dialog, IDC_ADDIN_INSTALL), chosen && (startUp || !chosen->installed));
    EnableWindow(GetDlgItem(dialog, IDC_ADDIN_UNINSTALL), chosen && (startUp || chosen->installed));
}

// The button just pressed may have gone grey (Install once the add-in is
// installed), and a disabled window loses the focus: it goes to the button
// that undoes what was done, or to the list when that one is grey too.
void KeepFocusOnALiveButton(HWND dialog, int pressed) {
    HWND focus = GetFocus();
    if (focus && IsWindowEnabled(focus))
        return;
    HWND other =
        GetDlgItem(dialog, pressed == IDC_ADDIN_INSTALL ? IDC_ADDIN_UNINSTALL : IDC_ADDIN_INSTALL);
    HWND next = IsWindowEnabled(other) ? other : GetDlgItem(dialog, IDC_ADDIN_LIST);
    // TRUE says that wParam is a window handle. Unlike a bare SetFocus, this message also moves
    // the default-button border.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
}

void Fill(HWND dialog, const Page& page) {
    HWND list = GetDlgItem(dialog, IDC_ADDIN_LIST);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (const Extension& extension : page.extensions) {
        SetListCell(list, row, 0, extension.name);
        SetListCell(list, row, 1, extension.description);
        SetListCell(list, row, 2, extension.kind == Extension::AddIn ? "add-in" : "start-up");
        SetListCell(list, row, 3, InstalledText(extension));
        SetListCell(list, row, 4, extension.progId);
        ++row;
    }
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it; a dialog gets some messages, such as WM_SETFONT,
    // before that.
    auto* page = reinterpret_cast<Page*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before the list is filled, because filling it can already send notifications that
        // come back here.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        page = reinterpret_cast<Page*>(lParam);
        HWND list = GetDlgItem(dialog, IDC_ADDIN_LIST);
        SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
        AddListColumn(list, 0, "Name", 110);
        AddListColumn(list, 1, "Description", 170);
        AddListColumn(list, 2, "Kind", 60);
        AddListColumn(list, 3, "Installed", 60);
        AddListColumn(list, 4, "ProgID", 140);
        Fill(dialog, *page);
        UpdateButtons(dialog, *page);
        return TRUE;
    }
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == LVN_ITEMCHANGED && page)
            UpdateButtons(dialog, *page);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ADDIN_INSTALL:
        case IDC_ADDIN_UNINSTALL: {
            const int row = Selected(dialog);
            if (!page || row < 0 || row >= static_cast<int>(page->extensions.size()))
                return TRUE;
            Extension& extension = page->extensions[row];
            const HRESULT hr = SetInstalled(extension, LOWORD(wParam) == IDC_ADDIN_INSTALL);
            // A failure is reported but does not end the step: SetInstalled has read an add-in's
            // state again, so the row and buttons are refreshed either way.
            if (FAILED(hr)) {
                const std::string text = extension.name + ": " + Hex(hr);
                MessageBoxA(dialog, text.c_str(), "Add-ins", MB_OK | MB_ICONWARNING);
            }
            HWND list = GetDlgItem(dialog, IDC_ADDIN_LIST);
            SetListCell(list, row, 3, InstalledText(extension));
            // UpdateButtons goes by the selected row, so the row is selected again first.
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
            UpdateButtons(dialog, *page);
            KeepFocusOnALiveButton(dialog, LOWORD(wParam));
            return TRUE;
        }
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

void ShowAddInsDialog(HWND owner, const std::vector<std::string>& references) {
    Page page;
    std::vector<std::string> servers;
    for (const std::string& reference : references) {
        const std::string server = ServerFileOf(reference);
        // A reference without a server file counts as known and is skipped.
        bool known = server.empty();
        // The comparison ignores case: C:\A.dll and c:\a.dll are one server, whose extensions are
        // listed once.
        for (const std::string& seen : servers)
            known = known || lstrcmpiA(seen.c_str(), server.c_str()) == 0;
        if (known)
            continue;
        servers.push_back(server);
        for (Extension& extension : ExtensionsOf(server))
            page.extensions.push_back(std::move(extension));
    }
    // The call returns after the dialog has closed, so the pointer to the local page stays valid
    // throughout.
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ADDINS), owner, Procedure,
                    reinterpret_cast<LPARAM>(&page));
}
