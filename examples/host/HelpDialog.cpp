/*
 * Lets the user pick one command from a modal list and returns its index. The references go in
 * through the dialog's lParam, and the chosen row comes back as the dialog's result, with -1 for
 * no choice.
 */
#include "HelpDialog.h"

#include "HostCommands.h"

namespace {

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* references = reinterpret_cast<const std::vector<std::string>*>(lParam);
        HWND list = GetDlgItem(dialog, IDC_HELP_COMMANDS);
        for (const std::string& reference : *references)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(reference.c_str()));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SetFocus(list);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_HELP_COMMANDS:
            // Other list notifications, such as a changed selection, are ignored; a double click
            // falls through and acts as OK.
            if (HIWORD(wParam) != LBN_DBLCLK)
                return FALSE;
            [[fallthrough]];
        case IDOK: {
            // The list does not sort, so a row is the toolbar's index.
            const LRESULT row = SendDlgItemMessageA(dialog, IDC_HELP_COMMANDS, LB_GETCURSEL, 0, 0);
            // An empty list has no current row, so OK then ends like Cancel.
            EndDialog(dialog, row == LB_ERR ? -1 : row);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, -1);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

int AskForHelpCommand(HWND owner, const std::vector<std::string>& references) {
    const INT_PTR chosen =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_COMMAND_HELP), owner,
                        Procedure, reinterpret_cast<LPARAM>(&references));
    // Also turns the -1 of a dialog that could not be created into "no choice".
    return chosen >= 0 && chosen < static_cast<INT_PTR>(references.size())
               ? static_cast<int>(chosen)
               : -1;
}
