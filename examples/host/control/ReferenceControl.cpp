// The reference host's control library, control.dll: the button style the
// host's View menu chose, from [Host] LargeButtons and ColourButtons of its
// settings (0 when missing: small, monochrome buttons).
#include "HostSettingsFile.h"

extern "C" {
__declspec(dllexport) int __cdecl UsingLargeButtons(void) {
    return host_settings::HostNumber("LargeButtons", 0) != 0;
}
__declspec(dllexport) int __cdecl UsingColorButtons(void) {
    return host_settings::HostNumber("ColourButtons", 0) != 0;
}
}
