#include "HostEngine.h"

#include <delayimp.h>

extern "C" HANDLE __cdecl EngineLoadImage(HMODULE module, const char* name);

namespace quenzel {

namespace {

using JGetAppCLSIDFunction = HRESULT(__cdecl*)(CLSID*);

HANDLE __cdecl NoEngineImage(HMODULE, const char*) { return nullptr; }

HMODULE OwnModule() {
    HMODULE self = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&OwnModule), &self);
    return self;
}

// Without the engine the delay-load helper would raise 0xC06D007E. Offering
// our own module for the missing library makes the helper look the function
// up there, fail again and ask once more, and then it takes the stub.
FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
    if (!info || !info->szDll || lstrcmpiA(info->szDll, "tarnhold.dll") != 0)
        return nullptr;
    if (notification == dliFailLoadLib)
        return reinterpret_cast<FARPROC>(OwnModule());
    // The stub stands in for EngineLoadImage, a cdecl function: FARPROC only
    // carries its address.
    if (notification == dliFailGetProc)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&NoEngineImage));
    return nullptr;
}

}  // namespace

HRESULT QueryHostApplication(ModuleHandle& engine, CLSID* application) {
    *application = GUID_NULL;
    engine.reset(LoadLibraryA("tarnhold.dll"));
    if (!engine)
        return E_FAIL;
    auto query = reinterpret_cast<JGetAppCLSIDFunction>(
        reinterpret_cast<void*>(GetProcAddress(engine.get(), "JGetAppCLSID")));
    if (!query)
        return E_FAIL;
    return query(application);
}

HANDLE LoadEngineImage(HMODULE module, const char* name) { return EngineLoadImage(module, name); }

}  // namespace quenzel

// The delay-load helper finds its hook by this global name.
PfnDliHook __pfnDliFailureHook2 = quenzel::DelayLoadFailure;
