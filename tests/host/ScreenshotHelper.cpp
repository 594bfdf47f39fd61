// Opens dialog 101 (three commands) and the open-file dialog through the
// built library so that tools/screenshots.sh can photograph them:
//   quenzel_screenshot_helper.exe <folder>
// For each dialog it writes <folder>\<name>.rect ("left top width height" of
// what is to be photographed), waits for <folder>\<name>.done, then cancels.
#include "HostLibrary.h"
#include "QuenzelWindows.h"
#include "SelectionFixtures.h"

#include <objbase.h>

#include <cstdio>
#include <string>

using namespace selection;

namespace {

// Set once in main, with a closing backslash, before either dialog opens; Photograph only appends
// file names to it.
std::string g_folder;

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The name is captured by value, since the returned action runs later, when the temporary string
// passed in by main may be gone.
DialogAction Photograph(const std::string& name) {
    return [name](HWND window) {
        RECT area;
        GetWindowRect(window, &area);
        // The open-file dialog shows its file types dropped down.
        if (HWND types = GetDlgItem(window, 1136)) {
            SendMessageA(types, CB_SHOWDROPDOWN, TRUE, 0);
            COMBOBOXINFO info = {};
            info.cbSize = sizeof info;
            // The dropped list is a window of its own and can reach past the dialog's edge. If the
            // dialog ends at y = 400 and the list at 460, the union ends at 460.
            if (GetComboBoxInfo(types, &info) && info.hwndList) {
                RECT list;
                GetWindowRect(info.hwndList, &list);
                UnionRect(&area, &area, &list);
            }
        }
        Sleep(300);  // let the window paint
        if (FILE* file = fopen((g_folder + name + ".rect").c_str(), "w")) {
            fprintf(file, "%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
                    area.bottom - area.top);
            fclose(file);
        }
        const std::string done = g_folder + name + ".done";
        // At most 600 rounds of 50 ms, about 30 seconds; after that the dialog is cancelled even
        // without a .done file, so a stopped script cannot hold it open.
        for (int i = 0; i < 600 && !Exists(done); ++i)
            Sleep(50);
        if (HWND types = GetDlgItem(window, 1136))
            SendMessageA(types, CB_SHOWDROPDOWN, FALSE, 0);
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    g_folder = argv[1];
    // With C:\shots the folder becomes C:\shots\, and the first file is C:\shots\dialog-101.rect.
    if (g_folder.back() != '\\')
        g_folder += '\\';
    OleInitialize(nullptr);
    // Exit codes: 2 without a folder argument, 1 when the library did not load, 0 when both
    // dialogs were run.
    int status = 1;
    {
        // This inner block destroys the registry and the library before OleUninitialize is called.
        HostLibrary library;
        TestRegistry registry;
        RegisterThree(registry);
        if (library) {
            int cancelled = 0;
            char command[2048];
            GUID clsid;
            DWORD flags = 0;
            {
                DialogDriver driver(QuenzelWindows(),
                                    {{CommandChoiceWindow, Photograph("dialog-101")}}, 30000);
                library.GetRunMacro(nullptr, nullptr, Three().c_str(), &cancelled, command, &clsid,
                                    &flags, nullptr, nullptr, 4, 0);
                driver.Finish();
            }
            {
                DialogDriver driver(QuenzelWindows(), {{OpenFileWindow, Photograph("open-file")}},
                                    30000);
                // No file is named here, where the first call passes Three(), so the library has
                // to ask for one with the open-file dialog.
                library.GetRunMacro(nullptr, nullptr, nullptr, &cancelled, command, &clsid, &flags,
                                    nullptr, nullptr, 4, 0);
                driver.Finish();
            }
            status = 0;
        }
    }
    OleUninitialize();
    return status;
}
