#include "ButtonStyle.h"

#include "HRerr.h"
#include "Handles.h"

namespace quenzel {

namespace {

using ButtonAnswer = int(__cdecl*)();

ButtonAnswer FindAnswer(HMODULE module, const char* name, const char* otherwise) {
    const auto answer =
        reinterpret_cast<ButtonAnswer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!answer)
        TraceLine("control.dll: no entry %s (error %lu); %s buttons", name, GetLastError(),
                  otherwise);
    return answer;
}

}  // namespace

int QueryButtonStyle(int* large, int* colour) {
    ModuleHandle control(LoadLibraryA("control.dll"));
    if (!control) {
        TraceLine("control.dll: LoadLibraryA failed with %lu; small monochrome buttons",
                  GetLastError());
        return 0;
    }
    if (ButtonAnswer usingLarge = FindAnswer(control.get(), "UsingLargeButtons", "small")) {
        const int answer = usingLarge();
        if (large)
            *large = answer;
    }
    if (ButtonAnswer usingColour = FindAnswer(control.get(), "UsingColorButtons", "monochrome")) {
        const int answer = usingColour();
        if (colour)
            *colour = answer;
    }
    return 0;
}

}  // namespace quenzel
