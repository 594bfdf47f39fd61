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
    module = LoadLibraryA(LibraryPath().c_str());
    if (!module)
        return;
#define QUENZEL_FIND_EXPORT(name, ordinal, type) Find(module, #name, name);
    QUENZEL_EXPORT_LIST(QUENZEL_FIND_EXPORT)
#undef QUENZEL_FIND_EXPORT
}

HostLibrary::~HostLibrary() {
    if (module)
        FreeLibrary(module);
}
