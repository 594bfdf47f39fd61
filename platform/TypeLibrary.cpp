#include "TypeLibrary.h"

#include "ServerGuard.h"

HRESULT LoadTypeLibrary(const OLECHAR* fileName, ComPtr<ITypeLib>& library) {
    library.reset();
    // Lives outside the guarded frame, which a fault abandons.
    struct {
        const OLECHAR* fileName;
        ITypeLib* library = nullptr;
        HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    } load{fileName};
    auto body = [&load] { load.hr = LoadTypeLibEx(load.fileName, REGKIND_NONE, &load.library); };
    if (!RunGuarded(body))
        return TYPE_E_CANTLOADLIBRARY;
    *library.put() = load.library;
    return load.hr;
}
