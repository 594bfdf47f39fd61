// The host's own window as a picture, for scripts that show the host.
#pragma once

#include <windows.h>

#include <string>

// Writes what the screen shows of window (tooltips over it included) to a
// 24-bit .bmp file; true when written.
bool SaveWindowPicture(HWND window, const std::string& path);
