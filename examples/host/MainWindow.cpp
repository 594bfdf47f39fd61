#include "MainWindow.h"

#include "AddInsDialog.h"
#include "Automation.h"
#include "HelpDialog.h"
#include "HostCommands.h"
#include "ListView.h"
#include "quenzel.h"

#include <cstdio>
#include <vector>

namespace {

constexpr const char* ReadyText = "Ready";
constexpr int StatusTextMargin = 3;

// A COLORREF holds red in its lowest byte, so 255 gives rgb(255,0,0); -1 is tested first because
// its bytes would otherwise read as white.
std::string ColourText(LONG colour) {
    if (colour == -1)
        return "none";
    char text[32];
    snprintf(text, sizeof text, "rgb(%d,%d,%d)", GetRValue(colour), GetGValue(colour),
             GetBValue(colour));
    return text;
}

// The text, or as much of it as fits in width pixels of dc's font followed
// by "...". Characters are kept whole (a double-byte character too).
std::string FitText(HDC dc, const std::string& text, int width) {
    SIZE extent = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (extent.cx <= width)
        return text;
    constexpr const char* Ellipsis = "...";
    SIZE dots = {};
    GetTextExtentPoint32A(dc, Ellipsis, 3, &dots);
    std::vector<int> ends;  // byte lengths of the text's prefixes, character by character
    for (const char* c = text.c_str(); *c;) {
        c = CharNextA(c);
        ends.push_back(static_cast<int>(c - text.c_str()));
    }
    size_t low = 0, high = ends.size();  // ends[0, low) fit; ends[high, size) do not
    while (low < high) {
        const size_t middle = (low + high) / 2;
        GetTextExtentPoint32A(dc, text.c_str(), ends[middle], &extent);
        if (extent.cx + dots.cx <= width)
            low = middle + 1;
        else
            high = middle;
    }
    return text.substr(0, low == 0 ? 0 : static_cast<size_t>(ends[low - 1])) + Ellipsis;
}

// Either half may be missing: context 12 without a file gives "12 in (no file)", and a file with
// context 0 still counts as help.
std::string HelpText(const Presentation& shown) {
    if (shown.helpFile.empty() && shown.helpContext == 0)
        return "none";
    return std::to_string(shown.helpContext) + " in " +
           (shown.helpFile.empty() ? std::string("(no file)") : shown.helpFile);
}

}  // namespace

// Passing this as the creation parameter lets Procedure find the object at WM_NCCREATE. WM_CREATE
// runs inside CreateWindowExA, so the toolbar and list are built before the window is first shown.
// Registering fails if the class already exists, so a second call in the process returns false.
bool MainWindow::Create(HINSTANCE instance, int show) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszMenuName = MAKEINTRESOURCEA(IDR_HOST_MENU);
    windowClass.lpszClassName = HOST_WINDOW_CLASS;
    if (!RegisterClassExA(&windowClass))
        return false;
    HWND window =
        CreateWindowExA(0, HOST_WINDOW_CLASS, "Quenzel reference host", WS_OVERLAPPEDWINDOW, 40, 40,
                        880, 300, nullptr, nullptr, instance, this);
    if (!window)
        return false;
    ShowWindow(window, show);
    UpdateWindow(window);
    return true;
}

// Messages that arrive before WM_NCCREATE find no object and get the default handling. From then
// until WM_NCDESTROY the object's address is kept in the window's user data.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Set here because the WM_CREATE handler already uses m_window, before CreateWindowExA has
        // returned the handle.
        self->m_window.reset(window);
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is going by itself: the owner must not destroy it again.
        self->m_window.release();
        // Cleared so that a later message cannot reach an object that no longer owns the window;
        // the quit message ends the host's message loop.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        PostQuitMessage(0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = m_window.get();
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DESTROY:
        m_bar.Forget();
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam) == 1 && lParam == 0);
        return 0;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_MENUSELECT:
        if (HIWORD(wParam) == 0xFFFF && lParam == 0)
            ShowStatus(ReadyText);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The children start with no size, since Layout, called near the end of Rebuild, places them. The
// columns must exist before Rebuild fills their cells.
void MainWindow::OnCreate(HWND window) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    m_status = CreateWindowExA(
        0, STATUSCLASSNAMEA, ReadyText, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS)), instance, nullptr);
    m_commandList = CreateWindowExA(
        WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_HOST_COMMANDS)), instance, nullptr);
    SendMessageA(m_commandList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    AddListColumn(m_commandList, 0, "Command", 170);
    AddListColumn(m_commandList, 1, "Tooltip", 110);
    AddListColumn(m_commandList, 2, "Status text", 300);
    AddListColumn(m_commandList, 3, "Colour", 95);
    AddListColumn(m_commandList, 4, "Help", 170);
    Rebuild();
}

