// What the host asks of quenzel.dll, in the host's own types: how a command
// looks, which command the user means, where its server file is. The host
// calls the library only here, on its user-interface thread, with COM
// initialised.
#pragma once

#include "HostHandles.h"

#include <string>

// GetRunMacroInformation's answer for one reference.
struct Presentation {
    HRESULT result = E_UNEXPECTED;
    std::string tooltip;
    std::string status;
    DWORD helpContext = 0;
    std::string helpFile;
    GdiHandle image;   // the button image; the host owns it
    LONG colour = -1;  // a COLORREF, or -1 for none
};
Presentation Present(const std::string& reference);

// GetRunMacro's answer: the command text and its class.
struct Choice {
    HRESULT result = E_UNEXPECTED;
    bool cancelled = false;
    std::string command;
    CLSID clsid = GUID_NULL;
    DWORD flags = 0;
    bool HasCommand() const {
        return SUCCEEDED(result) && !cancelled && !IsEqualGUID(clsid, GUID_NULL);
    }
};
// reference empty: the user browses (the open-file dialog, then the list
// dialog), with owner as the owner of every window the library shows.
Choice ChooseCommand(HWND owner, const CLSID* application, const std::string& reference,
                     DWORD kinds);

// The server file of a reference, as the registry holds it; empty when none.
std::string ServerFileOf(const std::string& reference);

std::string Hex(HRESULT hr);
std::string BracedGuid(const CLSID& clsid);
