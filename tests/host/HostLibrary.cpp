/*
 * Loads quenzel.dll from the program's folder and fills one function pointer per entry of the
 * export list; after a failed load the object tests false and its pointers stay null.
 */
#include "HostLibrary.h"

#include "TestPaths.h"

namespace {
template <class Function>
void Find(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

std::string LibraryPath() { return ProgramFolder() + "quenzel.dll"; }

HostLibrary::HostLibrary() {
    m_loaded.reset(LoadLibraryA(LibraryPath().c_str()));
    module = m_loaded.get();
    if (!module)
        return;
#define QUENZEL_FIND_EXPORT(name, ordinal, type) Find(module, #name, name);
    QUENZEL_EXPORT_LIST(QUENZEL_FIND_EXPORT)
#undef QUENZEL_FIND_EXPORT
}
