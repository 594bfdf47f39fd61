// The nine exports, in the order and at the ordinals of quenzel.def, with the
// pointer type of each as quenzel.h declares it (the library checks that it
// does). QUENZEL_EXPORT_LIST(X) expands X(name, ordinal, type) for each; the
// hosts of the tests and the inspector load the DLL through it, and the
// export-table test holds the built DLL against it.
#pragma once

// T itself, so that a function's pointer type can stand where a declaration
// names its type: type name = nullptr;
template <class T>
using QuenzelExportPointer = T;

// clang-format off
#define QUENZEL_EXPORT_LIST(X)                                                                 \
    X(GetMacroDirectory, 1,                                                                    \
      QuenzelExportPointer<HRESULT(__cdecl*)(const CLSID*, char*)>)                            \
    X(GetRunMacro, 2,                                                                          \
      QuenzelExportPointer<HRESULT(__cdecl*)(HWND, const GUID*, const char*, int*, char*,      \
                                             GUID*, DWORD*, char*, int*, DWORD, DWORD)>)       \
    X(GetRunMacroInformation, 3,                                                               \
      QuenzelExportPointer<HRESULT(__cdecl*)(const char*, const CLSID*, DWORD*, char*, UINT,   \
                                             char*, UINT, char*, HANDLE*, LONG*)>)             \
    X(RegisteredExecutable, 4,                                                                 \
      QuenzelExportPointer<HRESULT(__cdecl*)(const OLECHAR*, int*, int*)>)                     \
    X(GetMoreMacroInformation, 5,                                                              \
      QuenzelExportPointer<HRESULT(__cdecl*)(const char*, const CLSID*, DWORD*, char*, UINT,   \
                                             char*, UINT, char*, UINT, char*, DWORD*,          \
                                             HANDLE*, LONG*)>)                                 \
    X(GetDefaultStatusAndToolTip, 6,                                                           \
      QuenzelExportPointer<HRESULT(__cdecl*)(int, char*, int, char*)>)                         \
    X(GetFileNameGivenProgID, 7,                                                               \
      QuenzelExportPointer<HRESULT(__cdecl*)(const char*, char*)>)                             \
    X(QuenzelCLSIDFromFileName, 8,                                                             \
      QuenzelExportPointer<HRESULT(__cdecl*)(const OLECHAR*, CLSID*)>)                         \
    X(QuenzelCLSIDFromProgID, 9,                                                               \
      QuenzelExportPointer<HRESULT(__cdecl*)(const OLECHAR*, CLSID*)>)
// clang-format on
