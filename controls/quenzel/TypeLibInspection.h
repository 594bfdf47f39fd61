// The walk over a server's type library: its creatable (or control) classes
// that are commands, add-ins or start-up DLLs, each with its ProgID, trying
// the server's self-registration once for a class without one.
#pragma once

#include "CommandCatalog.h"
#include "SelfRegistration.h"

#include <oaidl.h>

namespace quenzel {

// fileName is the server file the library describes; its registration is
// tried only when allowed, and *pending (0 on entry) becomes 1 when the
// server's registration process was still running after the wait. Classes
// are added to the head of the lists.
HRESULT InspectTypeLibrary(ITypeLib* library, const OLECHAR* fileName, int* pending,
                           Registration registration, DWORD kindMask, ProgIdList& progIds,
                           FlagList& flags, ClassList& classIds);

}  // namespace quenzel
