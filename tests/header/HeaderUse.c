/* Uses the public header as a host's C or C++ source does; it only has to
 * compile without a warning. */
#include "quenzel.h"

#if QUENZEL_VERSION_MAJOR < 1
#error "the header states no version"
#endif

/* Taking each function's address through these types makes the compiler compare the header's
   parameters and calling convention with what a host would write. */
typedef HRESULT(__cdecl* MacroDirectoryFunction)(const CLSID*, char*);
typedef HRESULT(__cdecl* DefaultTextsFunction)(int, char*, int, char*);

/* Declared ahead of the definitions, so a compiler set to warn about missing prototypes stays
   quiet. */
const char* HeaderVersion(void);
int HeaderUse(void);

const char* HeaderVersion(void) { return QUENZEL_VERSION_STRING; }

int HeaderUse(void) {
    MacroDirectoryFunction directory = &GetMacroDirectory;
    DefaultTextsFunction defaults = &GetDefaultStatusAndToolTip;
    const DWORD kinds = QUENZEL_KIND_STARTUP_DLL | QUENZEL_KIND_ADD_IN | QUENZEL_KIND_MACRO_COMMAND;
    const DWORD flags = QUENZEL_FLAG_CONTROL | QUENZEL_FLAG_PREFERRED_WIDTH_SMALL;
    const DWORD sources = QUENZEL_SOURCE_RESOURCE_FILE | QUENZEL_SOURCE_IMAGE_PLAIN_NAME;
    const HRESULT failures[] = {QUENZEL_E_NOT_A_STRING, QUENZEL_E_OUTOFMEMORY, QUENZEL_E_UNEXPECTED,
                                QUENZEL_E_FAIL,         QUENZEL_E_INVALIDARG,  QUENZEL_E_ABORT,
                                QUENZEL_E_CLASSNOTREG,  QUENZEL_E_CLASSSTRING};
    /* Uses each local once, so none is reported as unused. The array adds its length, 8; the sum
       itself has no meaning. */
    return (directory != 0) + (defaults != 0) + (int)(kinds + flags + sources) +
           (int)(sizeof failures / sizeof failures[0]);
}
