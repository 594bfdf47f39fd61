#include "ModuleState.h"

#include "LocaleResource.h"

HMODULE LibraryModule = nullptr;
HMODULE ResourceModule = nullptr;
UINT FileOkMessage = RegisterWindowMessageA("commdlg_FileNameOK");

const wchar_t QuoteText[] = L"\"";
const wchar_t EmptyText[] = L"";

bool AttachModuleState(HINSTANCE instance) {
    LibraryModule = instance;
    ResourceModule = AttachLocaleResDLL(instance, "quenzel.drx", 3, 0, 1);
    return ResourceModule != nullptr;
}

void DetachModuleState() {
    if (ResourceModule) {
        FreeLibrary(ResourceModule);
        ResourceModule = nullptr;
    }
}