void MainWindow::Layout() {
    HWND window = m_window.get();
    if (!window || !m_status)
        return;
    SendMessageA(m_status, WM_SIZE, 0, 0);
    if (m_bar.Handle())
        SendMessageA(m_bar.Handle(), TB_AUTOSIZE, 0, 0);
    RECT client, bar = {}, status;
    GetClientRect(window, &client);
    if (m_bar.Handle())
        GetWindowRect(m_bar.Handle(), &bar);
    GetWindowRect(m_status, &status);
    const int top = bar.bottom - bar.top;
    const int bottom = client.bottom - (status.bottom - status.top);
    MoveWindow(m_commandList, 0, top, client.right, bottom > top ? bottom - top : 0, TRUE);
    FitStatus();
}

void MainWindow::Rebuild() {
    m_bar.Build(m_window.get(), m_settings.toolbar, m_settings.largeButtons);
    FillCommandList();
    UpdateViewMenu();
    Layout();
    ShowStatus(ReadyText);
}

void MainWindow::FillCommandList() {
    SendMessageA(m_commandList, LVM_DELETEALLITEMS, 0, 0);
    int row = 0;
    for (const CommandButton& button : m_bar.Buttons()) {
        const Presentation& shown = button.shown;
        SetListCell(m_commandList, row, 0, button.reference);
        SetListCell(m_commandList, row, 1, shown.tooltip);
        SetListCell(
            m_commandList, row, 2,
            SUCCEEDED(shown.result) ? shown.status : shown.status + " (" + Hex(shown.result) + ")");
        SetListCell(m_commandList, row, 3, ColourText(shown.colour));
        SetListCell(m_commandList, row, 4, HelpText(shown));
        ++row;
    }
}

