// ProgID and server-file lookups, the application's branch first. The engine
// double beside this program names the test application.
#include <gtest/gtest.h>

#include "Balance.h"
#include "ClassIdentity.h"
#include "Handles.h"
#include "ServerFile.h"
#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

using namespace quenzel;

namespace {

const char* const ClassText = "{2D3C4B5A-6978-4A1B-8C2D-3E4F50617283}";
const char* const StandardProgId = "QuenzelTest" TEST_BITS ".Standard";
// Used below HKEY_LOCAL_MACHINE, while StandardClass is used below HKEY_CLASSES_ROOT. It is built
// during static initialization, so Branch() must not rely on a global of another source file that
// may not be constructed yet.
const std::string BranchClass = test_application::Branch() + "\\CLSID\\" + ClassText;
const std::string StandardClass = std::string("CLSID\\") + ClassText;

class Identity : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no lookup is made without
        // the engine double.
        ASSERT_TRUE(m_engine.Load());
        m_class = GuidFromText(ClassText);
    }

    // Result code and text are compared as one value. The "(null)" marker keeps a missing string
    // apart from an empty one that was really returned.
    struct Answer {
        HRESULT hr;
        std::string progId;  // "(null)" when none was returned
        bool operator==(const Answer& o) const { return hr == o.hr && progId == o.progId; }
    };
    // Takes over the returned string: the text is copied into the answer before the TaskMemory
    // holder goes out of scope, so the caller must not use the pointer afterwards.
    static Answer Take(HRESULT hr, OLECHAR* progId) {
        const TaskMemory<OLECHAR> taken(progId);
        return {hr, progId ? Narrow(progId) : "(null)"};
    }
    Answer Lookup() {
        Balance balance(GetModuleHandleA(nullptr));
        OLECHAR* progId = nullptr;
        const HRESULT hr = ProgIdFromClassId(&m_class, &progId);
        // Take comes before the balance is read; otherwise the returned string would still be
        // outstanding at that point.
        Answer answer = Take(hr, progId);
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
        return answer;
    }
    // The system's own answer for the same class, used as the reference to compare with.
    Answer Standard() {
        OLECHAR* progId = nullptr;
        const HRESULT hr = ProgIDFromCLSID(m_class, &progId);
        return Take(hr, progId);
    }
    HRESULT Locate(std::string& file) {
        // The 8 bytes beyond ServerPathSize are a guard zone. The '#' filling shows there whether
        // the lookup wrote past the size it may use, and in the first byte whether it wrote at
        // all.
        char buffer[ServerPathSize + 8];
        memset(buffer, '#', sizeof buffer);
        Balance balance(GetModuleHandleA(nullptr));
        const HRESULT hr = LocateServerFile(m_class, buffer);
        EXPECT_TRUE(balance.Balanced()) << balance.Report();
        for (size_t i = ServerPathSize; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '#');
        // The marker works because the paths in these tests start with a drive letter and not with
        // '#'. An empty result would start with a zero byte and come back as "", not as
        // "(untouched)". strnlen keeps the reading inside the buffer if the terminator is missing.
        file =
            buffer[0] == '#' ? "(untouched)" : std::string(buffer, strnlen(buffer, ServerPathSize));
        // This second search means that each Locate asks for the file twice, which matters to a
        // test that counts engine calls.
        EXPECT_EQ(LocateServerFile(m_class, nullptr), hr) << "a null buffer gives the same result";
        return hr;
    }

    TarnholdDouble m_engine;
    CLSID m_class = GUID_NULL;
};

}  // namespace

TEST_F(Identity, ProgIdWithoutApplicationIsTheStandardAnswer) {
    TestRegistry registry;
    registry.RegisterProgId(StandardProgId, ClassText);
    registry.SetString(HKEY_LOCAL_MACHINE, BranchClass + "\\ProgID", "",
                       "QuenzelTest" TEST_BITS ".Branch");
    struct Case {
        const char* label;
        HRESULT answer;
        bool withClsid;
    } cases[] = {
        {"engine fails", E_FAIL, true},
        {"engine answers GUID_NULL", S_OK, false},
    };
    for (const Case& c : cases) {
        const CLSID application = GuidFromText(test_application::Clsid);
        m_engine.Answer(c.answer, c.withClsid ? &application : nullptr);
        EXPECT_EQ(Lookup(), Standard()) << c.label;
        EXPECT_EQ(Lookup().progId, StandardProgId) << c.label;
    }
}

