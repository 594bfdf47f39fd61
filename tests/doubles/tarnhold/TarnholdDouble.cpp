// Test double of the host engine: names the host application as a test sets
// it, and loads bitmaps by resource name, recording every name asked for.
#include <windows.h>

#include <string>

namespace {
HRESULT g_answer = E_FAIL;
CLSID g_application = GUID_NULL;
int g_calls = 0;
std::string g_imageNames;
}  // namespace

extern "C" {

HRESULT __cdecl JGetAppCLSID(CLSID* application) {
    ++g_calls;
    if (application)
        *application = g_application;
    return g_answer;
}

// Ordinal 2025. A bitmap loaded with LoadImage stays valid after its module
// is released, which is what the callers rely on.
HANDLE __cdecl EngineLoadImage(HMODULE module, const char* name) {
    g_imageNames += name ? name : "(null)";
    g_imageNames += '\n';
    if (!module || !name)
        return nullptr;
    return LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}

void __cdecl TarnholdDoubleAnswer(HRESULT hr, const CLSID* application) {
    g_answer = hr;
    g_application = application ? *application : GUID_NULL;
}

void __cdecl TarnholdDoubleReset(void) {
    g_answer = E_FAIL;
    g_application = GUID_NULL;
    g_calls = 0;
    g_imageNames.clear();
}

int __cdecl TarnholdDoubleCalls(void) { return g_calls; }

int __cdecl TarnholdDoubleImageNames(char* buffer, int size) {
    if (buffer && size > 0)
        lstrcpynA(buffer, g_imageNames.c_str(), size);
    return static_cast<int>(g_imageNames.size());
}
}
