// Entry point of quenzel.dll. The static initialisation has already
// registered the open-file dialog's message when the loader calls it.
#include "ModuleState.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return AttachModuleState(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        DetachModuleState();
        return TRUE;
    default:
        return TRUE;
    }
}