TEST_F(Identity, ProgIdBranchValues) {
    TestApplication application(m_engine);
    const std::string of49(49, 'p'), of50(50, 'p');
    struct Case {
        const char* label;
        bool inBranch;
        DWORD type;
        std::string value;
        Answer expected;
    } cases[] = {
        {"branch ProgID wins",
         true,
         REG_SZ,
         "QuenzelTest" TEST_BITS ".Branch",
         {S_OK, "QuenzelTest" TEST_BITS ".Branch"}},
        {"49 characters fit", true, REG_SZ, of49, {S_OK, of49}},
        {"50 characters do not", true, REG_SZ, of50, {S_OK, StandardProgId}},
        {"empty value: success, nothing returned", true, REG_SZ, "", {S_OK, "(null)"}},
        {"REG_EXPAND_SZ is not a ProgID",
         true,
         REG_EXPAND_SZ,
         "QuenzelTest" TEST_BITS ".Branch",
         {S_OK, StandardProgId}},
        {"REG_MULTI_SZ is not a ProgID either",
         true,
         REG_MULTI_SZ,
         std::string("QuenzelTest" TEST_BITS ".Branch") + '\0',
         {S_OK, StandardProgId}},
        {"no branch key", false, REG_SZ, "", {S_OK, StandardProgId}},
    };
    for (const Case& c : cases) {
        TestRegistry registry;
        registry.RegisterProgId(StandardProgId, ClassText);
        if (c.inBranch)
            registry.SetString(HKEY_LOCAL_MACHINE, BranchClass + "\\ProgID", "", c.value, c.type);
        EXPECT_EQ(Lookup(), c.expected) << c.label;
    }
    EXPECT_EQ(Lookup(), (Answer{static_cast<HRESULT>(0x80040154), "(null)"}))
        << "registered nowhere";
}

