// The probe-object double as an in-process server.
#include "Handles.h"
#include "ProbeContract.h"
#include "ProbeDouble.h"

using namespace quenzel::handles;

namespace {
// Hands COM the probe's class factory inside the client's own process and counts locks with
// interlocked steps, so any thread may lock or unlock; DllCanUnloadNow agrees to unloading once
// the count is back at zero.
LONG g_locks = 0;
}  // namespace

void ProbeServerLock() { InterlockedIncrement(&g_locks); }
void ProbeServerUnlock() { InterlockedDecrement(&g_locks); }
const char* ProbeHostName() { return "dll"; }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != ProbeDoubleClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    const ComPtr<IClassFactory> factory(NewProbeClassFactory());
    if (!factory)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }
