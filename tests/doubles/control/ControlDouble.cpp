// Test double of the host's control library. Built in variants with both
// entries, one of them, or none. The answers come from the environment
// variables QUENZEL_LARGE_BUTTONS and QUENZEL_COLOR_BUTTONS (a number; 1 when unset).
#include <windows.h>

#include <cstdlib>

namespace {
[[maybe_unused]] int Answer(const char* variable) {
    char value[16] = {};
    if (!GetEnvironmentVariableA(variable, value, sizeof value))
        return 1;
    return atoi(value);
}
}  // namespace

extern "C" {
#ifdef WITH_LARGE_BUTTONS
__declspec(dllexport) int __cdecl UsingLargeButtons(void) {
    return Answer("QUENZEL_LARGE_BUTTONS");
}
#endif
#ifdef WITH_COLOR_BUTTONS
__declspec(dllexport) int __cdecl UsingColorButtons(void) {
    return Answer("QUENZEL_COLOR_BUTTONS");
}
#endif
__declspec(dllexport) int __cdecl ControlDoubleVariant(void) { return 0; }
}
