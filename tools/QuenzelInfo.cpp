// quenzel-info: a small host of quenzel.dll. Loads the library from its own
// folder, lists the exports it finds, and prints the default texts and, for
// an application CLSID given on the command line, the user's macro folder.
//
//   quenzel-info.exe [{application CLSID}]
#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "quenzel.h"

namespace {
const char* const ExportNames[] = {
    "GetMacroDirectory",       "GetRunMacro",           "GetRunMacroInformation",
    "RegisteredExecutable",    "GetMoreMacroInformation", "GetDefaultStatusAndToolTip",
    "GetFileNameGivenProgID",  "QuenzelCLSIDFromFileName", "QuenzelCLSIDFromProgID",
};
}

int main(int argc, char** argv) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    lstrcpyA(slash ? slash + 1 : path, "quenzel.dll");

    HMODULE library = LoadLibraryA(path);
    if (!library) {
        fprintf(stderr, "quenzel-info: cannot load %s (error %lu)\n", path, GetLastError());
        return 1;
    }
    printf("%s\n", path);
    int found = 0;
    for (int ordinal = 1; ordinal <= 9; ++ordinal) {
        FARPROC byName = GetProcAddress(library, ExportNames[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
        const bool ok = byName && byName == byOrdinal;
        found += ok;
        printf("  @%d %-28s %s\n", ordinal, ExportNames[ordinal - 1], ok ? "ok" : "MISSING");
    }

    auto defaults = reinterpret_cast<decltype(&GetDefaultStatusAndToolTip)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetDefaultStatusAndToolTip")));
    if (defaults) {
        char status[1024] = {}, tip[1024] = {};
        const HRESULT hr = defaults(sizeof status, status, sizeof tip, tip);
        printf("default status text: \"%s\"\ndefault tooltip:     \"%s\" (0x%08lX)\n", status, tip,
               static_cast<unsigned long>(hr));
    }

    if (argc > 1) {
        auto directory = reinterpret_cast<decltype(&GetMacroDirectory)>(
            reinterpret_cast<void*>(GetProcAddress(library, "GetMacroDirectory")));
        wchar_t text[64] = {};
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, text, 64);
        CLSID application = GUID_NULL;
        CoInitialize(nullptr);
        if (FAILED(CLSIDFromString(text, &application))) {
            fprintf(stderr, "quenzel-info: not a CLSID: %s\n", argv[1]);
        } else if (directory) {
            char dir[260] = {};
            const HRESULT hr = directory(&application, dir);
            printf("macro directory: \"%s\" (0x%08lX)\n", dir, static_cast<unsigned long>(hr));
        }
        CoUninitialize();
    }
    FreeLibrary(library);
    return found == 9 ? 0 : 1;
}
