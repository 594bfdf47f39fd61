// The host's control library, control.dll: how toolbar buttons are drawn.
#pragma once

#include <windows.h>

namespace quenzel {

// How each step of QueryButtonStyle went, for a tool to show.
struct ButtonStyleSteps {
    DWORD loadError = 0;  // 0 when the control library loaded
    bool hasLarge = false, hasColour = false;
    int largeAnswer = 0, colourAnswer = 0;
};

// Asks "UsingLargeButtons" and "UsingColorButtons" of control.dll (or file,
// loaded as LoadHostLibrary loads it). Each answer (nonzero: yes) is stored
// only when its entry exists and its pointer is not null, so the caller sets
// both to 0 first, which means small, monochrome buttons. The library is
// released again before the return. Returns 0.
int QueryButtonStyle(int* large, int* colour, const char* file = "control.dll",
                     ButtonStyleSteps* steps = nullptr);

}  // namespace quenzel
