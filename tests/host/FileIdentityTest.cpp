// QuenzelCLSIDFromFileName and GetFileNameGivenProgID through the built
// library: a file goes through GetRunMacro's resolution (dialogs included,
// without an owner), a ProgID or CLSID text straight to the server search.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "HostLibrary.h"
#include "ImportPatch.h"
#include "QuenzelWindows.h"
#include "SelectionFixtures.h"
#include "TestApplication.h"
#include "TestBits.h"

#include <cstring>
#include <vector>

using namespace selection;

namespace {

const std::string NullClsid = "{00000000-0000-0000-0000-000000000000}";

// The files the library asks LoadLibraryA for by path while armed, none of
// them loaded; a bare name (the engine, the control library) is loaded.
decltype(&LoadLibraryA) g_loadLibrary = nullptr;
std::vector<std::string> g_asked;
HMODULE WINAPI RecordingLoadLibraryA(LPCSTR name) {
    if (name && !strchr(name, '\\'))
        return g_loadLibrary(name);
    g_asked.push_back(name ? name : "(null)");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

class FileIdentity : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library);
        ASSERT_TRUE(m_engine.Load());
    }

    std::pair<HRESULT, std::string> ClsidOf(const std::string& file,
                                            std::vector<DialogStep> steps = {}) {
        CLSID clsid = GUID_NULL;
        const int windowsBefore = ProcessWindows();
        HRESULT hr = E_UNEXPECTED;
        {
            DialogDriver driver(QuenzelWindows(), std::move(steps));
            Balance balance(m_library.module);
            hr = m_library.QuenzelCLSIDFromFileName(Wide(file).c_str(), &clsid);
            EXPECT_TRUE(balance.Balanced()) << balance.Report();
            driver.Finish();
            EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
        }
        EXPECT_EQ(ProcessWindows(), windowsBefore);
        return {hr, BracedGuid(clsid)};
    }

    std::pair<HRESULT, std::string> ServerOf(const char* text, bool withBuffer = true) {
        char file[260 + 8];
        memset(file, '#', sizeof file);
        Balance balance(m_library.module);
        const HRESULT hr = m_library.GetFileNameGivenProgID(text, withBuffer ? file : nullptr);
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
        for (size_t i = 260; i < sizeof file; ++i)
            EXPECT_EQ(file[i], '#');
        return {hr, withBuffer ? std::string(file, strnlen(file, 260)) : "(none)"};
    }

    HostLibrary m_library;
    TarnholdDouble m_engine;
    TestRegistry m_registry;
};

}  // namespace

TEST_F(FileIdentity, ClsidOfAFile) {
    RegisterThree(m_registry, true);
    Register(m_registry, DialogRibbon);
    EXPECT_EQ(ClsidOf(OneCommand()), std::make_pair(S_OK, std::string(DialogRibbon.clsid)));
    EXPECT_EQ(ClsidOf(Three(), {{CommandChoiceWindow, SelectItem(CommandA.progId)}}),
              std::make_pair(S_OK, std::string(CommandA.clsid)));
    // A cancelled choice leaves an empty ProgID, which resolves to nothing.
    EXPECT_EQ(ClsidOf(Three(), {{CommandChoiceWindow, PressCancel()}}).first,
              CLSIDFromProgID(L"", nullptr) == S_OK ? S_OK : CO_E_CLASSSTRING);
    // Without commands the path itself is looked up as a ProgID.
    EXPECT_EQ(ClsidOf(NoCommand()).first, CO_E_CLASSSTRING);
    // A ProgID goes the class way.
    EXPECT_EQ(ClsidOf(CommandC.progId), std::make_pair(S_OK, std::string(CommandC.clsid)));
}

TEST_F(FileIdentity, ClsidOfAServerOfTheOtherPointerSize) {
    // Its type library is read as the own kind's is, though the server could
    // never be loaded into this process.
    Register(m_registry, DialogRibbon);
    EXPECT_EQ(ClsidOf(Fixture("dialog-ribbon-other-size.dll")),
              std::make_pair(S_OK, std::string(DialogRibbon.clsid)));
}

TEST_F(FileIdentity, FailuresOfTheResolutionComeBackUnchanged) {
    // three.dll's classes are not registered: the warning, then its code.
    CLSID clsid = GUID_NULL;
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(m_library.QuenzelCLSIDFromFileName(Wide(Three()).c_str(), &clsid),
              REGDB_E_CLASSNOTREG);
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
}

