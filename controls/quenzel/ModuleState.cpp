/*
 * Keeps the module handles that resource loading works from and the chain of cached texts.
 * AttachModuleState sets the handles, and CachedText::Get then loads from ResourceModule on first
 * use. DetachModuleState clears that borrowed handle before the owner behind it lets the file go.
 */
#include "ModuleState.h"

#include "Handles.h"
#include "LocaleResource.h"

namespace quenzel {

HMODULE LibraryModule = nullptr;
HMODULE ResourceModule = nullptr;
UINT FileOkMessage = RegisterWindowMessageA("commdlg_FileNameOK");

const wchar_t QuoteText[] = L"\"";
const wchar_t EmptyText[] = L"";

namespace {
ModuleHandle AttachedResources;  // owns ResourceModule
CachedText* FirstCachedText = nullptr;
}  // namespace

// Links the new instance in at the head; nothing unlinks it, so an instance must outlive any later
// ForgetCachedTexts.
CachedText::CachedText(UINT id) : m_id(id), m_next(FirstCachedText) { FirstCachedText = this; }

void ForgetCachedTexts() {
    for (CachedText* text = FirstCachedText; text; text = text->m_next)
        text->m_text = L"";
}

HMODULE AttachServerResourceFile(const char* name) {
    return AttachLocaleResDLL(LibraryModule, name, 3, 0, 0);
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

}  // namespace quenzel
