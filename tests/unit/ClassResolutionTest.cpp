// A macro named by its class: the server file is found (the application's
// branch first, the managed code base in the standard registration only) and
// inspected for the flags of the class.
#include <gtest/gtest.h>

#include "Balance.h"
#include "ClassResolution.h"
#include "SelectionFixtures.h"
#include "TestApplication.h"
#include "TestBits.h"

using namespace quenzel;
using namespace selection;

namespace {

// Drives ResolveMacroByClass from registry entries to the flags of a class, and compares the
// result code and the flags as a pair. Resolve is the common way in: it presets the flags to
// Untouched, passes a CLSID, a reference text or both, and checks the resource balance. The tests
// vary the server keys, the application's branch, the reference and the permission to register.
// Flags that still read Untouched beside S_OK mean that the call succeeded without finding the
// class. Most tests register the three sample classes first, because with registration allowed an
// unregistered class makes the inspection fail.
constexpr DWORD Untouched = 0xBADF00D;
constexpr DWORD MacroKinds = 0x4;
// The Win32 error 1009, ERROR_BADDB, as an HRESULT; expected when the deciding value exists but is
// not of type REG_SZ.
const HRESULT NotAString = static_cast<HRESULT>(0x800703F1);

// The path is relative to HKEY_CLASSES_ROOT; the braces around the class are already part of
// clsid.
std::string StandardKey(const Command& command, const char* server) {
    return std::string("CLSID\\") + command.clsid + "\\" + server;
}
// The same path below the application's branch, to be used with HKEY_LOCAL_MACHINE.
std::string BranchKey(const Command& command, const char* server) {
    return test_application::Branch() + "\\" + StandardKey(command, server);
}
// Works on its own copy, so the caller's path keeps its backslashes: C:\a\b.dll gives C:/a/b.dll,
// the form a file URL has.
std::string ForwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

class Resolution : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_engine.Load()); }
    std::pair<HRESULT, DWORD> Resolve(const char* reference, const Command* command,
                                      int allowRegister = 1) {
        DWORD flags = Untouched;
        const CLSID clsid = command ? GuidFromText(command->clsid) : GUID_NULL;
        Balance balance(GetModuleHandleA(nullptr));
        std::optional<DWORD> found;
        const HRESULT hr = ResolveMacroByClass(
            reference, command ? &clsid : nullptr,
            allowRegister ? Registration::Allowed : Registration::NotAllowed, MacroKinds, found);
        if (found)
            flags = *found;
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
        return {hr, flags};
    }

    TarnholdDouble m_engine;
    TestRegistry m_registry;
};

}  // namespace

TEST_F(Resolution, StandardRegistrations) {
    RegisterThree(m_registry);
    struct Row {
        const char* label;
        const char* server;  // key below CLSID\{B}
        std::string value;
        DWORD type;
        std::string codeBase;  // empty: none written
        DWORD codeBaseType;
        HRESULT hr;
        DWORD flags;
    } rows[] = {
        {"DLL server", "InprocServer32", Three(), REG_SZ, "", REG_SZ, S_OK, CommandB.flags},
        {"executable server", "LocalServer32", Three(), REG_SZ, "", REG_SZ, S_OK, CommandB.flags},
        {"not REG_SZ", "InprocServer32", Three(), REG_EXPAND_SZ, "", REG_SZ, NotAString, Untouched},
        {"managed, file URL with forward slashes", "InprocServer32", "mscoree.dll", REG_SZ,
         "file:///" + ForwardSlashes(Three()), REG_SZ, S_OK, CommandB.flags},
        {"managed, plain code base", "InprocServer32", "C:\\windows\\system32\\mscoree.dll", REG_SZ,
         Three(), REG_SZ, S_OK, CommandB.flags},
        {"managed: only the code base's type counts", "InprocServer32", "mscoree.dll",
         REG_EXPAND_SZ, Three(), REG_SZ, S_OK, CommandB.flags},
        {"managed, code base not REG_SZ", "InprocServer32", "mscoree.dll", REG_SZ, Three(),
         REG_EXPAND_SZ, NotAString, Untouched},
        {"managed without a code base", "InprocServer32", "mscoree.dll", REG_SZ, "", REG_SZ,
         static_cast<HRESULT>(0x80070002), Untouched},
        // Capitals do not name the runtime loader: the file is inspected as it stands.
        {"loader name in capitals", "InprocServer32", "C:\\nowhere\\MSCOREE.DLL", REG_SZ, Three(),
         REG_SZ, S_OK, Untouched},
        {"loader's extension in capitals", "InprocServer32", "C:\\nowhere\\mscoree.DLL", REG_SZ,
         Three(), REG_SZ, S_OK, Untouched},
        {"file:// with two slashes is kept", "InprocServer32", "mscoree.dll", REG_SZ,
         "file://" + Three(), REG_SZ, S_OK, Untouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestRegistry registry;
        registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, row.server), "", row.value,
                           row.type);
        if (!row.codeBase.empty())
            registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, row.server), "CodeBase",
                               row.codeBase, row.codeBaseType);
        const auto answer = Resolve(nullptr, &CommandB);
        EXPECT_EQ(answer.first, row.hr);
        EXPECT_EQ(answer.second, row.flags);
    }
}

