// RegisteredExecutable through the built DLL, on real servers from
// bin\fixtures\selfreg: which files are registered, how, and what comes back.
// The servers note a registration in HKCR\QuenzelTest<bits>.SelfReg.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "Handles.h"
#include "HostLibrary.h"
#include "ImportPatch.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"

#include <tlhelp32.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

const char* const NoteKey = "QuenzelTest" TEST_BITS ".SelfReg";

std::string FixturePath(const std::string& name) {
    return ProgramFolder() + "fixtures\\selfreg\\" + name;
}

// A value the server wrote, or "" when it wrote none.
std::string Noted(const char* name) {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, NoteKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return "";
    char text[1024] = {};
    // One byte is held back because REG_SZ data may be stored without a terminator. At most 1023
    // bytes are filled, so the last zero of text ends the string in any case.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    // A value of another type, or one too long for the buffer, reads as "" just like a missing
    // one.
    return result == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : std::string();
}

// Only the backslash counts as a separator. A path without one is returned whole, so "macro.Exe"
// stays "macro.Exe".
std::string BaseName(const char* path) {
    const char* slash = strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// Every running process that this test program started from a file of that
// name; only its own, since a run of the other pointer size beside it starts
// the same fixtures. The test ends what it started, so nothing outlives the
// test program.
std::vector<DWORD> ProcessesNamed(const std::string& exeName) {
    std::vector<DWORD> found;
    const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (taken == INVALID_HANDLE_VALUE)
        return found;
    const KernelHandle snapshot(taken);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more;
         more = Process32Next(snapshot.get(), &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            _stricmp(BaseName(entry.szExeFile).c_str(), exeName.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
    return found;
}

// Waits up to waitMs for each such process to end by itself, then ends it.
void EndProcessesNamed(const std::string& exeName, DWORD waitMs) {
    // The list is taken once, before the first wait, so a process started during the loop is not
    // ended.
    for (DWORD id : ProcessesNamed(exeName)) {
        // SYNCHRONIZE is needed for the waits and PROCESS_TERMINATE for the forced end. The open
        // can fail because the process has ended since the snapshot, and such an entry is skipped.
        const KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (!process)
            continue;
        // With waitMs of 0 this is just a look at the state, so a process still running is ended
        // at once.
        if (WaitForSingleObject(process.get(), waitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            // TerminateProcess returns before the process is fully gone. Waiting here lets its
            // executable file be released before a test folder is deleted.
            WaitForSingleObject(process.get(), 5000);
        }
    }
}

// What the library hands CreateProcessA, and the handles it closes.
struct StartRecord {
    bool called = false;
    bool refuse = false;  // answer FALSE without starting anything
    std::string application;
    std::string commandLine;
    bool commandLineWritable = false;
    bool noSecurity = false;
    // This and the flags below start at values the tests do not expect, so a field the hook did
    // not fill cannot pass for a correct one.
    BOOL inherit = TRUE;
    DWORD flags = 0xFFFFFFFF;
    bool ownEnvironmentAndFolder = false;
    // Kept as raw bytes so that a test can check the whole structure, padding included.
    unsigned char startup[sizeof(STARTUPINFOA)] = {};
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    // Holds the handles in the order they were closed, so a test can check the order as well as
    // the set.
    std::vector<HANDLE> closed;
};
// The hooks must have the exact Windows signatures and so have no parameter for a context. They
// reach the record and the real functions through these globals, which allows one StartWatch at a
// time.
StartRecord* g_start = nullptr;
decltype(&CreateProcessA) g_createProcess = nullptr;
decltype(&CloseHandle) g_closeHandle = nullptr;

// Looks up the protection of the page that holds the address. A string constant in a read-only
// page gives false, a stack or heap buffer true. Only the first page of a longer buffer is
// examined.
bool Writable(const void* address) {
    MEMORY_BASIC_INFORMATION region = {};
    if (!VirtualQuery(address, &region, sizeof region))
        return false;
    return (region.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                              PAGE_EXECUTE_WRITECOPY)) != 0;
}

// Notes the arguments before anything is started, then either refuses or forwards the call
// unchanged. A null string is noted as "(null)", which keeps it apart from an empty one.
BOOL WINAPI RecordingCreateProcessA(LPCSTR application, LPSTR commandLine,
                                    LPSECURITY_ATTRIBUTES processSecurity,
                                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inherit, DWORD flags,
                                    LPVOID environment, LPCSTR folder, LPSTARTUPINFOA startup,
                                    LPPROCESS_INFORMATION started) {
    StartRecord& record = *g_start;
    record.called = true;
    record.application = application ? application : "(null)";
    record.commandLine = commandLine ? commandLine : "(null)";
    record.commandLineWritable = commandLine && Writable(commandLine);
    record.noSecurity = !processSecurity && !threadSecurity;
    record.inherit = inherit;
    record.flags = flags;
    record.ownEnvironmentAndFolder = !environment && !folder;
    if (startup)
        memcpy(record.startup, startup, sizeof record.startup);
    if (record.refuse) {
        // A refusal looks like a real failure to the library: FALSE with a last error set, and the
        // process information left untouched.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const BOOL result = g_createProcess(application, commandLine, processSecurity, threadSecurity,
                                        inherit, flags, environment, folder, startup, started);
    // The handles are valid only after a successful start. After a failure the record keeps its
    // null handles.
    if (result) {
        record.process = started->hProcess;
        record.thread = started->hThread;
    }
    return result;
}

// Notes each handle the library closes through its import, not just those of the started process,
// so an unrelated or repeated close shows up in the list too.
BOOL WINAPI RecordingCloseHandle(HANDLE handle) {
    g_start->closed.push_back(handle);
    return g_closeHandle(handle);
}

// Records the library's process start and handle closing while it lives.
class StartWatch {
public:
    // The patches are set up before the body fills the globals that the hooks read, so the library
    // must not start a process or close a handle during construction. The record is borrowed and
    // must outlive the watch.
    StartWatch(HMODULE library, StartRecord& record)
        : m_create(library, nullptr, "CreateProcessA",
                   reinterpret_cast<const void*>(&RecordingCreateProcessA)),
          m_close(library, nullptr, "CloseHandle",
                  reinterpret_cast<const void*>(&RecordingCloseHandle)) {
        g_createProcess = m_create.Original<decltype(&CreateProcessA)>();
        g_closeHandle = m_close.Original<decltype(&CloseHandle)>();
        g_start = &record;
    }
    // This body runs before the two patches are destroyed, so no call into the library may still
    // be running when a watch ends.
    ~StartWatch() { g_start = nullptr; }
    bool Installed() const { return m_create.Installed() && m_close.Installed(); }

private:
    ImportPatch m_create;
    ImportPatch m_close;
};

// The starting values match no result expected in these tests, so an output the export leaves
// unwritten fails the comparison.
struct Outcome {
    HRESULT hr = E_NOTIMPL;
    int registered = -1;
    int pending = -1;
};

class RegisteredExecutableExport : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // library and its export without checking them again.
        ASSERT_TRUE(m_library);
        ASSERT_NE(m_library.RegisteredExecutable, nullptr);
        // A note left by a run that crashed would pass for one of this run.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, NoteKey);
        // Neither delete is checked, because on an ordinary run there is no key left to remove.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, NoteKey);
        m_registry.CreateKey(HKEY_CLASSES_ROOT, NoteKey);
    }

    // Calls the export with outputs that start dirty, and checks that every
    // module it loaded, key it opened and heap block it took is released.
    Outcome Call(const std::string& path) {
        Outcome outcome;
        // Converted before the balance starts, so that the test's own string is made outside the
        // measured span.
        const std::wstring name = Wide(path);
        Balance balance(m_library.module);
        outcome.hr =
            m_library.RegisteredExecutable(name.c_str(), &outcome.registered, &outcome.pending);
        EXPECT_TRUE(balance.Balanced(true)) << path << ": " << balance.Report();
        // The checks here are EXPECTs because ASSERT needs a function returning void. The caller
        // gets the outcome even when a release check has failed.
        EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << path << " is still loaded";
        return outcome;
    }

    // Forgets what the previous case's server noted.
    void ClearNotes() {
        RegistryKey key;
        // Needed between the cases of one test, which share the key: without it, an earlier
        // server's note would satisfy a case whose server never ran. A missing key or value means
        // there is nothing to forget.
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, NoteKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
            return;
        RegDeleteValueA(key.get(), "Registered");
        RegDeleteValueA(key.get(), "CommandLine");
    }

    // Members are destroyed in reverse order, so the folder goes while the library is still
    // loaded. A server copied into the folder must therefore be unloaded or ended by then.
    HostLibrary m_library;
    TestRegistry m_registry;
    TempFolder m_folder;
};

}  // namespace

