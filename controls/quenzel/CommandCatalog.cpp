#include "CommandCatalog.h"

#include "GUserText.h"

namespace quenzel {

void AddCatalogEntry(CommandCatalog& catalog, const OLECHAR* progId, DWORD flags,
                     const GUID& classId) {
    GUserText text = WideText(progId);
    const char* ansi = text;
    if (lstrlenA(ansi) >= CatalogProgIdSize)
        return;
    CatalogProgId value;
    lstrcpynA(value.text, ansi, CatalogProgIdSize);
    // All or nothing, so that the lists stay parallel: a failed addition
    // takes back the ones before it.
    catalog.progIds.AddHead(value);
    try {
        catalog.flags.AddHead(flags);
        try {
            catalog.classIds.AddHead(classId);
        } catch (const GMemoryException&) {
            catalog.flags.RemoveHead();
            throw;
        }
    } catch (const GMemoryException&) {
        catalog.progIds.RemoveHead();
        throw;
    }
}

}  // namespace quenzel
