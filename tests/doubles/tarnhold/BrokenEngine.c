/* A tarnhold.dll that a host might ship by mistake, in two variants: one
   that lacks both of the engine's entries (JGetAppCLSID, the image function
   at ordinal 2025), and one that imports a module that is nowhere
   (quenzel-absent.dll), so that it cannot be loaded at all. */
#include <windows.h>

#ifdef ENGINE_MISSING_DEPENDENCY
__declspec(dllimport) int __cdecl AbsentFunction(void);
__declspec(dllexport) int __cdecl BrokenEngineVariant(void) { return AbsentFunction(); }
#else
__declspec(dllexport) int __cdecl BrokenEngineVariant(void) { return 0; }
#endif
