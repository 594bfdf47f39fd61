// quenzel-bundle-check: what run-tests.cmd asks before it runs a case. The
// tests register classes under HKEY_LOCAL_MACHINE\Software\Classes and drive
// dialogs, so a run needs both the right to write there and a desktop a
// window can be shown and driven on.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "Handles.h"

namespace {

struct DesktopCloser {
    void operator()(HDESK desktop) const { CloseDesktop(desktop); }
};
using Desktop = quenzel::handles::unique_any<HDESK, DesktopCloser>;
using quenzel::handles::RegistryKey;

// The write itself, not the token: where the system does not check the
// token (Wine), a write that succeeds is all the tests need. The key is
// volatile, so a probe that is cut short leaves nothing behind a restart.
LONG ProbeMachineClasses() {
    const char* const name = "Software\\Classes\\QuenzelBundle.WriteProbe";
    RegistryKey key;
    const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, name, 0, nullptr, REG_OPTION_VOLATILE,
                                         KEY_WRITE, nullptr, key.put(), nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    key.reset();
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, name);
}

// A visible window station with an input desktop: a service's or a remote
// shell's session has neither, and a locked one has no input desktop.
bool HasDesktop() {
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    HWINSTA station = GetProcessWindowStation();  // the process's own: never closed
    if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed) ||
        !(flags.dwFlags & WSF_VISIBLE))
        return false;
    Desktop input(OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
    return static_cast<bool>(input);
}

int Usage(FILE* to, int status) {
    std::fputs(
        "usage: quenzel-bundle-check [--registry] [--desktop]\n"
        "Checks what the test bundle's cases need: --registry that keys can be written under\n"
        "HKEY_LOCAL_MACHINE\\Software\\Classes (an elevated prompt on Windows), --desktop a\n"
        "visible desktop for the dialog cases; both without an option.\n"
        "Exit status: 0 when all is there, 1 when something is missing (each named on\n"
        "standard output), 2 on a usage error.\n",
        to);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bool registry = false;
    bool desktop = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return Usage(stdout, 0);
        if (!std::strcmp(argv[i], "--registry")) {
            registry = true;
        } else if (!std::strcmp(argv[i], "--desktop")) {
            desktop = true;
        } else {
            std::fprintf(stderr, "quenzel-bundle-check: unknown option %s\n", argv[i]);
            return Usage(stderr, 2);
        }
    }
    if (!registry && !desktop)
        registry = desktop = true;
    int status = 0;
    if (registry) {
        const LONG written = ProbeMachineClasses();
        if (written != ERROR_SUCCESS) {
            std::printf(
                "missing: the right to write HKEY_LOCAL_MACHINE\\Software\\Classes (error %ld); "
                "run the tests from an elevated prompt (Run as administrator)\n",
                written);
            status = 1;
        }
    }
    if (desktop && !HasDesktop()) {
        std::printf(
            "missing: a visible desktop for the dialog cases; run the tests in a signed-in, "
            "unlocked session, not from a service or a remote shell\n");
        status = 1;
    }
    return status;
}
