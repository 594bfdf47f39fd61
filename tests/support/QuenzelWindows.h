// The windows the library opens, as kinds for the dialog driver: its message
// boxes, dialog 101 (the command choice of quenzel.drx) and the system's
// open-file dialog, with the actions a test takes in them.
#pragma once

#include "DialogDriver.h"

#include <string>

extern const char* const MessageBoxWindow;     // "message box": text
extern const char* const CommandChoiceWindow;  // "dialog 101": items
extern const char* const OpenFileWindow;       // "open-file dialog": filters, fileName

// The three, told apart by the controls they hold, in this order: the list
// of dialog 101, the file-name field and file-type list of the open-file
// dialog, the text of a message box.
const WindowKinds& QuenzelWindows();

// In dialog 101.
DialogAction SelectItem(const std::string& item);  // selects, then OK
DialogAction SelectOnly(const std::string& item);  // selects, nothing more
DialogAction DoubleClickItem(const std::string& item);
// In the open-file dialog.
DialogAction TypeFileName(const std::string& path);  // types, then OK
enum class FileNameTyping { ByDialogMessage, ByField, NotTyped };
// Types path into its file-name field, and says how it got there.
FileNameTyping TypeIntoFileNameField(HWND dialog, const std::string& path);
DialogAction PressHelp();  // its pshHelp
