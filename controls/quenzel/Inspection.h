// Pieces the type-library walk and the probe-object inspection share.
#pragma once

#include "CommandCatalog.h"
#include "Handles.h"

#include <oaidl.h>

// Classifies the classes of a server file into the lists. progIds is emptied
// first; flags and classIds are only added to. *pending becomes 1 when the
// server's registration process was still running after the wait.
// kindMask: QUENZEL_KIND_* bits.
HRESULT InspectMacroServer(const OLECHAR* fileName, ProgIdList& progIds, int* pending,
                           FlagList& flags, ClassList& classIds, int allowRegister,
                           DWORD kindMask);

// Source path and lines of the inspection's error traces.
constexpr const char* InspectionSource = "controls\\quenzel\\TYPELIB";
constexpr int TraceLibAttr = 436;
constexpr int TraceTypeInfo = 453;
constexpr int TraceTypeAttr = 458;
constexpr int TraceRegistration = 496;
constexpr int TraceProgId = 521;
constexpr int TraceEntry = 834;
constexpr int TraceProbeEntry = 1201;

// Adds one class at the head of the three lists; a ProgID of 40 or more ANSI
// characters adds nothing. progId null is an empty ProgID. Throws
// GMemoryException, with the three lists as they were.
void AddCatalogEntry(const OLECHAR* progId, DWORD flags, const GUID& classId,
                     ProgIdList& progIds, FlagList& flagList, ClassList& classIds);

// An object of "GetTypes.RARIRezaz" that has loaded fileName, or none.
ComPtr<IDispatch> OpenProbeObject(const OLECHAR* fileName);

// Asks the probe object for the kinds of kindMask and lists the one class it
// names; the result is that of its "UnLoad".
HRESULT InspectThroughProbeObject(IDispatch* probe, DWORD kindMask, ProgIdList& progIds,
                                  FlagList& flags, ClassList& classIds);
