// The server file of a class.
#include "ServerFile.h"

#include "AppBranch.h"
#include "ModuleState.h"

namespace {

// Opens root\<prefix>LocalServer32, else root\<prefix>InprocServer32; the
// error of the second open when neither opens.
LONG OpenServerKey(HKEY root, const GUserText& prefix, RegistryKey& key) {
    GUserText local(prefix);
    local += L"LocalServer32";
    if (RegOpenKeyExA(root, local, 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    GUserText inproc(prefix);
    inproc += L"InprocServer32";
    return RegOpenKeyExA(root, inproc, 0, KEY_QUERY_VALUE, key.put());
}

GUserText ClassPrefix(const wchar_t* start, const CLSID& clsid) {
    GUserText prefix(start, 0, -1);
    prefix.MultiCat(2, BracedClsid(clsid).text, L"\\");
    return prefix;
}

}  // namespace

HRESULT BranchServerFile(const CLSID& clsid, char* file) {
    AppRegistryBranch branch;
    if (!branch.Identified())
        return E_FAIL;
    const GUserText prefix = branch.Key(ClassPrefix(L"\\CLSID\\", clsid).Text());
    RegistryKey key;
    if (LONG error = OpenServerKey(HKEY_LOCAL_MACHINE, prefix, key))
        return FoldRegistryError(error);
    char path[ServerPathSize];
    DWORD size = ServerPathSize;
    const HRESULT status = ReadBranchString(key, path, size);
    if (SUCCEEDED(status) && file)
        lstrcpynA(file, path, ServerPathSize);
    return status;
}

HRESULT StandardServerFile(const CLSID& clsid, char* file) {
    RegistryKey key;
    if (LONG error = OpenServerKey(HKEY_CLASSES_ROOT, ClassPrefix(L"CLSID\\", clsid), key))
        return FoldRegistryError(error);
    char path[ServerPathSize];
    DWORD size = ServerPathSize;
    DWORD type = REG_NONE;
    if (LONG read = RegQueryValueExA(key.get(), nullptr, nullptr, &type,
                                     reinterpret_cast<BYTE*>(path), &size))
        return FoldRegistryError(read);
    key.reset();
    if (type != REG_SZ)
        return E_NOT_A_STRING;
    if (file)
        lstrcpynA(file, path, ServerPathSize);
    return S_OK;
}

HRESULT LocateServerFile(const CLSID& clsid, char* file) {
    const HRESULT branch = BranchServerFile(clsid, file);
    if (SUCCEEDED(branch))
        return branch;
    return StandardServerFile(clsid, file);
}
