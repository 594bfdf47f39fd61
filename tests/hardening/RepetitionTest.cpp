// Each export thousands of times on one input: the process's handles,
// private bytes, bitmaps and loaded modules stay where a short warm-up left
// them.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HardeningSupport.h"
#include "ImportPatch.h"
#include "RepresentativeCalls.h"
#include "Sentinel.h"

#include <objbase.h>

#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

constexpr int WarmUp = 50;
// Private bytes a call may seem to take on through the heap's own growth; a
// leak of 64 bytes a call is twice this.
constexpr SIZE_T MemorySlackPerCall = 32;

// The system's own share of the handles: Wine 8's 64-bit ProgIDFromCLSID
// keeps a handle open on every call that fails (its 32-bit one none). The
// share is what the library's failed calls cost when the same number of bare
// failed calls is made in this run.
decltype(&ProgIDFromCLSID) g_progIdFromClsid = nullptr;
long g_failedProgIdLookups = 0;

HRESULT WINAPI CountingProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    const HRESULT hr = g_progIdFromClsid(clsid, progId);
    if (FAILED(hr))
        ++g_failedProgIdLookups;
    return hr;
}

// Handles that many bare failed lookups of a class registered nowhere leave open.
DWORD HandlesLeftByFailedProgIdLookups(long failures) {
    // {6D8B3A1C-0E5F-4B7A-9C21-5F0D4E3B2A19}, registered nowhere.
    const CLSID nowhere = {
        0x6d8b3a1c, 0x0e5f, 0x4b7a, {0x9c, 0x21, 0x5f, 0x0d, 0x4e, 0x3b, 0x2a, 0x19}};
    const DWORD before = CountResources().handles;
    for (long i = 0; i < failures; ++i) {
        LPOLESTR progId = nullptr;
        if (SUCCEEDED(ProgIDFromCLSID(nowhere, &progId)))
            CoTaskMemFree(progId);
    }
    const DWORD after = CountResources().handles;
    return after > before ? after - before : 0;
}

std::vector<size_t> Repeated() {
    std::vector<size_t> indexes;
    const std::vector<SweptCall> calls = Calls();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].repeats > 0)
            indexes.push_back(i);
    return indexes;
}

class Repetition : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_loaded.library);
        m_inputs = std::make_unique<RepresentativeInputs>(m_loaded.engine);
    }
    LoadedLibrary m_loaded;
    std::unique_ptr<RepresentativeInputs> m_inputs;
};

}  // namespace

// The counters themselves see one more bitmap, handle and module, whichever
// way they count (recorded, for a run set beside another system's).
TEST(RepetitionCounters, SeeWhatAProcessHolds) {
    DWORD systemHandles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &systemHandles);
    RecordProperty("HandleCounter", systemHandles ? "GetProcessHandleCount" : "handle scan");
    RecordProperty("GdiCounter", GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)
                                     ? "GetGuiResources"
                                     : "bitmap scan");
    const ResourceCounts before = CountResources();
    Bitmap bitmap(CreateBitmap(4, 4, 1, 1, nullptr));
    KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ModuleHandle module;
    for (const char* name : {"msimg32.dll", "mapi32.dll", "hhctrl.ocx", "wldap32.dll"}) {
        if (!GetModuleHandleA(name)) {
            module.reset(LoadLibraryA(name));
            break;
        }
    }
    ASSERT_TRUE(bitmap && event && module);
    const ResourceCounts held = CountResources();
    bitmap.reset();
    event.reset();
    module.reset();
    const ResourceCounts after = CountResources();
    EXPECT_EQ(held.bitmaps, before.bitmaps + 1);
    EXPECT_EQ(held.handles, before.handles + 1);
    EXPECT_GT(held.modules, before.modules);
    EXPECT_EQ(after.bitmaps, before.bitmaps);
    EXPECT_EQ(after.modules, before.modules);
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_GT(before.privateBytes, 0u);
    // A megabyte committed shows.
    void* block = VirtualAlloc(nullptr, 1 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_TRUE(block);
    const SIZE_T grown = CountResources().privateBytes;
    VirtualFree(block, 0, MEM_RELEASE);
    EXPECT_GE(grown, after.privateBytes + (1 << 20) - 65536);
}

TEST_P(Repetition, LeavesNothingBehind) {
    const SweptCall call = Calls()[GetParam()];
    HostLibrary& library = m_loaded.library;
    CallWatch watch(std::string(call.name) + " repeated", 120000);
    const Outcome reference = call.run(library);
    for (int i = 0; i < WarmUp; ++i) {
        m_inputs->Refresh();
        call.run(library);
    }
    ImportPatch countFailures(library.module, "ole32.dll", "ProgIDFromCLSID",
                              reinterpret_cast<const void*>(&CountingProgIDFromCLSID));
    ASSERT_TRUE(countFailures.Installed());
    g_progIdFromClsid = countFailures.Original<decltype(&ProgIDFromCLSID)>();
    g_failedProgIdLookups = 0;
    const ResourceCounts before = CountResources();
    for (int i = 0; i < call.repeats; ++i) {
        m_inputs->Refresh();
        const Outcome outcome = call.run(library);
        if (outcome.hr != reference.hr || outcome.output != reference.output) {
            ADD_FAILURE() << call.name << ", call " << i << ": " << HexResult(outcome.hr) << " "
                          << outcome.output << " where the first gave " << HexResult(reference.hr)
                          << " " << reference.output;
            return;
        }
    }
    const ResourceCounts after = CountResources();
    const long failedLookups = g_failedProgIdLookups;
    const DWORD systemShare = HandlesLeftByFailedProgIdLookups(failedLookups);
    EXPECT_LE(after.handles, before.handles + systemShare)
        << call.name << ": handles (" << systemShare << " left by " << failedLookups
        << " bare failed ProgIDFromCLSID calls)";
    EXPECT_LE(after.modules, before.modules) << call.name << ": modules";
    EXPECT_LE(after.bitmaps, before.bitmaps) << call.name << ": bitmaps";
    EXPECT_LE(after.privateBytes, before.privateBytes + MemorySlackPerCall * call.repeats)
        << call.name << ": private bytes " << before.privateBytes << " -> " << after.privateBytes;
    EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << call.name;
}

INSTANTIATE_TEST_SUITE_P(Exports, Repetition, testing::ValuesIn(Repeated()), CallName);
