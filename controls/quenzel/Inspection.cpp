// InspectMacroServer: a server file's type library is walked; without one,
// the probe object answers for the file when its companion library is there.
#include "Inspection.h"

#include "GUserText.h"
#include "TypeLibInspection.h"
#include "TypeLibrary.h"

#include <utility>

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

HRESULT InspectMacroServer(const InspectionRequest& request, InspectionAnswer& answer) {
    const OLECHAR* const fileName = request.fileName;
    SourceReport* const report = request.report;
    answer.pending = 0;
    answer.catalog.progIds.RemoveAll();
    if (report)
        *report = SourceReport();

    ComPtr<IDispatch> probe;
    ComPtr<ITypeLib> library;
    ClassSource source = ClassSource::TypeLibrary;
    if (FAILED(LoadTypeLibrary(fileName, library))) {
        if (MayUseProbe(fileName))
            probe = OpenProbeObject(fileName);
        GUserText companion;
        const bool named = CompanionTypeLibraryName(fileName, companion);
        if (report)
            report->companion = companion;
        if (!named || FAILED(LoadTypeLibrary(companion.Text(), library)))
            return S_OK;
        // The companion only has to be there: the probe object's answers
        // take the place of the walk.
        if (probe) {
            if (report)
                report->source = ClassSource::ProbeObject;
            return InspectThroughProbeObject(probe.get(), request.kindMask, answer.catalog);
        }
        source = ClassSource::TypeLibraryBeside;
    }
    ITypeLib* walked = library.get();
    if (report) {
        report->source = source;
        report->library = std::move(library);
    }
    return InspectTypeLibrary(walked, request, answer);
}

}  // namespace quenzel
