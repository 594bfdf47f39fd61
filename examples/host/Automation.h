// The host's own side of its macro conventions, in plain COM: how it starts
// a command, and how it finds, reads and switches add-ins and start-up classes.
#pragma once

#include "HostHandles.h"

#include <string>
#include <vector>

// Creates the command's object and calls its "Command_Initialize" through
// IDispatch, which is how this host starts a command; the object is released
// again when the call returns.
HRESULT StartCommand(const CLSID& clsid);

// A creatable class of a server's type library that is an add-in (it has
// "name", "description", "IsInstalled", "Install" and "UnInstall") or a
// start-up class ("LoadDefaultToolbars", "Install", "UnInstall").
struct Extension {
    enum Kind { AddIn, StartUp } kind = AddIn;
    std::string progId;
    std::string server;
    std::string name;         // "name", or the ProgID for a start-up class
    std::string description;  // "description", or the class's help string
    bool installed = false;   // "IsInstalled"; a start-up class has none
    quenzel::handles::ComPtr<IDispatch> object;
};

// The add-ins and start-up classes of one server file.
std::vector<Extension> ExtensionsOf(const std::string& server);
// Calls "Install" or "UnInstall" and reads "IsInstalled" again.
HRESULT SetInstalled(Extension& extension, bool install);
