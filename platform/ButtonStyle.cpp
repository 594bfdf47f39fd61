#include "ButtonStyle.h"

#include "HRerr.h"
#include "Handles.h"
#include "HostEngine.h"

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

int QueryButtonStyle(int* large, int* colour, const char* file, ButtonStyleSteps* steps) {
    ButtonStyleSteps own;
    ButtonStyleSteps& step = steps ? *steps : own;
    step = ButtonStyleSteps();
    ModuleHandle control(LoadHostLibrary(file));
    if (!control) {
        step.loadError = GetLastError();
        TraceLine("control.dll: LoadLibraryA failed with %lu; small monochrome buttons",
                  step.loadError);
        return 0;
    }
    if (ButtonAnswer usingLarge = FindAnswer(control.get(), "UsingLargeButtons", "small")) {
        step.hasLarge = true;
        step.largeAnswer = usingLarge();
        if (large)
            *large = step.largeAnswer;
    }
    if (ButtonAnswer usingColour = FindAnswer(control.get(), "UsingColorButtons", "monochrome")) {
        step.hasColour = true;
        step.colourAnswer = usingColour();
        if (colour)
            *colour = step.colourAnswer;
    }
    return 0;
}

}  // namespace quenzel
