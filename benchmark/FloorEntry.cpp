// quenzel-floor.dll: the library's own file (its code, its imports, its size)
// with an entry point that does, with the bare Windows calls, only what a load
// of the library must do: register the open-file dialog's message and attach
// quenzel.drx as a data file, from the language folder beside the DLL or else
// from beside it. FloorDefaultStatusAndToolTip does what a first
// GetDefaultStatusAndToolTip must: load strings 1 and 17 of quenzel.drx.
// The C runtime never starts here, so no static constructor or destructor
// runs: the owner below is constant-initialised and reset on detach.
#include <windows.h>

#include "resource.h"
#include "Handles.h"

using namespace quenzel::handles;

namespace {

ModuleHandle Texts;
UINT FileOkMessage = 0;

const char TextsName[] = "quenzel.drx";

// Writes the name at out; false when the path would not fit in MAX_PATH.
bool PutName(char* path, char* out) {
    if (out - path + sizeof TextsName > MAX_PATH)
        return false;
    for (const char* c = TextsName; (*out++ = *c) != '\0'; ++c) {
    }
    return true;
}

HMODULE AttachTexts(HMODULE module) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return nullptr;
    char* folder = path + length;
    while (folder > path && folder[-1] != '\\' && folder[-1] != '/')
        --folder;
    if (folder + 5 < path + MAX_PATH) {
        const LANGID language = GetUserDefaultUILanguage();
        char* out = folder;
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = "0123456789ABCDEF"[(language >> shift) & 0xF];
        *out++ = '\\';
        if (PutName(path, out))
            if (HMODULE found = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE))
                return found;
    }
    return PutName(path, folder) ? LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)
                                 : nullptr;
}

}  // namespace

extern "C" BOOL WINAPI FloorEntry(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        FileOkMessage = RegisterWindowMessageA("commdlg_FileNameOK");
        Texts.reset(AttachTexts(instance));
        return Texts ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        Texts.reset();
        return TRUE;
    default:
        return TRUE;
    }
}

extern "C" __declspec(dllexport) HRESULT
    __cdecl FloorDefaultStatusAndToolTip(int statusSize, char* status, int tipSize, char* tip) {
    LoadStringA(Texts.get(), IDS_CAPTION, tip, tipSize);
    LoadStringA(Texts.get(), IDS_DEFAULT_STATUS, status, statusSize);
    return S_OK;
}
