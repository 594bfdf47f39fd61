// QuenzelCLSIDFromProgID through the built DLL, the application's branch first.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "HostLibrary.h"
#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

namespace {

const char* const StandardProgId = "QuenzelTest" TEST_BITS ".Standard";
// The two CLSIDs differ so that an answer shows which of the two places it was read from.
const char* const StandardClsid = "{2D3C4B5A-6978-4A1B-8C2D-3E4F50617283}";
const char* const BranchClsid = "{7A6B5C4D-3E2F-4011-9223-344556677889}";
// The tests store the CLSID as this key's default value, under HKEY_LOCAL_MACHINE.
const std::string BranchKey =
    test_application::Branch() + "\\PROGID\\" + StandardProgId + "\\CLSID";

class ClsidFromProgId : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can use both modules
    // without checking them again.
    void SetUp() override {
        ASSERT_TRUE(m_library);
        ASSERT_TRUE(m_engine.Load());
        m_registry.RegisterProgId(StandardProgId, StandardClsid);
    }
    // Returns result and CLSID as one pair, so that a single comparison covers both. The CLSID
    // starts as GUID_NULL: a failing call that writes nothing shows up as the zero GUID.
    std::pair<HRESULT, std::string> Call(const std::wstring& progId) {
        CLSID clsid = GUID_NULL;
        Balance balance(m_library.module);
        const HRESULT hr = m_library.QuenzelCLSIDFromProgID(progId.c_str(), &clsid);
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
        return {hr, BracedGuid(clsid)};
    }
    // Asks COM itself, so the expected answer comes from the system the test runs on.
    static std::pair<HRESULT, std::string> Direct(const std::wstring& progId) {
        CLSID clsid = GUID_NULL;
        const HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
        return {hr, BracedGuid(clsid)};
    }

    // Members are destroyed in reverse order: the library is unloaded only after the registry
    // entries and the engine double are gone.
    HostLibrary m_library;
    TarnholdDouble m_engine;
    TestRegistry m_registry;
};

}  // namespace

TEST_F(ClsidFromProgId, WithoutApplicationIsCLSIDFromProgID) {
    // The branch is there but no application is named, so an answer of BranchClsid would show that
    // the library read it without cause.
    m_registry.SetString(HKEY_LOCAL_MACHINE, BranchKey, "", BranchClsid);
    for (const std::wstring& progId :
         {Wide(StandardProgId), std::wstring(L"QuenzelTest" TEST_BITS ".Unknown"),
          std::wstring()}) {
        EXPECT_EQ(Call(progId), Direct(progId)) << Narrow(progId);
    }
    // Equal answers could both be wrong, so one failure and one success are also held to fixed
    // values. 0x800401F3 is CO_E_CLASSSTRING.
    EXPECT_EQ(Call(L"QuenzelTest" TEST_BITS ".Unknown").first, static_cast<HRESULT>(0x800401F3));
    EXPECT_EQ(Call(Wide(StandardProgId)).second, StandardClsid);
}

TEST_F(ClsidFromProgId, BranchValues) {
    TestApplication application(m_engine);
    // An unusable branch value must not fail the call: the answer falls back to the standard
    // registration. The row with the long value has 38 characters of CLSID and 20 spaces, 58 in
    // all.
    struct Case {
        const char* label;
        bool inBranch;
        DWORD type;
        std::string value;
        std::string expected;
    } cases[] = {
        {"branch CLSID wins", true, REG_SZ, BranchClsid, BranchClsid},
        {"REG_EXPAND_SZ is read all the same", true, REG_EXPAND_SZ, BranchClsid, BranchClsid},
        {"not a CLSID text", true, REG_SZ, "not a clsid", StandardClsid},
        {"empty value", true, REG_SZ, "", StandardClsid},
        {"too long for the buffer", true, REG_SZ, std::string(BranchClsid) + std::string(20, ' '),
         StandardClsid},
        {"no branch key", false, REG_SZ, "", StandardClsid},
    };
    for (const Case& c : cases) {
        // A registry object for each row takes its branch value away at the end of the round; the
        // last row depends on finding no key.
        TestRegistry registry;
        if (c.inBranch)
            registry.SetString(HKEY_LOCAL_MACHINE, BranchKey, "", c.value, c.type);
        const auto answer = Call(Wide(StandardProgId));
        EXPECT_EQ(answer.first, S_OK) << c.label;
        EXPECT_EQ(answer.second, c.expected) << c.label;
    }
}

