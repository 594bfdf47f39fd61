// What the library keeps between calls: its own module, its resource file,
// one registered window message and texts loaded from quenzel.drx on first use.
#pragma once

#include "GUserText.h"

#include <windows.h>

namespace quenzel {

extern HMODULE LibraryModule;
extern HMODULE ResourceModule;
extern UINT FileOkMessage;

extern const wchar_t QuoteText[];
extern const wchar_t EmptyText[];

// A locale resource file that a macro server names, attached as data: looked
// for from the library's folder when the name has none, and, since it is not
// the library's own, along the normal DLL search as well. The handle, to be
// released with FreeLibrary, or null.
HMODULE AttachServerResourceFile(const char* name);

// Attach and detach steps of the entry point; false when quenzel.drx cannot be attached.
bool AttachModuleState(HINSTANCE instance);
void DetachModuleState();

// The state of this code linked statically into a program that loads
// quenzel.dll as well, made that of the loaded library: its module, and
// quenzel.drx attached from beside it as the library's entry point attaches
// it, so that both copies read the same resources. Released when the owner
// goes, before the library is let go.
class ModuleStateOfLoadedLibrary {
public:
    explicit ModuleStateOfLoadedLibrary(HMODULE library) : m_attached(AttachModuleState(library)) {}
    ~ModuleStateOfLoadedLibrary() { DetachModuleState(); }
    ModuleStateOfLoadedLibrary(const ModuleStateOfLoadedLibrary&) = delete;
    ModuleStateOfLoadedLibrary& operator=(const ModuleStateOfLoadedLibrary&) = delete;
    bool Attached() const { return m_attached; }

private:
    bool m_attached;
};

// A text of quenzel.drx, held for the life of the process. A load that fails
// leaves it empty, so the next use tries again. Declare instances as function
// statics: each owner has its own.
class CachedText {
public:
    explicit CachedText(UINT id);
    const GUserText& Get() {
        if (m_text.Length() == 0)
            m_text.LoadStringResource(ResourceModule, m_id);
        return m_text;
    }

private:
    friend void ForgetCachedTexts();
    GUserText m_text;
    UINT m_id;
    CachedText* m_next;  // every instance, for ForgetCachedTexts
};

// For tests: empties every cached text, as a process that has loaded none.
void ForgetCachedTexts();

}  // namespace quenzel
