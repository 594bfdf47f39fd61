// What every hardening test needs around a call into the library:
//  - a watch that closes any window the call opens (and records it), and ends
//    the program with a message naming the case when a call does not return;
//  - a last-chance handler that names the case when a call crashes;
//  - the process's resource counts, to see that repeated calls leave nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Arms the watch for one call; with QUENZEL_HARDENING_TRACE set, names the
// call on stderr first. Windows seen while armed, and the visible
// windows of the process left when Windows() is asked, are closed and named.
class CallWatch {
public:
    explicit CallWatch(const std::string& what, DWORD hangMs = 20000);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;
    // Every window seen during the call; empty when none opened.
    std::vector<std::string> Windows();
    // Names the next call of several made under one watch.
    void Step(const std::string& step);

private:
    std::string m_what;
};

// The visible top-level windows of this process ("message box 'caption'").
std::vector<std::string> VisibleWindows();
// Closes every visible window of the process (a dialog gets IDCANCEL).
void CloseVisibleWindows();

struct ResourceCounts {
    DWORD handles = 0;        // kernel handles
    SIZE_T privateBytes = 0;  // committed private memory
    int modules = 0;
    int bitmaps = 0;  // GDI objects where the system counts them, else bitmaps
};
// All four counts; the handle, memory and bitmap counts take a scan each.
ResourceCounts CountResources();
int CountModules();
// The process's kernel handles: GetProcessHandleCount where it answers, else
// (Wine) the handle values that name one.
int CountHandles();
// The process's GDI objects where GetGuiResources answers; else (Wine) its
// live bitmaps, found by their handles.
int CountBitmaps();
// True when a module of that path is loaded in the process.
bool ModuleLoaded(const std::string& path);
// The modules loaded in the process, as lower-case full paths.
std::vector<std::string> LoadedModules();

// "0x8007000E".
std::string HexResult(HRESULT hr);
