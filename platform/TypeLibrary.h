// Loading a server's type library for reading, the one way the library does it.
#pragma once

#include "Handles.h"

#include <oaidl.h>

namespace quenzel {

// Loads the type library of fileName (a server file with one embedded, or a
// .tlb) without registering it: the registry is read, never written. A name
// whose full path is MAX_PATH characters or longer cannot be a file and fails
// as a missing one does (TYPE_E_CANTLOADLIBRARY), before any load; forward
// slashes are handed on as backslashes. The load
// runs under the fault guard, since Wine's reader breaks into the debugger on
// a library that is cut short or damaged, where Windows fails the load; such
// a library fails the same way.
HRESULT LoadTypeLibrary(const OLECHAR* fileName, ComPtr<ITypeLib>& library);

}  // namespace quenzel
