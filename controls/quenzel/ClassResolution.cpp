#include "ClassResolution.h"

#include "ClassIdentity.h"
#include "GUserText.h"
#include "Inspection.h"
#include "MacroReference.h"
#include "ModuleState.h"
#include "Results.h"
#include "ServerFile.h"

#include <cstring>

namespace quenzel {

namespace {

// With several classes only the requested one gives flags; a single class
// gives its flags whatever its CLSID.
void StoreFlagsOfClass(const CommandCatalog& catalog, const CLSID& clsid,
                       std::optional<DWORD>& flags) {
    if (catalog.progIds.Count() == 1) {
        flags = catalog.flags.Head()->value;
        return;
    }
    if (catalog.progIds.Count() < 1)
        return;
    catalog.ForEachEntry([&](const CatalogProgId&, DWORD entryFlags, const GUID& classId) {
        if (memcmp(&classId, &clsid, sizeof clsid) != 0)
            return true;
        flags = entryFlags;
        return false;
    });
}

}  // namespace

bool ClassOfProgIdOrClsidText(const GUserText& name, CLSID& clsid, bool* byProgId) {
    if (strlen(static_cast<const char*>(name)) >= static_cast<size_t>(CatalogProgIdSize))
        return false;
    // Out of memory says nothing about the name: it is not a file path then.
    const HRESULT byName = EndOnOutOfMemory(ClassIdFromProgId(name.Text(), &clsid));
    const bool found = SUCCEEDED(byName);
    if (byProgId)
        *byProgId = found;
    return found || SUCCEEDED(CLSIDFromString(name.Text(), &clsid));
}

HRESULT ResolveMacroByClass(const char* reference, const CLSID* clsid, Registration registration,
                            DWORD kindMask, std::optional<DWORD>& flags) {
    CLSID target = GUID_NULL;
    if (clsid && !IsEqualGUID(*clsid, GUID_NULL))
        target = *clsid;
    else if (!reference)
        return E_INVALIDARG;
    else if (!ClassOfProgIdOrClsidText(ClassTextOfReference(reference), target))
        return S_OK;

    char file[ServerPathSize];
    // The managed server's code base belongs to the standard registration only.
    if (FAILED(BranchServerFile(target, file))) {
        const HRESULT found = StandardServerFile(target, file, true);
        if (FAILED(found))
            return found;
    }

    // A registration still running is no failure here: the flags come from
    // whatever was catalogued.
    InspectionAnswer inspection;
    const GUserText path(file, 0, 0);
    const HRESULT result = InspectMacroServer({path.Text(), registration, kindMask}, inspection);
    StoreFlagsOfClass(inspection.catalog, target, flags);
    return result;
}

}  // namespace quenzel
