// quenzel-benchmark: the library's cost against the Windows calls its work has
// to make anyway. Each scenario runs the library and its floor in turn in
// this process, after warm-up rounds, and reports the medians, their spread
// and the median of the per-round ratios library/floor, with a check of the
// library's answers against the fixture's truth. The table goes to the
// console and the same as JSON to benchmark.json in the build folder.
#include "BenchmarkFixture.h"
#include "CallCounter.h"
#include "Handles.h"
#include "HostLibrary.h"
#include "Measure.h"
#include "Scenarios.h"
#include "TestPaths.h"

#include <objbase.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace quenzel::handles;

using namespace benchmark;

namespace {

const char Usage[] =
    "usage: quenzel-benchmark [--rounds N] [--warm-up N] [--output FILE] [--only TEXT] [--calls]\n"
    "  Measures quenzel.dll against a floor of the Windows calls its work needs\n"
    "  anyway, in one process, and checks the library's answers.\n"
    "  --rounds N     measured rounds per scenario (default 20)\n"
    "  --warm-up N    rounds run first and not counted (default 3)\n"
    "  --output FILE  the JSON report: a file name in the build folder, or a full\n"
    "                 path (default benchmark.json in the build folder)\n"
    "  --only TEXT    only the scenarios whose name contains TEXT\n"
    "  --calls        no timing: count the Windows calls of one library run and\n"
    "                 one floor run of each scenario and list where they differ\n"
    "Exit status: 0 when every check holds, 1 when one does not, 2 for a wrong\n"
    "command line, 3 when the fixtures are missing.\n";

struct Options {
    int rounds = 20;
    int warmUp = 3;
    std::string output = "benchmark.json";
    std::string only;
    bool calls = false;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](int& value) {
            if (i + 1 >= argc)
                return false;
            char* end = nullptr;
            const long parsed = std::strtol(argv[++i], &end, 10);
            if (!end || *end || parsed < 0 || parsed > 100000)
                return false;
            value = static_cast<int>(parsed);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (arg == "--rounds") {
            if (!number(options.rounds) || options.rounds < 1)
                return false;
        } else if (arg == "--warm-up") {
            if (!number(options.warmUp))
                return false;
        } else if (arg == "--output" && i + 1 < argc) {
            options.output = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
        } else if (arg == "--calls") {
            options.calls = true;
        } else {
            return false;
        }
    }
    return true;
}

// Strings 17 and 1 of quenzel.drx: what a command without texts of its own shows.
struct DefaultTexts {
    std::string status;
    std::string tooltip;
};

std::string LoadText(const std::string& file, UINT id) {
    std::string text;
    const ModuleHandle module(LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    char buffer[1024] = "";
    if (module && LoadStringA(module.get(), id, buffer, sizeof buffer) > 0)
        text = buffer;
    return text;
}

DefaultTexts LoadDefaultTexts(const Fixture& fixture) {
    const std::string drx = fixture.bin + "quenzel.drx";
    return {LoadText(drx, 17), LoadText(drx, 1)};
}

double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

double FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<double>(data.nFileSizeLow);
}

// The peak of the library's own heap blocks during one GetRunMacro.
size_t LibraryHeapPeak(HostLibrary& library, unsigned target, size_t& allocations) {
    HeapWatch watch(library.module);
    if (!watch.Installed())
        return 0;
    const std::string progId = LargeProgId(target);
    int cancelled = 0;
    char command[2048];
    GUID clsid;
    DWORD flags = 0;
    library.GetRunMacro(nullptr, nullptr, progId.c_str(), &cancelled, command, &clsid, &flags,
                        nullptr, nullptr, QUENZEL_KIND_MACRO_COMMAND, 0);
    allocations = watch.Allocations();
    return watch.Peak();
}

// ---------------------------------------------------------------------------
// --calls: the Windows calls of each side, counted on the import tables of the
// library and of this program (where the floor makes its calls).

using CallCounts = std::map<std::string, long>;

