// The bare tests stand for a host without its engine and control library:
// neither may be found anywhere a load by name could reach, or the cases
// would test that one instead. Each case skips, naming the file, when one is.
#pragma once

#include <windows.h>

#include <string>

// The path of the first of tarnhold.dll and control.dll on the search path,
// or empty when neither is there.
inline std::string HostLibraryOnSearchPath() {
    for (const wchar_t* name : {L"tarnhold.dll", L"control.dll"}) {
        wchar_t path[MAX_PATH * 2] = {};
        const DWORD length = SearchPathW(nullptr, name, nullptr, MAX_PATH * 2, path, nullptr);
        if (length == 0 || length >= MAX_PATH * 2)
            continue;
        char text[MAX_PATH * 4] = {};
        WideCharToMultiByte(CP_UTF8, 0, path, -1, text, sizeof text, nullptr, nullptr);
        return text;
    }
    return {};
}
