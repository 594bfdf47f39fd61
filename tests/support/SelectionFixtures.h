// The macro servers the selection tests pick from, and their registration:
// three.dll holds CommandA, B and C (in this order in its type library),
// dialog-ribbon.dll one command, lib-hidden.dll none that can be listed.
#pragma once

#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"

#include <windows.h>

#include <string>

namespace selection {

struct Command {
    const char* progId;
    const char* clsid;
    DWORD flags;
};

constexpr Command CommandA{"QuenzelTest" TEST_BITS ".CommandA",
                           "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000010}", 0x002};
constexpr Command CommandB{"QuenzelTest" TEST_BITS ".CommandB",
                           "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000011}", 0x008};
constexpr Command CommandC{"QuenzelTest" TEST_BITS ".CommandC",
                           "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000012}", 0x400};
constexpr Command DialogRibbon{"QuenzelTest" TEST_BITS ".DialogRibbon",
                               "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000001}", 0x002};

inline std::string Fixture(const std::string& name) {
    return ProgramFolder() + "fixtures\\macros\\" + name;
}
inline std::string Three() { return Fixture("three.dll"); }
inline std::string OneCommand() { return Fixture("dialog-ribbon.dll"); }
inline std::string NoCommand() { return Fixture("lib-hidden.dll"); }

// ProgID <-> CLSID in HKEY_CLASSES_ROOT, and the server file when given.
inline void Register(TestRegistry& registry, const Command& command,
                     const std::string& server = "") {
    registry.RegisterProgId(command.progId, command.clsid);
    if (!server.empty())
        registry.SetString(HKEY_CLASSES_ROOT,
                           std::string("CLSID\\") + command.clsid + "\\InprocServer32", "", server);
}

inline void RegisterThree(TestRegistry& registry, bool withServer = false) {
    for (const Command& command : {CommandA, CommandB, CommandC})
        Register(registry, command, withServer ? Three() : "");
}

// Top-level windows of this process: what a call leaves behind.
inline BOOL CALLBACK CountVisibleWindow(HWND window, LPARAM context) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window))
        ++*reinterpret_cast<int*>(context);
    return TRUE;
}
inline int ProcessWindows() {
    int windows = 0;
    EnumWindows(CountVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

inline std::string ResourceString(HMODULE module, UINT id) {
    char text[512] = {};
    LoadStringA(module, id, text, sizeof text);
    return text;
}

inline std::string SystemText(DWORD code) {
    char text[260] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    return text;
}

}  // namespace selection
