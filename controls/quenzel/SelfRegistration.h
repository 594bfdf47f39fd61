// Self-registration of a server file that announces it in its version
// resource: a DLL or OCX through its DllRegisterServer, an EXE started with
// /RegServer and waited for.
#pragma once

#include <windows.h>

namespace quenzel {

// Whether an inspection may start the self-registration of the server it
// inspects, for a class that has no ProgID yet.
enum class Registration { Allowed, NotAllowed };

// What a server file's version resource says about its self-registration.
struct SelfRegistrationAnnouncement {
    bool hasVersionResource = false;
    UINT translations = 0;    // the pairs under \VarFileInfo\Translation
    char valueName[64] = {};  // the value looked for, with exactly one pair
    bool announced = false;   // the value is there
};

// True for the names the registration considers: .dll, .ocx and .exe.
bool IsSelfRegisteringName(const char* path);

// S_OK with what the version resource of the file at path announces; E_FAIL
// when it cannot be read, E_OUTOFMEMORY.
HRESULT ReadSelfRegistrationAnnouncement(const char* path,
                                         SelfRegistrationAnnouncement& announcement);

// S_OK with declared true when the file's version resource, under its only
// translation, holds an OLESelfRegister value. The system's version reader
// faults on a resource directory that points outside the image: such a file's
// version information cannot be read (E_FAIL).
HRESULT DeclaresSelfRegistration(const char* path, bool& declared);

// *registered and *pending start at 0. *registered becomes 1 when the file
// declares self-registration and it was attempted, back to 0 for a library
// without the entry; *pending 1 when the started process was still running
// after the wait. Throws GMemoryException.
HRESULT RegisterServerFile(const OLECHAR* fileName, int* registered, int* pending);

}  // namespace quenzel
