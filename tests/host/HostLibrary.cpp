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
    Find(module, "GetMacroDirectory", GetMacroDirectory);
    Find(module, "GetRunMacro", GetRunMacro);
    Find(module, "GetRunMacroInformation", GetRunMacroInformation);
    Find(module, "RegisteredExecutable", RegisteredExecutable);
    Find(module, "GetMoreMacroInformation", GetMoreMacroInformation);
    Find(module, "GetDefaultStatusAndToolTip", GetDefaultStatusAndToolTip);
    Find(module, "GetFileNameGivenProgID", GetFileNameGivenProgID);
    Find(module, "QuenzelCLSIDFromFileName", QuenzelCLSIDFromFileName);
    Find(module, "QuenzelCLSIDFromProgID", QuenzelCLSIDFromProgID);
}

HostLibrary::~HostLibrary() {
    if (module)
        FreeLibrary(module);
}
