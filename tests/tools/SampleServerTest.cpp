// The sample macro server is a real in-process COM server: its objects are
// created by ProgID and answer by member name, as the host drives them, and
// its unregistration removes only what is its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "Handles.h"
#include "TestPaths.h"
#include "TestRegistry.h"

using namespace quenzel::handles;

namespace {

// Drives the sample server through late-bound COM. Create turns a ProgID into an IDispatch pointer
// and Call turns a member name into a DISPID and invokes it, while two tables feed these helpers
// row by row. Each row creates its own object, so nothing set on one object reaches the next row.
// The last test goes round the registry: it loads the DLL by path and questions its two exports
// directly.
HRESULT Create(const wchar_t* progId, ComPtr<IDispatch>& created) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    // A failed lookup is returned as it stands, so an unregistered ProgID shows the lookup's own
    // error and no creation is tried with a class that was not found.
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              created.put_void());
    return hr;
}

// A name the object does not know ends at GetIDsOfNames, whose error becomes the result without
// Invoke being reached. No arguments are passed, so only members that need none can be called;
// result may be null when the value is not wanted.
HRESULT Call(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* result) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(member)};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, 0, flags, &none, result, nullptr, nullptr);
}

// The type decides which of number and text is compared; the other one is filler, 0 or nullptr.
struct PropertyCase {
    const char* name;
    const wchar_t* progId;
    const wchar_t* member;
    VARTYPE type;
    LONG number;          // VT_I4, VT_BOOL
    const wchar_t* text;  // VT_BSTR
};

const PropertyCase PropertyCases[] = {
    {"palette dock state", L"QuenzelSample.Palette", L"PreferredDockState", VT_I4, 2, nullptr},
    {"palette height", L"QuenzelSample.Palette", L"PreferredHeight", VT_I4, 240, nullptr},
    {"palette small width", L"QuenzelSample.Palette", L"PreferredWidthSmall", VT_I4, 120, nullptr},
    {"add-in name", L"QuenzelSample.Setup", L"name", VT_BSTR, 0, L"Sample setup"},
    {"add-in description", L"QuenzelSample.Setup", L"description", VT_BSTR, 0,
     L"Installs the sample's toolbar"},
    {"add-in installed", L"QuenzelSample.Setup", L"IsInstalled", VT_BOOL, VARIANT_FALSE, nullptr},
};

TEST(SampleServer, PropertiesAnswerByName) {
    for (const auto& row : PropertyCases) {
        SCOPED_TRACE(row.name);
        ComPtr<IDispatch> object;
        ASSERT_EQ(Create(row.progId, object), S_OK);
        Variant result;
        ASSERT_EQ(Call(object.get(), row.member, DISPATCH_PROPERTYGET, result.get()), S_OK);
        // This has to stop the test on a mismatch: the V_ macros below read a member of a union
        // without looking at its type, so a wrong type would be read as a pointer or a number.
        ASSERT_EQ(V_VT(result.get()), row.type);
        if (row.type == VT_BSTR) {
            EXPECT_EQ(std::wstring(V_BSTR(result.get())), row.text);
        } else if (row.type == VT_BOOL) {
            // VARIANT_BOOL is a signed 16-bit value, with true as -1 and not 1; a row expecting
            // true needs VARIANT_TRUE in number.
            EXPECT_EQ(V_BOOL(result.get()), row.number);
        } else {
            EXPECT_EQ(V_I4(result.get()), row.number);
        }
    }
}

struct MethodCase {
    const char* name;
    const wchar_t* progId;
    const wchar_t* member;
    HRESULT expected;
};