TEST_F(RegisteredExecutableExport, LibraryServers) {
    // The folder itself has a .dll ending, so a search for the last dot in the whole path
    // "servers.dll\macro" would wrongly find an extension. It has to exist before the loop copies
    // a file into it.
    ASSERT_TRUE(CreateDirectoryA((m_folder / "servers.dll").c_str(), nullptr));
    // The name is 9 + 300 = 309 characters long, more than the 255 a file name may have, so no
    // such file can be made and the case has no fixture.
    const std::string longExtension = m_folder / ("macro.dll" + std::string(300, 'x'));
    // The two results are read together. S_OK with 0 means the file is not a self-registering
    // server. A failure with 1 means it was taken for one but its registration did not succeed.
    struct Case {
        const char* label;
        const char* fixture;  // in bin\fixtures\selfreg; null: no file
        std::string copyAs;   // empty: the fixture where it was built
        HRESULT hr;
        int registered;
        bool runs;  // the registration entry wrote its note
    } cases[] = {
        {"DLL that registers", "selfreg-registers.dll", "", S_OK, 1, true},
        {"upper-case .OCX is a DLL server", "selfreg-registers.dll", m_folder / "MACRO.OCX", S_OK,
         1, true},
        {"lower-case .ocx", "selfreg-registers.dll", m_folder / "lower.ocx", S_OK, 1, true},
        {"mixed-case .Dll", "selfreg-registers.dll", m_folder / "Mixed.Dll", S_OK, 1, true},
        {"other extension", "selfreg-registers.dll", m_folder / "macro.txt", S_OK, 0, false},
        {"no extension", "selfreg-registers.dll", m_folder / "macro", S_OK, 0, false},
        {"dot in the folder only", "selfreg-registers.dll", m_folder / "servers.dll\\macro", S_OK,
         0, false},
        {"extension that only starts with .dll", nullptr, longExtension, S_OK, 0, false},
        {"file that does not exist", nullptr, m_folder / "missing.dll", S_OK, 0, false},
        {"no version information", "selfreg-no-version.dll", "", S_OK, 0, false},
        {"no translation entry", "selfreg-no-translation.dll", "", S_OK, 0, false},
        {"two translation pairs", "selfreg-two-languages.dll", "", S_OK, 0, false},
        {"no OLESelfRegister value", "selfreg-undeclared.dll", "", S_OK, 0, false},
        {"string table named code page first", "selfreg-swapped-block.dll", "", S_OK, 0, false},
        {"pair 0407 04E4 finds block 040704E4", "selfreg-german-ansi.dll", "", S_OK, 1, true},
        {"DLL that cannot be loaded", "selfreg-refuses.dll", "", E_FAIL, 1, false},
        // 64-bit in the 32-bit build, 32-bit in the 64-bit one: never loaded.
        {"DLL of the other pointer size", "selfreg-other-size.dll", "", E_FAIL, 1, false},
        {"no DllRegisterServer", "selfreg-no-entry.dll", "", S_OK, 0, false},
        {"DllRegisterServer fails", "selfreg-fails.dll", "", static_cast<HRESULT>(0x80040201), 1,
         true},
    };
    for (const Case& c : cases) {
        std::string path = c.copyAs;
        // A fixture without copyAs is used where it was built, and one with copyAs is copied
        // first. With no fixture, the path goes to the export although no file was made for it.
        if (c.fixture && path.empty()) {
            path = FixturePath(c.fixture);
        } else if (c.fixture) {
            ASSERT_TRUE(CopyInto(FixturePath(c.fixture), path)) << c.label;
        }
        ClearNotes();
        const Outcome outcome = Call(path);
        // The fixture whose entry point fails expects 0x80040201, while DLLs that cannot be loaded
        // expect E_FAIL, so the two kinds of failure stay distinct.
        EXPECT_EQ(outcome.hr, c.hr) << c.label;
        EXPECT_EQ(outcome.registered, c.registered) << c.label;
        EXPECT_EQ(outcome.pending, 0) << c.label;
        // Comparing the note with the full path shows that this very copy ran. The server that
        // fails has runs set too, since it writes its note before failing.
        if (c.runs)
            EXPECT_EQ(Noted("Registered"), path) << c.label;
        else
            EXPECT_EQ(Noted("Registered"), "") << c.label;
    }
}

