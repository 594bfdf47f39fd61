// GetMacroDirectory through the built DLL, with the key closed on every path.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "HostLibrary.h"
#include "TestBits.h"
#include "TestRegistry.h"

#include <cstring>

namespace {

// TEST_BITS is joined in by literal concatenation. In AppClsidText it begins the last group, where
// ten digits follow, so it must supply exactly two hexadecimal digits for the text to be a valid
// CLSID.
const char* const AppProgId = "QuenzelTest" TEST_BITS ".Application";
const char* const AppClsidText = "{6B1D7E40-3C2A-4F55-9E61-" TEST_BITS "1B2C3D4E5F}";
const std::string OptionsKey = std::string("SOFTWARE\\Veldastrom\\Applications\\") + AppProgId +
                               "\\PrefSets\\Options-FileLocations";
// Call fills these bytes after the 260-byte buffer with '#', so a write past the end shows up as a
// changed byte instead of damaging the stack unnoticed.
constexpr size_t Guard = 40;

class MacroDirectory : public testing::Test {
protected:
    // The ProgID registration links m_app to OptionsKey, whose path contains the ProgID. The key
    // itself is left to the tests, since its absence is a case too.
    void SetUp() override {
        ASSERT_TRUE(m_library);
        m_registry.RegisterProgId(AppProgId, AppClsidText);
        m_app = GuidFromText(AppClsidText);
    }

    // Calls the export into a 260-byte buffer followed by guard bytes, and
    // checks the guard and the balance of keys, modules and task memory.
    HRESULT Call(const CLSID* app, std::string& dir) {
        char buffer[260 + Guard];
        memset(buffer, '#', sizeof buffer);
        // Declared outside the block because the balance object ends with the block, while the
        // result is still needed for the return.
        HRESULT hr;
        {
            Balance balance(m_library.module);
            hr = m_library.GetMacroDirectory(app, buffer);
            EXPECT_TRUE(balance.Balanced()) << balance.Report();
        }
        for (size_t i = 260; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " was written";
        // strnlen stops at 260, so a result without a terminator becomes a 260-character string
        // that fails the comparison, rather than a read into the guard.
        dir.assign(buffer, strnlen(buffer, 260));
        return hr;
    }

    HostLibrary m_library;
    TestRegistry m_registry;
    CLSID m_app = GUID_NULL;
};

}  // namespace

// The limit is 260 bytes with the terminator: 259 characters plus '\0' just fit and come back
// whole, while 260 characters give an empty directory and still S_OK. Wrong types give the same
// empty success.
TEST_F(MacroDirectory, ValueShapes) {
    const std::string of259(259, 'd');
    const std::string of260(260, 'd');
    struct Case {
        const char* label;
        bool setValue;
        DWORD type;
        std::string data;  // as stored, terminator included when it should be
        std::string expected;
    } cases[] = {
        {"REG_SZ path", true, REG_SZ, std::string("C:\\Macros") + '\0', "C:\\Macros"},
        {"259 characters", true, REG_SZ, of259 + '\0', of259},
        {"260 characters", true, REG_SZ, of260 + '\0', ""},
        {"REG_EXPAND_SZ is not returned", true, REG_EXPAND_SZ, std::string("%TEMP%\\m") + '\0', ""},
        {"REG_DWORD", true, REG_DWORD, std::string("\1\0\0\0", 4), ""},
        {"empty REG_SZ", true, REG_SZ, std::string(1, '\0'), ""},
        {"stored without terminator", true, REG_SZ, "C:\\ab", "C:\\ab"},
        {"260 bytes without terminator", true, REG_SZ, of260, ""},
        {"key without the value", false, REG_SZ, "", ""},
    };
    for (const Case& c : cases) {
        TestRegistry registry;
        // The size comes from the string's own length, so "C:\\ab" is stored as 5 bytes without a
        // terminator, and the empty REG_SZ as the single byte '\0'.
        if (c.setValue)
            registry.SetValue(HKEY_CURRENT_USER, OptionsKey, "Macros", c.type, c.data.data(),
                              static_cast<DWORD>(c.data.size()));
        else
            registry.CreateKey(HKEY_CURRENT_USER, OptionsKey);
        std::string dir;
        EXPECT_EQ(Call(&m_app, dir), S_OK) << c.label;
        EXPECT_EQ(dir, c.expected) << c.label;
    }
}

TEST_F(MacroDirectory, NoKeyGivesSuccessAndEmptyDir) {
    std::string dir;
    EXPECT_EQ(Call(&m_app, dir), S_OK);
    EXPECT_EQ(dir, "");
}

TEST_F(MacroDirectory, NullApplicationGivesSuccessAndEmptyDir) {
    std::string dir;
    EXPECT_EQ(Call(nullptr, dir), S_OK);
    EXPECT_EQ(dir, "");
}

TEST_F(MacroDirectory, UnregisteredApplicationGivesClassNotRegistered) {
    const CLSID unknown = GuidFromText("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    std::string dir;
    // 0x80040154 is REGDB_E_CLASSNOTREG. An unknown class is an error, unlike the null class
    // above, which succeeds.
    EXPECT_EQ(Call(&unknown, dir), static_cast<HRESULT>(0x80040154));
    EXPECT_EQ(dir, "");
}

TEST_F(MacroDirectory, OutOfMemoryGivesEOutOfMemory) {
    m_registry.SetString(HKEY_CURRENT_USER, OptionsKey, "Macros", "C:\\Macros");
    // Refusals start at allocation 1, then 2, and so on. The pass in which nothing was refused
    // leaves by the break, before the checks that expect E_OUTOFMEMORY.
    for (int failFrom = 1; failFrom <= 20; ++failFrom) {
        HRESULT hr;
        std::string dir;
        {
            AllocationFault fault(m_library.module, failFrom);
            hr = Call(&m_app, dir);
            if (fault.Refused() == 0)
                break;  // every allocation of the call has been refused once
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY) << failFrom;
        EXPECT_EQ(dir, "") << failFrom;
    }
}

TEST_F(MacroDirectory, FailedReadGivesEmptyDir) {
    m_registry.SetString(HKEY_CURRENT_USER, OptionsKey, "Macros", "C:\\Macros");
    RegistryFault fault(m_library.module, "RegQueryValueExA", ERROR_ACCESS_DENIED, "Macros");
    std::string dir;
    EXPECT_EQ(Call(&m_app, dir), S_OK);
    EXPECT_EQ(dir, "");
    // One hit proves that the call got as far as reading the value; otherwise the empty directory
    // could have come from an earlier step.
    EXPECT_EQ(fault.Hits(), 1);
}

TEST_F(MacroDirectory, OpensExactlyTheOptionsKeyAndClosesIt) {
    m_registry.SetString(HKEY_CURRENT_USER, OptionsKey, "Macros", "C:\\Macros");
    // The export is called directly, not through Call, because this test needs the balance
    // object's own record of opened keys and close calls.
    Balance balance(m_library.module);
    char dir[260];
    EXPECT_EQ(m_library.GetMacroDirectory(&m_app, dir), S_OK);
    EXPECT_STREQ(dir, "C:\\Macros");
    EXPECT_EQ(balance.OpenedKeys(), std::vector<std::string>{OptionsKey});
    EXPECT_EQ(balance.Calls("RegCloseKey"), 1);
}
