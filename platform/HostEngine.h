// The host application's engine library, tarnhold.dll.
#pragma once

#include "Handles.h"

namespace quenzel {

// Loads tarnhold.dll into engine and asks "JGetAppCLSID" for the host
// application. A missing library or entry gives E_FAIL; the caller keeps the
// module until it has finished with the application's registry branch.
HRESULT QueryHostApplication(ModuleHandle& engine, CLSID* application);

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
