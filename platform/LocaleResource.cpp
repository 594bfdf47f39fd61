/*
 * Splits name into folder and file, takes the module's folder if name has none, then tries the
 * candidate paths until one loads as data.
 */
#include "LocaleResource.h"

#include <cstdio>
#include <cstring>

namespace {

HMODULE LoadAsData(const char* path) {
    return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// False means the text was cut off and may lack its terminator, so out must not be used then.
bool Join(char* out, size_t size, const char* first, const char* second, const char* third) {
    const int written = _snprintf(out, size, "%s%s%s", first, second, third);
    return written >= 0 && static_cast<size_t>(written) < size;
}

}  // namespace

HMODULE AttachLocaleResDLL(HMODULE module, const char* name, int, int, int own) {
    if (!name || !*name)
        return nullptr;

    const char* file = name;
    // CharNextA steps over double-byte characters whole, as their second byte can equal a
    // backslash.
    for (const char* p = name; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/' || *p == ':')
            file = p + 1;
    if (!*file)
        return nullptr;

    char folder[MAX_PATH];
    if (file != name) {
        const size_t length = static_cast<size_t>(file - name);
        if (length >= sizeof folder)
            return nullptr;
        memcpy(folder, name, length);
        folder[length] = '\0';
    } else {
        // A result equal to the buffer size means a truncated path.
        const DWORD length = GetModuleFileNameA(module, folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            return nullptr;
        char* last = folder;
        for (char* p = folder; *p; p = CharNextA(p))
            if (*p == '\\' || *p == '/')
                last = p + 1;
        *last = '\0';
    }

    char language[8];
    // US English gives "0409\", five characters that fit the eight with their terminator.
    _snprintf(language, sizeof language, "%04X\\", GetUserDefaultUILanguage() & 0xFFFF);
    language[sizeof language - 1] = '\0';

    char path[MAX_PATH];
    char localised[MAX_PATH + 8];
    if (Join(localised, sizeof localised, folder, language, file) && strlen(localised) < MAX_PATH)
        if (HMODULE found = LoadAsData(localised))
            return found;
    if (Join(path, sizeof path, folder, "", file))
        if (HMODULE found = LoadAsData(path))
            return found;
    // A name with its own folder was already tried in full above.
    return file == name && !own ? LoadAsData(name) : nullptr;
}
