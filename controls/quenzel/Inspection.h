// The inspection of a server file: which of its classes are commands, add-ins
// or start-up DLLs, from its type library, else through the probe object.
#pragma once

#include "CommandCatalog.h"
#include "GUserText.h"
#include "ProbeInspection.h"
#include "SelfRegistration.h"

namespace quenzel {

// The type library looked for beside a server file: the file name's own
// extension replaced by ".tlb"; a dot in a folder name plays no part. False
// when there is none.
bool CompanionTypeLibraryName(const OLECHAR* fileName, GUserText& companion);

// An executable server never gets the probe object. May throw GMemoryException.
bool MayUseProbe(const OLECHAR* fileName);

// Classifies the classes of a server file into the lists. progIds is emptied
// first; flags and classIds are only added to. *pending becomes 1 when the
// server's registration process was still running after the wait.
// kindMask: QUENZEL_KIND_* bits.
HRESULT InspectMacroServer(const OLECHAR* fileName, ProgIdList& progIds, int* pending,
                           FlagList& flags, ClassList& classIds, Registration registration,
                           DWORD kindMask);

}  // namespace quenzel
