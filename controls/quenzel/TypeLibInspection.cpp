// The classes of a server file from its type library.
#include "TypeLibInspection.h"

#include "ClassIdentity.h"
#include "GUserText.h"
#include "HRerr.h"
#include "InspectionTrace.h"
#include "SelfRegistration.h"
#include "TypeLibrary.h"
#include "quenzel_exports.h"

namespace quenzel {

// Either name makes a class a command. The walk asks for both, whatever the first answer is.
const wchar_t* const CommandMembers[2] = {L"Command_Initialize", L"CommandInitialize"};
const wchar_t* const AddInMembers[5] = {L"name", L"description", L"IsInstalled", L"Install",
                                        L"UnInstall"};
const wchar_t* const StartUpMembers[3] = {L"LoadDefaultToolbars", L"Install", L"UnInstall"};
// Positions matter here: CommandFlagsOf picks entries 0, 1 and 2 by index and loops from 3 to the
// end. A member with a plain "present means bit set" rule belongs after index 2, and the array
// size declared in the header has to change with it.
const FlagMember FlagMembers[10] = {
    {L"IsStackable", QUENZEL_FLAG_IS_STACKABLE},
    {L"Dialog", QUENZEL_FLAG_DIALOG},
    {L"RibbonBar", QUENZEL_FLAG_RIBBON_BAR},
    {L"PreferredHeight", QUENZEL_FLAG_PREFERRED_HEIGHT},
    {L"PreferredWidth", QUENZEL_FLAG_PREFERRED_WIDTH},
    {L"PreferredDockState", QUENZEL_FLAG_PREFERRED_DOCK_STATE},
    {L"PreferredHeightLarge", QUENZEL_FLAG_PREFERRED_HEIGHT_LARGE},
    {L"PreferredWidthLarge", QUENZEL_FLAG_PREFERRED_WIDTH_LARGE},
    {L"PreferredHeightSmall", QUENZEL_FLAG_PREFERRED_HEIGHT_SMALL},
    {L"PreferredWidthSmall", QUENZEL_FLAG_PREFERRED_WIDTH_SMALL},
};

// A control is a candidate even when hidden or not creatable; any other
// hidden class is not.
bool IsCandidateClass(const TYPEATTR& attr) {
    if (attr.typekind != TKIND_COCLASS)
        return false;
    const WORD flags = attr.wTypeFlags;
    // With FCANCREATE 0x02, FHIDDEN 0x10 and FCONTROL 0x20, a class with flags 0x12 is left out,
    // while 0x30 passes because the control test ignores the hidden bit.
    return (flags & TYPEFLAG_FCONTROL) ||
           ((flags & TYPEFLAG_FCANCREATE) && !(flags & TYPEFLAG_FHIDDEN));
}

bool HasMember(ITypeInfo* info, const wchar_t* name) {
    // GetIDsOfNames takes non-const strings, hence the cast. Only its success counts; the id it
    // writes is dropped.
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    MEMBERID id;
    return SUCCEEDED(info->GetIDsOfNames(names, 1, &id));
}

namespace {

// Taking the array by reference lets the compiler deduce Count, so the loop covers the whole table
// without a separate length.
template <size_t Count>
bool HasAllMembers(ITypeInfo* info, const wchar_t* const (&names)[Count]) {
    bool all = true;
    for (const wchar_t* name : names)
        all = HasMember(info, name) && all;  // every test runs
    return all;
}

// Stackable, then the dialog, else the ribbon bar, then the sizes.
DWORD CommandFlagsOf(ITypeInfo* info) {
    DWORD flags = 0;
    if (HasMember(info, FlagMembers[0].name))
        flags |= FlagMembers[0].bit;
    // RibbonBar is asked for only when Dialog is missing, so a class with both members gets just
    // the dialog bit.
    if (HasMember(info, FlagMembers[1].name))
        flags |= FlagMembers[1].bit;
    else if (HasMember(info, FlagMembers[2].name))
        flags |= FlagMembers[2].bit;
    for (size_t i = 3; i < sizeof FlagMembers / sizeof FlagMembers[0]; ++i)
        if (HasMember(info, FlagMembers[i].name))
            flags |= FlagMembers[i].bit;
    return flags;
}

// Hands the failure to HRerr with the trace position and returns the same code, so that a caller
// can report and leave in one statement.
HRESULT Report(HRESULT hr, int line) {
    HRerr(hr, nullptr, InspectionSource, line);
    return hr;
}

struct WalkState {
    const InspectionRequest& request;
    int& pending;
    bool registrationTried = false;
    bool stopped = false;  // the registration process is still running
};

// The ProgID of one candidate class, with the one registration attempt of an
// inspection. S_OK with progId null: listed with an empty ProgID.
HRESULT LookUpProgId(const GUID& classId, TaskMemory<OLECHAR>& progId, WalkState& state) {
    HRESULT hr = ProgIdFromClassId(&classId, progId.put());
    if (hr != REGDB_E_CLASSNOTREG)
        return FAILED(hr) ? Report(hr, TraceProgId) : S_OK;
    if (state.registrationTried)
        return Report(hr, TraceProgId);
    if (state.request.registration == Registration::NotAllowed)
        return S_OK;
    state.registrationTried = true;
    int registered = 0;
    hr = RegisterServerFile(state.request.fileName, &registered, &state.pending);
    if (FAILED(hr))
        return Report(hr, TraceRegistration);
    if (state.pending) {
        state.stopped = true;
        return S_OK;
    }
    if (!registered)
        return Report(REGDB_E_CLASSNOTREG, TraceProgId);
    hr = ProgIdFromClassId(&classId, progId.put());
    return FAILED(hr) ? Report(hr, TraceProgId) : S_OK;
}

HRESULT WalkTypeLibrary(ITypeLib* library, WalkState& state, CommandCatalog& catalog) {
    const DWORD kindMask = state.request.kindMask;
    LibraryAttributes libAttr(library);
    if (HRESULT hr = library->GetLibAttr(libAttr.put()); FAILED(hr))
        return Report(hr, TraceLibAttr);
    if (libAttr->wLibFlags & (LIBFLAG_FRESTRICTED | LIBFLAG_FHIDDEN))
        return S_OK;

    const bool wantsStartUp = kindMask & QUENZEL_KIND_STARTUP_DLL;
    const bool wantsAddIn = kindMask & QUENZEL_KIND_ADD_IN;
    const bool wantsCommand = kindMask & QUENZEL_KIND_MACRO_COMMAND;
    TaskMemory<OLECHAR> progId;
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
        ComPtr<ITypeInfo> info;
        if (HRESULT hr = library->GetTypeInfo(index, info.put()); FAILED(hr))
            return Report(hr, TraceTypeInfo);
        TypeAttributes typeAttr(info.get());
        if (HRESULT hr = info->GetTypeAttr(typeAttr.put()); FAILED(hr))
            return Report(hr, TraceTypeAttr);
        const TYPEATTR& attr = *typeAttr.get();
        if (!IsCandidateClass(attr))
            continue;

        progId.reset();
        if (HRESULT hr = LookUpProgId(attr.guid, progId, state); FAILED(hr))
            return hr;
        if (state.stopped)
            return S_OK;

        const bool startUp = wantsStartUp && HasAllMembers(info.get(), StartUpMembers);
        const bool addIn = wantsAddIn && HasAllMembers(info.get(), AddInMembers);
        bool command = false;
        DWORD flags = 0;
        if (wantsCommand) {
            const bool underscored = HasMember(info.get(), CommandMembers[0]);
            command = HasMember(info.get(), CommandMembers[1]) || underscored;
            flags = CommandFlagsOf(info.get());
            if (attr.wTypeFlags & TYPEFLAG_FCONTROL)
                flags |= QUENZEL_FLAG_CONTROL;
        }
        if (!(command || startUp || addIn))
            continue;
        try {
            AddCatalogEntry(catalog, progId.get(), flags, attr.guid);
        } catch (const GMemoryException&) {
            return Report(E_OUTOFMEMORY, TraceEntry);
        }
        progId.reset();
    }
    return S_OK;
}

}  // namespace

HRESULT InspectTypeLibrary(ITypeLib* library, const InspectionRequest& request,
                           InspectionAnswer& answer) {
    WalkState state{request, answer.pending};
    return WalkTypeLibrary(library, state, answer.catalog);
}

}  // namespace quenzel