TEST_F(FileIdentity, ServerFileOfAFileAProgIdOrAClsidText) {
    RegisterThree(m_registry, true);
    Register(m_registry, DialogRibbon, OneCommand());
    EXPECT_EQ(ServerOf(OneCommand().c_str()), std::make_pair(S_OK, OneCommand()));
    EXPECT_EQ(ServerOf(CommandB.progId), std::make_pair(S_OK, Three()));
    EXPECT_EQ(ServerOf(CommandC.clsid), std::make_pair(S_OK, Three()));
    EXPECT_EQ(ServerOf(CommandC.clsid, false), std::make_pair(S_OK, std::string("(none)")));
}

TEST_F(FileIdentity, ServerFileOfTheApplicationBranchFirst) {
    TestApplication application(m_engine);
    RegisterThree(m_registry, true);
    m_registry.SetString(
        HKEY_LOCAL_MACHINE,
        test_application::Branch() + "\\CLSID\\" + CommandB.clsid + "\\LocalServer32", "",
        "C:\\macros\\b.exe");
    EXPECT_EQ(ServerOf(CommandB.progId), std::make_pair(S_OK, std::string("C:\\macros\\b.exe")));
}

// A managed class's server is the runtime, its assembly the code base: the
// server search answers the value as stored, and the information exports
// load that file. Only GetRunMacro's class resolution follows the code base.
TEST_F(FileIdentity, ServerFileOfAManagedClassIsTheRuntime) {
    const std::string runtime = "C:\\windows\\system32\\mscoree.dll";
    const std::string server = std::string("CLSID\\") + CommandB.clsid + "\\InprocServer32";
    Register(m_registry, CommandB, runtime);
    m_registry.SetString(HKEY_CLASSES_ROOT, server, "CodeBase", "file:///C:/macros/m.dll");
    EXPECT_EQ(ServerOf(CommandB.progId), std::make_pair(S_OK, runtime));
    EXPECT_EQ(ServerOf(CommandB.clsid), std::make_pair(S_OK, runtime));

    ImportPatch recording(m_library.module, nullptr, "LoadLibraryA",
                          reinterpret_cast<const void*>(&RecordingLoadLibraryA));
    ASSERT_TRUE(recording.Installed());
    g_loadLibrary = recording.Original<decltype(&LoadLibraryA)>();
    const CLSID clsid = GuidFromText(CommandB.clsid);
    for (bool more : {false, true}) {
        g_asked.clear();
        char status[256];
        HANDLE image = nullptr;
        if (more)
            m_library.GetMoreMacroInformation(nullptr, &clsid, nullptr, nullptr, sizeof status,
                                              status, 0, nullptr, 0, nullptr, nullptr, &image,
                                              nullptr);
        else
            m_library.GetRunMacroInformation(nullptr, &clsid, nullptr, nullptr, sizeof status,
                                             status, 0, nullptr, &image, nullptr);
        EXPECT_EQ(g_asked, std::vector<std::string>{runtime}) << (more ? "more" : "run");
    }
}

// Only commands make a file's class: a file whose one class is an add-in or
// a start-up DLL, registered, is looked up as a ProgID, as one with no class.
TEST_F(FileIdentity, ClsidOfAFileWithoutACommand) {
    const Command addIn{"QuenzelTest" TEST_BITS ".AddInOnly",
                        "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000E1}", 0};
    const Command startUp{"QuenzelTest" TEST_BITS ".StartUpOnly",
                          "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000E2}", 0};
    const struct {
        Command command;
        const char* file;
    } rows[] = {{addIn, "add-in-only.dll"}, {startUp, "startup-only.dll"}};
    for (const auto& row : rows) {
        Register(m_registry, row.command, Fixture(row.file));
        EXPECT_EQ(ClsidOf(Fixture(row.file)).first, CO_E_CLASSSTRING) << row.file;
    }
}

TEST_F(FileIdentity, ServerFileOfNothing) {
    // An empty text still searches, for GUID_NULL.
    EXPECT_EQ(ServerOf(""), std::make_pair(static_cast<HRESULT>(0x80070002), std::string()));
    EXPECT_EQ(ServerOf("Not.A.Macro"),
              std::make_pair(static_cast<HRESULT>(0x80070002), std::string()));
}

