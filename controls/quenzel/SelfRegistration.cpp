// Self-registration of a server file that announces it.
#include "quenzel_exports.h"

QUENZEL_EXPORT HRESULT __cdecl RegisteredExecutable(const OLECHAR*, int*, int*) {
    return E_NOTIMPL;
}
