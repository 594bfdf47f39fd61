// Drives the modal windows a call opens, as a person would: a thread waits for
// each expected window in turn, reads what it shows and acts on it. A window
// that does not come within the time-out fails the test, and every window of
// the process is then closed, so a call can never hang the test. Windows that
// nobody expected are recorded and closed as well.
//
// The caller says which kinds of window there are: a name, how one is
// recognised and what is read from it (QuenzelWindows.h has the library's).
//
//   DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
//   ShowWarning(nullptr, 11);
//   driver.Finish();
//   EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
//   EXPECT_EQ(driver.Seen()[0].caption, "Run Macro");
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenWindow {
    std::string kind;  // the name of its kind; "window" when it is of none
    std::string caption;
    std::string text;                  // what its kind reads: a message box's text,
    std::vector<std::string> items;    // a list's items, in list order,
    std::vector<std::string> filters;  // a dialog's file types,
    std::string fileName;              // its file-name field
};

// A kind of window: the driver asks the kinds in their order and takes the
// first whose predicate holds.
struct WindowKind {
    std::string name;  // in SeenWindow::kind and in failures ("message box")
    std::function<bool(HWND window)> matches;
    std::function<void(HWND window, SeenWindow& seen)> read;  // beyond the caption; may be empty
};
using WindowKinds = std::vector<WindowKind>;

using DialogAction = std::function<void(HWND window)>;

struct DialogStep {
    std::string kind;  // a WindowKind's name
    DialogAction action;
};

DialogAction PressOk();
DialogAction PressCancel();
DialogAction Sequence(std::vector<DialogAction> actions);

class DialogDriver {
public:
    DialogDriver(WindowKinds kinds, std::vector<DialogStep> steps, DWORD timeoutMs = 10000);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Call when the call under test has returned: waits for the thread.
    void Finish();
    std::vector<SeenWindow> Seen() const;
    // Time-outs, unexpected windows, steps not reached; empty when all went as scripted.
    std::vector<std::string> Failures() const;

private:
    void Run();
    HWND WaitFor(const std::string& kind, DWORD timeoutMs);
    void CloseStray(HWND window);
    void CloseEverything();

    WindowKinds m_kinds;
    std::vector<DialogStep> m_steps;
    DWORD m_timeout;
    mutable std::mutex m_lock;
    std::vector<SeenWindow> m_seen;
    std::vector<std::string> m_failures;
    bool m_finishing = false;
    std::thread m_thread;
};

// The name of the first of kinds the window is of, else "window".
std::string KindOf(const WindowKinds& kinds, HWND window);
// What a window of the process shows, read from another thread.
SeenWindow ReadWindow(const WindowKinds& kinds, HWND window);

// For the kinds' predicates, readers and actions.
std::string TextOf(HWND window);
std::vector<std::string> ListBoxItems(HWND list);
std::vector<std::string> ComboBoxItems(HWND combo);
void Click(HWND dialog, int id);  // posts the button's BN_CLICKED