// The library lets go of its own load of a server without a registration
// entry, and of nothing more: a load the host holds stays as it was.
TEST_F(RegisteredExecutableExport, LibraryWithoutEntryTheHostHoldsStaysLoaded) {
    const std::string path = FixturePath("selfreg-no-entry.dll");
    ModuleHandle held(LoadLibraryA(path.c_str()));
    ASSERT_TRUE(held);
    Outcome outcome;
    {
        Balance balance(m_library.module);
        outcome.hr = m_library.RegisteredExecutable(Wide(path).c_str(), &outcome.registered,
                                                    &outcome.pending);
        EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
    }
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.registered, 0);
    EXPECT_EQ(outcome.pending, 0);
    EXPECT_EQ(GetModuleHandleA(path.c_str()), held.get()) << "the host's load was let go";
    // One FreeLibrary of the host's now ends the module: the library kept no load.
    EXPECT_TRUE(FreeLibrary(held.release()));
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "the library still holds it";
}

TEST_F(RegisteredExecutableExport, ServerExceptionsGiveUnexpected) {
    struct Case {
        const char* label;
        const char* fixture;
    } cases[] = {
        {"C++ exception out of DllRegisterServer", "selfreg-throws.dll"},
        {"access violation in DllRegisterServer", "selfreg-faults.dll"},
    };
    for (const Case& c : cases) {
        // Call also checks that the module is unloaded and the resources are balanced, so the
        // library has to clean up after an exception as it does after a normal return.
        const Outcome outcome = Call(FixturePath(c.fixture));
        EXPECT_EQ(outcome.hr, E_UNEXPECTED) << c.label;
        EXPECT_EQ(outcome.registered, 1) << c.label;
        EXPECT_EQ(outcome.pending, 0) << c.label;

        // The host goes on: the next registration works as ever.
        ClearNotes();
        const std::string next = FixturePath("selfreg-registers.dll");
        const Outcome after = Call(next);
        EXPECT_EQ(after.hr, S_OK) << c.label;
        EXPECT_EQ(after.registered, 1) << c.label;
        EXPECT_EQ(Noted("Registered"), next) << c.label;
    }
}

