// The CLSID of the macro command a server file holds.
#include "FileIdentity.h"

#include "ClassIdentity.h"
#include "GUserText.h"
#include "ReferenceResolution.h"
#include "Results.h"
#include "quenzel_exports.h"

namespace quenzel {

HRESULT ClassIdFromFileName(const char* reference, const MacroReference& pieces, CLSID* clsid) {
    RunMacroAnswer answer;
    // A reference with an empty target would have GetRunMacro browse; no
    // window may open here.
    if (NamesTarget(pieces)) {
        RunMacroRequest request = {};
        request.reference = reference;
        request.wantsFlags = true;
        request.kindMask = QUENZEL_KIND_MACRO_COMMAND;
        const HRESULT result = ResolveReference(request, pieces, answer);
        if (FAILED(result))
            return result;
    }
    return ClassIdFromProgId(GUserText(answer.command, 0, 0).Text(), clsid);
}

HRESULT ClassOfReferenceText(const GUserText& text, const MacroReference& pieces, CLSID* clsid) {
    HRESULT hr = EndOnOutOfMemory(ClassIdFromFileName(text, pieces, clsid));
    if (SUCCEEDED(hr))
        return hr;
    hr = EndOnOutOfMemory(ClassIdFromProgId(text.Text(), clsid));
    if (SUCCEEDED(hr))
        return hr;
    return CLSIDFromString(text.Text(), clsid);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl QuenzelCLSIDFromFileName(const OLECHAR* fileName, CLSID* clsid) {
    if (!fileName)
        return E_INVALIDARG;
    return quenzel::ExportBoundary([&] {
        // GetRunMacro reads the reference in its ANSI form.
        const GUserText name = WideText(fileName);
        const char* reference = name;
        return quenzel::ClassIdFromFileName(reference, quenzel::ParseMacroReference(reference),
                                            clsid);
    });
}
