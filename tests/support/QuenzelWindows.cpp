#include "QuenzelWindows.h"

#include "resource.h"

#include <commdlg.h>
#include <dlgs.h>

namespace {

constexpr int MessageTextId = 0xFFFF;  // the static text of a message box
constexpr int CommandListId = IDC_COMMAND_LIST;
constexpr int FileNameComboId = cmb13;  // what Windows' dialog has
constexpr int FileNameEditId = edt1;    // what Wine's dialog has
constexpr int FileTypeComboId = cmb1;
constexpr int HelpButtonId = pshHelp;

HWND FileNameField(HWND dialog) {
    HWND field = GetDlgItem(dialog, FileNameComboId);
    return field ? field : GetDlgItem(dialog, FileNameEditId);
}

bool SelectInList(HWND dialog, const std::string& item) {
    HWND list = GetDlgItem(dialog, CommandListId);
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(item.c_str()));
    if (index == LB_ERR)
        return false;
    SendMessageA(list, LB_SETCURSEL, index, 0);
    return true;
}

}  // namespace

const char* const MessageBoxWindow = "message box";
const char* const CommandChoiceWindow = "dialog 101";
const char* const OpenFileWindow = "open-file dialog";

const WindowKinds& QuenzelWindows() {
    static const WindowKinds kinds = {
        {CommandChoiceWindow,
         [](HWND window) { return GetDlgItem(window, CommandListId) != nullptr; },
         [](HWND window, SeenWindow& seen) {
             seen.items = ListBoxItems(GetDlgItem(window, CommandListId));
         }},
        {OpenFileWindow,
         [](HWND window) { return FileNameField(window) && GetDlgItem(window, FileTypeComboId); },
         [](HWND window, SeenWindow& seen) {
             seen.filters = ComboBoxItems(GetDlgItem(window, FileTypeComboId));
             seen.fileName = TextOf(FileNameField(window));
         }},
        {MessageBoxWindow, [](HWND window) { return GetDlgItem(window, MessageTextId) != nullptr; },
         [](HWND window, SeenWindow& seen) {
             seen.text = TextOf(GetDlgItem(window, MessageTextId));
         }},
    };
    return kinds;
}

DialogAction SelectOnly(const std::string& item) {
    return [item](HWND window) { SelectInList(window, item); };
}

DialogAction SelectItem(const std::string& item) {
    return [item](HWND window) {
        SelectInList(window, item);
        Click(window, IDOK);
    };
}

DialogAction DoubleClickItem(const std::string& item) {
    return [item](HWND window) {
        SelectInList(window, item);
        HWND list = GetDlgItem(window, CommandListId);
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(CommandListId, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
    };
}

FileNameTyping TypeIntoFileNameField(HWND dialog, const std::string& path) {
    // CDM_SETCONTROLTEXT is how the Explorer-style dialog takes a control's
    // text; a dialog it does not reach gets the text set on the field itself.
    HWND field = FileNameField(dialog);
    if (!field)
        return FileNameTyping::NotTyped;
    SendMessageA(dialog, CDM_SETCONTROLTEXT, GetDlgCtrlID(field),
                 reinterpret_cast<LPARAM>(path.c_str()));
    if (TextOf(field) == path)
        return FileNameTyping::ByDialogMessage;
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return TextOf(field) == path ? FileNameTyping::ByField : FileNameTyping::NotTyped;
}

DialogAction TypeFileName(const std::string& path) {
    return [path](HWND window) {
        TypeIntoFileNameField(window, path);
        Click(window, IDOK);
    };
}

DialogAction PressHelp() {
    return [](HWND window) { Click(window, HelpButtonId); };
}