// One library run and one floor run, after one of each unseen, so that
// first-time work (cached texts, loaded system libraries) stays out of the
// counts.
void CountBothSides(const Scenario& scenario, HMODULE library, CallCounts (&calls)[2]) {
    scenario.library();
    scenario.floorRun();
    if (scenario.tidy)
        scenario.tidy();
    CallCounter inLibrary(library);
    CallCounter inProgram(GetModuleHandleA(nullptr));
    for (int side = 0; side < 2; ++side) {
        inLibrary.Reset();
        inProgram.Reset();
        (side == 0 ? scenario.library : scenario.floorRun)();
        inLibrary.AddCounts(calls[side]);
        inProgram.AddCounts(calls[side]);
    }
}

long CountOf(const CallCounts& calls, const std::string& name) {
    const auto found = calls.find(name);
    return found == calls.end() ? 0 : found->second;
}

// Every call either side made, side by side, the differing ones marked.
void PrintCallCounts(const std::string& title, const CallCounts (&calls)[2]) {
    std::printf("\n%s\n  %-34s %10s %10s\n", title.c_str(), "Windows call", "library", "floor");
    std::map<std::string, bool> names;
    long totals[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
        for (const auto& call : calls[side]) {
            names[call.first] = true;
            totals[side] += call.second;
        }
    for (const auto& name : names) {
        const long library = CountOf(calls[0], name.first);
        const long floor = CountOf(calls[1], name.first);
        std::printf("  %-34s %10ld %10ld%s\n", name.first.c_str(), library, floor,
                    library != floor ? "   <-" : "");
    }
    std::printf("  %-34s %10ld %10ld\n", "all", totals[0], totals[1]);
}

// False when the library's answers were wrong.
bool CountCalls(const Scenario& scenario, HMODULE library) {
    CallCounts calls[2];
    CountBothSides(scenario, library, calls);
    const std::string wrong = scenario.checkLibrary();
    if (scenario.tidy)
        scenario.tidy();
    PrintCallCounts(scenario.name + (wrong.empty() ? "" : "  (check: " + wrong + ")"), calls);
    return wrong.empty();
}

// ---------------------------------------------------------------------------
// Timing: the scenarios that are wanted, in order, with the figures derived
// from pairs of them.

bool Wanted(const Options& options, const std::string& name) {
    return options.only.empty() || name.find(options.only) != std::string::npos;
}

// What one Windows call of the floor costs on this system, on average: the
// floor's median time over the Windows calls one floor run makes. It is what
// a run on another system (Windows against Wine) is set beside.
void NoteFloorCallCost(Result& result, const Scenario& scenario, HMODULE library) {
    CallCounts calls[2];
    CountBothSides(scenario, library, calls);
    if (scenario.tidy)
        scenario.tidy();
    long total = 0;
    for (const auto& call : calls[1])
        total += call.second;
    if (total <= 0)
        return;
    const double microseconds = 1000.0 * result.floorTimes.Median() / static_cast<double>(total);
    result.figures.push_back({"floor_windows_calls", static_cast<double>(total)});
    result.figures.push_back({"floor_us_per_windows_call", microseconds});
    char note[120];
    std::snprintf(note, sizeof note, "floor: %ld Windows calls, %.2f us per call", total,
                  microseconds);
    result.notes.push_back(note);
}

class Runner {
public:
    explicit Runner(const Options& options) : m_options(options) {
        // Results are pointed to while further scenarios are added.
        m_results.reserve(16);
    }

    // The scenario's result, or null when it is not wanted. With the
    // library's module, the floor's calls are counted once more afterwards
    // for their cost (the cold load's floor makes them in a DLL of its own).
    Result* Run(const Scenario& scenario, HMODULE library = nullptr) {
        if (!Wanted(m_options, scenario.name))
            return nullptr;
        std::printf("running: %s\n", scenario.name.c_str());
        std::fflush(stdout);
        m_results.push_back(benchmark::Run(scenario, m_options.warmUp, m_options.rounds));
        if (library)
            NoteFloorCallCost(m_results.back(), scenario, library);
        return &m_results.back();
    }

    // A figure of the whole run rather than of one scenario.
    void AddFigure(const char* name, double value) { m_figures.push_back({name, value}); }

    const std::vector<Result>& Results() const { return m_results; }
    const std::vector<std::pair<std::string, double>>& Figures() const { return m_figures; }

private:
    const Options& m_options;
    std::vector<Result> m_results;
    std::vector<std::pair<std::string, double>> m_figures;
};

void NotePeakWorkingSet(Result& large, double before, double after) {
    large.figures.push_back({"peak_working_set_mib", after});
    large.figures.push_back({"peak_working_set_growth_mib", after - before});
    char note[120];
    std::snprintf(note, sizeof note,
                  "peak working set %.1f MiB after this scenario (%.1f MiB before it)", after,
                  before);
    large.notes.push_back(note);
}

// How the time grows from a smaller scenario to a larger one, on both sides:
// three figures of where (library, floor, library/floor) and a note.
void NoteGrowth(Result& where, const Result& larger, const Result& smaller,
                const char* const (&figures)[3], const char* lead, const char* tail) {
    const double library = larger.library.Median() / smaller.library.Median();
    const double floor = larger.floorTimes.Median() / smaller.floorTimes.Median();
    where.figures.push_back({figures[0], library});
    where.figures.push_back({figures[1], floor});
    where.figures.push_back({figures[2], library / floor});
    char note[160];
    std::snprintf(note, sizeof note, "%s: library %.2f, floor %.2f, library/floor %.3f%s", lead,
                  library, floor, library / floor, tail);
    where.notes.push_back(note);
}

// The library's own heap during one GetRunMacro on each server, and what
// that makes per catalogued class.
void NoteHeapPeaks(Runner& runner, HostLibrary& library, Result& where) {
    size_t largeAllocations = 0;
    size_t smallAllocations = 0;
    const size_t largePeak = LibraryHeapPeak(library, 1000, largeAllocations);
    const size_t smallPeak = LibraryHeapPeak(library, 100, smallAllocations);
    const double perClass = (static_cast<double>(largePeak) - static_cast<double>(smallPeak)) /
                            (LargeClassCount - SmallClassCount);
    runner.AddFigure("library_heap_peak_bytes_2000", static_cast<double>(largePeak));
    runner.AddFigure("library_heap_peak_bytes_200", static_cast<double>(smallPeak));
    runner.AddFigure("library_bytes_per_catalogued_class", perClass);
    char note[200];
    std::snprintf(note, sizeof note,
                  "library heap peak %lu bytes for 2,000 classes, %lu for 200: %.1f "
                  "bytes per catalogued class (%lu and %lu allocations)",
                  static_cast<unsigned long>(largePeak), static_cast<unsigned long>(smallPeak),
                  perClass, static_cast<unsigned long>(largeAllocations),
                  static_cast<unsigned long>(smallAllocations));
    where.notes.push_back(note);
}

// The scenarios that share one load of the library.
void RunWarmScenarios(Runner& runner, Context& context, HMODULE scan) {
    const HMODULE library = context.library.module;
    const double peakBefore = PeakWorkingSetMiB();
    Result* large = runner.Run(RunMacroScenario(context, LargeClassCount, 1000), library);
    const double peakAfter = PeakWorkingSetMiB();
    if (large)
        NotePeakWorkingSet(*large, peakBefore, peakAfter);
    Result* small = runner.Run(RunMacroScenario(context, SmallClassCount, 100), library);
    if (large && small)
        NoteGrowth(*small, *large, *small,
                   {"library_2000_over_200", "floor_2000_over_200", "scaling_against_floor"},
                   "time 2,000/200", " (target within 5 %)");
    if (large || small)
        NoteHeapPeaks(runner, context.library, large ? *large : *small);
    runner.Run(InformationScenario(context), library);
    Result* farScan = runner.Run(ScanScenario(context, scan, ScanCount, 2), library);
    Result* nearScan = runner.Run(ScanScenario(context, scan, ScanCount / 10, 2), library);
    if (farScan && nearScan)
        NoteGrowth(*farScan, *farScan, *nearScan,
                   {"library_5000_over_500", "floor_5000_over_500", "linearity_against_floor"},
                   "time at 5,000/at 500", "");
    runner.Run(BranchScenario(context), library);
}

// The floor is only a floor when it imports what quenzel.dll imports.
void NoteColdFloor(Result& cold, const Fixture& fixture) {
    const ModuleHandle quenzel(
        LoadLibraryExA(fixture.library.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    const ModuleHandle floor(
        LoadLibraryExA(fixture.floorLibrary.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    const bool same = quenzel && floor && ImportNames(quenzel.get()) == ImportNames(floor.get());
    if (!same && cold.check == "ok")
        cold.check = "floor: its imports differ from quenzel.dll's";
    const double size = FileSize(fixture.library);
    cold.figures.push_back({"dll_bytes", size});
    char note[120];
    std::snprintf(note, sizeof note, "quenzel.dll is %.0f bytes; the floor's imports are %s", size,
                  same ? "the same" : "NOT the same");
    cold.notes.push_back(note);
}

// The table, and the JSON in the build folder or where --output says.
int Report(const Runner& runner, const Options& options, const Fixture& fixture) {
    PrintTable(runner.Results());
    int status = 0;
    for (const Result& r : runner.Results())
        if (r.check != "ok")
            status = 1;
    std::string output = options.output;
    if (output.find('\\') == std::string::npos && output.find(':') == std::string::npos)
        output = fixture.bin + "..\\" + output;
    char full[MAX_PATH];
    if (GetFullPathNameA(output.c_str(), MAX_PATH, full, nullptr) > 0)
        output = full;
    if (!WriteJson(output, runner.Results(), runner.Figures(), options.rounds, options.warmUp)) {
        std::fprintf(stderr, "quenzel-benchmark: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("\nwritten: %s\n", output.c_str());
    return status;
}

// What the scenarios need beyond the fixture and the library.
struct Tools {
    EngineImageFunction engineImage = nullptr;
    ModuleHandle scan;
};

// False, with the reason said, when any of it or the library is missing.
bool LoadTools(const Fixture& fixture, const HostLibrary& library, const DefaultTexts& texts,
               Tools& tools) {
    tools.engineImage = reinterpret_cast<EngineImageFunction>(
        reinterpret_cast<void*>(GetProcAddress(fixture.engine.module, MAKEINTRESOURCEA(2025))));
    tools.scan.reset(LoadLibraryExA(fixture.scan.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (library && tools.engineImage && tools.scan && !texts.status.empty())
        return true;
    std::fprintf(stderr,
                 "quenzel-benchmark: cannot load quenzel.dll, the engine's image "
                 "function, scan.dll or the default texts\n");
    return false;
}

int RunBenchmark(const Options& options) {
    Fixture fixture;
    if (!fixture.Problem().empty()) {
        std::fprintf(stderr, "quenzel-benchmark: %s\n", fixture.Problem().c_str());
        return 3;
    }
    const DefaultTexts texts = LoadDefaultTexts(fixture);
    Runner runner(options);
    {
        HostLibrary library;
        Tools tools;
        if (!LoadTools(fixture, library, texts, tools))
            return 3;
        Context context{fixture, library, tools.engineImage, texts.status, texts.tooltip};
        if (options.calls) {
            int status = 0;
            for (const Scenario& scenario :
                 {RunMacroScenario(context, LargeClassCount, 1000),
                  RunMacroScenario(context, SmallClassCount, 100), InformationScenario(context),
                  ScanScenario(context, tools.scan.get(), ScanCount, 2), BranchScenario(context)})
                if (Wanted(options, scenario.name) && !CountCalls(scenario, library.module))
                    status = 1;
            return status;
        }
        RunWarmScenarios(runner, context, tools.scan.get());
    }
    // Nothing else holds quenzel.dll now: each round loads it afresh.
    if (Result* cold = runner.Run(ColdLoadScenario(fixture, texts.status, texts.tooltip)))
        NoteColdFloor(*cold, fixture);
    return Report(runner, options, fixture);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The host initialises COM on its user-interface thread; so does the benchmark.
    OleInitialize(nullptr);
    const int status = RunBenchmark(options);
    OleUninitialize();
    return status;
}