// The last two rows ask an object for a member that another class in these tables does have, so
// they fail if the classes share one list of names.
const MethodCase MethodCases[] = {
    {"hatch starts", L"QuenzelSample.Hatch", L"Command_Initialize", S_OK},
    {"hatch dialog", L"QuenzelSample.Hatch", L"Dialog", S_OK},
    {"palette starts", L"QuenzelSample.Palette", L"Command_Initialize", S_OK},
    {"add-in installs", L"QuenzelSample.Setup", L"Install", S_OK},
    {"hatch has no size", L"QuenzelSample.Hatch", L"PreferredHeight", DISP_E_UNKNOWNNAME},
    {"add-in is no command", L"QuenzelSample.Setup", L"Command_Initialize", DISP_E_UNKNOWNNAME},
};

TEST(SampleServer, MethodsRunByName) {
    for (const auto& row : MethodCases) {
        SCOPED_TRACE(row.name);
        ComPtr<IDispatch> object;
        ASSERT_EQ(Create(row.progId, object), S_OK);
        EXPECT_EQ(Call(object.get(), row.member, DISPATCH_METHOD, nullptr), row.expected);
    }
}

TEST(SampleServer, OffersOnlyItsOwnClassesAndUnloadsWhenIdle) {
    // Declared before the factory and so destroyed after it: a factory pointer still held when an
    // assertion ends the test is released while the DLL is loaded.
    const ModuleHandle server(
        LoadLibraryA((ProgramFolder() + "examples\\quenzel-sample.dll").c_str()));
    ASSERT_TRUE(server);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(server.get(), "DllGetClassObject")));
    auto canUnloadNow = reinterpret_cast<CanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(server.get(), "DllCanUnloadNow")));
    ASSERT_TRUE(getClassObject && canUnloadNow);

    ComPtr<IClassFactory> factory;
    // An interface identifier stands in for a CLSID that the server does not offer.
    EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, factory.put_void()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);

    CLSID hatch;
    ASSERT_EQ(CLSIDFromString(L"{8C3F2A10-51D4-4E0B-9A77-2D6E30000001}", &hatch), S_OK);
    ASSERT_EQ(getClassObject(hatch, IID_IClassFactory, factory.put_void()), S_OK);
    // The live factory must keep the DLL in use. Only after the reset below may the same question
    // be answered with S_OK.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

const std::string HatchClass = "CLSID\\{8C3F2A10-51D4-4E0B-9A77-2D6E30000001}";
const std::string HatchProgId = "QuenzelSample.Hatch";
const std::string PaletteProgId = "QuenzelSample.Palette";

bool KeyExists(const std::string& path, REGSAM view = 0) {
    RegistryKey key;
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE | view, key.put()) ==
           ERROR_SUCCESS;
}

std::string DefaultValue(const std::string& path) {
    char text[64] = {};
    LONG size = sizeof text - 1;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), text, &size) != ERROR_SUCCESS)
        return "(none)";
    return text;
}

// The sample's own DllRegisterServer and DllUnregisterServer, called in this
// process. The prefix holds the sample for the cases after this one, so it is
// registered again whatever the case left.
class SampleRegistration {
public:
    SampleRegistration()
        : m_server(LoadLibraryA((ProgramFolder() + "examples\\quenzel-sample.dll").c_str())) {
        if (m_server) {
            m_register = Find("DllRegisterServer");
            m_unregister = Find("DllUnregisterServer");
        }
    }
    ~SampleRegistration() {
        if (m_register)
            m_register();
    }
    SampleRegistration(const SampleRegistration&) = delete;
    SampleRegistration& operator=(const SampleRegistration&) = delete;

    bool Loaded() const { return m_register && m_unregister; }
    HRESULT Register() const { return m_register(); }
    HRESULT Unregister() const { return m_unregister(); }

private:
    using Entry = HRESULT(STDAPICALLTYPE*)();
    Entry Find(const char* name) const {
        return reinterpret_cast<Entry>(
            reinterpret_cast<void*>(GetProcAddress(m_server.get(), name)));
    }
    ModuleHandle m_server;
    Entry m_register = nullptr;
    Entry m_unregister = nullptr;
};

struct UnregisterCase {
    const char* name;
    const char* hatchProgIdClsid;  // written over the registered one; nullptr: left
    bool hatchProgIdStays;
};

