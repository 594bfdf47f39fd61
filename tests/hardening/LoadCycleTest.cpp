// Loading and unloading the library again and again, as a host that loads a
// plug-in for each use does: the process lives on, and no kernel handle,
// thread-local slot or address space is left behind by a load.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HardeningSupport.h"
#include "ImportPatch.h"
#include "RepresentativeCalls.h"
#include "Sentinel.h"
#include "TestPaths.h"

#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

constexpr int Cycles = 10000;
constexpr int ExportCycles = 200;
constexpr int WarmUpCycles = 20;
constexpr SIZE_T AddressSpaceSlack = 1 << 20;

// Thread-local slots still free: each is taken until none is left, then all
// are given back.
int FreeTlsSlots() {
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    for (DWORD slot : taken)
        TlsFree(slot);
    return static_cast<int>(taken.size());
}

// Reserved and committed address space, region by region.
SIZE_T AddressSpaceInUse() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_FREE)
            total += region.RegionSize;
        if (region.RegionSize == 0)
            break;
    }
    return total;
}

struct CycleCounts {
    int handles = 0;
    int freeTlsSlots = 0;
    SIZE_T addressSpace = 0;
};
CycleCounts Count() { return {CountHandles(), FreeTlsSlots(), AddressSpaceInUse()}; }

// The system DLLs that quenzel.dll imports, held for the test's life as any
// host that has loaded them itself holds them. Wine's own DLLs leave handles
// behind when they come and go with each load (comdlg32 brings winspool.drv,
// which keeps a mutex of every load of its own, as a plain C DLL that
// imports comdlg32 shows); that is the system's share, not the library's.
std::vector<ModuleHandle> HoldLibraryImports() {
    std::vector<ModuleHandle> held;
    const ModuleHandle library(LoadLibraryA(LibraryPath().c_str()));
    if (!library)
        return held;
    // A DLL's imports come one after another: one load for each run of them.
    std::string last;
    ForEachImport(library.get(), [&](const char* dll, const char*, void**) {
        if (last != dll) {
            last = dll;
            held.emplace_back(LoadLibraryA(dll));
        }
        return false;
    });
    return held;
}

void ExpectNothingLeft(const CycleCounts& before, const CycleCounts& after, const char* what) {
    EXPECT_LE(after.handles, before.handles) << what << ": kernel handles";
    EXPECT_GE(after.freeTlsSlots, before.freeTlsSlots) << what << ": thread-local slots";
    EXPECT_LE(after.addressSpace, before.addressSpace + AddressSpaceSlack)
        << what << ": address space " << before.addressSpace << " -> " << after.addressSpace;
}

// One load, one call of the cheapest export, one unload.
HRESULT LoadCallUnload() {
    HostLibrary library;
    if (!library)
        return HRESULT_FROM_WIN32(GetLastError());
    char status[256];
    char tip[256];
    return library.GetDefaultStatusAndToolTip(sizeof status, status, sizeof tip, tip);
}

}  // namespace

TEST(LoadCycle, CountersSeeASlotAHandleAndAMegabyte) {
    const CycleCounts before = Count();
    const DWORD slot = TlsAlloc();
    KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    void* block = VirtualAlloc(nullptr, 2 << 20, MEM_RESERVE, PAGE_NOACCESS);
    const CycleCounts held = Count();
    VirtualFree(block, 0, MEM_RELEASE);
    event.reset();
    TlsFree(slot);
    EXPECT_EQ(held.freeTlsSlots, before.freeTlsSlots - 1);
    EXPECT_EQ(held.handles, before.handles + 1);
    EXPECT_GT(held.addressSpace, before.addressSpace + AddressSpaceSlack);
    ExpectNothingLeft(before, Count(), "after release");
}

TEST(LoadCycle, TenThousandLoadsLeaveNothing) {
    const std::vector<ModuleHandle> imports = HoldLibraryImports();
    ASSERT_FALSE(imports.empty());
    for (int cycle = 0; cycle < WarmUpCycles; ++cycle)
        ASSERT_EQ(LoadCallUnload(), S_OK) << "warm-up cycle " << cycle;
    const CycleCounts before = Count();
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        const HRESULT hr = LoadCallUnload();
        ASSERT_EQ(hr, S_OK) << "cycle " << cycle << ": " << HexResult(hr);
    }
    ExpectNothingLeft(before, Count(), "10,000 loads");
}

// Every export's representative call in each load: a load and unload leave
// no more than the same calls leave on one load that stays (which the
// repetition suite holds at the system's own share).
TEST(LoadCycle, EveryExportInEachLoadLeavesNothingMore) {
    const std::vector<ModuleHandle> imports = HoldLibraryImports();
    ASSERT_FALSE(imports.empty());
    TarnholdDouble engine;
    ASSERT_TRUE(engine.Load());
    SetDllDirectoryA((ProgramFolder() + "control-variants\\none").c_str());
    RepresentativeInputs inputs(engine);
    const std::vector<SweptCall> calls = Calls();
    CallWatch watch("every export, loaded and unloaded", 600000);
    auto runAll = [&](HostLibrary& library, int cycle) {
        for (const SweptCall& call : calls) {
            inputs.Refresh();
            const Outcome outcome = call.run(library);
            if (FAILED(outcome.hr))
                ADD_FAILURE() << call.name << " in cycle " << cycle << ": "
                              << HexResult(outcome.hr);
        }
    };

    CycleCounts stayed;
    CycleCounts oneLoad;
    {
        HostLibrary library;
        ASSERT_TRUE(library);
        for (int cycle = 0; cycle < WarmUpCycles; ++cycle)
            runAll(library, cycle);
        oneLoad = Count();
        for (int cycle = 0; cycle < ExportCycles; ++cycle)
            runAll(library, cycle);
        stayed = Count();
    }
    for (int cycle = 0; cycle < WarmUpCycles; ++cycle) {
        HostLibrary library;
        ASSERT_TRUE(library) << cycle;
        runAll(library, cycle);
    }
    const CycleCounts before = Count();
    for (int cycle = 0; cycle < ExportCycles && !HasFailure(); ++cycle) {
        HostLibrary library;
        ASSERT_TRUE(library) << cycle;
        runAll(library, cycle);
    }
    const CycleCounts after = Count();
    SetDllDirectoryA(nullptr);

    CycleCounts allowed = before;
    allowed.handles += stayed.handles - oneLoad.handles;
    ExpectNothingLeft(allowed, after, "every export, loaded and unloaded");
    EXPECT_EQ(watch.Windows(), std::vector<std::string>{});
}
