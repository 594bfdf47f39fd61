// Self-registration of a server file that announces it in its version resource.
#include "SelfRegistration.h"

#include "GUserText.h"
#include "Handles.h"
#include "ServerGuard.h"
#include "quenzel_exports.h"

#include <cstdio>
#include <cstring>

namespace quenzel {

namespace {

constexpr int ExtensionRoom = 256;
constexpr DWORD RegistrationWait = 10000;

enum class ServerKind { None, Library, Executable };

// The extension with its dot, split off as _splitpath does: the last dot of
// the name after the last separator. The walk goes by characters, so that a
// double-byte character whose second byte is a backslash splits nothing.
void SplitExtension(const char* path, char (&extension)[ExtensionRoom]) {
    const char* dot = nullptr;
    for (const char* at = path; *at; at = CharNextA(at)) {
        if (*at == '\\' || *at == '/' || *at == ':')
            dot = nullptr;
        else if (*at == '.')
            dot = at;
    }
    extension[0] = '\0';
    if (dot)
        lstrcpynA(extension, dot, ExtensionRoom);
}

ServerKind KindOf(const char* path) {
    char extension[ExtensionRoom];
    SplitExtension(path, extension);
    if (_stricmp(extension, ".dll") == 0)
        return ServerKind::Library;
    if (_stricmp(extension, ".exe") == 0)
        return ServerKind::Executable;
    if (_stricmp(extension, ".ocx") == 0)
        return ServerKind::Library;
    return ServerKind::None;
}

// What the guarded reading of the version resource works with; it lives
// outside the guarded frame, which a fault abandons.
struct VersionReading {
    explicit VersionReading(const char* file) : path(file) {}
    const char* path;
    HeapBlock information;
    HRESULT result = E_FAIL;
    SelfRegistrationAnnouncement announcement;
};

void ReadSelfRegistrationValue(VersionReading& reading) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(reading.path, &ignored);
    if (size == 0) {
        reading.result = S_OK;
        return;
    }
    reading.announcement.hasVersionResource = true;
    *reading.information.put() = HeapAlloc(GetProcessHeap(), 0, size);
    if (!reading.information) {
        reading.result = E_OUTOFMEMORY;
        return;
    }
    if (!GetFileVersionInfoA(reading.path, 0, size, reading.information.get())) {
        reading.result = E_FAIL;
        return;
    }
    reading.result = S_OK;

    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(reading.information.get(), "\\VarFileInfo\\Translation", &translation,
                        &length))
        return;
    reading.announcement.translations = length / sizeof(DWORD);
    if (length != sizeof(DWORD))
        return;
    DWORD pair = 0;
    memcpy(&pair, translation, sizeof pair);

    char* subBlock = reading.announcement.valueName;
    snprintf(subBlock, sizeof reading.announcement.valueName,
             "\\StringFileInfo\\%04hX%04hX\\OLESelfRegister", LOWORD(pair), HIWORD(pair));
    void* value = nullptr;
    UINT valueLength = 0;
    reading.announcement.announced =
        VerQueryValueA(reading.information.get(), subBlock, &value, &valueLength) != FALSE;
}

}  // namespace

// The system's version reader faults on a resource directory that points
// outside the image: such a file's version information cannot be read.
HRESULT ReadSelfRegistrationAnnouncement(const char* path,
                                         SelfRegistrationAnnouncement& announcement) {
    VersionReading reading(path);
    auto body = [&reading] { ReadSelfRegistrationValue(reading); };
    announcement = SelfRegistrationAnnouncement();
    if (!RunGuarded(body))
        return E_FAIL;
    announcement = reading.announcement;
    return reading.result;
}

bool IsSelfRegisteringName(const char* path) { return KindOf(path) != ServerKind::None; }

namespace {

// Everything the guarded steps share lives here, outside their frames, since a
// step that faults is left without its destructors running.
struct LibraryRegistration {
    const char* path;
    ModuleHandle server;
    HRESULT result = E_UNEXPECTED;
    bool hasEntry = true;
};

void LoadAndRegister(LibraryRegistration& registration) {
    try {
        if (!(*registration.server.put() = LoadLibraryA(registration.path))) {
            registration.result = E_FAIL;
            return;
        }
        using Entry = HRESULT(STDAPICALLTYPE*)();
        const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
            GetProcAddress(registration.server.get(), "DllRegisterServer")));
        if (!entry) {
            registration.hasEntry = false;
            registration.result = S_OK;
            return;
        }
        registration.result = entry();
    } catch (...) {
        registration.result = E_UNEXPECTED;
    }
}

void Release(LibraryRegistration& registration) {
    try {
        registration.server.reset();
    } catch (...) {
        registration.result = E_UNEXPECTED;
    }
}

HRESULT RegisterLibrary(const char* path, int* registered) {
    LibraryRegistration registration{path, {}};
    auto registerStep = [&registration] { LoadAndRegister(registration); };
    if (!RunGuarded(registerStep))
        registration.result = E_UNEXPECTED;
    auto releaseStep = [&registration] { Release(registration); };
    if (!RunGuarded(releaseStep)) {
        // The server failed while being released: a second FreeLibrary would
        // only run its failing code again.
        registration.server.release();
        registration.result = E_UNEXPECTED;
    }
    if (registration.result == E_UNEXPECTED)
        *registered = 1;
    else if (!registration.hasEntry)
        *registered = 0;
    return registration.result;
}

HRESULT RegisterExecutable(const char* path, int* pending) {
    // CreateProcessA may write into the command line, so it gets a copy.
    char commandLine[] = "/RegServer";
    STARTUPINFOA startup = {};
    static_assert(sizeof startup == (sizeof(void*) == 8 ? 104 : 68), "the start-up record");
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return E_FAIL;
    // Declared process first, so that the thread's handle is closed first.
    KernelHandle process(started.hProcess);
    KernelHandle thread(started.hThread);
    const DWORD waited = WaitForSingleObject(process.get(), RegistrationWait);
    if (waited == WAIT_FAILED)
        return E_FAIL;
    if (waited == WAIT_TIMEOUT)
        *pending = 1;
    return S_OK;
}

}  // namespace

HRESULT DeclaresSelfRegistration(const char* path, bool& declared) {
    SelfRegistrationAnnouncement announcement;
    const HRESULT read = ReadSelfRegistrationAnnouncement(path, announcement);
    declared = announcement.announced;
    return read;
}

HRESULT RegisterServerFile(const OLECHAR* fileName, int* registered, int* pending) {
    const GUserText name = WideText(fileName);
    const char* path = name;
    const ServerKind kind = KindOf(path);
    if (kind == ServerKind::None)
        return S_OK;
    SelfRegistrationAnnouncement announcement;
    const HRESULT read = ReadSelfRegistrationAnnouncement(path, announcement);
    if (read != S_OK || !announcement.announced)
        return read;
    *registered = 1;
    return kind == ServerKind::Library ? RegisterLibrary(path, registered)
                                       : RegisterExecutable(path, pending);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl RegisteredExecutable(const OLECHAR* fileName, int* registered,
                                                    int* pending) {
    if (registered)
        *registered = 0;
    if (pending)
        *pending = 0;
    if (!registered || !pending)
        return E_POINTER;
    return quenzel::ExportBoundary(
        [&] { return quenzel::RegisterServerFile(fileName, registered, pending); });
}