void MainWindow::UpdateViewMenu() {
    HMENU menu = GetMenu(m_window.get());
    CheckMenuItem(menu, IDM_VIEW_LARGE, m_settings.largeButtons ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(menu, IDM_VIEW_COLOUR, m_settings.colourButtons ? MF_CHECKED : MF_UNCHECKED);
}

void MainWindow::ShowStatus(const std::string& text) {
    m_statusText = text;
    FitStatus();
}

void MainWindow::FitStatus() {
    if (!m_status)
        return;
    RECT client;
    GetClientRect(m_status, &client);
    // One part, ending where the size grip begins.
    int right = client.right - GetSystemMetrics(SM_CXVSCROLL);
    if (right < 0)
        right = 0;
    SendMessageA(m_status, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&right));
    RECT part = {};
    SendMessageA(m_status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    int borders[3] = {};
    SendMessageA(m_status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // The bar keeps a few pixels inside the part's border on either side.
    const int room = part.right - part.left - 2 * (borders[0] + StatusTextMargin);
    WindowDc dc(m_status);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(m_status, WM_GETFONT, 0, 0));
    Selection selected(dc.get(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
    const std::string shown = FitText(dc.get(), m_statusText, room);
    SendMessageA(m_status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

// The returned pointer is to m_application, so the next call can overwrite what it points to. Null
// stands for no application, given both when the setting is empty and when it is neither a CLSID
// nor a registered ProgID.
const CLSID* MainWindow::Application() {
    wchar_t wide[64] = L"";
    MultiByteToWideChar(CP_ACP, 0, m_settings.application.c_str(), -1, wide, 64);
    if (m_settings.application.empty() || FAILED(CLSIDFromString(wide, &m_application)))
        return nullptr;
    return &m_application;
}

void MainWindow::OnCommand(int id, bool fromKey) {
    HWND window = m_window.get();
    if (const CommandButton* button = m_bar.ButtonOf(id)) {
        RunButton(*button);
        return;
    }
    switch (id) {
    case IDM_RUN_MACRO:
        RunMacro(false);
        break;
    case IDM_ADD_TO_TOOLBAR:
        RunMacro(true);
        break;
    case IDM_REMOVE_FROM_TOOLBAR: {
        const int row = static_cast<int>(
            SendMessageA(m_commandList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (row >= 0 && row < static_cast<int>(m_settings.toolbar.size())) {
            m_settings.toolbar.erase(m_settings.toolbar.begin() + row);
            m_settings.Save();
            Rebuild();
        }
        break;
    }
    case IDM_VIEW_LARGE:
    case IDM_VIEW_COLOUR:
        // The control library reads the same settings, so the library's next
        // answers are in the new style.
        if (id == IDM_VIEW_LARGE)
            m_settings.largeButtons = !m_settings.largeButtons;
        else
            m_settings.colourButtons = !m_settings.colourButtons;
        m_settings.Save();
        Rebuild();
        break;
    case IDM_ADDINS:
        ShowAddInsDialog(window, m_settings.toolbar);
        break;
    case IDM_HELP_COMMAND:
        ShowHelp(fromKey);
        break;
    case IDM_ABOUT:
        MessageBoxA(window,
                    "The reference host of quenzel.dll: the library's exports at work in a "
                    "window, with the host's own engine (tarnhold.dll) and control library "
                    "(control.dll) beside it.",
                    "About the reference host", MB_OK | MB_ICONINFORMATION);
        break;
    case IDM_EXIT:
        DestroyWindow(window);
        break;
    default:
        break;
    }
}

LRESULT MainWindow::OnNotify(NMHDR* header) {
    if (header->hwndFrom != m_bar.Handle())
        return 0;
    switch (header->code) {
    case TBN_HOTITEMCHANGE: {
        const auto* change = reinterpret_cast<NMTBHOTITEM*>(header);
        const CommandButton* button =
            (change->dwFlags & HICF_LEAVING) ? nullptr : m_bar.ButtonOf(change->idNew);
        ShowStatus(button ? button->shown.status : ReadyText);
        return 0;
    }
    default:
        return 0;
    }
}

void MainWindow::RunMacro(bool toToolbar) {
    HWND window = m_window.get();
    // The library's open-file dialog, list dialog and warnings are modal
    // windows of the main window.
    const Choice choice = ChooseCommand(window, Application(), "", QUENZEL_KIND_MACRO_COMMAND);
    if (choice.cancelled)
        return;
    if (!choice.HasCommand()) {
        const std::string text = choice.command.empty()
                                     ? "No macro command was chosen (" + Hex(choice.result) + ")."
                                     : choice.command + " holds no macro command.";
        MessageBoxA(window, text.c_str(), "Run Macro", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (toToolbar) {
        if (!m_settings.AddToToolbar(choice.command)) {
            const std::string text = choice.command + " is on the toolbar already.";
            MessageBoxA(window, text.c_str(), "Add to Toolbar", MB_OK | MB_ICONINFORMATION);
            return;
        }
        m_settings.Save();
        Rebuild();
        return;
    }
    const HRESULT hr = StartCommand(choice.clsid);
    if (FAILED(hr)) {
        const std::string text = choice.command + " did not start: " + Hex(hr) + ".";
        MessageBoxA(window, text.c_str(), "Run Macro", MB_OK | MB_ICONWARNING);
    }
}

void MainWindow::RunButton(const CommandButton& button) {
    HWND window = m_window.get();
    // The reference is resolved again: the registration may have changed
    // since the toolbar was built.
    const Choice choice =
        ChooseCommand(window, Application(), button.reference, QUENZEL_KIND_MACRO_COMMAND);
    // A lookup that succeeds without giving a command has no error code of its own, so the message
    // then shows REGDB_E_CLASSNOTREG.
    const HRESULT hr = choice.HasCommand()
                           ? StartCommand(choice.clsid)
                           : (FAILED(choice.result) ? choice.result : REGDB_E_CLASSNOTREG);
    if (FAILED(hr)) {
        const std::string text = button.reference + " did not start: " + Hex(hr) + ".";
        MessageBoxA(window, text.c_str(), "Run Macro", MB_OK | MB_ICONWARNING);
    }
}

// F1 over a toolbar button shows that button's help; F1 anywhere else and
// Help > Command Help ask which of the toolbar's commands.
void MainWindow::ShowHelp(bool fromKey) {
    const CommandButton* button = fromKey ? m_bar.ButtonUnderMouse() : nullptr;
    if (!button) {
        const std::vector<CommandButton>& buttons = m_bar.Buttons();
        if (buttons.empty()) {
            MessageBoxA(m_window.get(),
                        "The toolbar has no commands. Put one on it with Macro > Add to Toolbar.",
                        "Help", MB_OK | MB_ICONINFORMATION);
            return;
        }
        std::vector<std::string> references;
        for (const CommandButton& each : buttons)
            references.push_back(each.reference);
        const int chosen = AskForHelpCommand(m_window.get(), references);
        if (chosen < 0)
            return;
        button = &buttons[chosen];
    }
    const Presentation& shown = button->shown;
    const std::string text =
        button->reference + "\n\nHelp context: " + std::to_string(shown.helpContext) +
        "\nHelp file: " + (shown.helpFile.empty() ? std::string("(none)") : shown.helpFile);
    MessageBoxA(m_window.get(), text.c_str(), "Help", MB_OK | MB_ICONINFORMATION);
}

// Takes an index from 0 and does nothing when there is no such button. The button's rectangle is
// in toolbar coordinates: one from (0,0) to (24,22) has its centre at (12,11), which is turned
// into screen coordinates for the cursor but used as it is for the message.
void MainWindow::Hover(int index) {
    HWND toolbar = m_bar.Handle();
    RECT item;
    if (!toolbar || !SendMessageA(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)))
        return;
    POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    POINT screen = centre;
    ClientToScreen(toolbar, &screen);
    SetCursorPos(screen.x, screen.y);
    // The toolbar tracks the mouse through its own messages as well, where
    // the pointer cannot be moved.
    SendMessageA(toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
}
