/*
 * Drives macro objects late bound: Member turns a name into a DISPID, Call invokes it without
 * arguments, and the property readers convert what comes back. ExtensionsOf walks a server's type
 * library, creates each creatable class and sorts it by the members it answers to, keeping the
 * object in the Extension. SetInstalled later calls that same object. COM must be initialised on
 * the calling thread before StartCommand or ExtensionsOf.
 */
#include "Automation.h"

#include "MacroLibrary.h"

using namespace quenzel::handles;

namespace {

// A failed lookup of whatever kind comes back as DISPID_UNKNOWN, which callers take as "no such
// member".
DISPID Member(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return DISPID_UNKNOWN;
    return id;
}

bool HasMembers(IDispatch* object, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names)
        if (Member(object, name) == DISPID_UNKNOWN)
            return false;
    return true;
}

// The name is looked up again on every call. No EXCEPINFO is asked for, so a macro's own error
// arrives as a bare HRESULT.
HRESULT Call(IDispatch* object, const wchar_t* name, WORD how, VARIANT* result) {
    const DISPID id = Member(object, name);
    if (id == DISPID_UNKNOWN)
        return DISP_E_UNKNOWNNAME;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, how, &none, result, nullptr, nullptr);
}

std::string Narrow(const wchar_t* text) {
    // A null BSTR stands for an empty string, so it is a normal input here.
    if (!text)
        return {};
    char buffer[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

std::string TextProperty(IDispatch* object, const wchar_t* name) {
    Variant value;
    // The value is converted in place, so a property that returns a number still yields text; a
    // failure gives an empty string.
    if (FAILED(Call(object, name, DISPATCH_PROPERTYGET, value.get())) ||
        FAILED(VariantChangeType(value.get(), value.get(), 0, VT_BSTR)))
        return {};
    return Narrow(V_BSTR(value.get()));
}

// A property that cannot be read or converted counts as not installed.
bool IsInstalled(IDispatch* object) {
    Variant value;
    if (FAILED(Call(object, L"IsInstalled", DISPATCH_PROPERTYGET, value.get())) ||
        FAILED(VariantChangeType(value.get(), value.get(), 0, VT_BOOL)))
        return false;
    return V_BOOL(value.get()) != VARIANT_FALSE;
}

// A LocalServer32 value may hold quotes and arguments.
std::wstring ServerPath(const std::string& server) {
    std::string path = server;
    if (!path.empty() && path[0] == '"') {
        const size_t end = path.find('"', 1);
        // For "C:\h.exe" /A the closing quote is at 9, so the 8 characters from 1 are taken:
        // C:\h.exe. Without a closing quote, the rest of the text is taken.
        path = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    wchar_t wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    return wide;
}

}  // namespace

HRESULT StartCommand(const CLSID& clsid) {
    ComPtr<IDispatch> command;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  IID_IDispatch, command.put_void());
    if (FAILED(hr))
        return hr;
    Variant ignored;
    return Call(command.get(), L"Command_Initialize", DISPATCH_METHOD, ignored.get());
}

// A library that does not load gives an empty list, and a class that fails a step up to its
// sorting is left out without an error.
std::vector<Extension> ExtensionsOf(const std::string& server) {
    std::vector<Extension> found;
    ComPtr<ITypeLib> library;
    // Read only: the host registers nothing of the server's.
    if (FAILED(LoadTypeLibEx(ServerPath(server).c_str(), REGKIND_NONE, library.put())))
        return found;
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        ComPtr<ITypeInfo> info;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
            FAILED(library->GetTypeInfo(i, info.put())))
            continue;
        // A TYPEATTR is given back through the ITypeInfo it came from, so this is declared after
        // info and destroyed before it.
        TypeAttributes attributes(info.get());
        if (FAILED(info->GetTypeAttr(attributes.put())) ||
            !(attributes->wTypeFlags & TYPEFLAG_FCANCREATE))
            continue;
        Extension extension;
        // Members can be asked only of a live object, so even classes that are then dropped get
        // created once.
        if (FAILED(CoCreateInstance(attributes->guid, nullptr,
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                    extension.object.put_void())))
            continue;
        IDispatch* object = extension.object.get();
        // The add-in test comes first: a class that has both sets of members is taken as an
        // add-in.
        if (HasMembers(object, {L"name", L"description", L"IsInstalled", L"Install", L"UnInstall"}))
            extension.kind = Extension::AddIn;
        else if (HasMembers(object, {L"LoadDefaultToolbars", L"Install", L"UnInstall"}))
            extension.kind = Extension::StartUp;
        else
            continue;
        TaskMemory<wchar_t> progId;
        if (SUCCEEDED(ProgIDFromCLSID(attributes->guid, progId.put())))
            extension.progId = Narrow(progId.get());
        else
            extension.progId = BracedGuid(attributes->guid);
        extension.server = server;
        if (extension.kind == Extension::AddIn) {
            extension.name = TextProperty(object, L"name");
            extension.description = TextProperty(object, L"description");
            extension.installed = IsInstalled(object);
        } else {
            Bstr help;
            // MEMBERID_NIL asks for the documentation of the class itself, not of a member.
            info->GetDocumentation(MEMBERID_NIL, nullptr, help.put(), nullptr, nullptr);
            extension.name = extension.progId;
            extension.description = Narrow(help.get());
        }
        found.push_back(std::move(extension));
    }
    return found;
}

HRESULT SetInstalled(Extension& extension, bool install) {
    Variant ignored;
    const HRESULT hr = Call(extension.object.get(), install ? L"Install" : L"UnInstall",
                            DISPATCH_METHOD, ignored.get());
    // Read even when the call failed, so the flag follows what the object reports, not what was
    // asked for. A start-up class keeps false.
    if (extension.kind == Extension::AddIn)
        extension.installed = IsInstalled(extension.object.get());
    return hr;
}
