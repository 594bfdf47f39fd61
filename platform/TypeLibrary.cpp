#include "TypeLibrary.h"

#include "ServerGuard.h"

namespace quenzel {

namespace {

// Wine's reader overflows its own stack on a missing name of about 263
// characters; Windows fails the load.
bool CanBeAFile(const OLECHAR* fileName) {
    if (!fileName || !*fileName || lstrlenW(fileName) >= MAX_PATH)
        return false;
    const DWORD needed = GetFullPathNameW(fileName, 0, nullptr, nullptr);
    return needed != 0 && needed <= MAX_PATH;  // needed counts the terminator
}

}  // namespace

HRESULT LoadTypeLibrary(const OLECHAR* fileName, ComPtr<ITypeLib>& library) {
    library.reset();
    if (!CanBeAFile(fileName))
        return TYPE_E_CANTLOADLIBRARY;
    // Wine's reader also fails, without a way back, on a missing name of
    // some 247 characters or more written with forward slashes (a managed
    // server's code base is one); with backslashes it names the same file.
    OLECHAR name[MAX_PATH];
    lstrcpynW(name, fileName, MAX_PATH);
    for (OLECHAR* at = name; *at; ++at)
        if (*at == L'/')
            *at = L'\\';
    // Lives outside the guarded frame, which a fault abandons.
    struct {
        const OLECHAR* fileName;
        ITypeLib* library = nullptr;
        HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    } load{name};
    auto body = [&load] { load.hr = LoadTypeLibEx(load.fileName, REGKIND_NONE, &load.library); };
    if (!RunGuarded(body))
        return TYPE_E_CANTLOADLIBRARY;
    *library.put() = load.library;
    return load.hr;
}

}  // namespace quenzel
