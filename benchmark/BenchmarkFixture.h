// What the benchmark works on: servers built beside it, the registrations it
// makes for them (removed again when it ends, and left over ones from an
// earlier run first) and the answers each of them must give.
#pragma once

#include <windows.h>

#include "TarnholdDouble.h"
#include "TestApplication.h"

#include <memory>
#include <string>
#include <vector>

namespace benchmark {

constexpr unsigned LargeClassCount = 2000;  // classes-2000.dll
constexpr unsigned SmallClassCount = 200;   // classes-200.dll: the first 200 of them
constexpr unsigned CommandCount = 200;      // commands.dll, strings 1 to 200
constexpr unsigned ScanCount = 5000;        // scan.dll, strings 1 to 5000
constexpr unsigned BranchProgIdCount = 500;

// The generator's class i: its GUID plus i in Data1.
GUID LargeClass(unsigned index);
std::string LargeProgId(unsigned index);  // "Bench32.Large0000" (Bench64 in the 64-bit build)
// Every class of the generator has "Command_Initialize", "Dialog" and "PreferredHeight".
constexpr DWORD LargeFlags = 0x002 | 0x008;

GUID CommandClass(unsigned number);          // number 1 to 200
std::string CommandProgId(unsigned number);  // "Bench32.Command001"
std::string CommandStatus(unsigned number);
std::string CommandTooltip(unsigned number);
LONG CommandColour(unsigned number);

std::string ScanName(unsigned number);  // the command of string number
std::string ScanStatus(unsigned number);

// ProgIDs known only in the application's branch, with their CLSIDs.
std::wstring BranchProgId(unsigned index);
GUID BranchClass(unsigned index);

class Fixture {
public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Empty when everything is in place, else what is missing.
    const std::string& Problem() const { return m_problem; }

    std::string bin;     // the folder of the program, quenzel.dll and tarnhold.dll
    std::string folder;  // bin\fixtures\benchmark\ .
    std::string classes2000;
    std::string classes200;
    std::string commands;
    std::string scan;
    // The cold load's pair in folder\shipped\, stripped, with quenzel.drx
    // beside them; the other scenarios load bin's quenzel.dll as HostLibrary does.
    std::string floorLibrary;  // quenzel-floor.dll
    std::string library;       // quenzel.dll
    TarnholdDouble engine;

private:
    void Register();
    void Unregister();
    std::string m_problem;
    bool m_vendorKeyIsOurs = false;
    std::unique_ptr<TestApplication> m_application;
};

// (e & 0xFFFF) | 0x80070000, as the library folds registry errors.
HRESULT Folded(LONG error);
std::string Hex(unsigned long value);

}  // namespace benchmark
