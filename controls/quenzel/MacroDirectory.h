// The user's macro folder of a host application.
#pragma once

#include <windows.h>

namespace quenzel {

constexpr DWORD MacroDirectorySize = 260;

// dir (MacroDirectorySize bytes) starts empty and receives the folder from
// the user's options of the application; it stays empty when the options
// name none. The result is that of finding the application's ProgID. Throws
// GMemoryException.
HRESULT ReadMacroDirectory(const CLSID& appClsid, char* dir);

}  // namespace quenzel