TEST_F(FileIdentity, OutOfMemoryNeverLeavesTheExports) {
    RegisterThree(m_registry, true);
    AllocationFault fault(m_library.module, 1);
    char file[260] = "#";
    EXPECT_EQ(m_library.GetFileNameGivenProgID(CommandB.progId, file), E_OUTOFMEMORY);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(m_library.QuenzelCLSIDFromFileName(Wide(Three()).c_str(), &clsid), E_OUTOFMEMORY);
}

// A reference whose target is empty would have GetRunMacro browse. No window
// opens for it: the lookups answer as a browse the user cancelled would (an
// empty ProgID, which resolves to nothing; the search for GUID_NULL), and the
// information exports give the default texts.
TEST_F(FileIdentity, EmptyTargetsAnswerAsACancelledBrowse) {
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {
        {"empty", ""},
        {"spaces", "   "},
        {"tab", "\t"},
        {"one quote", "\""},
        {"two quotes", "\"\""},
        {"quotes around white space", " \"  \""},
        {"empty target, tail", "\"\" tail"},
        {"empty target, middle and tail", "\" \" middle \"tail"},
        {"quoted white space, middle", "\"   \"middle"},
    };
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int windowsBefore = ProcessWindows();
        DialogDriver noWindows(QuenzelWindows(), {});
        EXPECT_EQ(ClsidOf(row.text), std::make_pair(CO_E_CLASSSTRING, NullClsid));
        EXPECT_EQ(ServerOf(row.text), std::make_pair(notFound, std::string()));
        char status[64] = "#", tip[64] = "#";
        EXPECT_EQ(
            m_library.GetRunMacroInformation(row.text, nullptr, nullptr, nullptr, sizeof status,
                                             status, sizeof tip, tip, nullptr, nullptr),
            S_OK);
        EXPECT_STREQ(status, "Runs a macro command");
        EXPECT_STREQ(tip, "Run Macro");
        noWindows.Finish();
        EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{});
        EXPECT_EQ(ProcessWindows(), windowsBefore);
    }
}

// Out of memory in one attempt of the chain (file, ProgID, CLSID text) ends
// the call: the next attempt must not take over and answer for another
// reading of the text.
TEST_F(FileIdentity, OutOfMemoryInTheChainIsTheResult) {
    RegisterThree(m_registry, true);
    for (int failFrom = 1; failFrom < 400; ++failFrom) {
        char file[260] = "#";
        HRESULT hr = E_UNEXPECTED;
        int refused = 0;
        {
            DialogDriver noWindows(QuenzelWindows(), {});
            AllocationFault fault(m_library.module, failFrom);
            hr = m_library.GetFileNameGivenProgID(CommandB.progId, file);
            refused = fault.Refused();
            noWindows.Finish();
            EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{}) << failFrom;
        }
        if (refused == 0) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(file, Three());
            break;
        }
        EXPECT_TRUE(hr == E_OUTOFMEMORY || (hr == S_OK && file == Three()))
            << failFrom << ": " << std::hex << hr << " " << file;
    }
}

// The same in GetRunMacro's class step: a ProgID whose lookup ran out of
// memory is not taken for a file path.
TEST_F(FileIdentity, OutOfMemoryInTheClassStepOfGetRunMacro) {
    // With an application named, the ProgID lookup allocates for its branch.
    TestApplication application(m_engine);
    RegisterThree(m_registry, true);
    for (int failFrom = 1; failFrom < 400; ++failFrom) {
        int cancelled = 0;
        char command[2048] = "";
        CLSID clsid = GUID_NULL;
        DWORD flags = 0;
        HRESULT hr = E_UNEXPECTED;
        int refused = 0;
        {
            DialogDriver noWindows(QuenzelWindows(), {});
            AllocationFault fault(m_library.module, failFrom);
            hr = m_library.GetRunMacro(nullptr, nullptr, CommandB.progId, &cancelled, command,
                                       &clsid, &flags, nullptr, nullptr, 4, 0);
            refused = fault.Refused();
            noWindows.Finish();
            EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{}) << failFrom;
        }
        const bool answered = hr == S_OK && BracedGuid(clsid) == CommandB.clsid &&
                              std::string(command) == CommandB.progId && flags == CommandB.flags;
        if (refused == 0) {
            EXPECT_TRUE(answered);
            break;
        }
        EXPECT_TRUE(hr == E_OUTOFMEMORY || answered)
            << failFrom << ": " << std::hex << hr << " " << command;
    }
}
