// The texts a command shows when it brings none of its own.
#include "resource.h"
#include "ModuleState.h"
#include "quenzel_exports.h"

namespace quenzel {

namespace {

// A buffer of a size of 0 or less, or none, is neither asked for nor written.
HRESULT PutDefaultTexts(int statusSize, char* status, int tipSize, char* tip) {
    static CachedText tooltip(IDS_CAPTION);
    static CachedText statusText(IDS_DEFAULT_STATUS);
    const bool statusWanted = statusSize > 0 && status;
    if (statusWanted)
        status[0] = '\0';
    if (tipSize > 0 && tip) {
        tip[0] = '\0';
        lstrcpynA(tip, tooltip.Get(), tipSize);
    }
    if (statusWanted)
        lstrcpynA(status, statusText.Get(), statusSize);
    return S_OK;
}

}  // namespace

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetDefaultStatusAndToolTip(int statusSize, char* status, int tipSize,
                                                          char* tip) {
    return quenzel::ExportBoundary(
        [&] { return quenzel::PutDefaultTexts(statusSize, status, tipSize, tip); });
}
