// The server file of the class a text names.
#include "ServerFileOfText.h"

#include "FileIdentity.h"
#include "Handles.h"
#include "MacroReference.h"
#include "ServerFile.h"
#include "quenzel_exports.h"

namespace quenzel {

HRESULT LocateServerFileOfText(const char* text, char* fileName) {
    CLSID clsid = GUID_NULL;
    // Held for the whole search, so that its lookups find the engine loaded.
    ModuleHandle engine(LoadLibraryA("tarnhold.dll"));
    const GUserText reference(text, 0, 0);
    if (fileName)
        fileName[0] = '\0';
    // A text with an empty target searches for GUID_NULL, as the empty text
    // does, and opens no dialog. A text that names nothing still runs the
    // search, for what the failed attempts left in clsid.
    if (reference.Length() > 0) {
        const MacroReference pieces = ParseMacroReference(reference);
        if (NamesTarget(pieces))
            ClassOfReferenceText(reference, pieces, &clsid);
    }
    return LocateServerFile(clsid, fileName);
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetFileNameGivenProgID(const char* text, char* fileName) {
    return quenzel::ExportBoundary([&] { return quenzel::LocateServerFileOfText(text, fileName); });
}
