// quenzel-bench: the library's cost against the Windows calls its work has
// to make anyway. Each scenario runs the library and its floor in turn in
// this process, after warm-up rounds, and reports the medians, their spread
// and the median of the per-round ratios library/floor, with a check of the
// library's answers against the fixture's truth. The table goes to the
// console and the same as JSON to bench.json in the build folder.
#include "BenchFixture.h"
#include "CallCounter.h"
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

using namespace bench;

namespace {

const char Usage[] =
    "usage: quenzel-bench [--rounds N] [--warm-up N] [--output FILE] [--only TEXT] [--calls]\n"
    "  Measures quenzel.dll against a floor of the Windows calls its work needs\n"
    "  anyway, in one process, and checks the library's answers.\n"
    "  --rounds N     measured rounds per scenario (default 20)\n"
    "  --warm-up N    rounds run first and not counted (default 3)\n"
    "  --output FILE  the JSON report: a file name in the build folder, or a full\n"
    "                 path (default bench.json in the build folder)\n"
    "  --only TEXT    only the scenarios whose name contains TEXT\n"
    "  --calls        no timing: count the Windows calls of one library run and\n"
    "                 one floor run of each scenario and list where they differ\n"
    "Exit status: 0 when every check holds, 1 when one does not, 2 for a wrong\n"
    "command line, 3 when the fixtures are missing.\n";

// The defaults repeat what Usage promises, so a change here needs the same change in that text.
// With calls set, rounds, warmUp and output are parsed but have no effect, because RunBench
// returns before it times or writes anything.
struct Options {
    int rounds = 20;
    int warmUp = 3;
    std::string output = "bench.json";
    std::string only;
    bool calls = false;
};

// False stands for a wrong command line, which main turns into the usage text and status 2.
// Options seen before the bad word have already been stored, so the caller must not use the struct
// after a false.
bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference, so the ++i inside also moves the outer loop past the value.
        // With "--rounds 50", i goes from the option to "50", and the loop then continues behind
        // it.
        auto number = [&](int& value) {
            if (i + 1 >= argc)
                return false;
            char* end = nullptr;
            const long parsed = std::strtol(argv[++i], &end, 10);
            // *end must be the terminator, so "20x" is refused rather than read as 20. An
            // overflowing number comes back from strtol as the limit of long and fails the upper
            // bound, which also keeps the cast to int exact.
            if (!end || *end || parsed < 0 || parsed > 100000)
                return false;
            value = static_cast<int>(parsed);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            // Help leaves the process from here with status 0, before COM is initialised or any
            // fixture is touched.
            std::exit(0);
        } else if (arg == "--rounds") {
            // Zero passes the shared range test but is refused here, since medians need at least
            // one measured round. For --warm-up zero is allowed and means no warm-up.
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
            // Reached by an unknown word, and also by --output or --only as the last word, because
            // their branches require a value to follow.
            return false;
        }
    }
    return true;
}

std::string LoadText(const std::string& file, UINT id) {
    std::string text;
    // Loaded as data, the file only serves its resources: no entry point runs and no imports are
    // resolved. A file that does not load and a string that does not exist both give an empty
    // text, which RunBench tests for the default status.
    if (HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        char buffer[1024] = "";
        if (LoadStringA(module, id, buffer, sizeof buffer) > 0)
            text = buffer;
        FreeLibrary(module);
    }
    return text;
}

double PeakWorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // Windows keeps this as the highest value since the process began, so it never falls. A
    // difference of two readings therefore shows only growth beyond every earlier peak, and is 0
    // for a scenario that stays below it.
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Uses the low 32 bits of the size, so the result holds for files below 4 GiB. Attributes that
// cannot be read give 0, the same as an empty file.
double FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<double>(data.nFileSizeLow);
}

