// The probe-object double as a local server: started by COM with
// "-Embedding", it offers its class for one creation and ends when the last
// object and lock are gone, or after a while when nobody ever connects.
#include "Handles.h"
#include "ProbeContract.h"
#include "ProbeDouble.h"

#include <cstring>

using namespace quenzel::handles;

namespace {
LONG g_locks = 0;
bool g_everLocked = false;
DWORD g_mainThread = 0;
constexpr UINT NobodyCameMs = 30000;
}  // namespace

void ProbeServerLock() {
    g_everLocked = true;
    InterlockedIncrement(&g_locks);
}
void ProbeServerUnlock() {
    if (InterlockedDecrement(&g_locks) == 0)
        PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
}
const char* ProbeHostName() { return "exe"; }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (!strstr(commandLine, "Embedding"))
        return 1;
    g_mainThread = GetCurrentThreadId();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 2;
    // Single use: every creation starts a fresh process, so a server that is
    // on its way out is never handed a new client. COM keeps a reference of
    // its own while the class is registered.
    DWORD cookie = 0;
    const HRESULT hr =
        CoRegisterClassObject(ProbeDoubleClsid, ComPtr<IClassFactory>(NewProbeClassFactory()).get(),
                              CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
    if (FAILED(hr)) {
        CoUninitialize();
        return 3;
    }
    const UINT_PTR timer = SetTimer(nullptr, 0, NobodyCameMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && !g_everLocked)
            break;
        DispatchMessageA(&message);
    }
    KillTimer(nullptr, timer);
    CoRevokeClassObject(cookie);
    CoUninitialize();
    return 0;
}
