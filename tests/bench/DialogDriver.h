// Drives the modal windows a call opens, as a person would: a thread waits for
// each expected window in turn, reads what it shows and acts on it. A window
// that does not come within the time-out fails the test, and every window of
// the process is then closed, so a call can never hang the test. Windows that
// nobody expected are recorded and closed as well.
//
//   DialogDriver driver({{WindowKind::MessageBox, PressOk()}});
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

enum class WindowKind { MessageBox, CommandChoice, OpenFile, Any };

struct SeenWindow {
    WindowKind kind = WindowKind::Any;
    std::string caption;
    std::string text;                  // a message box's text
    std::vector<std::string> items;    // dialog 101's list, in list order
    std::vector<std::string> filters;  // the open-file dialog's file types
    std::string fileName;              // the open-file dialog's file-name field
};

using DialogAction = std::function<void(HWND window)>;

struct DialogStep {
    WindowKind kind;
    DialogAction action;
};

DialogAction PressOk();
DialogAction PressCancel();
DialogAction SelectItem(const std::string& item);  // selects, then OK
DialogAction SelectOnly(const std::string& item);  // selects, nothing more
DialogAction DoubleClickItem(const std::string& item);
DialogAction TypeFileName(const std::string& path);  // types, then OK
DialogAction PressHelp();                            // pshHelp of the open-file dialog
DialogAction Sequence(std::vector<DialogAction> actions);

class DialogDriver {
public:
    explicit DialogDriver(std::vector<DialogStep> steps, DWORD timeoutMs = 10000);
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
    HWND WaitFor(WindowKind kind, DWORD timeoutMs);
    void CloseStray(HWND window, WindowKind kind);
    void CloseEverything();

    std::vector<DialogStep> m_steps;
    DWORD m_timeout;
    mutable std::mutex m_lock;
    std::vector<SeenWindow> m_seen;
    std::vector<std::string> m_failures;
    bool m_finishing = false;
    std::thread m_thread;
};

// What a window of the process shows, read from another thread.
SeenWindow ReadWindow(HWND window);
// What a dialog is, by the controls it holds: the list of dialog 101, the
// file-name field and file-type list of the open-file dialog, the text of a
// message box. KindOf asks them in this order.
bool IsCommandChoice(HWND window);
bool IsOpenFileDialog(HWND window);
bool IsMessageBox(HWND window);
WindowKind KindOf(HWND window);
const char* KindName(WindowKind kind);