// The peak of the library's own heap blocks during one GetRunMacro.
size_t LibraryHeapPeak(HostLibrary& library, unsigned target, size_t& allocations) {
    // The watch covers this function's scope, and both results are read before it ends. When it
    // cannot be installed the peak is 0 and allocations keeps the caller's value, so callers must
    // set that to 0 first.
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

// False when the library's answers were wrong.
bool CountCalls(const Scenario& scenario, HMODULE library) {
    // Once unseen, so that first-time work (cached texts, loaded system
    // libraries) stays out of the counts.
    scenario.library();
    // The floor gets its unseen run too, so neither side is charged for loading something the
    // other then finds ready.
    scenario.floorRun();
    if (scenario.tidy)
        scenario.tidy();
    // Index 0 holds the library's run and index 1 the floor's, the same numbering as side below.
    std::map<std::string, long> calls[2];
    {
        // Two counters are needed because calls are counted by the module that makes them: the
        // library's own, and those of this program, where the floor code lives. Both are reset
        // before each side and both are added to that side's map, so nothing carries over from the
        // library run into the floor's column.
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
    // The check must come before tidy, which may release and clear the very answers it reads. The
    // floor run in between does no harm, as it stores its answers in fields of its own.
    const std::string wrong = scenario.checkLibrary();
    if (scenario.tidy)
        scenario.tidy();
    std::printf("\n%s%s\n  %-34s %10s %10s\n", scenario.name.c_str(),
                wrong.empty() ? "" : ("  (check: " + wrong + ")").c_str(), "Windows call",
                "library", "floor");
    // Serves as the sorted union of both sides' names, so a call made by one side alone still gets
    // a row.
    std::map<std::string, bool> names;
    long totals[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
        for (const auto& call : calls[side]) {
            names[call.first] = true;
            totals[side] += call.second;
        }
    for (const auto& name : names) {
        // Testing count first keeps operator[] from inserting an empty entry. A call made 3 times
        // by the library and not at all by the floor prints as 3 and 0, with the arrow behind it.
        const long byLibrary = calls[0].count(name.first) ? calls[0][name.first] : 0;
        const long byFloor = calls[1].count(name.first) ? calls[1][name.first] : 0;
        std::printf("  %-34s %10ld %10ld%s\n", name.first.c_str(), byLibrary, byFloor,
                    byLibrary != byFloor ? "   <-" : "");
    }
    std::printf("  %-34s %10ld %10ld\n", "all", totals[0], totals[1]);
    return wrong.empty();
}

// A plain, case-sensitive substring test, with an empty text matching everything. For example,
// --only "record scan" picks both scan distances, which the ratio between them needs.
bool Wanted(const Options& options, const std::string& name) {
    return options.only.empty() || name.find(options.only) != std::string::npos;
}

int RunBench(const Options& options) {
    int status = 0;
    {
        // The fixture lives in this inner block, so its destructor has run before the status is
        // returned at the end and before main closes COM.
        Fixture fixture;
        if (!fixture.Problem().empty()) {
            std::fprintf(stderr, "quenzel-bench: %s\n", fixture.Problem().c_str());
            return 3;
        }
        const std::string drx = fixture.bin + "quenzel.drx";
        const std::string defaultStatus = LoadText(drx, 17);
        const std::string defaultTooltip = LoadText(drx, 1);
        // The function is fetched by ordinal, not by name. A missing export gives null here and is
        // reported below together with the other load failures.
        auto engineImage = reinterpret_cast<EngineImageFunction>(reinterpret_cast<void*>(
            GetProcAddress(fixture.engine.module, MAKEINTRESOURCEA(2025))));
        // This handle is held by hand, so every way out from here on has to free it: the failed
        // start, the --calls return and the normal path.
        HMODULE scan = LoadLibraryExA(fixture.scan.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);

        // At most seven results are added, well below the reserved 16, so push_back never moves
        // the elements. Without the reservation, largeResult and its like could dangle after the
        // next scenario.
        std::vector<Result> results;
        // Pointers into it are kept while scenarios are added.
        results.reserve(16);
        std::vector<std::pair<std::string, double>> figures;
        // Null means that --only left the scenario out. Each use of a returned pointer is
        // therefore guarded, and figures that compare two scenarios appear only when both ran.
        auto run = [&](const Scenario& scenario) -> Result* {
            if (!Wanted(options, scenario.name))
                return nullptr;
            std::printf("running: %s\n", scenario.name.c_str());
            // Flushed so that the name is visible while the scenario runs, also when the output
            // goes to a file or a pipe.
            std::fflush(stdout);
            results.push_back(Run(scenario, options.warmUp, options.rounds));
            return &results.back();
        };
        {
            // The inner block bounds the library's life: it has to be unloaded again before the
            // cold-load scenario, whose check fails if the module is still present.
            HostLibrary library;
            if (!library || !engineImage || !scan || defaultStatus.empty()) {
                std::fprintf(stderr, "quenzel-bench: cannot load quenzel.dll, the engine's image "
                                     "function, scan.dll or the default texts\n");
                if (scan)
                    FreeLibrary(scan);
                return 3;
            }
            // Several scenarios keep a reference or pointer to this context or to its library, so
            // none of them may be run after the block ends.
            Context context{fixture, library, engineImage, defaultStatus, defaultTooltip};
            const Scenario large = RunMacroScenario(context, LargeClassCount, 1000);
            const Scenario small = RunMacroScenario(context, SmallClassCount, 100);
            const Scenario information = InformationScenario(context);
            const Scenario scanFar = ScanScenario(context, scan, ScanCount, 2);
            const Scenario scanNear = ScanScenario(context, scan, ScanCount / 10, 2);
            const Scenario branch = BranchScenario(context);

            // Counting replaces timing altogether: it returns before the table and the JSON
            // report. The near scan is left out, as it makes the same kinds of calls as the far
            // one, and the cold load is not reached.
            if (options.calls) {
                for (const Scenario* scenario :
                     {&large, &small, &information, &scanFar, &branch})
                    if (Wanted(options, scenario->name) &&
                        !CountCalls(*scenario, library.module))
                        status = 1;
                FreeLibrary(scan);
                return status;
            }

            // Has to be read directly before the large scenario. That one runs first, so a smaller
            // peak is not hidden below that of an earlier scenario.
            const double peakBefore = PeakWorkingSetMiB();
            Result* largeResult = run(large);
            const double peakAfter = PeakWorkingSetMiB();
            if (largeResult) {
                largeResult->figures.push_back({"peak_working_set_mib", peakAfter});
                largeResult->figures.push_back({"peak_working_set_growth_mib", peakAfter - peakBefore});
                char note[120];
                std::snprintf(note, sizeof note,
                              "peak working set %.1f MiB after this scenario (%.1f MiB before it)",
                              peakAfter, peakBefore);
                largeResult->notes.push_back(note);
            }
            Result* smallResult = run(small);
            if (largeResult && smallResult) {
                // Dividing the two growth factors cancels what Windows itself adds with size.
                // Medians of 20.2 and 2.0 ms for the library give 10.1, 18 and 1.8 ms for the
                // floor give 10, and 10.1 / 10 = 1.01 lies within the 5 % target.
                const double libraryScale =
                    largeResult->library.Median() / smallResult->library.Median();
                const double floorScale =
                    largeResult->floorTimes.Median() / smallResult->floorTimes.Median();
                smallResult->figures.push_back({"library_2000_over_200", libraryScale});
                smallResult->figures.push_back({"floor_2000_over_200", floorScale});
                smallResult->figures.push_back({"scaling_against_floor", libraryScale / floorScale});
                char note[160];
                std::snprintf(note, sizeof note,
                              "time 2,000/200: library %.2f, floor %.2f, library/floor %.3f "
                              "(target within 5 %%)",
                              libraryScale, floorScale, libraryScale / floorScale);
                smallResult->notes.push_back(note);
            }
            // One of the two scenarios is enough to get here, yet both sizes are measured, since
            // the cost per class is worked out from their difference. The runs are separate from
            // the timed ones, so the watch does not slow those.
            if (largeResult || smallResult) {
                size_t largeAllocations = 0;
                size_t smallAllocations = 0;
                const size_t largePeak =
                    LibraryHeapPeak(library, 1000, largeAllocations);
                const size_t smallPeak = LibraryHeapPeak(library, 100, smallAllocations);
                // Subtracting the small peak removes the cost that does not depend on the class
                // count. Peaks of 272,000 and 92,000 bytes over 1,800 more classes give 100 bytes
                // each. The casts come before the subtraction because size_t would wrap if the
                // small peak were the larger.
                const double perClass =
                    (static_cast<double>(largePeak) - static_cast<double>(smallPeak)) /
                    (LargeClassCount - SmallClassCount);
                figures.push_back({"library_heap_peak_bytes_2000", static_cast<double>(largePeak)});
                figures.push_back({"library_heap_peak_bytes_200", static_cast<double>(smallPeak)});
                figures.push_back({"library_bytes_per_catalogued_class", perClass});
                Result* where = largeResult ? largeResult : smallResult;
                char note[200];
                std::snprintf(note, sizeof note,
                              "library heap peak %lu bytes for 2,000 classes, %lu for 200: %.1f "
                              "bytes per catalogued class (%lu and %lu allocations)",
                              static_cast<unsigned long>(largePeak),
                              static_cast<unsigned long>(smallPeak), perClass,
                              static_cast<unsigned long>(largeAllocations),
                              static_cast<unsigned long>(smallAllocations));
                where->notes.push_back(note);
            }
            run(information);
            Result* farResult = run(scanFar);
            Result* nearResult = run(scanNear);
            if (farResult && nearResult) {
                // The far match lies ten times deeper than the near one, so a linear scan gives
                // about 10 on both sides, and a ratio near 1 means the library grows no faster
                // than the floor.
                const double libraryScale =
                    farResult->library.Median() / nearResult->library.Median();
                const double floorScale =
                    farResult->floorTimes.Median() / nearResult->floorTimes.Median();
                farResult->figures.push_back({"library_5000_over_500", libraryScale});
                farResult->figures.push_back({"floor_5000_over_500", floorScale});
                farResult->figures.push_back({"linearity_against_floor", libraryScale / floorScale});
                char note[160];
                std::snprintf(note, sizeof note,
                              "time at 5,000/at 500: library %.2f, floor %.2f, library/floor %.3f",
                              libraryScale, floorScale, libraryScale / floorScale);
                farResult->notes.push_back(note);
            }
            run(branch);
        }
        FreeLibrary(scan);

        // Nothing else holds quenzel.dll now: each round loads it afresh.
        Result* cold = run(ColdLoadScenario(fixture, defaultStatus, defaultTooltip));
        if (cold) {
            // Mapped this way, a DLL neither runs its entry point nor loads its imports, but its
            // import table can be read. The comparison shows whether the floor makes the loader
            // resolve the same functions as the library does.
            HMODULE quenzel = LoadLibraryExA(fixture.library.c_str(), nullptr,
                                             DONT_RESOLVE_DLL_REFERENCES);
            HMODULE floor = LoadLibraryExA(fixture.floorLibrary.c_str(), nullptr,
                                           DONT_RESOLVE_DLL_REFERENCES);
            const bool same = quenzel && floor && ImportNames(quenzel) == ImportNames(floor);
            if (quenzel)
                FreeLibrary(quenzel);
            if (floor)
                FreeLibrary(floor);
            // Replaces only an "ok", so an earlier failure of the scenario keeps its message. The
            // changed text then makes the loop below set status 1.
            if (!same && cold->check == "ok")
                cold->check = "floor: its imports differ from quenzel.dll's";
            const double size = FileSize(fixture.library);
            cold->figures.push_back({"dll_bytes", size});
            char note[120];
            std::snprintf(note, sizeof note, "quenzel.dll is %.0f bytes; the floor's imports are %s",
                          size, same ? "the same" : "NOT the same");
            cold->notes.push_back(note);
        }

        PrintTable(results);
        for (const Result& r : results)
            if (r.check != "ok")
                status = 1;
        std::string output = options.output;
        // A value without a backslash or colon counts as a bare name and goes one folder above the
        // fixture's bin. With bin as D:\build\bin\, bench.json becomes D:\build\bin\..\bench.json,
        // which GetFullPathNameA shortens to D:\build\bench.json.
        if (output.find('\\') == std::string::npos && output.find(':') == std::string::npos)
            output = fixture.bin + "..\\" + output;
        char full[MAX_PATH];
        if (GetFullPathNameA(output.c_str(), MAX_PATH, full, nullptr) > 0)
            output = full;
        // A report that cannot be written also ends in status 1, although the table has already
        // been printed.
        if (!WriteJson(output, results, figures, options.rounds, options.warmUp)) {
            std::fprintf(stderr, "quenzel-bench: cannot write %s\n", output.c_str());
            status = 1;
        } else {
            std::printf("\nwritten: %s\n", output.c_str());
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The host initialises COM on its user-interface thread; so does the bench.
    OleInitialize(nullptr);
    // The fixture and the libraries are released inside this call, so COM is still initialised
    // while they go.
    const int status = RunBench(options);
    OleUninitialize();
    return status;
}
