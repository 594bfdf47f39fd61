// The user's macro folder of a host application.
#include "Handles.h"
#include "ModuleState.h"
#include "quenzel_exports.h"

namespace {
constexpr DWORD DirectorySize = 260;
}

QUENZEL_EXPORT HRESULT __cdecl GetMacroDirectory(const CLSID* appClsid, char* dir) {
    if (!dir)
        return E_INVALIDARG;
    dir[0] = '\0';
    if (!appClsid)
        return S_OK;
    TaskMemory<wchar_t> progId;
    const HRESULT found = ProgIDFromCLSID(*appClsid, progId.put());
    if (FAILED(found))
        return found;
    try {
        GUserText path(L"SOFTWARE\\Veldastrom\\Applications\\", 0, -1);
        path += progId.get();
        progId.reset();
        path += L"\\PrefSets\\Options-FileLocations";

        RegistryKey key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
            return found;
        DWORD type = 0;
        DWORD size = DirectorySize;
        if (RegQueryValueExA(key.get(), "Macros", nullptr, &type,
                             reinterpret_cast<BYTE*>(dir), &size) != ERROR_SUCCESS ||
            type != REG_SZ) {
            dir[0] = '\0';
        } else if (memchr(dir, '\0', size) == nullptr) {
            // A value stored without its terminator: never hand out an unterminated path.
            if (size < DirectorySize)
                dir[size] = '\0';
            else
                dir[0] = '\0';
        }
        return found;
    } catch (const GMemoryException&) {
        dir[0] = '\0';
        return E_OUTOFMEMORY;
    }
}
