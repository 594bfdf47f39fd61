// Test double of the host engine: names the host application as a test sets
// it, and loads bitmaps by resource name, recording every name asked for.
// It needs no C++ runtime, so that loading and unloading it leaves nothing
// behind, as the library loads it once per lookup.
#include <windows.h>

namespace {
HRESULT g_answer = E_FAIL;
CLSID g_application = GUID_NULL;
int g_calls = 0;
// Every name asked for, each followed by '\n', as far as they fit; the
// length counts them all.
char g_imageNames[65536];
int g_imageNamesLength = 0;

void RecordImageName(const char* text) {
    for (; *text; ++text, ++g_imageNamesLength)
        if (g_imageNamesLength < static_cast<int>(sizeof g_imageNames) - 1)
            g_imageNames[g_imageNamesLength] = *text;
}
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
    RecordImageName(name ? name : "(null)");
    RecordImageName("\n");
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
    g_imageNamesLength = 0;
}

int __cdecl TarnholdDoubleCalls(void) { return g_calls; }

int __cdecl TarnholdDoubleImageNames(char* buffer, int size) {
    const int held = g_imageNamesLength < static_cast<int>(sizeof g_imageNames) - 1
                         ? g_imageNamesLength
                         : static_cast<int>(sizeof g_imageNames) - 1;
    if (buffer && size > 0)
        lstrcpynA(buffer, g_imageNames, held + 1 < size ? held + 1 : size);
    return g_imageNamesLength;
}
}
