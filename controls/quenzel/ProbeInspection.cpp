// The probe object's questions; every one passes its answers back by reference.
#include "ProbeInspection.h"

#include "ClassIdentity.h"
#include "GUserText.h"
#include "HRerr.h"
#include "InspectionTrace.h"
#include "quenzel_exports.h"
#include "udisp.h"

namespace quenzel {

namespace {

constexpr const wchar_t* ProbeProgId = L"GetTypes.RARIRezaz";
constexpr unsigned MaxAnswers = 12;

// Answers of one question. The array goes to Invoke as it is, so element 0 is
// the last declared parameter; only VARIANT_TRUE counts as yes.
struct Answers {
    // Each element of args points into values of the same object, so an Answers must stay where it
    // was built: a copy would still point at the original's values. The count must not exceed
    // MaxAnswers; the questions below use 3, 5 and 12.
    explicit Answers(unsigned questions) : count(questions) {
        for (unsigned i = 0; i < count; ++i) {
            args[i].vt = VT_BYREF | VT_BOOL;
            args[i].pboolVal = &values[i];
        }
    }
    bool Yes(unsigned element) const { return values[element] == VARIANT_TRUE; }
    bool AllYes() const {
        for (unsigned i = 0; i < count; ++i)
            if (!Yes(i))
                return false;
        return true;
    }

    unsigned count;
    VARIANT args[MaxAnswers] = {};
    VARIANT_BOOL values[MaxAnswers] = {};
};

// True says only that the call went through. The answers arrive in answers.values, which start at
// zero, so a parameter the probe leaves untouched counts as no; the call's own return value is
// dropped.
bool Ask(IDispatch* probe, const wchar_t* question, Answers& answers) {
    Variant result;
    return SUCCEEDED(
        InvokeByName(probe, question, DISPATCH_METHOD, result.get(), answers.count, answers.args));
}

struct ProbeFinding {
    GUID classId = GUID_NULL;
    TaskMemory<OLECHAR> progId;
    DWORD flags = 0;
    bool control = false;
};

// The class named by an identifier property. A failed read keeps what an
// earlier kind found; the results of the conversions are not examined.
void ReadIdentifier(IDispatch* probe, const wchar_t* property, ProbeFinding& finding) {
    Variant value;
    if (FAILED(InvokeByName(probe, property, DISPATCH_PROPERTYGET, value.get(), 0, nullptr)))
        return;
    // Anything but a text is turned into one the usual way.
    if (value->vt != VT_BSTR && FAILED(VariantChangeType(value.get(), value.get(), 0, VT_BSTR)))
        return;
    // A null BSTR stands for an empty text, so the conversion is given an empty string in its
    // place.
    CLSIDFromString(value->bstrVal ? value->bstrVal : const_cast<OLECHAR*>(L""), &finding.classId);
    finding.progId.reset();
    ProgIdFromClassId(&finding.classId, finding.progId.put());
}

}  // namespace

// The object is handed out only after its Load has succeeded; a failure at any step gives an empty
// pointer.
ComPtr<IDispatch> OpenProbeObject(const OLECHAR* fileName) {
    ComPtr<IDispatch> probe;
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(ProbeProgId, &clsid)) || IsEqualGUID(clsid, GUID_NULL))
        return probe;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IDispatch, probe.put_void())) ||
        !probe)
        return ComPtr<IDispatch>();
    Variant argument;
    // The type is set only once the string exists, so a failed allocation never leaves a VT_BSTR
    // without its text. SysAllocString also gives null for a null fileName, which therefore ends
    // here too.
    argument->bstrVal = SysAllocString(fileName);
    if (!argument->bstrVal)
        return ComPtr<IDispatch>();
    argument->vt = VT_BSTR;
    Variant result;
    if (FAILED(
            InvokeByName(probe.get(), L"Load", DISPATCH_METHOD, result.get(), 1, argument.get())))
        return ComPtr<IDispatch>();
    return probe;
}

HRESULT InspectThroughProbeObject(IDispatch* probe, DWORD kindMask, CommandCatalog& catalog) {
    ProbeFinding finding;
    bool startUp = false, addIn = false, command = false;

    if (kindMask & QUENZEL_KIND_STARTUP_DLL) {
        Answers answers(3);
        if (Ask(probe, L"HasStartUpDLLProperties", answers) && answers.AllYes()) {
            ReadIdentifier(probe, L"StartUpDLLGUID", finding);
            startUp = true;
        }
    }
    if (kindMask & QUENZEL_KIND_ADD_IN) {
        Answers answers(5);
        if (Ask(probe, L"HasAddInProperties", answers) && answers.AllYes()) {
            ReadIdentifier(probe, L"AddInGUID", finding);
            addIn = true;
        }
    }
    if (kindMask & QUENZEL_KIND_MACRO_COMMAND) {
        Answers answers(12);
        if (Ask(probe, L"HasMacroProperties", answers) && answers.Yes(11)) {
            command = true;
            ReadIdentifier(probe, L"CommandInitializeGUID", finding);
            finding.control = answers.Yes(0);
            // Array element -> flag; unlike the walk, Dialog and RibbonBar may
            // come together.
            static const struct {
                unsigned element;
                DWORD bit;
            } bits[] = {
                {5, QUENZEL_FLAG_IS_STACKABLE},
                {9, QUENZEL_FLAG_DIALOG},
                {10, QUENZEL_FLAG_RIBBON_BAR},
                {8, QUENZEL_FLAG_PREFERRED_HEIGHT},
                {7, QUENZEL_FLAG_PREFERRED_WIDTH},
                {6, QUENZEL_FLAG_PREFERRED_DOCK_STATE},
                {3, QUENZEL_FLAG_PREFERRED_HEIGHT_LARGE},
                {4, QUENZEL_FLAG_PREFERRED_HEIGHT_SMALL},
                {1, QUENZEL_FLAG_PREFERRED_WIDTH_LARGE},
                {2, QUENZEL_FLAG_PREFERRED_WIDTH_SMALL},
            };
            for (const auto& bit : bits)
                if (answers.Yes(bit.element))
                    finding.flags |= bit.bit;
        }
    }

    if (command || startUp || addIn) {
        DWORD word = finding.flags;
        if (finding.control && (kindMask & QUENZEL_KIND_MACRO_COMMAND))
            word |= QUENZEL_FLAG_CONTROL;
        try {
            AddCatalogEntry(catalog, finding.progId.get(), word, finding.classId);
        } catch (const GMemoryException&) {
            HRerr(E_OUTOFMEMORY, nullptr, InspectionSource, TraceProbeEntry);
            return E_OUTOFMEMORY;
        }
    }
    finding.progId.reset();

    Variant result;
    return InvokeByName(probe, L"UnLoad", DISPATCH_METHOD, result.get(), 0, nullptr);
}

}  // namespace quenzel
