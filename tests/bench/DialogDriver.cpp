/*
 * Works through a script of expected windows on a thread of its own, because the test's thread is
 * stuck inside the modal call that opens them. For each step Run has WaitFor poll the process's
 * dialogs, records what the window shows and then runs the step's action on it. What was seen,
 * what went wrong and the finishing flag are shared between the two threads under m_lock. Finish
 * belongs after the call under test has returned: it tells the thread that no further window can
 * come, then joins it.
 */
#include "DialogDriver.h"

#include "resource.h"

#include <dlgs.h>

#include <chrono>

namespace {

constexpr int MessageTextId = 0xFFFF;  // the static text of a message box
constexpr int CommandListId = IDC_COMMAND_LIST;
constexpr int FileNameComboId = cmb13;  // what Windows' dialog has
constexpr int FileNameEditId = edt1;    // what Wine's dialog has
constexpr int FileTypeComboId = cmb1;
constexpr int HelpButtonId = pshHelp;

// The window belongs to another thread, which may be busy or closing, so the wait ends after two
// seconds. A null window or a failed send gives an empty string; longer texts are cut at 2047
// characters.
std::string TextOf(HWND window) {
    char text[2048] = {};
    if (window)
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

// The caller passes the message numbers, so one loop serves list boxes and combo boxes alike. An
// error count of -1 gives an empty list.
std::vector<std::string> ListItems(HWND list, UINT countMessage, UINT lengthMessage,
                                   UINT textMessage) {
    std::vector<std::string> items;
    if (!list)
        return items;
    const LRESULT count = SendMessageA(list, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, lengthMessage, i, 0);
        // The reported length leaves out the closing null: an item of 3 characters gets 4 bytes
        // and is cut back to 3 below.
        std::string item(length > 0 ? length + 1 : 1, '\0');
        SendMessageA(list, textMessage, i, reinterpret_cast<LPARAM>(&item[0]));
        item.resize(strlen(item.c_str()));
        items.push_back(item);
    }
    return items;
}

// Null when the dialog has neither control, which IsOpenFileDialog uses as its test.
HWND FileNameField(HWND dialog) {
    HWND field = GetDlgItem(dialog, FileNameComboId);
    return field ? field : GetDlgItem(dialog, FileNameEditId);
}

struct Search {
    WindowKind kind;
    std::vector<HWND> found;
};

// Returns TRUE throughout so that the enumeration reaches every top-level window. A class name too
// long for the buffer is cut to 15 characters and cannot be mistaken for the dialog class.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // A visible dialog has had its WM_INITDIALOG; an owner under a modal box is disabled.
    if (process == GetCurrentProcessId() && strcmp(className, "#32770") == 0 &&
        IsWindowVisible(window) && IsWindowEnabled(window) &&
        (search->kind == WindowKind::Any || KindOf(window) == search->kind))
        search->found.push_back(window);
    return TRUE;
}

std::vector<HWND> FindDialogs(WindowKind kind) {
    Search search{kind, {}};
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posted, not sent: the click may open another modal window, and a send would not return until
// that one closed, leaving nobody to drive it.
void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Starting at -1 searches the whole list for the full text, without regard to case. Setting the
// selection this way sends the dialog no LBN_SELCHANGE.
bool SelectInList(HWND dialog, const std::string& item) {
    HWND list = GetDlgItem(dialog, CommandListId);
    const LRESULT index =
        SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(item.c_str()));
    if (index == LB_ERR)
        return false;
    SendMessageA(list, LB_SETCURSEL, index, 0);
    return true;
}

}  // namespace

const char* KindName(WindowKind kind) {
    switch (kind) {
    case WindowKind::MessageBox: return "message box";
    case WindowKind::CommandChoice: return "dialog 101";
    case WindowKind::OpenFile: return "open-file dialog";
    default: return "window";
    }
}

bool IsCommandChoice(HWND window) { return GetDlgItem(window, CommandListId) != nullptr; }

bool IsOpenFileDialog(HWND window) {
    return FileNameField(window) && GetDlgItem(window, FileTypeComboId);
}

bool IsMessageBox(HWND window) { return GetDlgItem(window, MessageTextId) != nullptr; }

// Any has two meanings: here a dialog that none of the tests recognises, in a step or a search
// whatever window comes.
WindowKind KindOf(HWND window) {
    if (IsCommandChoice(window))
        return WindowKind::CommandChoice;
    if (IsOpenFileDialog(window))
        return WindowKind::OpenFile;
    if (IsMessageBox(window))
        return WindowKind::MessageBox;
    return WindowKind::Any;
}

// Only the fields that belong to the window's kind are filled; the others stay empty.
SeenWindow ReadWindow(HWND window) {
    SeenWindow seen;
    seen.kind = KindOf(window);
    seen.caption = TextOf(window);
    switch (seen.kind) {
    case WindowKind::MessageBox:
        seen.text = TextOf(GetDlgItem(window, MessageTextId));
        break;
    case WindowKind::CommandChoice:
        seen.items = ListItems(GetDlgItem(window, CommandListId), LB_GETCOUNT, LB_GETTEXTLEN,
                               LB_GETTEXT);
        break;
    case WindowKind::OpenFile:
        seen.filters = ListItems(GetDlgItem(window, FileTypeComboId), CB_GETCOUNT,
                                 CB_GETLBTEXTLEN, CB_GETLBTEXT);
        seen.fileName = TextOf(FileNameField(window));
        break;
    default:
        break;
    }
    return seen;
}

