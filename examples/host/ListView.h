// The two list-view calls both of the host's lists make.
#pragma once

#include <windows.h>

#include <string>

void AddListColumn(HWND list, int index, const char* title, int width);
// Column 0 inserts the row, the others fill it.
void SetListCell(HWND list, int row, int column, const std::string& text);