TEST_F(Resolution, NothingRegisteredGivesTheOpenError) {
    RegisterThree(m_registry);
    // The classes have their registrations but B has no server key, so the error is the one for a
    // missing key, ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Resolve(nullptr, &CommandB),
              std::make_pair(static_cast<HRESULT>(0x80070002), Untouched));
}

TEST_F(Resolution, ExecutableKeyWinsEvenWhenUnusable) {
    RegisterThree(m_registry);
    TestRegistry registry;
    registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, "LocalServer32"), "", "x",
                       REG_EXPAND_SZ);
    // This entry is usable and alone would give the flags of B, so the error below proves that it
    // was not tried.
    registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, "InprocServer32"), "", Three());
    EXPECT_EQ(Resolve(nullptr, &CommandB).first, NotAString);
}

TEST_F(Resolution, ApplicationBranchFirst) {
    RegisterThree(m_registry);
    // Makes the engine double name the test application; without it the branch would not be
    // searched.
    TestApplication application(m_engine);
    // In the row with two branch keys the executable path leads nowhere and the DLL path leads to
    // the three classes, so Untouched shows that the first key was final. An unusable type, in
    // contrast, sends the search on to the standard registration.
    struct Row {
        const char* label;
        const char* branchServer;  // nullptr: nothing in the branch
        std::string branchValue;
        DWORD branchType;
        const char* branchSecond;  // a second branch key, or nullptr
        std::string standardValue;
        HRESULT hr;
        DWORD flags;
    } rows[] = {
        {"branch only, DLL entry", "InprocServer32", Three(), REG_SZ, nullptr, "", S_OK,
         CommandB.flags},
        {"branch wins over the standard file", "InprocServer32", Three(), REG_SZ, nullptr,
         "C:\\nowhere\\other.dll", S_OK, CommandB.flags},
        {"branch value not REG_SZ falls back", "InprocServer32", "C:\\nowhere\\x.dll",
         REG_EXPAND_SZ, nullptr, Three(), S_OK, CommandB.flags},
        {"branch executable key before its DLL key", "LocalServer32", "C:\\nowhere\\x.exe", REG_SZ,
         "InprocServer32", "", S_OK, Untouched},
        // The code base is read in the standard registration only.
        {"managed server in the branch is taken as it stands", "InprocServer32",
         "C:\\nowhere\\mscoree.dll", REG_SZ, nullptr, "", S_OK, Untouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestRegistry registry;
        registry.SetString(HKEY_LOCAL_MACHINE, BranchKey(CommandB, row.branchServer), "",
                           row.branchValue, row.branchType);
        // Written in every row as bait: if the branch's code base were followed, the managed row
        // would find B and return its flags instead of Untouched.
        registry.SetString(HKEY_LOCAL_MACHINE, BranchKey(CommandB, row.branchServer), "CodeBase",
                           Three());
        if (row.branchSecond)
            registry.SetString(HKEY_LOCAL_MACHINE, BranchKey(CommandB, row.branchSecond), "",
                               Three());
        // An empty standardValue leaves the standard key out, so that the answer can come from the
        // branch only.
        if (!row.standardValue.empty())
            registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, "InprocServer32"), "",
                               row.standardValue);
        const auto answer = Resolve(nullptr, &CommandB);
        EXPECT_EQ(answer.first, row.hr);
        EXPECT_EQ(answer.second, row.flags);
    }
}

