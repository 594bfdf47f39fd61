// The host application's own registry branch under HKEY_LOCAL_MACHINE:
// "Software\Veldastrom\Applications\" + the application's ProgID. It mirrors
// the standard class registration and is consulted first. Each lookup opens
// it anew: the engine names the application, and both the engine and the
// application's ProgID are released when the object goes (the ProgID first).
#pragma once

#include "GUserText.h"
#include "Handles.h"

namespace quenzel {

class AppRegistryBranch {
public:
    AppRegistryBranch();
    AppRegistryBranch(const AppRegistryBranch&) = delete;
    AppRegistryBranch& operator=(const AppRegistryBranch&) = delete;

    // False when there is no engine, it names no application, or the
    // application has no ProgID: the lookup then goes to the standard registration.
    bool Identified() const { return static_cast<bool>(m_progId); }
    // The branch key followed by part (which starts with a backslash).
    GUserText Key(const wchar_t* part) const;

private:
    ModuleHandle m_engine;
    TaskMemory<wchar_t> m_progId;
};

}  // namespace quenzel