TEST_F(RegisteredExecutableExport, ExecutableStartedWithRegServerOnly) {
    const std::string path = FixturePath("selfreg-program.exe");
    // Declared outside the block so that it outlives the watch and can be examined once the
    // patches are gone.
    StartRecord record;
    Outcome outcome;
    {
        StartWatch watch(m_library.module, record);
        ASSERT_TRUE(watch.Installed());
        outcome = Call(path);
    }
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.registered, 1);
    EXPECT_EQ(outcome.pending, 0);
    // This can be read without waiting: pending is 0, so the program ended before the export
    // returned.
    EXPECT_EQ(Noted("Registered"), path);
    EXPECT_EQ(Noted("CommandLine"), "/RegServer");

    ASSERT_TRUE(record.called);
    EXPECT_EQ(record.application, path);
    // The program's path is passed separately as the application name, so the command line holds
    // the switch alone, without a program name in front.
    EXPECT_EQ(record.commandLine, "/RegServer");
    EXPECT_TRUE(record.commandLineWritable);
    EXPECT_TRUE(record.noSecurity);
    EXPECT_EQ(record.inherit, FALSE);
    EXPECT_EQ(record.flags, 0u);
    EXPECT_TRUE(record.ownEnvironmentAndFolder);
    DWORD size = 0;
    // The structure's size is its first member, so the first four bytes of the record hold it.
    memcpy(&size, record.startup, sizeof size);
    // The start-up record of a process of the library's own kind.
    EXPECT_EQ(size, sizeof(void*) == 8 ? 104u : 68u);
    // Everything after the size must be zero. In the 64-bit build this includes the padding in
    // bytes 4 to 7, so the library has to clear the whole structure and not just its members.
    for (size_t i = sizeof size; i < sizeof record.startup; ++i)
        EXPECT_EQ(record.startup[i], 0) << "start-up record byte " << i;
    // The comparison is exact: thread first, then process, each closed once, and no other handle
    // closed through this import during the call.
    const std::vector<HANDLE> threadThenProcess = {record.thread, record.process};
    EXPECT_EQ(record.closed, threadThenProcess);
}

