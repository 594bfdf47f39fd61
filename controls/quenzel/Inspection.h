// The inspection of a server file: which of its classes are commands, add-ins
// or start-up DLLs, from its type library, else through the probe object.
#pragma once

#include "CommandCatalog.h"
#include "GUserText.h"
#include "Handles.h"
#include "ProbeInspection.h"
#include "SelfRegistration.h"

#include <oaidl.h>

namespace quenzel {

// The type library looked for beside a server file: the file name's own
// extension replaced by ".tlb"; a dot in a folder name plays no part. False
// when there is none.
bool CompanionTypeLibraryName(const OLECHAR* fileName, GUserText& companion);

// An executable server never gets the probe object. May throw GMemoryException.
bool MayUseProbe(const OLECHAR* fileName);

// Where an inspection took the classes of a file from.
enum class ClassSource {
    None,               // no library in the file, and none could be loaded beside it
    TypeLibrary,        // the library in the file, walked
    TypeLibraryBeside,  // the companion library, walked
    ProbeObject,        // the probe object's answers; the companion only had to load
};

// What an inspection read, for a caller that wants to say so.
struct SourceReport {
    ClassSource source = ClassSource::None;
    // The name looked for beside the file: empty when the file's own library
    // loaded, or when the file name has no extension to replace.
    GUserText companion;
    // The library walked, for TypeLibrary and TypeLibraryBeside.
    ComPtr<ITypeLib> library;
};

// What an inspection is asked: the server file, whether the server's
// self-registration may be tried (once, for a class without a ProgID), and
// the kinds of class looked for (QUENZEL_KIND_* bits). A report, when given,
// is filled before the classes are looked at, so it stands when their
// inspection fails.
struct InspectionRequest {
    const OLECHAR* fileName;
    Registration registration;
    DWORD kindMask;
    SourceReport* report = nullptr;
};

// What it answers besides its result.
struct InspectionAnswer {
    // The classes found; the ProgID list is emptied first, and what was added
    // before a failure stays.
    CommandCatalog catalog;
    // 1 when the server's registration process was still running after the wait.
    int pending = 0;
};

// Loads the file's type library; without one, opens the probe object (not
// for an executable) and loads the library beside the file; then walks the
// library, or asks the probe object when it has loaded the file.
HRESULT InspectMacroServer(const InspectionRequest& request, InspectionAnswer& answer);

}  // namespace quenzel
