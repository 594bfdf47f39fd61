/*
 * Fills report-style list views by sending the ANSI list-view messages directly, one column or one
 * cell at a time.
 */
#include "ListView.h"

#include <commctrl.h>

void AddListColumn(HWND list, int index, const char* title, int width) {
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char*>(title);
    column.cx = width;
    column.iSubItem = index;
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Column 0 must come first for a row, as LVM_SETITEMTEXTA needs an item that already exists.
void SetListCell(HWND list, int row, int column, const std::string& text) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, column == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, row,
                 reinterpret_cast<LPARAM>(&item));
}
