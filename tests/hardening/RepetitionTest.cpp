// Each export thousands of times on one input: the process's handles,
// private bytes, bitmaps and loaded modules stay where a short warm-up left
// them.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HardeningSupport.h"
#include "RepresentativeCalls.h"
#include "Sentinel.h"

#include <string>
#include <vector>

namespace {

constexpr int WarmUp = 50;
// Private bytes a call may seem to take on through the heap's own growth; a
// leak of 64 bytes a call is twice this.
constexpr SIZE_T MemorySlackPerCall = 32;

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

// The counters themselves see one more bitmap, handle and module.
TEST(RepetitionCounters, SeeWhatAProcessHolds) {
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
    EXPECT_LE(after.handles, before.handles) << call.name << ": handles";
    EXPECT_LE(after.modules, before.modules) << call.name << ": modules";
    EXPECT_LE(after.bitmaps, before.bitmaps) << call.name << ": bitmaps";
    EXPECT_LE(after.privateBytes, before.privateBytes + MemorySlackPerCall * call.repeats)
        << call.name << ": private bytes " << before.privateBytes << " -> " << after.privateBytes;
    EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << call.name;
}

INSTANTIATE_TEST_SUITE_P(Exports, Repetition, testing::ValuesIn(Repeated()), CallName);
