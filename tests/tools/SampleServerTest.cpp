// The sample macro server is a real in-process COM server: its objects are
// created by ProgID and answer by member name, as the host drives them.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "Handles.h"
#include "TestPaths.h"

using namespace quenzel::handles;

namespace {

HRESULT Create(const wchar_t* progId, ComPtr<IDispatch>& created) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              created.put_void());
    return hr;
}

HRESULT Call(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* result) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(member)};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, 0, flags, &none, result, nullptr, nullptr);
}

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
        ASSERT_EQ(V_VT(result.get()), row.type);
        if (row.type == VT_BSTR) {
            EXPECT_EQ(std::wstring(V_BSTR(result.get())), row.text);
        } else if (row.type == VT_BOOL) {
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
    EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, factory.put_void()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);

    CLSID hatch;
    ASSERT_EQ(CLSIDFromString(L"{8C3F2A10-51D4-4E0B-9A77-2D6E30000001}", &hatch), S_OK);
    ASSERT_EQ(getClassObject(hatch, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
