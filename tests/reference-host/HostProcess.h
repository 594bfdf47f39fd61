// The reference host, quenzel-host.exe, started as a process of its own and
// driven from the test as a person would: its windows are found by process
// id, its controls read through memory lent in the host's process.
#pragma once

#include "Handles.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// build/host/, where the reference host and its libraries lie.
std::string HostFolder();

class HostProcess {
public:
    // Starts quenzel-host.exe with arguments and waits (up to timeoutMs) for
    // its main window; Started() tells whether it came.
    explicit HostProcess(const std::vector<std::string>& arguments, DWORD timeoutMs = 15000);
    // Closes the main window and waits for the process; ends it if it hangs.
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return m_main != nullptr; }
    HWND Main() const { return m_main; }
    HANDLE Process() const { return m_process.get(); }
    DWORD Id() const { return m_id; }
    // Ends the host as its user would (WM_CLOSE) and returns its exit code,
    // or STILL_ACTIVE when it did not end within timeoutMs.
    DWORD Close(DWORD timeoutMs = 10000);

    // The visible top-level window of the host for which accept is true,
    // waited for up to timeoutMs; null when none came.
    HWND WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs = 10000) const;
    // A visible dialog (#32770) of the host holding a control with this id.
    HWND WaitForDialogWith(int controlId, DWORD timeoutMs = 10000) const;

    HWND Toolbar() const;
    HWND StatusBar() const;
    // Waits until the main window's toolbar is another window than previous.
    HWND WaitForNewToolbar(HWND previous, DWORD timeoutMs = 10000) const;
    int ButtonCount() const;
    SIZE ButtonSize() const;
    RECT ButtonRect(int index) const;
    // The button's rectangle on the screen.
    RECT ButtonOnScreen(int index) const;
    std::string Tooltip(int commandId) const;
    // The toolbar's tooltip window (TTM_GETMAXTIPWIDTH and the rest go to it).
    HWND Tooltips() const;
    std::string StatusText() const;
    // The right edges of the status bar's parts (-1: to the bar's edge).
    std::vector<int> StatusParts() const;
    RECT StatusPartRect(int part) const;
    // Puts the mouse pointer over button index, as a person would, and waits
    // until the status bar shows something else than before; returns what it
    // shows then.
    std::string Hover(int index, DWORD timeoutMs = 5000) const;
    // Puts the mouse pointer on the screen's last pixel, away from the window.
    static void MoveMouseAway();
    // Selects (and focuses) a list view's row.
    void SelectListRow(HWND list, int row) const;
    // The window that has the keyboard focus in the host's user-interface thread.
    HWND Focused() const;
    // A list view's cell, read through the host's memory.
    std::string ListViewText(HWND list, int row, int column) const;

private:
    quenzel::handles::KernelHandle m_process;
    DWORD m_id = 0;
    HWND m_main = nullptr;
};

// The text of a message box: its static control 0xFFFF.
std::string MessageBoxText(HWND box);
