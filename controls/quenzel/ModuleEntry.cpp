// Entry point of quenzel.dll. The static initialisation has already
// registered the open-file dialog's message when the loader calls it.
#include "HostEngine.h"
#include "ModuleState.h"

namespace __gnu_cxx {
// The runtime's own release of its exception pool.
void __freeres() noexcept;
}  // namespace __gnu_cxx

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

// What the static runtime makes for this load and never gives back, since it
// expects to live as long as the process: the semaphores of its locks (the
// unwinder's table of frames, the exception pool) and the thread-local slot
// it takes when the first exception is thrown. Its calls of CreateSemaphoreW
// and TlsAlloc reach these two, which note what they made; the entry point
// releases it once the runtime's own unload has run. The library itself
// calls neither.
constexpr int MaxRuntimeSemaphores = 16;
HANDLE RuntimeSemaphores[MaxRuntimeSemaphores];
int RuntimeSemaphoreCount = 0;
constexpr int MaxRuntimeSlots = 4;
DWORD RuntimeSlots[MaxRuntimeSlots];
int RuntimeSlotCount = 0;

HANDLE WINAPI RuntimeCreateSemaphore(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum,
                                     LPCWSTR name) {
    HANDLE semaphore =
        CreateSemaphoreExW(security, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
    if (semaphore && RuntimeSemaphoreCount < MaxRuntimeSemaphores)
        RuntimeSemaphores[RuntimeSemaphoreCount++] = semaphore;
    return semaphore;
}

DWORD WINAPI RuntimeTlsAlloc() {
    // The import slot is this function: the system's is found by name.
    const auto allocate = reinterpret_cast<DWORD(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "TlsAlloc")));
    const DWORD slot = allocate ? allocate() : TLS_OUT_OF_INDEXES;
    if (slot != TLS_OUT_OF_INDEXES && RuntimeSlotCount < MaxRuntimeSlots)
        RuntimeSlots[RuntimeSlotCount++] = slot;
    return slot;
}

void ReleaseRuntimeLeftovers() {
    __gnu_cxx::__freeres();  // the exception pool's memory
    while (RuntimeSemaphoreCount > 0)
        CloseHandle(RuntimeSemaphores[--RuntimeSemaphoreCount]);
    while (RuntimeSlotCount > 0)
        TlsFree(RuntimeSlots[--RuntimeSlotCount]);
}

}  // namespace

#ifdef _WIN64
#define QUENZEL_IMPORT_SLOT(name, bytes) "__imp_" #name
#else
#define QUENZEL_IMPORT_SLOT(name, bytes) "__imp__" #name "@" #bytes
#endif
extern "C" HANDLE(WINAPI* const RuntimeCreateSemaphoreImport)(
    LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR) __asm__(QUENZEL_IMPORT_SLOT(CreateSemaphoreW, 16));
extern "C" HANDLE(WINAPI* const RuntimeCreateSemaphoreImport)(LPSECURITY_ATTRIBUTES, LONG, LONG,
                                                              LPCWSTR) = RuntimeCreateSemaphore;
extern "C" DWORD(WINAPI* const RuntimeTlsAllocImport)() __asm__(QUENZEL_IMPORT_SLOT(TlsAlloc, 0));
extern "C" DWORD(WINAPI* const RuntimeTlsAllocImport)() = RuntimeTlsAlloc;

#ifndef _WIN64  // x64 unwinds through the system's tables: no such question
extern "C" HMODULE(WINAPI* const StartupModuleHandleImport)(LPCSTR) __asm__(
    "__imp__GetModuleHandleA@4");
extern "C" HMODULE(WINAPI* const StartupModuleHandleImport)(LPCSTR) = StartupModuleHandle;
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        if (quenzel::AttachModuleState(instance))
            return TRUE;
        ReportMissingTexts(instance);
        return FALSE;
    case DLL_PROCESS_DETACH:
        quenzel::DetachModuleState();
        // At process exit the engine goes with everything else.
        if (!reserved)
            quenzel::ReleaseBoundEngine();
        return TRUE;
    default:
        return TRUE;
    }
}

// The runtime's entry point, which runs the static initialisation and the
// exit list around DllMain.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

// The image's entry point. At process exit (reserved not null) nothing is
// given back: the process ends anyway.
extern "C" BOOL WINAPI QuenzelEntryPoint(HANDLE instance, DWORD reason, LPVOID reserved) {
    const BOOL result = DllMainCRTStartup(instance, reason, reserved);
    const bool unloaded = reason == DLL_PROCESS_DETACH && !reserved;
    const bool refused = reason == DLL_PROCESS_ATTACH && !result;
    if (unloaded || refused)
        ReleaseRuntimeLeftovers();
    return result;
}
