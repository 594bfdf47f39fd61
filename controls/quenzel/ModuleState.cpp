#include "ModuleState.h"

#include "Handles.h"
#include "LocaleResource.h"

HMODULE LibraryModule = nullptr;
HMODULE ResourceModule = nullptr;
UINT FileOkMessage = RegisterWindowMessageA("commdlg_FileNameOK");

const wchar_t QuoteText[] = L"\"";
const wchar_t EmptyText[] = L"";

namespace {
ModuleHandle AttachedResources;  // owns ResourceModule
}

bool AttachModuleState(HINSTANCE instance) {
    LibraryModule = instance;
    AttachedResources.reset(AttachLocaleResDLL(instance, "quenzel.drx", 3, 0, 1));
    ResourceModule = AttachedResources.get();
    return ResourceModule != nullptr;
}

void DetachModuleState() {
    ResourceModule = nullptr;
    AttachedResources.reset();
}