DialogAction PressOk() {
    return [](HWND window) { Click(window, IDOK); };
}

DialogAction PressCancel() {
    return [](HWND window) { Click(window, IDCANCEL); };
}

DialogAction SelectOnly(const std::string& item) {
    return [item](HWND window) { SelectInList(window, item); };
}

// OK is pressed whether or not the item was found; what the list held can be read from the
// window's entry in Seen.
DialogAction SelectItem(const std::string& item) {
    return [item](HWND window) {
        SelectInList(window, item);
        Click(window, IDOK);
    };
}

// Posts the notification that a list box gives its parent on a double click. It carries no item,
// so the selection has to be made first.
DialogAction DoubleClickItem(const std::string& item) {
    return [item](HWND window) {
        SelectInList(window, item);
        HWND list = GetDlgItem(window, CommandListId);
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(CommandListId, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(list));
    };
}

DialogAction TypeFileName(const std::string& path) {
    return [path](HWND window) {
        // Sent, so the text is in the field before the posted OK is handled.
        SendMessageA(FileNameField(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        Click(window, IDOK);
    };
}

DialogAction PressHelp() {
    return [](HWND window) { Click(window, HelpButtonId); };
}

DialogAction Sequence(std::vector<DialogAction> actions) {
    return [actions](HWND window) {
        for (const DialogAction& action : actions)
            action(window);
    };
}

// The thread starts running inside this initialiser list. m_thread is declared last in the class
// so that the lock, the lists and the flag exist before Run touches them.
DialogDriver::DialogDriver(std::vector<DialogStep> steps, DWORD timeoutMs)
    : m_steps(std::move(steps)), m_timeout(timeoutMs), m_thread([this] { Run(); }) {}

// Destroying a std::thread that is still joinable ends the program, so the join must happen even
// if the test never called Finish.
DialogDriver::~DialogDriver() { Finish(); }

// The lock is let go before the join, because the thread needs it to read the flag; holding it
// would deadlock. The joinable check lets the destructor call this again after the test has.
void DialogDriver::Finish() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finishing = true;
    }
    if (m_thread.joinable())
        m_thread.join();
}

// Returns a copy made under the lock, so it may be called while the thread is still adding
// windows.
std::vector<SeenWindow> DialogDriver::Seen() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
}

std::vector<std::string> DialogDriver::Failures() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_failures;
}

void DialogDriver::CloseStray(HWND window, WindowKind kind) {
    // Read before the lock is taken, since it waits for messages to the window's thread.
    SeenWindow seen = ReadWindow(window);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_failures.push_back(std::string("unexpected ") + KindName(seen.kind) + " \"" +
                             seen.caption + "\": " + seen.text);
        (void)kind;
    }
    Click(window, IDCANCEL);
    // Follows the Cancel click for windows that do not react to one. The pause after it gives the
    // window time to go, so that the next scan does not report it twice.
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(50);
}

// Records nothing: it runs only after a failure has been noted.
void DialogDriver::CloseEverything() {
    for (HWND window : FindDialogs(WindowKind::Any)) {
        Click(window, IDCANCEL);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

// Gives the window, null when the time is up, or -1 when the call returned without showing it.
// Other dialogs met on the way are closed as strays and do not extend the deadline.
HWND DialogDriver::WaitFor(WindowKind kind, DWORD timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        bool finishing = false;
        {
            // The flag is read before the scan, so one full scan still follows the call's return
            // before the step is given up.
            std::lock_guard<std::mutex> hold(m_lock);
            finishing = m_finishing;
        }
        for (HWND window : FindDialogs(WindowKind::Any)) {
            const WindowKind found = KindOf(window);
            if (kind == WindowKind::Any || found == kind)
                return window;
            CloseStray(window, found);
        }
        // The call under test has returned: no window of it can come any more.
        if (finishing) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_failures.push_back(std::string("the call returned without showing the expected ") +
                                 KindName(kind));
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
            m_failures.push_back(std::string("timed out waiting for ") +
                                 KindName(m_steps[i].kind) + " (step " + std::to_string(i + 1) +
                                 ")");
            break;
        }
        // Read and recorded before the action, which may close the window.
        SeenWindow seen = ReadWindow(window);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_seen.push_back(seen);
        }
        if (m_steps[i].action)
            m_steps[i].action(window);
        // Let the window go, or give way to the window it opens.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        // An action that leaves the window open, such as SelectOnly, waits out the full second;
        // the next step can then find the same window again.
        while (std::chrono::steady_clock::now() < settle && IsWindow(window) &&
               IsWindowVisible(window) && IsWindowEnabled(window))
            Sleep(5);
    }
    // After the script: anything that still opens was not expected. After a
    // time-out, close everything so that the call under test returns.
    bool timedOut = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // True for any failure that left steps undone, not just a time-out: one window seen of two
        // steps gives 1 < 2. A stray window in a script that ran to its end does not count.
        timedOut = !m_failures.empty() && m_seen.size() < m_steps.size();
    }
    // Goes on until Finish is called, since the call under test may still open windows after the
    // last step.
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_finishing)
                break;
        }
        if (timedOut)
            CloseEverything();
        else
            for (HWND window : FindDialogs(WindowKind::Any))
                CloseStray(window, KindOf(window));
        Sleep(10);
    }
}
