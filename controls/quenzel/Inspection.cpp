// InspectMacroServer: a server file's type library is walked; without one,
// the probe object answers for the file when its companion library is there.
#include "Inspection.h"

#include "GUserText.h"
#include "TypeLibInspection.h"
#include "TypeLibrary.h"

namespace quenzel {

bool CompanionTypeLibraryName(const OLECHAR* fileName, GUserText& companion) {
    const OLECHAR* dot = nullptr;
    for (const OLECHAR* at = fileName; *at; ++at) {
        if (*at == L'\\' || *at == L'/')
            dot = nullptr;
        else if (*at == L'.')
            dot = at;
    }
    if (!dot)
        return false;
    companion = WideText(fileName).Left(static_cast<int>(dot - fileName));
    companion += L".tlb";
    return true;
}

// An executable server never gets the probe object.
bool MayUseProbe(const OLECHAR* fileName) {
    GUserText upper = WideText(fileName);
    upper.ToUpper(-1);
    return upper.Find(L".EXE", 0) <= 0;
}

HRESULT InspectMacroServer(const OLECHAR* fileName, ProgIdList& progIds, int* pending,
                           FlagList& flags, ClassList& classIds, Registration registration,
                           DWORD kindMask) {
    *pending = 0;
    progIds.RemoveAll();

    ComPtr<IDispatch> probe;
    ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLibrary(fileName, library))) {
        if (MayUseProbe(fileName))
            probe = OpenProbeObject(fileName);
        GUserText companion;
        if (!CompanionTypeLibraryName(fileName, companion) ||
            FAILED(LoadTypeLibrary(companion.Text(), library)))
            return S_OK;
        // The companion only has to be there: the probe object's answers
        // take the place of the walk.
        if (probe)
            return InspectThroughProbeObject(probe.get(), kindMask, progIds, flags, classIds);
    }
    return InspectTypeLibrary(library.get(), fileName, pending, registration, kindMask, progIds,
                              flags, classIds);
}

}  // namespace quenzel
