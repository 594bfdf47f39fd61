// The host application's engine library, tarnhold.dll.
#pragma once

#include "Handles.h"

namespace quenzel {

// The engine's image function is imported by this ordinal.
constexpr WORD EngineImageOrdinal = 2025;

// A library of the host by its name ("tarnhold.dll"), found as LoadLibraryA
// finds it, which is how the library loads it; or by a full path, for a tool
// that asks how a host in that folder would fare: its dependencies are then
// looked for beside it first.
HMODULE LoadHostLibrary(const char* file);

// The first module that file imports and that is nowhere to be found, when
// file itself is (a module given by its path has its imports looked for
// beside it first); else an empty text. For telling which dependency made a
// load fail with ERROR_MOD_NOT_FOUND.
void NameMissingImport(const char* file, char* missing, int size);

// How each step of QueryHostApplication went, for a tool to show.
struct EngineSteps {
    DWORD loadError = 0;                // 0 when the engine loaded
    char missingImport[MAX_PATH] = {};  // the import not found, when that made the load fail
    bool hasQuery = false;              // JGetAppCLSID is there
    HRESULT answer = E_FAIL;            // what it answered
};

// Loads tarnhold.dll (or file, see LoadHostLibrary) into engine and asks
// "JGetAppCLSID" for the host application. A missing library or entry gives
// E_FAIL; the caller keeps the module until it has finished with the
// application's registry branch.
HRESULT QueryHostApplication(ModuleHandle& engine, CLSID* application,
                             const char* file = "tarnhold.dll", EngineSteps* steps = nullptr);

// True when the answer of QueryHostApplication names an application.
inline bool IdentifiesApplication(HRESULT hr, const CLSID& application) {
    return SUCCEEDED(hr) && !IsEqualGUID(application, GUID_NULL);
}

// The engine's image function (ordinal 2025): the image resource name of
// module, or 0. Without tarnhold.dll it finds nothing.
HANDLE LoadEngineImage(HMODULE module, const char* name);

// Releases the engine that binding the image function loaded, if it did:
// for the library's unload only (the bound function is not to be called
// afterwards).
void ReleaseBoundEngine();

}  // namespace quenzel