TEST_F(RegisteredExecutableExport, ExecutableServers) {
    struct Case {
        const char* label;
        const char* fixture;
        std::string copyAs;
        HRESULT hr;
        int registered;
        bool runs;
    } cases[] = {
        {"mixed-case .Exe is an executable server", "selfreg-program.exe", m_folder / "macro.Exe",
         S_OK, 1, true},
        {"upper-case .EXE", "selfreg-program.exe", m_folder / "UPPER.EXE", S_OK, 1, true},
        {"executable without OLESelfRegister is not started", "selfreg-undeclared.dll",
         m_folder / "undeclared.exe", S_OK, 0, false},
        {"executable that cannot be started", "selfreg-registers.dll", m_folder / "library.exe",
         E_FAIL, 1, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CopyInto(FixturePath(c.fixture), c.copyAs)) << c.label;
        ClearNotes();
        const Outcome outcome = Call(c.copyAs);
        EXPECT_EQ(outcome.hr, c.hr) << c.label;
        EXPECT_EQ(outcome.registered, c.registered) << c.label;
        EXPECT_EQ(outcome.pending, 0) << c.label;
        if (c.runs) {
            EXPECT_EQ(Noted("Registered"), c.copyAs) << c.label;
            EXPECT_EQ(Noted("CommandLine"), "/RegServer") << c.label;
        } else {
            EXPECT_EQ(Noted("Registered"), "") << c.label;
        }
        // The folder goes with the test: nothing may still run from it.
        EndProcessesNamed(BaseName(c.copyAs.c_str()), 5000);
    }
}

TEST_F(RegisteredExecutableExport, RefusedStartGivesFail) {
    StartRecord record;
    // The hook answers FALSE, so no process exists and there is nothing to clean up afterwards.
    record.refuse = true;
    Outcome outcome;
    {
        StartWatch watch(m_library.module, record);
        ASSERT_TRUE(watch.Installed());
        outcome = Call(FixturePath("selfreg-program.exe"));
    }
    EXPECT_TRUE(record.called);
    EXPECT_EQ(outcome.hr, E_FAIL);
    EXPECT_EQ(outcome.registered, 1);
    EXPECT_EQ(outcome.pending, 0);
    // With no process started there are no handles to close, so even one CloseHandle call would be
    // an error.
    EXPECT_TRUE(record.closed.empty());
}

