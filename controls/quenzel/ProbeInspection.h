// The probe object "GetTypes.RARIRezaz": for a server without a type library
// of its own, an automation object that loads the file and answers which
// kinds of class it holds.
#pragma once

#include "CommandCatalog.h"
#include "Handles.h"

#include <oaidl.h>

namespace quenzel {

// An object of "GetTypes.RARIRezaz" that has loaded fileName, or none.
ComPtr<IDispatch> OpenProbeObject(const OLECHAR* fileName);

// Asks the probe object for the kinds of kindMask and lists the one class it
// names; the result is that of its "UnLoad".
HRESULT InspectThroughProbeObject(IDispatch* probe, DWORD kindMask, CommandCatalog& catalog);

}  // namespace quenzel
