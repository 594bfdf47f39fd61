// The sample macro server: an in-process COM server whose classes the host's
// macro library recognises as two commands and one add-in.
//
// Everything the library reads is data: the type library (SampleMacros.idl),
// the string table, the bitmaps and the version resource that announces
// self-registration (SampleMacros.rc), and the locale resource file
// (SampleTexts.rc). The code below is what the host itself needs:
// registration, and objects that answer through IDispatch.
//
// The classes and their ProgIDs come from the embedded type library, so a
// new command is a new coclass in the .idl and a record in the .rc; nothing
// here changes. What the code acquires is held by the owners of
// SampleOwners.h, so every path gives it back.
#include "SampleOwners.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <new>
#include <string>

namespace {

HMODULE g_module = nullptr;
LONG g_objects = 0;  // live objects and factories, plus locks

// The server's own type library, read without registering it anywhere.
HRESULT LoadOwnTypeLib(ITypeLib** library) {
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(g_module, path, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());
    return LoadTypeLibEx(path, REGKIND_NONE, library);
}

struct ClassInfo {
    CLSID clsid;
    std::wstring progId;       // "<library name>.<coclass name>"
    std::wstring description;  // the coclass's helpstring
};

// Calls visit for every coclass of the type library.
template <class Visit>
HRESULT ForEachClass(Visit visit) {
    ComRef<ITypeLib> library;
    HRESULT hr = LoadOwnTypeLib(library.Put());
    if (FAILED(hr))
        return hr;
    TextOwner libraryName;
    library->GetDocumentation(MEMBERID_NIL, libraryName.Put(), nullptr, nullptr, nullptr);
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
        TYPEKIND kind;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS)
            continue;
        ComRef<ITypeInfo> info;
        if (FAILED(library->GetTypeInfo(i, info.Put())))
            continue;
        TypeAttrOwner attr(info.Get());
        TextOwner name, description;
        if (SUCCEEDED(info->GetTypeAttr(attr.Put())) &&
            SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, name.Put(), description.Put(), nullptr,
                                             nullptr))) {
            ClassInfo entry{attr->guid,
                            std::wstring(libraryName ? libraryName.Get() : L"") + L"." + name.Get(),
                            description ? description.Get() : L""};
            hr = visit(entry);
        }
    }
    return hr;
}

std::wstring BracedClsid(const CLSID& clsid) {
    wchar_t text[39];
    StringFromGUID2(clsid, text, 39);
    return text;
}

HRESULT SetKeyValue(const std::wstring& path, const wchar_t* valueName, const std::wstring& value) {
    KeyOwner key;
    LONG e = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                             key.Put(), nullptr);
    if (e == ERROR_SUCCESS)
        e = RegSetValueExW(key.Get(), valueName, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

// Removes one key the server wrote; a key that is gone already is fine, and
// a key that someone else has put subkeys under stays (RegDeleteKey refuses).
void DeleteOwnKey(const std::wstring& path) { RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str()); }

// Whether the ProgID key is this build's alone to remove: its CLSID names this
// class (a ProgID that names another is another server's), and the class is
// not registered in the other registry view. On 64-bit Windows HKCR\CLSID has
// a 32- and a 64-bit view but the ProgID key is one for both, so a 32- and a
// 64-bit build of this server share it and the one unregistered last removes
// it. 32-bit Windows ignores the flag: the open sees this view, where the class
// is gone already.
bool ProgIdIsOnlyOurs(const ClassInfo& entry, const std::wstring& clsid) {
#ifdef _WIN64
    const REGSAM otherView = KEY_WOW64_32KEY;
#else
    const REGSAM otherView = KEY_WOW64_64KEY;
#endif
    KeyOwner other;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str(), 0,
                      KEY_QUERY_VALUE | otherView, other.Put()) == ERROR_SUCCESS)
        return false;
    wchar_t named[40] = {};  // the last stays 0 even for a value without one
    LONG size = sizeof named - sizeof named[0];
    return RegQueryValueW(HKEY_CLASSES_ROOT, (entry.progId + L"\\CLSID").c_str(), named, &size) ==
               ERROR_SUCCESS &&
           lstrcmpiW(named, clsid.c_str()) == 0;
}

// What the objects answer when the host reads a property. A real command
// would compute these; the library itself only checks that the names exist.
bool PropertyValue(const wchar_t* member, VARIANT* result) {
    static const struct {
        const wchar_t* name;
        LONG value;
    } sizes[] = {
        {L"PreferredDockState", 2},    {L"PreferredHeight", 240},
        {L"PreferredWidth", 180},      {L"PreferredHeightLarge", 320},
        {L"PreferredWidthLarge", 240}, {L"PreferredHeightSmall", 160},
        {L"PreferredWidthSmall", 120},
    };
    for (const auto& size : sizes)
        if (lstrcmpW(member, size.name) == 0) {
            V_VT(result) = VT_I4;
            V_I4(result) = size.value;
            return true;
        }
    if (lstrcmpW(member, L"name") == 0 || lstrcmpW(member, L"description") == 0) {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) =
            SysAllocString(member[0] == L'n' ? L"Sample setup" : L"Installs the sample's toolbar");
        return V_BSTR(result) != nullptr;
    }
    if (lstrcmpW(member, L"IsInstalled") == 0) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = VARIANT_FALSE;
        return true;
    }
    return false;
}