TEST_F(Identity, ProgIdBranchOfAnApplicationWithoutProgId) {
    // The engine succeeds and names this application, but the test registers nothing for it, so
    // the lookup has to go on to the standard registration instead of failing.
    const CLSID unregistered = GuidFromText("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    m_engine.Answer(S_OK, &unregistered);
    TestRegistry registry;
    registry.RegisterProgId(StandardProgId, ClassText);
    EXPECT_EQ(Lookup(), (Answer{S_OK, StandardProgId}));
}

TEST_F(Identity, ServerFileSearchOrder) {
    TestApplication application(m_engine);
    // "C:\" is 3 characters and 256 more make 259, which with the terminator fill 260 places; one
    // more character goes over the limit.
    const std::string of259 = "C:\\" + std::string(256, 'f');
    const std::string of260 = of259 + "g";
    // For REG_DWORD the data text is ignored and the number 1 is written.
    struct Value {
        HKEY root;
        std::string key;
        DWORD type;
        std::string data;
    };
    const std::string branchLocal = BranchClass + "\\LocalServer32";
    const std::string branchInproc = BranchClass + "\\InprocServer32";
    const std::string local = StandardClass + "\\LocalServer32";
    const std::string inproc = StandardClass + "\\InprocServer32";
    // Two rules meet in these rows. In the standard registration an existing LocalServer32
    // decides, even when unusable, and its error is returned. In the branch an unusable
    // LocalServer32 is no error, but it also rules out the branch's InprocServer32: with
    // C:\branch.dll there and C:\m.dll in the standard registration, the answer is C:\m.dll.
    struct Case {
        const char* label;
        std::vector<Value> values;
        HRESULT hr;
        std::string file;
    } cases[] = {
        {"executable before DLL",
         {{HKEY_CLASSES_ROOT, local, REG_SZ, "C:\\m.exe"},
          {HKEY_CLASSES_ROOT, inproc, REG_SZ, "C:\\m.dll"}},
         S_OK,
         "C:\\m.exe"},
        {"DLL alone", {{HKEY_CLASSES_ROOT, inproc, REG_SZ, "C:\\m.dll"}}, S_OK, "C:\\m.dll"},
        {"unusable LocalServer32 hides InprocServer32",
         {{HKEY_CLASSES_ROOT, local, REG_DWORD, "1"},
          {HKEY_CLASSES_ROOT, inproc, REG_SZ, "C:\\m.dll"}},
         static_cast<HRESULT>(0x800703F1),
         "(untouched)"},
        {"REG_EXPAND_SZ is not a path",
         {{HKEY_CLASSES_ROOT, inproc, REG_EXPAND_SZ, "%TEMP%\\m.dll"}},
         static_cast<HRESULT>(0x800703F1),
         "(untouched)"},
        {"branch wins",
         {{HKEY_LOCAL_MACHINE, branchInproc, REG_SZ, "C:\\branch.dll"},
          {HKEY_CLASSES_ROOT, local, REG_SZ, "C:\\m.exe"}},
         S_OK,
         "C:\\branch.dll"},
        {"branch not REG_SZ falls through",
         {{HKEY_LOCAL_MACHINE, branchLocal, REG_EXPAND_SZ, "C:\\branch.exe"},
          {HKEY_CLASSES_ROOT, inproc, REG_SZ, "C:\\m.dll"}},
         S_OK,
         "C:\\m.dll"},
        {"unusable branch LocalServer32 skips the branch's InprocServer32",
         {{HKEY_LOCAL_MACHINE, branchLocal, REG_DWORD, "1"},
          {HKEY_LOCAL_MACHINE, branchInproc, REG_SZ, "C:\\branch.dll"},
          {HKEY_CLASSES_ROOT, inproc, REG_SZ, "C:\\m.dll"}},
         S_OK,
         "C:\\m.dll"},
        {"259 characters", {{HKEY_CLASSES_ROOT, inproc, REG_SZ, of259}}, S_OK, of259},
        {"260 characters cannot be read",
         {{HKEY_CLASSES_ROOT, inproc, REG_SZ, of260}},
         static_cast<HRESULT>(0x800700EA),
         "(untouched)"},
        {"260 characters in the branch fall through",
         {{HKEY_LOCAL_MACHINE, branchLocal, REG_SZ, of260},
          {HKEY_CLASSES_ROOT, local, REG_SZ, "C:\\m.exe"}},
         S_OK,
         "C:\\m.exe"},
        {"registered nowhere", {}, static_cast<HRESULT>(0x80070002), "(untouched)"},
    };
    for (const Case& c : cases) {
        TestRegistry registry;
        for (const Value& v : c.values) {
            if (v.type == REG_DWORD)
                registry.SetDword(v.root, v.key, "", 1);
            else
                registry.SetString(v.root, v.key, "", v.data, v.type);
        }
        std::string file;
        EXPECT_EQ(Locate(file), c.hr) << c.label;
        EXPECT_EQ(file, c.file) << c.label;
    }
}

TEST_F(Identity, ServerFileWithoutApplicationIsTheStandardRegistration) {
    TestRegistry registry;
    // A decoy: no application has been named to the engine double, so this branch must not be
    // consulted although it holds a usable path.
    registry.SetString(HKEY_LOCAL_MACHINE, BranchClass + "\\LocalServer32", "", "C:\\branch.exe");
    registry.SetString(HKEY_CLASSES_ROOT, StandardClass + "\\InprocServer32", "", "C:\\m.dll");
    std::string file;
    EXPECT_EQ(Locate(file), S_OK);
    EXPECT_EQ(file, "C:\\m.dll");
    // One engine call for each search, and Locate searches twice, with a buffer and with a null
    // pointer.
    EXPECT_EQ(m_engine.Calls(), 2);
}
