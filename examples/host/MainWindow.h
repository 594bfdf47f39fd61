// The host's main window: the toolbar of macro commands, a list of what the
// library answered for each, and a status bar; its menus run macros, put
// commands on the toolbar, switch the button style and list the add-ins.
#pragma once

#include "CommandBar.h"
#include "HostHandles.h"
#include "Settings.h"

class MainWindow {
public:
    explicit MainWindow(Settings& settings) : m_settings(settings) {}
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool Create(HINSTANCE instance, int show);
    HWND Handle() const { return m_window.get(); }
    const CommandBar& Bar() const { return m_bar; }
    // Puts the mouse over toolbar button index (from 0), as a person would.
    void Hover(int index);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate(HWND window);
    // fromKey: the command came from an accelerator (F1), not a menu.
    void OnCommand(int id, bool fromKey);
    LRESULT OnNotify(NMHDR* header);
    void Layout();
    void Rebuild();
    void FillCommandList();
    void ShowStatus(const std::string& text);
    // Shows the status text in the part left of the size grip, cut with an
    // ellipsis where it does not fit; again after each change of size.
    void FitStatus();
    void RunMacro(bool toToolbar);
    void RunButton(const CommandButton& button);
    void ShowHelp(bool fromKey);
    void UpdateViewMenu();
    const CLSID* Application();

    Settings& m_settings;
    Window m_window;
    HWND m_status = nullptr;  // children go with the window
    HWND m_commandList = nullptr;
    CommandBar m_bar;
    std::string m_statusText;  // whole, as the library answered it
    CLSID m_application = GUID_NULL;
};
