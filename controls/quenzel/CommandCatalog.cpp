#include "CommandCatalog.h"

#include "GUserText.h"

namespace quenzel {

void AddCatalogEntry(const OLECHAR* progId, DWORD flags, const GUID& classId, ProgIdList& progIds,
                     FlagList& flagList, ClassList& classIds) {
    GUserText text = WideText(progId);
    const char* ansi = text;
    if (lstrlenA(ansi) >= CatalogProgIdSize)
        return;
    CatalogProgId value;
    lstrcpynA(value.text, ansi, CatalogProgIdSize);
    // All or nothing, so that the lists stay parallel: a failed addition
    // takes back the ones before it.
    progIds.AddHead(value);
    try {
        flagList.AddHead(flags);
        try {
            classIds.AddHead(classId);
        } catch (const GMemoryException&) {
            flagList.RemoveHead();
            throw;
        }
    } catch (const GMemoryException&) {
        progIds.RemoveHead();
        throw;
    }
}

}  // namespace quenzel
