// A mingw-w64 host linked through libquenzel.dll.a, with quenzel.dll and
// quenzel.drx copied beside it by the package. Prints each check; exits with 1
// when one fails.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quenzel.h"

namespace {

int failures = 0;

// Counts a failure and carries on, so one run reports every check; main turns the count into the
// exit code.
void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

// Asks for the module already loaded in this process, so the files examined are the ones in use,
// wherever the host was started from. The + 1 keeps the backslash; with no backslash in the path,
// npos + 1 wraps to 0 and the bare name is returned.
std::string BesideTheLibrary(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("quenzel.dll"), path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

// The version block of a file: its fixed numbers and two of its texts.
struct VersionBlock {
    bool read = false;
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    std::string originalName, productVersion;
};

// The read flag stays false when the file has no version block or no fixed numbers. A missing text
// only leaves its string empty, which then fails the comparison in main.
VersionBlock ReadVersion(const std::string& path) {
    VersionBlock block;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<char> data(size);
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return block;
    // VerQueryValueA hands out pointers into data, so everything wanted is copied into block
    // before data goes.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return block;
    block.fileMS = fixed->dwFileVersionMS;
    block.fileLS = fixed->dwFileVersionLS;
    block.productMS = fixed->dwProductVersionMS;
    block.productLS = fixed->dwProductVersionLS;
    char* text = nullptr;
    // Texts are looked up under one fixed language and code page; those stored under another are
    // not found.
    if (VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                       reinterpret_cast<void**>(&text), &length) &&
        text)
        block.originalName = text;
    if (VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\ProductVersion",
                       reinterpret_cast<void**>(&text), &length) &&
        text)
        block.productVersion = text;
    block.read = true;
    return block;
}

}  // namespace

int main() {
    CoInitialize(nullptr);

    char status[256] = {}, tip[256] = {};
    Check(GetDefaultStatusAndToolTip(sizeof status, status, sizeof tip, tip) == S_OK &&
              std::strcmp(status, "Runs a macro command") == 0 &&
              std::strcmp(tip, "Run Macro") == 0,
          "the default status text and tooltip come from quenzel.drx");

    // Starts as "x", so that an empty string afterwards shows the library wrote it.
    char dir[260] = "x";
    Check(GetMacroDirectory(nullptr, dir) == S_OK && dir[0] == '\0',
          "no macro folder without the host's engine");

    // The expected value comes from the system at run time, not from a constant. Both calls must
    // succeed before the two are compared, so two untouched GUID_NULLs cannot pass as equal.
    CLSID ours = GUID_NULL, direct = GUID_NULL;
    Check(QuenzelCLSIDFromProgID(L"Scripting.Dictionary", &ours) == S_OK &&
              CLSIDFromProgID(L"Scripting.Dictionary", &direct) == S_OK &&
              IsEqualGUID(ours, direct),
          "a registered ProgID gives the system's CLSID");
    Check(QuenzelCLSIDFromProgID(L"QuenzelConsumer.Nowhere", &ours) == QUENZEL_E_CLASSSTRING,
          "an unknown ProgID gives QUENZEL_E_CLASSSTRING");

    char server[260] = {};
    Check(GetFileNameGivenProgID("Scripting.Dictionary", server) == S_OK && server[0] != '\0',
          "a registered ProgID has a server file");

    const DWORD major = QUENZEL_VERSION_MAJOR, minor = QUENZEL_VERSION_MINOR,
                patch = QUENZEL_VERSION_PATCH;
    for (const char* name : {"quenzel.dll", "quenzel.drx"}) {
        const VersionBlock block = ReadVersion(BesideTheLibrary(name));
        // MAKELONG takes the low word first. Version 1.2.3 therefore gives 0x00010002 in the MS
        // half and 0x00030000 in the LS half, with the fourth number 0. Product and file version
        // must agree.
        const bool numbers = block.fileMS == MAKELONG(minor, major) &&
                             block.fileLS == MAKELONG(0, patch) &&
                             block.productMS == block.fileMS && block.productLS == block.fileLS;
        const std::string what = std::string(name) + " carries the header's version " +
                                 QUENZEL_VERSION_STRING + " and its own file name";
        // The name comparison is case-sensitive: a file carrying "Quenzel.dll" would fail.
        Check(block.read && numbers && block.originalName == name &&
                  block.productVersion == QUENZEL_VERSION_STRING,
              what.c_str());
    }

    CoUninitialize();
    return failures ? 1 : 0;
}
