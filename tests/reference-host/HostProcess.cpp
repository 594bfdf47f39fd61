/*
 * Starts the host as a child process, finds its windows by process id and questions its controls
 * with window messages. The constructor launches the program and polls for the main window, whose
 * handle the control lookups then start from. Where a message answers through a pointer, the
 * method lends a block in the host's process, sends the block's address there and copies the
 * answer back. Waits poll against the tick count, so they block the calling thread until they
 * succeed or give up.
 */
#include "HostProcess.h"

#include "HostCommands.h"
#include "TestPaths.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

using namespace quenzel::handles;

namespace {

// Memory lent in another process, for messages whose answers are written
// through a pointer, which Windows does not carry across processes.
class RemoteMemory {
public:
    // The process handle is borrowed and must outlive this object, because the destructor frees
    // through it. A failed allocation leaves a null address, which Write and Read answer with
    // false.
    RemoteMemory(HANDLE process, size_t size)
        : m_process(process),
          m_address(
              VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
          m_size(size) {}
    ~RemoteMemory() {
        if (m_address)
            VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    char* Address(size_t offset = 0) const { return static_cast<char*>(m_address) + offset; }
    bool Write(size_t offset, const void* data, size_t size) const {
        return m_address && offset + size <= m_size &&
               WriteProcessMemory(m_process, Address(offset), data, size, nullptr);
    }
    bool Read(size_t offset, void* data, size_t size) const {
        return m_address && offset + size <= m_size &&
               ReadProcessMemory(m_process, Address(offset), data, size, nullptr);
    }
    // The local buffer is zeroed and one byte longer than what is read, so the text ends even if
    // the host wrote no terminator. The result stops at the first zero byte.
    std::string Text(size_t offset, size_t size) const {
        std::vector<char> text(size + 1, 0);
        if (!Read(offset, text.data(), size))
            return "(unreadable)";
        return text.data();
    }

private:
    HANDLE m_process;
    void* m_address;
    size_t m_size;
};

constexpr size_t TextSize = 1024;

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Carried through EnumWindows as its LPARAM. The pointer to accept stays valid because the
// enumeration finishes before WaitForWindow goes on.
struct Search {
    DWORD process;
    const std::function<bool(HWND)>* accept;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The process id is compared first, so accept sees only visible windows of the host. Returning
    // FALSE ends the enumeration at the first match.
    if (process == search->process && IsWindowVisible(window) && (*search->accept)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::string Quoted(const std::string& argument) { return "\"" + argument + "\""; }

}  // namespace

std::string HostFolder() { return ProgramFolder() + "..\\host\\"; }

HostProcess::HostProcess(const std::vector<std::string>& arguments, DWORD timeoutMs) {
    const std::string program = HostFolder() + "quenzel-host.exe";
    std::string line = Quoted(program);
    for (const std::string& argument : arguments)
        line += " " + Quoted(argument);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // CreateProcessA takes the command line as a non-const pointer, so it gets a zero-terminated
    // copy.
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    if (!CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        HostFolder().c_str(), &startup, &started))
        return;
    m_process.reset(started.hProcess);
    KernelHandle thread(started.hThread);
    // Must be set before WaitForWindow, which matches windows against this id.
    m_id = started.dwProcessId;
    m_main =
        WaitForWindow([](HWND window) { return ClassOf(window) == HOST_WINDOW_CLASS; }, timeoutMs);
}

HostProcess::~HostProcess() {
    // Close also answers STILL_ACTIVE when there is no process, hence the test of m_process first.
    // After a successful Close the handle is empty and nothing more happens here.
    if (m_process && Close() == STILL_ACTIVE)
        TerminateProcess(m_process.get(), 1);
}

DWORD HostProcess::Close(DWORD timeoutMs) {
    if (!m_process)
        return STILL_ACTIVE;
    // Posted, not sent: a host that no longer handles messages would otherwise block the test
    // here, beyond the reach of timeoutMs.
    if (m_main && IsWindow(m_main))
        PostMessageA(m_main, WM_CLOSE, 0, 0);
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(m_process.get(), timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_process.get(), &code);
    // The handle is kept while the host still runs, since the destructor needs it to terminate the
    // process. Once it is released, a further Close returns STILL_ACTIVE, so the first code is the
    // one to keep.
    if (code != STILL_ACTIVE)
        m_process.reset();
    return code;
}

HWND HostProcess::WaitForWindow(const std::function<bool(HWND)>& accept, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    do {
        Search search{m_id, &accept, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        // A host that has ended will show no more windows, so the wait need not run to its
        // timeout.
        if (m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_OBJECT_0)
            return nullptr;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

HWND HostProcess::WaitForDialogWith(int controlId, DWORD timeoutMs) const {
    return WaitForWindow(
        [controlId](HWND window) {
            return ClassOf(window) == "#32770" && GetDlgItem(window, controlId) != nullptr;
        },
        timeoutMs);
}

HWND HostProcess::Toolbar() const { return GetDlgItem(m_main, IDC_TOOLBAR); }
HWND HostProcess::StatusBar() const { return GetDlgItem(m_main, IDC_STATUS); }

HWND HostProcess::WaitForNewToolbar(HWND previous, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    do {
        // Looked up afresh on each round. Null, as when the old toolbar is gone and the new one
        // not yet made, counts as still waiting.
        HWND toolbar = Toolbar();
        if (toolbar && toolbar != previous)
            return toolbar;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

int HostProcess::ButtonCount() const {
    return static_cast<int>(SendMessageA(Toolbar(), TB_BUTTONCOUNT, 0, 0));
}

SIZE HostProcess::ButtonSize() const {
    // Width and height come packed in one value: 0x00180017 means 23 wide and 24 high.
    const DWORD size = static_cast<DWORD>(SendMessageA(Toolbar(), TB_GETBUTTONSIZE, 0, 0));
    return {LOWORD(size), HIWORD(size)};
}

RECT HostProcess::ButtonRect(int index) const {
    // In the toolbar's client coordinates; stays all zero if the message fails.
    RECT rect = {};
    RemoteMemory memory(m_process.get(), sizeof rect);
    if (SendMessageA(Toolbar(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(memory.Address())))
        memory.Read(0, &rect, sizeof rect);
    return rect;
}

RECT HostProcess::ButtonOnScreen(int index) const {
    RECT rect = ButtonRect(index);
    // A RECT is treated as two POINTs, hence the 2; the null target window means screen
    // coordinates.
    MapWindowPoints(Toolbar(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND HostProcess::Tooltips() const {
    return reinterpret_cast<HWND>(SendMessageA(Toolbar(), TB_GETTOOLTIPS, 0, 0));
}

std::string HostProcess::Tooltip(int commandId) const {
    HWND tips = reinterpret_cast<HWND>(SendMessageA(Toolbar(), TB_GETTOOLTIPS, 0, 0));
    if (!tips)
        return "(no tooltip window)";
    RemoteMemory memory(m_process.get(), sizeof(TOOLINFOA) + TextSize);
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = Toolbar();
    tool.uId = static_cast<UINT_PTR>(commandId);
    // The block holds the TOOLINFOA first and the text behind it. This must be the address in the
    // host's process, because the tooltip control writes there.
    tool.lpszText = memory.Address(sizeof tool);
    const char nothing = 0;
    memory.Write(sizeof tool, &nothing, 1);
    memory.Write(0, &tool, sizeof tool);
    SendMessageA(tips, TTM_GETTEXTA, TextSize, reinterpret_cast<LPARAM>(memory.Address()));
    return memory.Text(sizeof tool, TextSize - 1);
}

std::string HostProcess::StatusText() const {
    RemoteMemory memory(m_process.get(), TextSize);
    const LRESULT length = SendMessageA(StatusBar(), SB_GETTEXTLENGTHA, 0, 0);
    // SB_GETTEXTA is told no buffer size, so the length is checked beforehand. At most 1023
    // characters pass, which with the terminator fill the 1024 bytes.
    if (LOWORD(length) >= TextSize)
        return "(too long)";
    SendMessageA(StatusBar(), SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(memory.Address()));
    return memory.Text(0, LOWORD(length));
}

std::vector<int> HostProcess::StatusParts() const {
    constexpr int Most = 256;
    RemoteMemory memory(m_process.get(), Most * sizeof(int));
    const int count = static_cast<int>(
        SendMessageA(StatusBar(), SB_GETPARTS, Most, reinterpret_cast<LPARAM>(memory.Address())));
    // A count of zero or above 256 gives an empty list.
    std::vector<int> parts(count > 0 && count <= Most ? count : 0);
    if (!parts.empty())
        memory.Read(0, parts.data(), parts.size() * sizeof(int));
    return parts;
}

RECT HostProcess::StatusPartRect(int part) const {
    RECT rect = {};
    RemoteMemory memory(m_process.get(), sizeof rect);
    if (SendMessageA(StatusBar(), SB_GETRECT, part, reinterpret_cast<LPARAM>(memory.Address())))
        memory.Read(0, &rect, sizeof rect);
    return rect;
}

void HostProcess::MoveMouseAway() {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

void HostProcess::SelectListRow(HWND list, int row) const {
    RemoteMemory memory(m_process.get(), sizeof(LVITEMA));
    LVITEMA item = {};
    // The mask names the bits to change; the row's other state bits keep their values.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    memory.Write(0, &item, sizeof item);
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(memory.Address()));
}

HWND HostProcess::Focused() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // GetFocus answers only for the calling thread's own input queue, so the host's thread is
    // asked through this function.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_main, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

std::string HostProcess::Hover(int index, DWORD timeoutMs) const {
    // Read before the pointer moves, or the new text could be taken for the old one.
    const std::string before = StatusText();
    const RECT item = ButtonRect(index);
    const RECT onScreen = ButtonOnScreen(index);
    SetCursorPos((onScreen.left + onScreen.right) / 2, (onScreen.top + onScreen.bottom) / 2);
    // The cursor is set in screen coordinates, while WM_MOUSEMOVE carries client ones, hence the
    // two rectangles. A button from 23 to 46 is hit at 34.
    PostMessageA(Toolbar(), WM_MOUSEMOVE, 0,
                 MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    const DWORD start = GetTickCount();
    std::string now = before;
    while (now == before && GetTickCount() - start < timeoutMs) {
        Sleep(20);
        now = StatusText();
    }
    // After a timeout this is still the earlier text.
    return now;
}

std::string HostProcess::ListViewText(HWND list, int row, int column) const {
    RemoteMemory memory(m_process.get(), sizeof(LVITEMA) + TextSize);
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = memory.Address(sizeof item);
    item.cchTextMax = static_cast<int>(TextSize);
    memory.Write(0, &item, sizeof item);
    const LRESULT length =
        SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(memory.Address()));
    return memory.Text(sizeof item, static_cast<size_t>(length));
}

std::string MessageBoxText(HWND box) {
    char text[1024] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}
