// The built quenzel.dll as a host sees it: loaded from the program's folder,
// its nine exports looked up by name. Each instance is a load of its own; when
// no other holds the library, its cached texts start empty.
#pragma once

#include <windows.h>

#include "Handles.h"
#include "quenzel.h"
#include "QuenzelExports.def.h"

#include <string>

struct HostLibrary {
    HMODULE module = nullptr;  // the load, held by m_loaded
#define QUENZEL_HOST_POINTER(name, ordinal, type) type name = nullptr;
    QUENZEL_EXPORT_LIST(QUENZEL_HOST_POINTER)
#undef QUENZEL_HOST_POINTER

    HostLibrary();
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
    explicit operator bool() const { return module != nullptr; }

private:
    quenzel::handles::ModuleHandle m_loaded;
};

// The path of quenzel.dll beside the test program.
std::string LibraryPath();
