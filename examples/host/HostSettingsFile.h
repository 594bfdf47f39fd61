// Where the reference host keeps its settings, and how its engine and its
// control library find them: an INI file, quenzel-host.ini beside the
// program unless --settings names another. The host writes the path it uses
// into its own environment (QUENZEL_HOST_SETTINGS) before it calls the
// library, so tarnhold.dll and control.dll, loaded into the same process,
// read the same file; without the variable they read quenzel-host.ini beside
// themselves.
//
//   [Host]
//   Application={CLSID}   what JGetAppCLSID answers (or a registered ProgID);
//                         empty or missing: no application
//   LargeButtons=0|1      what UsingLargeButtons answers
//   ColourButtons=0|1     what UsingColorButtons answers
//   [Toolbar]
//   Count=N               the toolbar's references, 1=... to N=...
#pragma once

#include <windows.h>

namespace host_settings {

constexpr const char* EnvironmentVariable = "QUENZEL_HOST_SETTINGS";
constexpr const char* FileName = "quenzel-host.ini";
constexpr const char* HostSection = "Host";
constexpr const char* ToolbarSection = "Toolbar";

// quenzel-host.ini in the folder of module (null: the program). False when
// the path does not fit in MAX_PATH.
inline bool FileBeside(HMODULE module, char (&path)[MAX_PATH]) {
    const DWORD written = GetModuleFileNameA(module, path, MAX_PATH);
    if (written == 0 || written >= MAX_PATH)
        return false;
    char* name = path;
    for (char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/')
            name = c + 1;
    if (static_cast<size_t>(name - path) + lstrlenA(FileName) >= MAX_PATH)
        return false;
    lstrcpyA(name, FileName);
    return true;
}

// The settings file for code in module: the variable's path, else the file
// beside module.
inline bool SettingsPath(HMODULE module, char (&path)[MAX_PATH]) {
    const DWORD length = GetEnvironmentVariableA(EnvironmentVariable, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return true;
    return FileBeside(module, path);
}

// The module that holds the calling code.
inline HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

// A number of [Host]; fallback when the file or the value is missing.
inline int HostNumber(const char* name, int fallback) {
    char path[MAX_PATH];
    if (!SettingsPath(ThisModule(), path))
        return fallback;
    return static_cast<int>(GetPrivateProfileIntA(HostSection, name, fallback, path));
}

}  // namespace host_settings