TEST_F(RegisteredExecutableExport, FailedWaitGivesFailAndClosesHandles) {
    StartRecord record;
    Outcome outcome;
    {
        StartWatch watch(m_library.module, record);
        // Only the library's wait is made to fail. The process really starts, which is why its
        // handles are expected in the record and why it may still be running after the call.
        ReturnFault wait(m_library.module, "WaitForSingleObject", 2, WAIT_FAILED);
        outcome = Call(FixturePath("selfreg-program.exe"));
        EXPECT_EQ(wait.Hits(), 1);
    }
    EXPECT_EQ(outcome.hr, E_FAIL);
    EXPECT_EQ(outcome.registered, 1);
    EXPECT_EQ(outcome.pending, 0);
    const std::vector<HANDLE> threadThenProcess = {record.thread, record.process};
    EXPECT_EQ(record.closed, threadThenProcess);
    // Its note is written after the call; let it finish before the key goes.
    EndProcessesNamed("selfreg-program.exe", 10000);
}

TEST_F(RegisteredExecutableExport, LingeringExecutableIsPendingAfterTenSeconds) {
    const std::string exeName = "selfreg-lingering.exe";
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Call(FixturePath(exeName));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.registered, 1);
    EXPECT_EQ(outcome.pending, 1);
    EXPECT_GE(waited, 9500);
    EXPECT_LT(waited, 20000);
    // The library leaves it running; the test ends it.
    EXPECT_EQ(ProcessesNamed(exeName).size(), 1u);
    EndProcessesNamed(exeName, 0);
    EXPECT_TRUE(ProcessesNamed(exeName).empty());
}

TEST_F(RegisteredExecutableExport, UnreadableVersionInformationGivesFail) {
    Outcome outcome;
    {
        ReturnFault read(m_library.module, "GetFileVersionInfoA", 4, FALSE);
        outcome = Call(FixturePath("selfreg-registers.dll"));
        EXPECT_EQ(read.Hits(), 1);
    }
    EXPECT_EQ(outcome.hr, E_FAIL);
    // The declaration could not be read, so the file does not count as a server. This differs from
    // a file without version information, which gives S_OK.
    EXPECT_EQ(outcome.registered, 0);
    EXPECT_EQ(outcome.pending, 0);
    EXPECT_EQ(Noted("Registered"), "");
}

TEST_F(RegisteredExecutableExport, OutOfMemoryGivesEOutOfMemory) {
    const std::string path = FixturePath("selfreg-registers.dll");
    int refusedCases = 0;
    // Each round starts refusing one allocation later. If the call makes three, rounds 1 to 3 are
    // refused and round 4 refuses none and leaves the loop before being counted, so refusedCases
    // is 3. The limit of 20 keeps the loop finite.
    for (int failFrom = 1; failFrom <= 20; ++failFrom) {
        ClearNotes();
        Outcome outcome;
        {
            AllocationFault fault(m_library.module, failFrom);
            outcome = Call(path);
            if (fault.Refused() == 0)
                break;  // every allocation of the call has been refused once
        }
        ++refusedCases;
        EXPECT_EQ(outcome.hr, E_OUTOFMEMORY) << failFrom;
        EXPECT_EQ(outcome.registered, 0) << failFrom;
        EXPECT_EQ(outcome.pending, 0) << failFrom;
        EXPECT_EQ(Noted("Registered"), "") << failFrom;
    }
    // The file name's ANSI form and the version buffer at least.
    EXPECT_GE(refusedCases, 2);
}

