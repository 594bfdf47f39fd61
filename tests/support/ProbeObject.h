// The probe-object double (tests/doubles/probe) from the test's side: its
// registration, the answers file it reads beside an inspected server file,
// and the log of the calls it received there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestRegistry.h"
#include "probe/ProbeContract.h"  // ProbeDoubleClsid

constexpr char ProbeProgId[] = "GetTypes.RARIRezaz";

enum class ProbeServer { InProcess, LocalServer };

// bin\doubles\probe-object.dll and bin\doubles\probe-object.exe.
std::string ProbeObjectDll();
std::string ProbeObjectExe();

// ProbeProgId <-> ProbeDoubleClsid under HKEY_CLASSES_ROOT, with
// InprocServer32 (ThreadingModel "Apartment") or LocalServer32 naming the
// double; everything goes again with registry. The library names the ProgID,
// so it cannot carry the pointer size: registry holds it as a shared name.
void RegisterProbeObject(TestRegistry& registry, ProbeServer server);

// 16-bit values for an answer; ProbeLeave stores nothing, so the caller's
// value stays.
constexpr unsigned ProbeYes = 0xFFFF;  // VARIANT_TRUE
constexpr unsigned ProbeNo = 0x0000;   // VARIANT_FALSE
constexpr unsigned ProbeLeave = 0x10000;

// The text of <server file>.probe, one line per call below; a later line for
// the same member wins. Without a line, "Load" and "UnLoad" succeed, the
// questions store nothing and succeed, and the identifier properties fail.
class ProbeAnswers {
public:
    // One value per declared parameter, in declared order (the first
    // parameter first): "HasStartUpDLLProperties" 3, "HasAddInProperties" 5,
    // "HasMacroProperties" 12.
    ProbeAnswers& Answers(const std::string& member, const std::vector<unsigned>& values);
    // An identifier property that returns the CLSID as a "{...}" VT_BSTR.
    ProbeAnswers& Identifier(const std::string& member, const GUID& clsid);
    // A line "member=value" as it stands (the format is described at the
    // top of tests/doubles/probe/ProbeDouble.cpp).
    ProbeAnswers& Value(const std::string& member, const std::string& value);
    // The member's call returns hr (a failure; for "UnLoad" any HRESULT).
    ProbeAnswers& Fail(const std::string& member, HRESULT hr = E_FAIL);
    ProbeAnswers& UnLoadResult(HRESULT hr);

    std::string Text() const;
    // Writes serverFile + ".probe"; the server file itself need not exist.
    void WriteFor(const std::string& serverFile) const;

private:
    std::vector<std::string> m_lines;
};

// One line of <server file>.probe.log.
struct ProbeCall {
    std::string member;             // as called, "GetIDsOfNames", "Error" or "Destroyed"
    unsigned flags = 0;             // DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...
    std::vector<VARTYPE> argTypes;  // in array order: element 0 (last declared) first
    unsigned namedCount = 0;
    HRESULT result = S_OK;  // what the double returned
    std::string host;       // "dll" or "exe"
    std::string detail;     // Load: the file name; GetIDsOfNames: the name; Error: the line
};

// Empty when there is no log.
std::vector<ProbeCall> ReadProbeLog(const std::string& serverFile);
// The members of the calls, in order, without "Destroyed".
std::vector<std::string> ProbeMembersCalled(const std::vector<ProbeCall>& calls);
// Whether the double logged its end (its last reference went).
bool ProbeDestroyed(const std::vector<ProbeCall>& calls);