const UnregisterCase UnregisterCases[] = {
    {"the ProgIDs are the sample's", nullptr, false},
    {"the Hatch ProgID names another class", "{8C3F2A10-51D4-4E0B-9A77-2D6E3000FFFF}", true},
};

const REGSAM OtherView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// Asked with this view's registration taken out: a system with one view
// finds nothing then.
bool OtherViewHoldsTheSample() { return KeyExists(HatchClass, OtherView); }
constexpr const char* OtherViewHoldsIt =
    "the other registry view registers the sample (its build of the other pointer size, or a "
    "test run of that size beside this one), so its ProgIDs are not this build's to remove";

TEST(SampleServer, UnregisterRemovesOnlyTheProgIdsThatNameItsClasses) {
    SampleRegistration sample;
    ASSERT_TRUE(sample.Loaded());
    ASSERT_EQ(sample.Unregister(), S_OK);
    if (OtherViewHoldsTheSample())
        GTEST_SKIP() << OtherViewHoldsIt;
    for (const auto& row : UnregisterCases) {
        SCOPED_TRACE(row.name);
        TestRegistry registry;
        ASSERT_EQ(sample.Register(), S_OK);
        if (row.hatchProgIdClsid)
            registry.SetString(HKEY_CLASSES_ROOT, HatchProgId + "\\CLSID", "",
                               row.hatchProgIdClsid);
        ASSERT_EQ(sample.Unregister(), S_OK);
        EXPECT_FALSE(KeyExists(HatchClass));
        EXPECT_FALSE(KeyExists(PaletteProgId));
        EXPECT_EQ(KeyExists(HatchProgId), row.hatchProgIdStays);
        if (row.hatchProgIdStays) {
            EXPECT_EQ(DefaultValue(HatchProgId + "\\CLSID"), row.hatchProgIdClsid);
        }
    }
}

// On 64-bit Windows HKCR\CLSID has a 32- and a 64-bit view while a ProgID key
// is one for both: a 32- and a 64-bit build of the sample share the ProgIDs,
// and unregistering one leaves them to the other. A system with one view only
// (32-bit Windows, a 32-bit Wine prefix) ignores the flag that names the
// other: the class written there lands in this process's view, and there is
// nothing to test.
TEST(SampleServer, UnregisterLeavesTheProgIdWhileTheOtherViewHoldsTheClass) {
    SampleRegistration sample;
    ASSERT_TRUE(sample.Loaded());
    {
        TestRegistry other(OtherView);
        ASSERT_EQ(sample.Unregister(), S_OK);
        if (OtherViewHoldsTheSample())
            GTEST_SKIP() << OtherViewHoldsIt;
        other.SetString(HKEY_CLASSES_ROOT, HatchClass, "", "the other build's Hatch");
        if (KeyExists(HatchClass))
            GTEST_SKIP() << "the system has one registry view only: the class written with "
                         << (OtherView == KEY_WOW64_32KEY ? "KEY_WOW64_32KEY" : "KEY_WOW64_64KEY")
                         << " is this process's";
        ASSERT_EQ(sample.Register(), S_OK);
        ASSERT_EQ(sample.Unregister(), S_OK);
        EXPECT_FALSE(KeyExists(HatchClass)) << "this view's class goes";
        EXPECT_TRUE(KeyExists(HatchClass, OtherView)) << "the other view's class stays";
        EXPECT_EQ(DefaultValue(HatchProgId + "\\CLSID"), HatchClass.substr(6));
        EXPECT_FALSE(KeyExists(PaletteProgId)) << "no other view holds the Palette";
    }
    ASSERT_FALSE(KeyExists(HatchClass, OtherView));
    ASSERT_EQ(sample.Register(), S_OK);
    ASSERT_EQ(sample.Unregister(), S_OK);
    EXPECT_FALSE(KeyExists(HatchProgId)) << "without the other view's class the ProgID goes";
}

}  // namespace
