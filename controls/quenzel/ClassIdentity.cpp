// The CLSID <-> ProgID lookups, the application's registry branch first.
#include "ClassIdentity.h"

#include "AppBranch.h"
#include "ModuleState.h"
#include "RegistryValue.h"
#include "Results.h"
#include "quenzel_exports.h"

#include <cstring>

namespace quenzel {

namespace {

// In bytes, terminator included: a braced CLSID takes 38 characters and one terminator, so it
// fits.
constexpr DWORD ValueSize = 50;

// The branch's CLSID of a ProgID; E_FAIL when the value is missing or unusable.
HRESULT BranchClsidOfProgId(const AppRegistryBranch& branch, const OLECHAR* progId, CLSID* clsid) {
    char value[ValueSize];
    value[0] = '\0';
    bool read = false;
    {
        // For the ProgID "A.B" the part becomes "\PROGID\A.B\CLSID", which Key appends to the
        // application's own branch. The inner block closes the key and frees these strings before
        // the text is parsed.
        GUserText part = WideText(L"\\PROGID\\");
        part.MultiCat(2, progId, L"\\CLSID");
        RegistryKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, branch.Key(part.Text()), 0, KEY_QUERY_VALUE,
                          key.put()) == ERROR_SUCCESS)
            // Any type will do, as long as the text ends within the buffer.
            read = ReadRegistryValue(key.get(), nullptr, value, ValueSize).terminated;
    }
    // An empty value counts as missing, so ClassIdFromProgId moves on to the standard
    // registration.
    if (!read || value[0] == '\0' || !clsid)
        return E_FAIL;
    return CLSIDFromString(GUserText(value, 0, 0).Text(), clsid);
}

}  // namespace

// Tries the application's branch first and falls back to ProgIDFromCLSID on any failure there,
// even a failed allocation. The branch's error codes therefore only steer the fallback and never
// reach the caller.
HRESULT ProgIdFromClassId(const CLSID* clsid, OLECHAR** progId) {
    if (!clsid)
        return E_INVALIDARG;
    {
        AppRegistryBranch branch;
        if (branch.Identified()) {
            char value[ValueSize];
            value[0] = '\0';
            GUserText part = WideText(L"\\CLSID\\");
            part.MultiCat(2, BracedClsid(*clsid).text, L"\\ProgID");
            RegistryKey key;
            HRESULT hr = S_OK;
            DWORD size = ValueSize;
            if (LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, branch.Key(part.Text()), 0,
                                           KEY_QUERY_VALUE, key.put())) {
                hr = FromWin32Error(error);
            } else {
                const RegistryValue read = ReadRegistryValue(key.get(), nullptr, value, ValueSize);
                key.reset();
                size = read.size;
                // Only a REG_SZ that ends within the buffer is a usable ProgID.
                hr = read.type != REG_SZ ? QUENZEL_E_NOT_A_STRING
                     : read.error        ? FromWin32Error(read.error)
                     : !read.terminated  ? QUENZEL_E_NOT_A_STRING
                                         : S_OK;
            }
            if (SUCCEEDED(hr) && value[0] != '\0' && progId) {
                // Two bytes for each byte read are enough, since ANSI text never converts to more
                // UTF-16 units than it has bytes: "Abc.Doc" with its terminator is 8 bytes and
                // gets 16. The caller owns the block and frees it with CoTaskMemFree, as with a
                // result of ProgIDFromCLSID.
                auto* text = static_cast<OLECHAR*>(CoTaskMemAlloc(2 * size));
                if (!text) {
                    hr = E_FAIL;
                } else {
                    if (!MultiByteToWideChar(CP_ACP, 0, value, -1, text, static_cast<int>(size)))
                        text[0] = L'\0';
                    *progId = text;
                }
            }
            if (SUCCEEDED(hr))
                return hr;
        }
    }
    return ProgIDFromCLSID(*clsid, progId);
}

// The inner block releases the engine and the application's ProgID before the system lookup
// starts. A branch entry that is missing or does not parse is no error in itself; the result is
// then that of CLSIDFromProgID.
HRESULT ClassIdFromProgId(const OLECHAR* progId, CLSID* clsid) {
    {
        AppRegistryBranch branch;
        if (branch.Identified()) {
            const HRESULT hr = BranchClsidOfProgId(branch, progId, clsid);
            if (SUCCEEDED(hr))
                return hr;
        }
    }
    return CLSIDFromProgID(progId, clsid);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl QuenzelCLSIDFromProgID(const OLECHAR* progId, CLSID* clsid) {
    return quenzel::ExportBoundary([&] { return quenzel::ClassIdFromProgId(progId, clsid); });
}
