// The user's macro folder of a host application.
#include "MacroDirectory.h"

#include "Handles.h"
#include "ModuleState.h"
#include "RegistryValue.h"
#include "quenzel_exports.h"

namespace quenzel {

// Turns the class ID into a ProgID, which names the application's key under HKEY_CURRENT_USER, and
// reads that key's "Macros" value straight into dir.
HRESULT ReadMacroDirectory(const CLSID& appClsid, char* dir) {
    TaskMemory<wchar_t> progId;
    const HRESULT found = ProgIDFromCLSID(appClsid, progId.put());
    if (FAILED(found))
        return found;
    GUserText path = WideText(L"SOFTWARE\\Veldastrom\\Applications\\");
    path += progId.get();
    progId.reset();
    path += L"\\PrefSets\\Options-FileLocations";

    RegistryKey key;
    // A key that can't be opened is no error: the successful ProgID result is returned and dir is
    // left untouched.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return found;
    const RegistryValue read = ReadRegistryValue(key.get(), "Macros", dir, MacroDirectorySize);
    // With read.size 12 the terminator goes to dir[12]; with 260 no byte is left for it, so dir[0]
    // is cleared.
    if (read.error || read.type != REG_SZ)
        dir[0] = '\0';
    else if (!read.terminated)
        // Never hand out an unterminated path: terminate one that fits, else none.
        dir[read.size < MacroDirectorySize ? read.size : 0] = '\0';
    return found;
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetMacroDirectory(const CLSID* appClsid, char* dir) {
    if (!dir)
        return E_INVALIDARG;
    // Must precede the later returns, since ReadMacroDirectory leaves dir unwritten when the
    // ProgID or key is missing.
    dir[0] = '\0';
    if (!appClsid)
        return S_OK;
    return quenzel::ExportBoundary([&] { return quenzel::ReadMacroDirectory(*appClsid, dir); });
}
