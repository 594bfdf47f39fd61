// The host's control library, control.dll: how toolbar buttons are drawn.
#pragma once

namespace quenzel {

// Asks "UsingLargeButtons" and "UsingColorButtons" of control.dll. Each
// answer (nonzero: yes) is stored only when its entry exists and its pointer
// is not null, so the caller sets both to 0 first, which means small,
// monochrome buttons. The library is released again before the return.
// Returns 0.
int QueryButtonStyle(int* large, int* colour);

}  // namespace quenzel
