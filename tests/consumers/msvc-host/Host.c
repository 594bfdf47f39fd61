/* A host built as an MSVC-toolchain project would build it, without a C
 * runtime: compiled by clang in MSVC mode, linked by lld-link against
 * quenzel.lib. Prints each check; exits with 1 when one fails. */
#include <windows.h>
#include <objbase.h>

#include "quenzel.h"

void __cdecl HostMain(void);

/* Set at the start of HostMain; Write depends on it, so no check may run earlier. */
static HANDLE out;
static int failures;

static void Write(const char* text) {
    DWORD written = 0;
    /* lstrlenA comes from the system and takes the place of strlen, which would need the C
       runtime. */
    WriteFile(out, text, (DWORD)lstrlenA(text), &written, NULL);
}

static void Check(int ok, const char* what) {
    Write(ok ? "ok   " : "FAIL ");
    Write(what);
    Write("\n");
    if (!ok)
        ++failures;
}

/* In C, IsEqualGUID expands to memcmp, another runtime function, so the bytes are compared by
   hand. A GUID has no padding, which makes equal bytes and equal GUIDs the same thing. */
static int SameGuid(const GUID* a, const GUID* b) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    unsigned i;
    for (i = 0; i < sizeof(GUID); ++i)
        if (x[i] != y[i])
            return 0;
    return 1;
}

void __cdecl HostMain(void) {
    /* Without initialisers here: zero-filling arrays of this size can make the compiler call
       memset. Where it matters, the first character is set before the call. */
    char status[256], tip[256], dir[260], server[260];
    CLSID ours, direct;
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    CoInitialize(NULL);

    status[0] = tip[0] = '\0';
    Check(GetDefaultStatusAndToolTip(sizeof status, status, sizeof tip, tip) == S_OK &&
              lstrcmpA(status, "Runs a macro command") == 0 && lstrcmpA(tip, "Run Macro") == 0,
          "the default status text and tooltip come from quenzel.drx");

    /* Any character but null would do; finding null afterwards proves the call wrote it. */
    dir[0] = 'x';
    Check(GetMacroDirectory(NULL, dir) == S_OK && dir[0] == '\0',
          "no macro folder without the host's engine");

    Check(QuenzelCLSIDFromProgID(L"Scripting.Dictionary", &ours) == S_OK &&
              CLSIDFromProgID(L"Scripting.Dictionary", &direct) == S_OK && SameGuid(&ours, &direct),
          "a registered ProgID gives the system's CLSID");
    Check(QuenzelCLSIDFromProgID(L"QuenzelConsumer.Nowhere", &ours) == QUENZEL_E_CLASSSTRING,
          "an unknown ProgID gives QUENZEL_E_CLASSSTRING");

    server[0] = '\0';
    Check(GetFileNameGivenProgID("Scripting.Dictionary", server) == S_OK && server[0] != '\0',
          "a registered ProgID has a server file");

    CoUninitialize();
    /* No startup code waits behind HostMain to pass on a return value, so the exit code is given
       to the system directly. */
    ExitProcess(failures ? 1 : 0);
}
