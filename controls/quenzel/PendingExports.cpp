// Exports whose work has not been written yet: they answer E_NOTIMPL.
#include "quenzel_exports.h"

QUENZEL_EXPORT HRESULT __cdecl GetRunMacroInformation(const char*, const CLSID*, DWORD*, char*,
                                                      UINT, char*, UINT, char*, HANDLE*, LONG*) {
    return E_NOTIMPL;
}

QUENZEL_EXPORT HRESULT __cdecl GetMoreMacroInformation(const char*, const CLSID*, DWORD*, char*,
                                                       UINT, char*, UINT, char*, UINT, char*,
                                                       DWORD*, HANDLE*, LONG*) {
    return E_NOTIMPL;
}
