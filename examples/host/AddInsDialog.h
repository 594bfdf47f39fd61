// The add-ins page: the add-ins and start-up classes of the servers behind
// the toolbar's commands, with their name and description, installed or not,
// and Install / UnInstall.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void ShowAddInsDialog(HWND owner, const std::vector<std::string>& references);