TEST_F(Resolution, FlagsByTheNumberOfClasses) {
    RegisterThree(m_registry);
    // One class: its flags, whatever its CLSID. Several: only the requested one.
    m_registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, "InprocServer32"), "",
                         OneCommand());
    Register(m_registry, DialogRibbon);
    EXPECT_EQ(Resolve(nullptr, &CommandB), std::make_pair(S_OK, DialogRibbon.flags));

    const Command stranger{"QuenzelTest" TEST_BITS ".Stranger",
                           "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000FF}", 0};
    m_registry.SetString(HKEY_CLASSES_ROOT, StandardKey(stranger, "InprocServer32"), "", Three());
    EXPECT_EQ(Resolve(nullptr, &stranger), std::make_pair(S_OK, Untouched));
}

TEST_F(Resolution, ReferenceTexts) {
    RegisterThree(m_registry);
    // Only C has a server key, so a reference reaches a file only if it was resolved to C.
    m_registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandC, "InprocServer32"), "", Three());
    // The quote ends the class text, and what follows it is taken as arguments even without a
    // space between them.
    const std::string clsidText = std::string(CommandC.clsid) + "\"args";
    // A text that names no class is not an error: the call gives S_OK and leaves the flags alone.
    // The last row is one character longer than the 39 that COM allows for a ProgID.
    struct Row {
        const char* label;
        std::string reference;
        HRESULT hr;
        DWORD flags;
    } rows[] = {
        {"ProgID", CommandC.progId, S_OK, CommandC.flags},
        {"ProgID before a quote", std::string(CommandC.progId) + "\" args", S_OK, CommandC.flags},
        {"CLSID text", clsidText, S_OK, CommandC.flags},
        // No white space is removed: " QuenzelTest<bits>.CommandC" names nothing.
        {"leading space", std::string(" ") + CommandC.progId, S_OK, Untouched},
        {"neither", "Not.Registered", S_OK, Untouched},
        {"40 characters", std::string(40, 'x'), S_OK, Untouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Resolve(row.reference.c_str(), nullptr), std::make_pair(row.hr, row.flags));
    }
    // Unlike a text that cannot be resolved, having neither a reference nor a CLSID is a caller's
    // error.
    EXPECT_EQ(Resolve(nullptr, nullptr).first, E_INVALIDARG);
    // A CLSID given wins over the reference.
    m_registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandA, "InprocServer32"), "", Three());
    // The reference would resolve to C, which has a server key as well, so the flags of A show
    // that the CLSID was used.
    EXPECT_EQ(Resolve(CommandC.progId, &CommandA), std::make_pair(S_OK, CommandA.flags));
}

TEST_F(Resolution, UnregisteredClassesAreListedWhenRegistrationIsNotAllowed) {
    // Only the server key of B exists: A and C have no registration at all,
    // and B none of its ProgID; all three are still listed, by CLSID.
    m_registry.SetString(HKEY_CLASSES_ROOT, StandardKey(CommandB, "InprocServer32"), "", Three());
    // The flags can be found here because the classes are matched by CLSID and no ProgID is
    // needed.
    EXPECT_EQ(Resolve(nullptr, &CommandB, 0), std::make_pair(S_OK, CommandB.flags));
    // The same registry now gives an error: the file cannot register its classes itself, so they
    // are still unknown when registration is allowed.
    EXPECT_EQ(Resolve(nullptr, &CommandB, 1).first, REGDB_E_CLASSNOTREG);
}
