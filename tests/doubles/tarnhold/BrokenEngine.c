/* A tarnhold.dll that a host might ship by mistake, in two variants: one
   that lacks both of the engine's entries (JGetAppCLSID, the image function
   at ordinal 2025), and one that imports a module that is nowhere
   (quenzel-absent.dll), so that it cannot be loaded at all. A third is a
   host's own engine, which names its application itself (the sample's
   QuenzelSample.Setup) whatever anyone asks. */
#include <windows.h>

#ifdef ENGINE_OWN_APPLICATION
__declspec(dllexport) HRESULT __cdecl JGetAppCLSID(CLSID* application) {
    static const CLSID setup = {
        0x8C3F2A10, 0x51D4, 0x4E0B, {0x9A, 0x77, 0x2D, 0x6E, 0x30, 0x00, 0x00, 0x03}};
    *application = setup;
    return S_OK;
}
#endif

#ifdef ENGINE_MISSING_DEPENDENCY
__declspec(dllimport) int __cdecl AbsentFunction(void);
__declspec(dllexport) int __cdecl BrokenEngineVariant(void) { return AbsentFunction(); }
#else
__declspec(dllexport) int __cdecl BrokenEngineVariant(void) { return 0; }
#endif
