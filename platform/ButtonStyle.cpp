/*
 * Asks control.dll, loaded for this call, whether buttons are large and coloured. The result is 0
 * even when the library or an export is missing; the output then keeps its old value, so callers
 * must set defaults first.
 */
#include "ButtonStyle.h"

#include "Handles.h"

namespace quenzel {

namespace {

using ButtonAnswer = int(__cdecl*)();

ButtonAnswer FindAnswer(HMODULE module, const char* name) {
    return reinterpret_cast<ButtonAnswer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int QueryButtonStyle(int* large, int* colour) {
    ModuleHandle control(LoadLibraryA("control.dll"));
    if (!control)
        return 0;
    if (ButtonAnswer usingLarge = FindAnswer(control.get(), "UsingLargeButtons")) {
        const int answer = usingLarge();
        if (large)
            *large = answer;
    }
    if (ButtonAnswer usingColour = FindAnswer(control.get(), "UsingColorButtons")) {
        const int answer = usingColour();
        if (colour)
            *colour = answer;
    }
    return 0;
}

}  // namespace quenzel
