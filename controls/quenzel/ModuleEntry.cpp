// Entry point of quenzel.dll. The static initialisation has already
// registered the open-file dialog's message when the loader calls it.
#include "ModuleState.h"

namespace {

// The host sees only that the load failed (error 1114); the debugger output
// says why.
void ReportMissingTexts(HINSTANCE instance) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(instance, path, MAX_PATH);
    char report[MAX_PATH + 160];
    wsprintfA(report,
              "quenzel: quenzel.drx cannot be attached beside %s (nor in its language "
              "folder): the library does not load\n",
              path);
    OutputDebugStringA(report);
}

#ifndef _WIN64
// gcc's 32-bit start-up code asks GetModuleHandleA whether a shared
// libgcc_s_dw2-1.dll is loaded, to register this DLL's unwind tables with it.
// This DLL carries libgcc and unwinds with its own copy, so its tables belong
// there whatever else the process holds; and under Wine the question alone
// cost more on every load than all the rest of the start-up. The start-up
// code is the only caller of that import, which is answered here; any other
// name is asked of the system.
HMODULE WINAPI StartupModuleHandle(LPCSTR name) {
    if (name && lstrcmpiA(name, "libgcc_s_dw2-1.dll") == 0)
        return nullptr;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module);
    return module;
}
#endif

}  // namespace

#ifndef _WIN64  // x64 unwinds through the system's tables: no such question
extern "C" HMODULE(WINAPI* const StartupModuleHandleImport)(LPCSTR) __asm__(
    "__imp__GetModuleHandleA@4");
extern "C" HMODULE(WINAPI* const StartupModuleHandleImport)(LPCSTR) = StartupModuleHandle;
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (quenzel::AttachModuleState(instance))
            return TRUE;
        ReportMissingTexts(instance);
        return FALSE;
    case DLL_PROCESS_DETACH:
        quenzel::DetachModuleState();
        return TRUE;
    default:
        return TRUE;
    }
}
