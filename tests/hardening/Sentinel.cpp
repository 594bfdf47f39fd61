/*
 * Watches each call into the library from a thread of its own, so that a call that opens a window
 * or never returns can't stall the test run. Every 20 ms the thread looks at one shared, locked
 * state: while a CallWatch has it armed, the thread ends the program when the time limit is
 * passed, and otherwise records and closes the process's visible windows. CallWatch fills that
 * state when it is made, Step renames and restarts it, Windows() reads it, and the destructor
 * disarms it. A crash handler reads the same state to name the call. The counting functions stand
 * apart and share nothing with the watch.
 */
#include "Sentinel.h"

#include "QuenzelWindows.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Written by the test thread, read and added to by the watch thread, and therefore touched only
// with lock held. armedAt is a GetTickCount value and hangMs a span in the same milliseconds.
struct WatchState {
    std::mutex lock;
    std::string what;
    bool armed = false;
    DWORD armedAt = 0;
    DWORD hangMs = 0;
    std::vector<std::string> seen;
};

// Made on first use, so it exists whichever of the test, the watch thread or the crash handler
// asks first.
WatchState& State() {
    static WatchState state;
    return state;
}

// Empty for a window destroyed since it was enumerated: a dialog of an earlier
// call that is still being torn down is no window of this one.
std::string Describe(HWND window) {
    char className[64] = {};
    char caption[256] = {};
    if (GetClassNameA(window, className, sizeof className) == 0)
        return {};
    // The text is asked for with a limit of 500 ms, because the window's thread may be the one
    // that is stuck. On a timeout the caption stays empty and the window is still named by its
    // kind.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption),
                        SMTO_ABORTIFHUNG, 500, nullptr);
    // Message boxes and ordinary dialogs share the system class #32770, so the class name alone
    // can't tell them apart.
    const std::string kind =
        strcmp(className, "#32770") == 0 ? KindOf(QuenzelWindows(), window) : className;
    return kind + " '" + caption + "'";
}

// TRUE keeps the enumeration going; FALSE would end it at the first window and hide the rest.
BOOL CALLBACK CollectVisible(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleHandles() {
    std::vector<HWND> found;
    EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Posts instead of sending, so the caller never waits for the window's thread. A class name longer
// than the buffer is cut to 15 characters, which can't turn it into #32770.
void Close(HWND window) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "#32770") == 0)
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PostMessageA(window, WM_CLOSE, 0, 0);
}

// TerminateProcess runs no destructors or exit handlers, so neither a stuck thread nor a held lock
// can delay the end. It doesn't flush C streams either, hence the fflush before it.
[[noreturn]] void EndProgram(const char* why, const std::string& what) {
    fprintf(stderr, "\nhardening: %s during: %s\n", why, what.c_str());
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    // TerminateProcess is declared as returning; the loop keeps the promise of noreturn.
    for (;;) {
    }
}

void WatchLoop() {
    WatchState& state = State();
    for (;;) {
        Sleep(20);
        std::string what;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            if (!state.armed)
                continue;
            what = state.what;
            // The unsigned difference stays right when the tick count wraps: armed at 0xFFFFFFF0
            // and read at 0x00000010, it gives 0x20, or 32 ms.
            if (GetTickCount() - state.armedAt > state.hangMs)
                EndProgram("a call did not return", what);
        }
        // The lock is free again here: Describe can wait half a second for each window, and the
        // test thread needs the lock to start or rename a call.
        for (HWND window : VisibleHandles()) {
            const std::string name = Describe(window);
            if (name.empty())
                continue;
            {
                std::lock_guard<std::mutex> hold(state.lock);
                // A window may survive several rounds before it handles its close message, so a
                // name is recorded once only.
                if (std::find(state.seen.begin(), state.seen.end(), name) == state.seen.end())
                    state.seen.push_back(name);
            }
            Close(window);
        }
    }
}

LONG WINAPI LastChance(EXCEPTION_POINTERS* pointers) {
    std::string what;
    {
        // The watch thread may hold the lock; a crash report must not wait for it.
        WatchState& state = State();
        if (state.lock.try_lock()) {
            what = state.what;
            state.lock.unlock();
        }
    }
    char text[160];
    snprintf(text, sizeof text, "exception 0x%08lX at %p", pointers->ExceptionRecord->ExceptionCode,
             pointers->ExceptionRecord->ExceptionAddress);
    // The name is also empty when the lock could not be had, not only when no watch is armed.
    EndProgram(text, what.empty() ? "(between calls)" : what);
}

// SetUp runs before the first test, so the thread starts after static initialisation is over. The
// thread is detached because its loop has no exit; it lasts as long as the process.
class WatchEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Without these flags the system could show an error box of its own and wait for a user.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
        SetUnhandledExceptionFilter(LastChance);
        std::thread(WatchLoop).detach();
    }
};