// Calls the export directly, because Call always passes both outputs. The output that is given
// must still be set to 0, and starting at -1 shows that it was written.
TEST_F(RegisteredExecutableExport, NullOutputsGivePointerError) {
    const std::wstring path = Wide(FixturePath("selfreg-registers.dll"));
    int registered = -1;
    int pending = -1;
    EXPECT_EQ(m_library.RegisteredExecutable(path.c_str(), nullptr, &pending), E_POINTER);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(m_library.RegisteredExecutable(path.c_str(), &registered, nullptr), E_POINTER);
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(m_library.RegisteredExecutable(path.c_str(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(Noted("Registered"), "");
}

TEST_F(RegisteredExecutableExport, NullFileNameIsNoServer) {
    Outcome outcome;
    // Also called directly, since Call builds the name from a string and cannot pass null.
    outcome.hr = m_library.RegisteredExecutable(nullptr, &outcome.registered, &outcome.pending);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.registered, 0);
    EXPECT_EQ(outcome.pending, 0);
}

namespace {

// Points every resource data entry of a PE file outside its image.
bool BreakResourceDirectory(const std::string& path) {
    // Share mode 0 asks for sole access, so this fails while anything else has the file open. The
    // handle is closed on return, before the library has to read the copy.
    const HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const KernelHandle owner(opened);
    const HANDLE file = owner.get();
    const DWORD size = GetFileSize(file, nullptr);
    std::vector<BYTE> image(size);
    DWORD done = 0;
    bool broken = false;
    if (ReadFile(file, image.data(), size, &done, nullptr) && done == size) {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
        // IMAGE_NT_HEADERS has the layout of this build's pointer size, so the file must be of the
        // same size. The data directories start 96 bytes into the 32-bit optional header but 112
        // into the 64-bit one.
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
        const DWORD rva =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
        const auto* section = IMAGE_FIRST_SECTION(nt);
        // The image is in file layout, not mapped, so the resource address must be turned into a
        // file offset. With a section at address 0x4000 and file offset 0x2400, address 0x4010
        // gives 0x2410. If no section matches, base stays 0 and the walk below is skipped.
        DWORD base = 0;
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
            if (rva >= section->VirtualAddress &&
                rva < section->VirtualAddress + section->Misc.VirtualSize)
                base = section->PointerToRawData + (rva - section->VirtualAddress);
        // Directories, then the data entries they lead to.
        std::vector<DWORD> directories{0};
        // Offsets in the list count from the start of the resource data, where the root directory
        // lies at 0. The order of the walk does not matter, as every data entry gets the same
        // change.
        while (base && !directories.empty()) {
            const DWORD at = directories.back();
            directories.pop_back();
            const auto* directory =
                reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(image.data() + base + at);
            const auto* entry =
                reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(directory + 1);
            // The entries follow the directory header directly, named ones first and then numbered
            // ones, so one loop over the sum of both counts covers them.
            for (int n = directory->NumberOfNamedEntries + directory->NumberOfIdEntries; n > 0;
                 --n, ++entry) {
                if (entry->DataIsDirectory) {
                    directories.push_back(entry->OffsetToDirectory);
                } else {
                    auto* data = reinterpret_cast<IMAGE_RESOURCE_DATA_ENTRY*>(image.data() + base +
                                                                              entry->OffsetToData);
                    // Unlike the offsets used in the walk, this field is an address in the loaded
                    // image. 0x7FFF0000 + 0x10000 reaches 0x80000000, far past the end of these
                    // small files.
                    data->OffsetToData = 0x7FFF0000;
                    data->Size = 0x10000;
                    broken = true;
                }
            }
        }
    }
    // Reading left the file pointer at the end, so it must go back to the start or the write would
    // append a second image. The result is true only if at least one entry was changed and the
    // whole file was written.
    broken = broken && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
             WriteFile(file, image.data(), size, &done, nullptr) && done == size;
    return broken;
}

}  // namespace

// The system's version reader faults on such a file; its version information
// is one that cannot be read, and the host goes on.
TEST_F(RegisteredExecutableExport, BrokenResourceDirectoryIsUnreadableVersionInformation) {
    TempFolder folder;
    for (const char* name : {"selfreg-registers.dll", "selfreg-program.exe"}) {
        const std::string copy = folder / name;
        // The damage is done to a copy, because other tests use the same fixtures intact.
        ASSERT_TRUE(CopyInto(FixturePath(name), copy)) << name;
        ASSERT_TRUE(BreakResourceDirectory(copy)) << name;
        const Outcome outcome = Call(copy);
        EXPECT_EQ(outcome.hr, E_FAIL) << name;
        EXPECT_EQ(outcome.registered, 0) << name;
        EXPECT_EQ(outcome.pending, 0) << name;
        EXPECT_EQ(Noted("Registered"), "") << name;
    }
    // The library stays usable.
    EXPECT_EQ(Call(FixturePath("selfreg-registers.dll")).hr, S_OK);
}
