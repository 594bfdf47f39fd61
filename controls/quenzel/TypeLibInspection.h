// The walk over a server's type library: its creatable (or control) classes
// that are commands, add-ins or start-up DLLs, each with its ProgID, trying
// the server's self-registration once for a class without one.
#pragma once

#include "CommandCatalog.h"
#include "Inspection.h"
#include "SelfRegistration.h"

#include <oaidl.h>

namespace quenzel {

// The member names the inspection asks a candidate class for, in the order
// it asks. A command needs either of its two, an add-in and a start-up DLL
// all of theirs.
extern const wchar_t* const CommandMembers[2];
extern const wchar_t* const AddInMembers[5];
extern const wchar_t* const StartUpMembers[3];

// A member that sets a bit of a command's flags: stackable, dialog, ribbon
// bar (only without the dialog), then the sizes.
struct FlagMember {
    const wchar_t* name;
    DWORD bit;
};
extern const FlagMember FlagMembers[10];

// Whether a type is looked at at all: a coclass that is creatable and not
// hidden, or a control.
bool IsCandidateClass(const TYPEATTR& attr);

// Whether a member of that name counts: the class's type information knows
// it (through the interfaces it implements), as a method or a property.
bool HasMember(ITypeInfo* info, const wchar_t* name);

// library describes the request's server file. Reads the library's
// attributes, then for each candidate class its ProgID (registering the
// server once when allowed and a class has none) and its members; classes
// are added to the head of the answer's lists. answer.pending (0 on entry)
// becomes 1 when the server's registration process was still running after
// the wait.
HRESULT InspectTypeLibrary(ITypeLib* library, const InspectionRequest& request,
                           InspectionAnswer& answer);

}  // namespace quenzel