TEST_F(ClsidFromProgId, NullClsidGivesTheStandardAnswer) {
    TestApplication application(m_engine);
    // The branch holds a usable CLSID, yet with nowhere to write it the result must be the one COM
    // gives for a null pointer.
    m_registry.SetString(HKEY_LOCAL_MACHINE, BranchKey, "", BranchClsid);
    Balance balance(m_library.module);
    EXPECT_EQ(m_library.QuenzelCLSIDFromProgID(Wide(StandardProgId).c_str(), nullptr),
              CLSIDFromProgID(Wide(StandardProgId).c_str(), nullptr));
    EXPECT_TRUE(balance.Balanced()) << balance.Report();
}

// A 32-bit and a 64-bit program each see their own view of HKLM\Software. The
// library reads its own process's view, so a branch written in the other view
// is not the application's. A system with one view only (32-bit Windows, a
// 32-bit Wine prefix) ignores the flag that names the other: the write then
// lands in this process's view, and there is nothing to test.
TEST_F(ClsidFromProgId, BranchInTheOtherViewIsNotRead) {
    TestApplication application(m_engine);
    const REGSAM otherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    // A view of 0 opens the key as this process sees it by default, the way to find out whether
    // both views are one.
    auto opens = [](REGSAM view) {
        quenzel::handles::RegistryKey key;
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, BranchKey.c_str(), 0, KEY_QUERY_VALUE | view,
                             key.put()) == ERROR_SUCCESS;
    };
    {
        TestRegistry other(otherView);
        other.SetString(HKEY_LOCAL_MACHINE, BranchKey, "", BranchClsid);
        if (opens(0))
            GTEST_SKIP() << "the system has one registry view only: the branch written with "
                         << (otherView == KEY_WOW64_32KEY ? "KEY_WOW64_32KEY" : "KEY_WOW64_64KEY")
                         << " is this process's";
        EXPECT_EQ(Call(Wide(StandardProgId)), std::make_pair(S_OK, std::string(StandardClsid)));
        // The same key in the process's own view now wins, which shows that the path was right
        // before and only the view kept it from being read.
        m_registry.SetString(HKEY_LOCAL_MACHINE, BranchKey, "", BranchClsid);
        EXPECT_EQ(Call(Wide(StandardProgId)), std::make_pair(S_OK, std::string(BranchClsid)));
    }
    // Checked after the scope has ended, because the destructor of other does the removing. The
    // branch in the process's own view still exists here.
    EXPECT_FALSE(opens(otherView)) << "the other view's branch is removed with its writer";
}

// A C++ exception must never cross into a host built by another compiler.
TEST_F(ClsidFromProgId, OutOfMemoryIsAResult) {
    // With an application named, the lookup also allocates for its branch, which gives the fault
    // more places to strike.
    TestApplication application(m_engine);
    for (int failFrom = 1; failFrom <= 20; ++failFrom) {
        CLSID clsid = GUID_NULL;
        Balance balance(m_library.module);
        AllocationFault fault(m_library.module, failFrom);
        const HRESULT hr = m_library.QuenzelCLSIDFromProgID(Wide(StandardProgId).c_str(), &clsid);
        // Nothing refused means the call needed fewer allocations than failFrom, so all its
        // failure points have been tried. With three allocations, rounds 1 to 3 are checked and
        // round 4 ends the loop.
        if (fault.Refused() == 0)
            break;
        EXPECT_EQ(hr, E_OUTOFMEMORY) << failFrom;
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
    }
}
