#include "Warnings.h"

#include "resource.h"
#include "ModuleState.h"

namespace quenzel {

namespace {
constexpr UINT WarningStyle = MB_OK | MB_ICONWARNING;
}

void ShowWarning(HWND owner, UINT id, ...) {
    va_list inserts;
    va_start(inserts, id);
    ShowWarningV(owner, id, inserts);
    va_end(inserts);
}

void ShowWarningV(HWND owner, UINT id, va_list inserts) {
    try {
        GUserText message;
        static CachedText caption(IDS_CAPTION);
        const GUserText& title = caption.Get();
        if (message.FormatStringWithVargs(ResourceModule, id, inserts))
            MessageBoxA(owner, message, title, WarningStyle);
    } catch (const GMemoryException&) {
    }
}

int ShowSystemError(HWND owner, DWORD code) { return ShowSystemErrorV(owner, code, nullptr); }

int ShowSystemErrorV(HWND owner, DWORD code, va_list* inserts) {
    int shown = 0;
    try {
        char systemText[260];
        // Without a list, a sequence such as %1 would make FormatMessageA look for arguments that
        // do not exist.
        const DWORD flags =
            FORMAT_MESSAGE_FROM_SYSTEM | (inserts ? 0 : FORMAT_MESSAGE_IGNORE_INSERTS);
        if (!FormatMessageA(flags, nullptr, code, 0, systemText, sizeof systemText, inserts))
            return 0;
        static CachedText caption(IDS_CAPTION);
        const GUserText& title = caption.Get();
        GUserText text(systemText, 0, 0);
        GUserText suffix;
        // The suffix is optional: if it cannot be formatted, the system text is shown alone.
        if (suffix.FormatString(ResourceModule, IDS_SYSTEM_ERROR_SUFFIX, code))
            text += suffix;
        MessageBoxA(owner, text, title, WarningStyle);
        shown = 1;
    } catch (...) {
    }
    return shown;
}

}  // namespace quenzel
