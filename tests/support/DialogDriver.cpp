#include "DialogDriver.h"

#include <chrono>
#include <cstring>

namespace {

constexpr const char* NoKind = "window";

std::vector<std::string> ItemsOf(HWND list, UINT countMessage, UINT lengthMessage,
                                 UINT textMessage) {
    std::vector<std::string> items;
    if (!list)
        return items;
    const LRESULT count = SendMessageA(list, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, lengthMessage, i, 0);
        std::string item(length > 0 ? length + 1 : 1, '\0');
        SendMessageA(list, textMessage, i, reinterpret_cast<LPARAM>(&item[0]));
        item.resize(strlen(item.c_str()));
        items.push_back(item);
    }
    return items;
}

BOOL CALLBACK CollectDialogs(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<std::vector<HWND>*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // A visible dialog has had its WM_INITDIALOG; an owner under a modal box is disabled.
    if (process == GetCurrentProcessId() && strcmp(className, "#32770") == 0 &&
        IsWindowVisible(window) && IsWindowEnabled(window))
        found->push_back(window);
    return TRUE;
}

const WindowKind* FindKind(const WindowKinds& kinds, HWND window) {
    for (const WindowKind& kind : kinds)
        if (kind.matches(window))
            return &kind;
    return nullptr;
}

// The dialogs of the process that a person could act on now.
std::vector<HWND> FindDialogs() {
    std::vector<HWND> found;
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

std::string TextOf(HWND window) {
    char text[2048] = {};
    if (window)
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

std::vector<std::string> ListBoxItems(HWND list) {
    return ItemsOf(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

std::vector<std::string> ComboBoxItems(HWND combo) {
    return ItemsOf(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string KindOf(const WindowKinds& kinds, HWND window) {
    const WindowKind* kind = FindKind(kinds, window);
    return kind ? kind->name : NoKind;
}

SeenWindow ReadWindow(const WindowKinds& kinds, HWND window) {
    SeenWindow seen;
    const WindowKind* kind = FindKind(kinds, window);
    seen.kind = kind ? kind->name : NoKind;
    seen.caption = TextOf(window);
    if (kind && kind->read)
        kind->read(window, seen);
    return seen;
}

DialogAction PressOk() {
    return [](HWND window) { Click(window, IDOK); };
}

DialogAction PressCancel() {
    return [](HWND window) { Click(window, IDCANCEL); };
}

DialogAction Sequence(std::vector<DialogAction> actions) {
    return [actions](HWND window) {
        for (const DialogAction& action : actions)
            action(window);
    };
}

DialogDriver::DialogDriver(WindowKinds kinds, std::vector<DialogStep> steps, DWORD timeoutMs)
    : m_kinds(std::move(kinds)),
      m_steps(std::move(steps)),
      m_timeout(timeoutMs),
      m_thread([this] { Run(); }) {}

DialogDriver::~DialogDriver() { Finish(); }

void DialogDriver::Finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finishing = true;
    }
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<SeenWindow> DialogDriver::Seen() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
}

std::vector<std::string> DialogDriver::Failures() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failures;
}

void DialogDriver::CloseStray(HWND window) {
    SeenWindow seen = ReadWindow(m_kinds, window);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_failures.push_back("unexpected " + seen.kind + " \"" + seen.caption + "\": " + seen.text);
    }
    Click(window, IDCANCEL);
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(50);
}

void DialogDriver::CloseEverything() {
    for (HWND window : FindDialogs()) {
        Click(window, IDCANCEL);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

HWND DialogDriver::WaitFor(const std::string& kind, DWORD timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        bool finishing = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            finishing = m_finishing;
        }
        for (HWND window : FindDialogs()) {
            if (KindOf(m_kinds, window) == kind)
                return window;
            CloseStray(window);
        }
        // The call under test has returned: no window of it can come any more.
        if (finishing) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_failures.push_back("the call returned without showing the expected " + kind);
            return reinterpret_cast<HWND>(-1);
        }
        Sleep(10);
    }
    return nullptr;
}

void DialogDriver::Run() {
    for (size_t i = 0; i < m_steps.size(); ++i) {
        HWND window = WaitFor(m_steps[i].kind, m_timeout);
        if (window == reinterpret_cast<HWND>(-1))
            break;
        if (!window) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_failures.push_back("timed out waiting for " + m_steps[i].kind + " (step " +
                                 std::to_string(i + 1) + ")");
            break;
        }
        SeenWindow seen = ReadWindow(m_kinds, window);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_seen.push_back(seen);
        }
        if (m_steps[i].action)
            m_steps[i].action(window);
        // Let the window go, or give way to the window it opens.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < settle && IsWindow(window) &&
               IsWindowVisible(window) && IsWindowEnabled(window))
            Sleep(5);
    }
    // After the script: anything that still opens was not expected. After a
    // time-out, close everything so that the call under test returns.
    bool timedOut = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        timedOut = !m_failures.empty() && m_seen.size() < m_steps.size();
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_finishing)
                break;
        }
        if (timedOut)
            CloseEverything();
        else
            for (HWND window : FindDialogs())
                CloseStray(window);
        Sleep(10);
    }
}