// One object of any of the server's classes: names are resolved through the
// class's default interface in the type library; methods do nothing here.
class MacroObject final : public IDispatch {
public:
    explicit MacroObject(ITypeInfo* info) : m_info(info) {
        info->AddRef();  // the object's own reference, which m_info gives back
        InterlockedIncrement(&g_objects);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (index != 0)
            return DISP_E_BADINDEX;
        m_info->AddRef();
        *info = m_info.Get();
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return DispGetIDsOfNames(m_info.Get(), names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                        EXCEPINFO*, UINT*) override {
        TextOwner name;
        UINT found = 0;
        if (FAILED(m_info->GetNames(id, name.Put(), 1, &found)) || found == 0)
            return DISP_E_MEMBERNOTFOUND;
        if (flags & DISPATCH_PROPERTYGET) {
            VariantOwner value;
            if (!PropertyValue(name.Get(), value.Get()))
                return DISP_E_MEMBERNOTFOUND;
            if (result)
                *result = value.Detach();  // the caller clears it
        }
        // Command_Initialize, Dialog, Install, UnInstall: the host's work
        // would start here. A command started by a host with a window says
        // so in a box of that window; without one (a script) it only succeeds.
        HWND host = GetActiveWindow();
        if ((flags & DISPATCH_METHOD) && host && lstrcmpW(name.Get(), L"Command_Initialize") == 0) {
            TextOwner interfaceName;
            m_info->GetDocumentation(MEMBERID_NIL, interfaceName.Put(), nullptr, nullptr, nullptr);
            std::wstring command = interfaceName.Get() ? interfaceName.Get() : L"";
            // IHatchCommand: the Hatch command.
            if (command.size() > 8 && command[0] == L'I')
                command = command.substr(1, command.size() - 8);
            MessageBoxW(host, (L"The sample's " + command + L" command started.").c_str(),
                        L"Quenzel sample", MB_OK | MB_ICONINFORMATION);
        }
        return S_OK;
    }

private:
    ~MacroObject() { InterlockedDecrement(&g_objects); }
    ComRef<ITypeInfo> m_info;
    LONG m_references = 1;
};

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(ITypeInfo* info) : m_info(info) {
        info->AddRef();
        InterlockedIncrement(&g_objects);
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_references); }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        const ComRef<MacroObject> created(new (std::nothrow) MacroObject(m_info.Get()));
        if (!created)
            return E_OUTOFMEMORY;
        return created->QueryInterface(iid, object);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_objects);
        else
            InterlockedDecrement(&g_objects);
        return S_OK;
    }

private:
    ~ClassFactory() { InterlockedDecrement(&g_objects); }
    ComRef<ITypeInfo> m_info;
    LONG m_references = 1;
};

// The type information of a coclass's default interface.
HRESULT DefaultInterfaceOf(const CLSID& clsid, ITypeInfo** result) {
    ComRef<ITypeLib> library;
    ComRef<ITypeInfo> coclass;
    if (FAILED(LoadOwnTypeLib(library.Put())) ||
        FAILED(library->GetTypeInfoOfGuid(clsid, coclass.Put())))
        return CLASS_E_CLASSNOTAVAILABLE;
    HREFTYPE reference = 0;
    HRESULT hr = coclass->GetRefTypeOfImplType(0, &reference);
    if (SUCCEEDED(hr))
        hr = coclass->GetRefTypeInfo(reference, result);
    return SUCCEEDED(hr) ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Writes, for every class, exactly these keys under HKEY_CLASSES_ROOT and
// nothing else:
//   CLSID\{clsid}                 (default) the description
//   CLSID\{clsid}\InprocServer32  (default) this file, ThreadingModel Apartment
//   CLSID\{clsid}\ProgID          (default) the ProgID
//   <ProgID>                      (default) the description
//   <ProgID>\CLSID                (default) {clsid}
// The library calls this entry itself when it meets a class of the file that
// is not registered, because the version resource announces "OLESelfRegister".
STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    if (!GetModuleFileNameW(g_module, path, MAX_PATH))
        return SELFREG_E_CLASS;
    return ForEachClass([&path](const ClassInfo& entry) {
        const std::wstring clsid = BracedClsid(entry.clsid);
        const std::wstring key = L"CLSID\\" + clsid;
        HRESULT hr = SetKeyValue(key, nullptr, entry.description);
        if (SUCCEEDED(hr))
            hr = SetKeyValue(key + L"\\InprocServer32", nullptr, path);
        if (SUCCEEDED(hr))
            hr = SetKeyValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
        if (SUCCEEDED(hr))
            hr = SetKeyValue(key + L"\\ProgID", nullptr, entry.progId);
        if (SUCCEEDED(hr))
            hr = SetKeyValue(entry.progId, nullptr, entry.description);
        if (SUCCEEDED(hr))
            hr = SetKeyValue(entry.progId + L"\\CLSID", nullptr, clsid);
        return SUCCEEDED(hr) ? S_OK : SELFREG_E_CLASS;
    });
}

// Removes the keys DllRegisterServer writes, deepest first; the ProgID's
// only when ProgIdIsOnlyOurs says so.
STDAPI DllUnregisterServer() {
    return ForEachClass([](const ClassInfo& entry) {
        const std::wstring clsid = BracedClsid(entry.clsid);
        const std::wstring key = L"CLSID\\" + clsid;
        DeleteOwnKey(key + L"\\InprocServer32");
        DeleteOwnKey(key + L"\\ProgID");
        DeleteOwnKey(key);
        if (ProgIdIsOnlyOurs(entry, clsid)) {
            DeleteOwnKey(entry.progId + L"\\CLSID");
            DeleteOwnKey(entry.progId);
        }
        return S_OK;
    });
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComRef<ITypeInfo> info;
    const HRESULT hr = DefaultInterfaceOf(clsid, info.Put());
    if (FAILED(hr))
        return hr;
    const ComRef<ClassFactory> factory(new (std::nothrow) ClassFactory(info.Get()));
    if (!factory)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