// googletest takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new WatchEnvironment);

}  // namespace

int CountModules() {
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed))
        return -1;
    // needed is the size for all modules, even those that didn't fit the array: 320 bytes of
    // 8-byte handles make 40 modules.
    return static_cast<int>(needed / sizeof(HMODULE));
}

// All watches share one state, so only one may be alive at a time: a second would take over the
// name and clock of the first and disarm it when destroyed.
CallWatch::CallWatch(const std::string& what, DWORD hangMs) : m_what(what) {
    // A stack overflow ends the process before any handler runs: the trace
    // names the case all the same.
    static const bool trace = getenv("QUENZEL_HARDENING_TRACE") != nullptr;
    if (trace) {
        fprintf(stderr, "hardening: %s\n", what.c_str());
        fflush(stderr);
    }
    WatchState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.what = what;
    state.armed = true;
    state.armedAt = GetTickCount();
    state.hangMs = hangMs;
    state.seen.clear();
}

// Restarts the clock but keeps the limit and the windows seen, so Windows() answers for all steps
// together. The name is built from m_what each time: after "a / b" comes "a / c", not "a / b / c".
void CallWatch::Step(const std::string& step) {
    WatchState& state = State();
    std::string what;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.what = m_what + " / " + step;
        state.armedAt = GetTickCount();
        what = state.what;
    }
    static const bool trace = getenv("QUENZEL_HARDENING_TRACE") != nullptr;
    if (trace) {
        fprintf(stderr, "hardening: %s\n", what.c_str());
        fflush(stderr);
    }
}

CallWatch::~CallWatch() {
    CloseVisibleWindows();
    WatchState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.armed = false;
    state.what.clear();
}

// Looks for itself as well, since a window opened within the last 20 ms may not have met the watch
// thread yet. Windows found only here are not added to the shared list.
std::vector<std::string> CallWatch::Windows() {
    std::vector<std::string> left;
    for (HWND window : VisibleHandles()) {
        const std::string name = Describe(window);
        if (!name.empty())
            left.push_back(name);
        Close(window);
    }
    WatchState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    std::vector<std::string> all = state.seen;
    for (const std::string& name : left)
        if (std::find(all.begin(), all.end(), name) == all.end())
            all.push_back(name);
    return all;
}

std::vector<std::string> VisibleWindows() {
    std::vector<std::string> names;
    for (HWND window : VisibleHandles()) {
        const std::string name = Describe(window);
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void CloseVisibleWindows() {
    for (HWND window : VisibleHandles())
        Close(window);
}

int CountBitmaps() {
    // The two ways count different things, so only results from the same system can be compared.
    if (const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
        return static_cast<int>(objects);
    // A handle's low word indexes the process's GDI table; a zero high word
    // matches any generation.
    int count = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) == OBJ_BITMAP)
            ++count;
    return count;
}

int CountHandles() {
    DWORD system = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &system) && system != 0)
        return static_cast<int>(system);
    // Under Wine the system answers 0: look at every handle value the process
    // could hold instead.
    int count = 0;
    // Kernel handle values are multiples of 4; the query fails for a value that names no handle.
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

SIZE_T CountPrivateBytes() {
    // The committed private memory of the process, region by region (the
    // process memory counters answer 0 under Wine).
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    // The walk ends when VirtualQuery fails beyond the last address of user space.
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        // Leaves out reserved address space, mapped files and module images.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        // A region of size 0 would keep the walk at the same address for ever.
        if (region.RegionSize == 0)
            break;
    }
    return total;
}

ResourceCounts CountResources() {
    ResourceCounts counts;
    counts.handles = static_cast<DWORD>(CountHandles());
    counts.privateBytes = CountPrivateBytes();
    counts.modules = CountModules();
    counts.bitmaps = CountBitmaps();
    return counts;
}

std::vector<std::string> LoadedModules() {
    HMODULE modules[1024];
    DWORD needed = 0;
    std::vector<std::string> names;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed))
        return names;
    // needed can exceed the array, so the index is held to its 1024 entries too.
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
        char path[MAX_PATH * 2] = {};
        GetModuleFileNameA(modules[i], path, sizeof path);
        CharLowerA(path);
        names.push_back(path);
    }
    return names;
}

// Both sides are full lower-case paths. With C:\T as the current directory, "Bin\X.DLL" is sought
// as "c:\t\bin\x.dll"; a bare name is likewise taken as a file in the current directory.
bool ModuleLoaded(const std::string& path) {
    char full[MAX_PATH * 2] = {};
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    CharLowerA(full);
    const std::vector<std::string> names = LoadedModules();
    return std::find(names.begin(), names.end(), std::string(full)) != names.end();
}

std::string HexResult(HRESULT hr) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}
