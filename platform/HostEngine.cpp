#include "HostEngine.h"

#include "HRerr.h"

#include <delayimp.h>

#include <utility>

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

bool HasFolder(const char* file) {
    for (const char* c = file; *c; c = CharNextA(c))
        if (*c == '\\' || *c == '/' || *c == ':')
            return true;
    return false;
}

// An import of a module loaded by its path is looked for beside it first.
bool FoundBeside(const char* engine, const char* name) {
    char path[MAX_PATH];
    lstrcpynA(path, engine, MAX_PATH);
    char* last = path;
    for (char* c = path; *c; c = CharNextA(c))
        if (*c == '\\' || *c == '/')
            last = c + 1;
    if (static_cast<size_t>(last - path) + lstrlenA(name) >= MAX_PATH)
        return false;
    lstrcpyA(last, name);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void NameMissingImport(const char* file, char* missing, int size) {
    missing[0] = '\0';
    // Mapped as an image with nothing resolved and nothing run, found where
    // the engine's load looks.
    const bool beside = HasFolder(file);
    ModuleHandle image(LoadLibraryExA(file, nullptr, DONT_RESOLVE_DLL_REFERENCES));
    if (!image)
        return;
    const auto* base = reinterpret_cast<const BYTE*>(image.get());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return;
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        const char* name = reinterpret_cast<const char*>(base + entry->Name);
        if (beside && FoundBeside(file, name))
            continue;
        ModuleHandle found(LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!found) {
            lstrcpynA(missing, name, size);
            return;
        }
    }
}

namespace {

void TraceEngineLoadFailure(DWORD error, const char* missing) {
    if (missing[0])
        TraceLine(
            "tarnhold.dll: LoadLibraryA failed with %lu: it imports %s, which is not "
            "found; no engine: no application branch",
            error, missing);
    else
        TraceLine("tarnhold.dll: LoadLibraryA failed with %lu; no engine: no application branch",
                  error);
}

// The engine as the delay-load helper loaded it for the image function: a
// reference of the library's own, given back at unload.
HMODULE BoundEngine = nullptr;

FARPROC WINAPI DelayLoadNotice(unsigned notification, PDelayLoadInfo info) {
    if (notification == dliNoteEndProcessing && info && info->szDll && !BoundEngine &&
        info->hmodCur && info->hmodCur != OwnModule() &&
        lstrcmpiA(info->szDll, "tarnhold.dll") == 0)
        BoundEngine = info->hmodCur;
    return nullptr;
}

// Without the engine the delay-load helper would raise 0xC06D007E. Offering
// our own module for the missing library makes the helper look the function
// up there, fail again and ask once more, and then it takes the stub.
FARPROC WINAPI DelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
    if (!info || !info->szDll || lstrcmpiA(info->szDll, "tarnhold.dll") != 0)
        return nullptr;
    if (notification == dliFailLoadLib) {
        TraceLine(
            "tarnhold.dll: the image function cannot be bound: LoadLibrary failed with "
            "%lu; no button images",
            info->dwLastError);
        return reinterpret_cast<FARPROC>(OwnModule());
    }
    // The stub stands in for EngineLoadImage, a cdecl function: FARPROC only
    // carries its address.
    if (notification == dliFailGetProc) {
        if (info->hmodCur != OwnModule())
            TraceLine("tarnhold.dll: no function at ordinal 2025 (error %lu); no button images",
                      info->dwLastError);
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&NoEngineImage));
    }
    return nullptr;
}

}  // namespace

HMODULE LoadHostLibrary(const char* file) {
    return HasFolder(file) ? LoadLibraryExA(file, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                           : LoadLibraryA(file);
}

HRESULT QueryHostApplication(ModuleHandle& engine, CLSID* application, const char* file,
                             EngineSteps* steps) {
    EngineSteps own;
    EngineSteps& step = steps ? *steps : own;
    step = EngineSteps();
    *application = GUID_NULL;
    engine.reset(LoadHostLibrary(file));
    if (!engine) {
        step.loadError = GetLastError();
        // Only asked for when someone reads it: it maps the engine once more.
        if (step.loadError == ERROR_MOD_NOT_FOUND && (steps || Tracing()))
            NameMissingImport(file, step.missingImport, sizeof step.missingImport);
        if (Tracing())
            TraceEngineLoadFailure(step.loadError, step.missingImport);
        return E_FAIL;
    }
    auto query = reinterpret_cast<JGetAppCLSIDFunction>(
        reinterpret_cast<void*>(GetProcAddress(engine.get(), "JGetAppCLSID")));
    if (!query) {
        TraceLine("tarnhold.dll: no entry JGetAppCLSID (error %lu); no application branch",
                  GetLastError());
        return E_FAIL;
    }
    step.hasQuery = true;
    const HRESULT hr = query(application);
    step.answer = hr;
    if (FAILED(hr))
        TraceLine("tarnhold.dll: JGetAppCLSID answered 0x%08lX; no application branch",
                  static_cast<unsigned long>(hr));
    else if (IsEqualGUID(*application, GUID_NULL))
        TraceLine("tarnhold.dll: JGetAppCLSID answered GUID_NULL; no application branch");
    return hr;
}

HANDLE LoadEngineImage(HMODULE module, const char* name) { return EngineLoadImage(module, name); }

void ReleaseBoundEngine() {
    if (BoundEngine)
        FreeLibrary(std::exchange(BoundEngine, nullptr));
}

}  // namespace quenzel

// The delay-load helper finds its hooks by these global names.
PfnDliHook __pfnDliFailureHook2 = quenzel::DelayLoadFailure;
PfnDliHook __pfnDliNotifyHook2 = quenzel::DelayLoadNotice;
