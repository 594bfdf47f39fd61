// The CLSID of the macro command a server file holds: the file goes through
// GetRunMacro's own resolution, without an owner window.
#include "ClassIdentity.h"
#include "GUserText.h"
#include "MacroReference.h"
#include "quenzel_exports.h"

QUENZEL_EXPORT HRESULT __cdecl QuenzelCLSIDFromFileName(const OLECHAR* fileName, CLSID* clsid) {
    return ExportBoundary([&]() -> HRESULT {
        if (!fileName)
            return E_INVALIDARG;
        const GUserText reference(fileName, 0, -1);
        char command[CommandTextSize];
        command[0] = '\0';
        // A name with an empty target would have GetRunMacro browse; no window
        // may open here, so it answers as a browse the user cancelled: no
        // command, whose empty ProgID resolves to nothing.
        if (NamesTarget(reference)) {
            int cancelled = 0;
            CLSID found = GUID_NULL;
            DWORD flags = 0;
            const HRESULT result = GetRunMacro(nullptr, nullptr, reference, &cancelled, command,
                                               &found, &flags, nullptr, nullptr,
                                               QUENZEL_KIND_MACRO_COMMAND, 1);
            if (FAILED(result))
                return result;
        }
        return QuenzelCLSIDFromProgID(GUserText(command, 0, 0).Text(), clsid);
    });
}

HRESULT ClassOfText(const OLECHAR* text, CLSID* clsid) {
    HRESULT hr = QuenzelCLSIDFromFileName(text, clsid);
    if (SUCCEEDED(hr) || hr == E_OUTOFMEMORY)
        return hr;
    hr = QuenzelCLSIDFromProgID(text, clsid);
    if (SUCCEEDED(hr) || hr == E_OUTOFMEMORY)
        return hr;
    return CLSIDFromString(text, clsid);
}
