// Help > Command Help, and F1 away from the toolbar: the host asks which of
// the toolbar's commands the help is for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The index in references of the command the user picks, or -1 when the
// user cancels.
int AskForHelpCommand(HWND owner, const std::vector<std::string>& references);
