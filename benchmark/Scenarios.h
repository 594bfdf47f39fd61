// The scenarios: each pairs calls of the library with a floor, a plain loop
// of the Windows calls that the same work has to make anyway (failed ones
// included), and checks the library's answers against the fixture's truth.
#pragma once

#include "BenchmarkFixture.h"
#include "HostLibrary.h"
#include "Measure.h"

namespace benchmark {

using EngineImageFunction = HANDLE(__cdecl*)(HMODULE, const char*);

struct Context {
    Fixture& fixture;
    HostLibrary& library;
    EngineImageFunction engineImage;
    std::string defaultStatus;  // strings 17 and 1 of quenzel.drx
    std::string defaultTooltip;
};

// GetRunMacro by ProgID on a server of classCount classes, asking for class target.
Scenario RunMacroScenario(Context& context, unsigned classCount, unsigned target);
// GetRunMacroInformation for every command of commands.dll, by CLSID.
Scenario InformationScenario(Context& context);
// The record scan of scan.dll, for the record at position, repeats times per round.
Scenario ScanScenario(Context& context, HMODULE scan, unsigned position, int repeats);
// QuenzelCLSIDFromProgID for the ProgIDs only the application's branch knows.
Scenario BranchScenario(Context& context);
// Loading quenzel.dll, its first GetDefaultStatusAndToolTip and its unload,
// against the same of quenzel-floor.dll, whose entry point and first call do
// only the Windows calls the library's must. Needs quenzel.dll not loaded
// otherwise.
Scenario ColdLoadScenario(Fixture& fixture, const std::string& defaultStatus,
                          const std::string& defaultTooltip);

}  // namespace benchmark
