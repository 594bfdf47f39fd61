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

}  // namespace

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
