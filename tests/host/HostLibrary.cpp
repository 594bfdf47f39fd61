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
