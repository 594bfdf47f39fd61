/*
 * Wraps the C-style exports of quenzel.dll, passing fixed buffers for their answers and copying
 * these into strings and structs the host can keep. Present and ChooseCommand hand back the
 * HRESULT with whatever was filled in. ServerFileOf gives an empty string on failure.
 */
#include "MacroLibrary.h"

#include "quenzel.h"

#include <cstdio>

Presentation Present(const std::string& reference) {
    Presentation shown;
    char helpFile[MAX_PATH] = "";
    char status[512] = "";
    char tooltip[256] = "";
    HANDLE image = nullptr;
    shown.result = GetRunMacroInformation(reference.c_str(), nullptr, &shown.helpContext, helpFile,
                                          sizeof status, status, sizeof tooltip, tooltip, &image,
                                          &shown.colour);
    // The image is the host's whatever the result says.
    shown.image.reset(image);
    shown.helpFile = helpFile;
    shown.status = status;
    shown.tooltip = tooltip;
    return shown;
}

Choice ChooseCommand(HWND owner, const CLSID* application, const std::string& reference,
                     DWORD kinds) {
    Choice choice;
    int cancelled = 0;
    char command[2048] = "";
    DWORD flags = 0;
    // A null reference, not an empty string, is what is passed to make the user browse.
    choice.result =
        GetRunMacro(owner, application, reference.empty() ? nullptr : reference.c_str(), &cancelled,
                    command, &choice.clsid, &flags, nullptr, nullptr, kinds, 0);
    choice.cancelled = cancelled != 0;
    choice.command = command;
    choice.flags = flags;
    return choice;
}

std::string ServerFileOf(const std::string& reference) {
    char file[MAX_PATH] = "";
    if (FAILED(GetFileNameGivenProgID(reference.c_str(), file)))
        return {};
    return file;
}

std::string Hex(HRESULT hr) {
    char text[16];
    // The cast keeps a negative HRESULT at eight digits: E_FAIL becomes 0x80004005.
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string BracedGuid(const CLSID& clsid) {
    // A braced GUID takes 38 characters and its terminator, so 40 is enough.
    wchar_t wide[40];
    char text[40] = "";
    StringFromGUID2(clsid, wide, 40);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}
