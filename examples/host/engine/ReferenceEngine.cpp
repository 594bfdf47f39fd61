// The reference host's engine, tarnhold.dll: the two entries quenzel.dll
// asks of a host's engine, answered from the host's settings.
#include "HostSettingsFile.h"

#include <objbase.h>

extern "C" {

// The host application: [Host] Application of the settings, a {CLSID} or a
// registered ProgID (CLSIDFromString takes both). No value, or one that names
// no class, answers E_FAIL with GUID_NULL, which the library takes as "no host
// application": it then reads the standard registration only.
HRESULT __cdecl JGetAppCLSID(CLSID* application) {
    if (!application)
        return E_POINTER;
    *application = GUID_NULL;
    char path[MAX_PATH];
    if (!host_settings::SettingsPath(host_settings::ThisModule(), path))
        return E_FAIL;
    char text[64] = "";
    GetPrivateProfileStringA(host_settings::HostSection, "Application", "", text, sizeof text,
                             path);
    wchar_t wide[64];
    if (!text[0] || !MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64))
        return E_FAIL;
    CLSID parsed;
    if (FAILED(CLSIDFromString(wide, &parsed)))
        return E_FAIL;
    *application = parsed;
    return S_OK;
}

// Ordinal 2025, imported by the library by number: the bitmap resource name
// of module, or 0. A bitmap loaded this way does not depend on the module, so
// it stays valid after the library frees the server again; the library hands
// it to the host, which deletes it.
HANDLE __cdecl LoadMacroImage(HMODULE module, const char* name) {
    if (!module || !name)
        return nullptr;
    return LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}
}
