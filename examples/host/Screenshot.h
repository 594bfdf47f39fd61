// The host's own window for scripts that show the host: --hover puts the
// mouse over a toolbar button, --screenshot saves the window as a picture.
#pragma once

#include <windows.h>

#include <string>

class MainWindow;
struct Options;

// Writes what the screen shows of window (tooltips over it included) to a
// 24-bit .bmp file; true when written.
bool SaveWindowPicture(HWND window, const std::string& path);

// What --hover and --screenshot ask of the main window once it is shown.
// After a screenshot the window is gone and the host ends: returns its exit
// status then, else -1 (go on to the message loop).
int HoverAndScreenshot(MainWindow& main, const Options& options);
