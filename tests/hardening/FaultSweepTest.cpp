// Each export on a representative input, with its allocations failing from
// the k-th on, and the k-th alone, for every k until the call completes
// untouched, then with each
// registry key it opens refused in turn, every value read failing, and its
// module loads and look-ups failing. Every run must give a documented result,
// release everything it acquired, open no window but a warning, and leave
// the library answering the next call as before.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "OneAllocationFault.h"
#include "HardeningSupport.h"
#include "RepresentativeCalls.h"
#include "ReferenceModel.h"
#include "Sentinel.h"
#include "TestApplication.h"
#include "TestPaths.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a call undisturbed to get a reference, then repeats it under one injected fault after
// another and compares. The parameterised tests pick a call by its index and hand Faulted a
// function that installs the fault and one that tells whether it struck; Faulted does the shared
// checks and the tests add their own. The allocation sweeps go on until a run no longer meets its
// fault. The last test does without the fixture and loads a new library for each run. A window
// passes here if the call may warn and its description begins with "message box".
bool WindowsAllowed(const SweptCall& call, const std::vector<std::string>& windows) {
    for (const std::string& window : windows)
        if (!call.mayWarn || window.compare(0, 11, "message box") != 0)
            return false;
    return true;
}

using FaultHandle = std::unique_ptr<void, void (*)(void*)>;
// Puts faults of different types behind one handle type. Deleting through a void pointer would not
// run the destructor, so the deleter casts back to the type it was made with; it captures nothing,
// which lets it convert to a plain function pointer.
template <class Fault>
FaultHandle Own(Fault* fault) {
    return FaultHandle(fault, [](void* p) { delete static_cast<Fault*>(p); });
}

// The parameter is an index into Calls(), so a test case runs one kind of sweep on one call.
class FaultSweep : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_loaded.library);
        // Built after the library check, as it needs the loaded engine, and kept as a member so
        // that the inputs last as long as the test.
        m_inputs = std::make_unique<RepresentativeInputs>(m_loaded.engine);
        // The warning boxes keep their caption for the process's life: have it
        // loaded before anything is counted.
        CallWatch watch("a warning before the sweep");
        int cancelled = 0;
        char command[2048];
        GUID clsid;
        m_loaded.library.GetRunMacro(nullptr, nullptr,
                                     Fixture("macros\\two-unregistered.dll").c_str(), &cancelled,
                                     command, &clsid, nullptr, nullptr, nullptr, 4, 0);
        // Proves that the warning really appeared. Without it the caption would first load during
        // a counted run and show up there as a leak.
        ASSERT_FALSE(watch.Windows().empty()) << "two-unregistered.dll warns of its classes";
    }

    // Two runs under the same fault, checked: the first may fill a text kept
    // for the process's life (a warning's caption or text), so heap blocks
    // count from the second on, which must answer as the first did.
    Outcome Faulted(const SweptCall& call, const Outcome& reference, const std::string& label,
                    const std::function<FaultHandle()>& install, bool& untouched,
                    const std::function<bool()>& hit) {
        HostLibrary& library = m_loaded.library;
        Outcome first;
        // Round 0 may leave behind texts kept for the process; round 1 finds them loaded and has
        // to balance its heap blocks as well. The fault is installed anew for each round, so its
        // count starts from the beginning both times.
        for (int round = 0; round < 2; ++round) {
            Outcome outcome;
            std::string report;
            bool balanced = false;
            std::vector<std::string> windows;
            {
                // Declared outside the inner block, so the watch and the fault are already gone
                // when the balance is drawn and what they held themselves is not counted against
                // the call.
                Balance balance(library.module);
                {
                    CallWatch watch(std::string(call.name) + " " + label);
                    // Installed last and destroyed first: the fault covers the call and the two
                    // lines after it, but not the setting up of the watch.
                    FaultHandle fault = install();
                    outcome = call.run(library);
                    // Has to be asked while the fault is alive, as hit reads the fault object that
                    // the handle deletes at the end of this block. The second round overwrites the
                    // first, so the caller sees the answer of round 1.
                    untouched = !hit();
                    windows = watch.Windows();
                }
                balanced = balance.BalancedBesidesForeignBstrs(round == 1);
                report = balance.Report();
            }
            EXPECT_TRUE(balanced) << call.name << " " << label << ": " << report;
            // A fault may leave the result as it was, when the call can do without what failed;
            // otherwise the result has to be one documented for this export.
            EXPECT_TRUE(outcome.hr == reference.hr || Documented(call.which, outcome.hr))
                << call.name << " " << label << ": " << HexResult(outcome.hr);
            EXPECT_TRUE(WindowsAllowed(call, windows))
                << call.name << " " << label << ": " << testing::PrintToString(windows);
            if (round == 0) {
                first = outcome;
            } else {
                // A fault that gives one answer the first time and another the second would mean
                // that the failed run left something behind in the library.
                EXPECT_EQ(outcome.hr, first.hr) << call.name << " " << label << ", once more";
                EXPECT_EQ(outcome.output, first.output)
                    << call.name << " " << label << ", once more";
            }
        }
        // The library answers the next call as before.
        const Outcome after = call.run(library);
        EXPECT_EQ(after.hr, reference.hr) << call.name << " after " << label;
        EXPECT_EQ(after.output, reference.output) << call.name << " after " << label;
        // The first round's outcome stands for both, since a difference between them has already
        // been recorded as a failure.
        return first;
    }

    LoadedLibrary m_loaded;
    std::unique_ptr<RepresentativeInputs> m_inputs;
};

}  // namespace

TEST_P(FaultSweep, EveryAllocation) {
    const SweptCall call = Calls()[GetParam()];
    HostLibrary& library = m_loaded.library;
    const Outcome reference = call.run(library);
    ASSERT_TRUE(Documented(call.which, reference.hr)) << HexResult(reference.hr);
    // For a call that makes 3 allocations, k = 1 refuses all of them, k = 2 the last two, k = 3
    // the last one, and k = 4 refuses none, which ends the sweep. The bound keeps a call whose
    // allocations never run out from looping for ever.
    for (int k = 1; k < 5000; ++k) {
        // Borrowed, not owned: the install function sets it, the handle inside Faulted deletes the
        // object, and the pointer must not be used once Faulted has returned.
        AllocationFault* installed = nullptr;
        bool untouched = false;
        const Outcome outcome = Faulted(
            call, reference, "failing allocations from the " + std::to_string(k) + "th",
            [&] {
                installed = new AllocationFault(library.module, k);
                return Own(installed);
            },
            untouched, [&] { return installed->Refused() > 0; });
        if (outcome.hr != reference.hr) {
            // Narrower than the check in Faulted: a changed result must be one of these two, even
            // if the export documents other failures.
            EXPECT_TRUE(outcome.hr == E_OUTOFMEMORY || outcome.hr == E_UNEXPECTED)
                << call.name << " allocations from the " << k << "th: " << HexResult(outcome.hr);
        } else {
            // A refused allocation is never a different answer reported as the same result.
            EXPECT_EQ(outcome.output, reference.output)
                << call.name << " allocations from the " << k << "th";
        }
        if (HasFailure())
            return;
        // Nothing was refused, so k lies beyond the call's last allocation and the run has to
        // equal the reference in full.
        if (untouched) {
            EXPECT_EQ(outcome.hr, reference.hr) << call.name;
            EXPECT_EQ(outcome.output, reference.output) << call.name;
            return;
        }
    }
    ADD_FAILURE() << call.name << " still allocates after 5,000 allocations";
}

TEST_P(FaultSweep, EachSingleAllocation) {
    const SweptCall call = Calls()[GetParam()];
    HostLibrary& library = m_loaded.library;
    const Outcome reference = call.run(library);
    // With 3 allocations, k = 2 lets the first and the third succeed. The call goes on with
    // working memory after the failure, a path that the sweep above does not reach, because there
    // nothing succeeds after the k-th.
    for (int k = 1; k < 5000; ++k) {
        OneAllocationFault* installed = nullptr;
        bool untouched = false;
        const Outcome outcome = Faulted(
            call, reference, "failing the " + std::to_string(k) + "th allocation alone",
            [&] {
                installed = new OneAllocationFault(library.module, k);
                return Own(installed);
            },
            untouched, [&] { return installed->Refused(); });
        if (outcome.hr != reference.hr) {
            EXPECT_TRUE(outcome.hr == E_OUTOFMEMORY || outcome.hr == E_UNEXPECTED)
                << call.name << " allocation " << k << " alone: " << HexResult(outcome.hr);
        } else {
            // Memory that comes back after a failure must not turn it into another answer.
            EXPECT_EQ(outcome.output, reference.output)
                << call.name << " allocation " << k << " alone";
        }
        if (HasFailure())
            return;
        // The call made fewer than k allocations, so a larger k would not strike either.
        if (untouched)
            return;
    }
    ADD_FAILURE() << call.name << " still allocates after 5,000 allocations";
}

TEST_P(FaultSweep, EveryRegistryAndModuleCall) {
    const SweptCall call = Calls()[GetParam()];
    HostLibrary& library = m_loaded.library;
    const Outcome reference = call.run(library);
    std::vector<std::string> keys;
    {
        // Used here as a recorder: an undisturbed run yields the names of the keys the call opens,
        // and the loop below refuses them one at a time.
        Balance balance(library.module);
        call.run(library);
        keys = balance.OpenedKeys();
    }
    bool untouched = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string key = keys[i];
        // A key that is denied and a key that does not exist can take different paths in the
        // caller, so each key is refused both ways.
        for (LONG error : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND}) {
            RegistryFault* installed = nullptr;
            // The returned outcome is dropped: without a key the call may rightly give another
            // documented answer, so its output is not compared with the reference.
            Faulted(
                call, reference, "refusing key " + key + " with " + std::to_string(error),
                [&] {
                    installed = new RegistryFault(library.module, "RegOpenKeyExA", error, key);
                    return Own(installed);
                },
                untouched, [&] { return installed->Hits() > 0; });
            if (HasFailure())
                return;
        }
    }
    for (LONG error : {ERROR_ACCESS_DENIED, ERROR_MORE_DATA, ERROR_FILE_NOT_FOUND}) {
        // The fault needs an import to replace. The function is the same for all three errors, so
        // if the module does not import it the whole loop ends; the module loop below moves on to
        // its next function instead.
        if (!FindImportSlot(library.module, nullptr, "RegQueryValueExA"))
            break;
        RegistryFault* installed = nullptr;
        Faulted(
            call, reference, "failing every value read with " + std::to_string(error),
            [&] {
                installed = new RegistryFault(library.module, "RegQueryValueExA", error);
                return Own(installed);
            },
            untouched, [&] { return installed->Hits() > 0; });
        if (HasFailure())
            return;
    }
    // The number is the function's own parameter count, for example 3 for LoadLibraryExA.
    struct ModuleCall {
        const char* function;
        int arguments;
    };
    for (const ModuleCall& module : {ModuleCall{"LoadLibraryA", 1}, ModuleCall{"LoadLibraryExA", 3},
                                     ModuleCall{"GetProcAddress", 2}}) {
        if (!FindImportSlot(library.module, nullptr, module.function))
            continue;
        ReturnFault* installed = nullptr;
        Faulted(
            call, reference, std::string("failing every ") + module.function,
            [&] {
                // The functions below report failure by returning 0 and leave the reason in the
                // thread's last error, so a fitting reason is set before the call starts.
                SetLastError(ERROR_MOD_NOT_FOUND);
                installed = new ReturnFault(library.module, module.function, module.arguments, 0);
                return Own(installed);
            },
            untouched, [&] { return installed->Hits() > 0; });
        if (HasFailure())
            return;
    }
}

// The end of the range is excluded: with 10 calls the indices run from 0 to 9, so
// Calls()[GetParam()] stays within bounds.
INSTANTIATE_TEST_SUITE_P(Exports, FaultSweep, testing::Range<size_t>(0, Calls().size()), CallName);

namespace {

// The texts kept for the process's life load at a call's first need; a
// library of its own for each run makes every run load them afresh.
struct FreshCall {
    const char* name;
    std::function<HRESULT(HostLibrary&, std::string&)> run;
};

const FreshCall FreshCalls[] = {
    {"GetDefaultStatusAndToolTip",
     [](HostLibrary& library, std::string& texts) {
         // Cleared first, so a call that fails before writing yields just "|" and not leftover
         // stack contents. The bar keeps the two texts apart: "a" with "b" differs from "ab" with
         // an empty tip.
         char status[1024] = {}, tip[1024] = {};
         const HRESULT hr = library.GetDefaultStatusAndToolTip(1024, status, 1024, tip);
         texts = std::string(status) + "|" + tip;
         return hr;
     }},
    {"GetRunMacroInformation",
     [](HostLibrary& library, std::string& texts) {
         char status[1024] = {}, tip[1024] = {};
         const HRESULT hr = library.GetRunMacroInformation("\"\"", nullptr, nullptr, nullptr, 1024,
                                                           status, 1024, tip, nullptr, nullptr);
         texts = std::string(status) + "|" + tip;
         return hr;
     }},
    {"GetMoreMacroInformation",
     [](HostLibrary& library, std::string& texts) {
         char status[1024] = {}, tip[1024] = {};
         const HRESULT hr =
             library.GetMoreMacroInformation("\"\"", nullptr, nullptr, nullptr, 1024, status, 1024,
                                             tip, 0, nullptr, nullptr, nullptr, nullptr);
         texts = std::string(status) + "|" + tip;
         return hr;
     }},
};

}  // namespace

TEST(FaultSweepFresh, TextsLoadedUnderEveryAllocationFailure) {
    for (const FreshCall& call : FreshCalls) {
        std::string reference;
        HRESULT referenceResult;
        {
            // This library is gone before the sweep starts, so the texts it loaded cannot serve
            // the runs below.
            HostLibrary library;
            ASSERT_TRUE(library);
            referenceResult = call.run(library, reference);
        }
        // Pass 0 refuses the k-th allocation and those after it, pass 1 the k-th alone.
        for (int single = 0; single < 2; ++single) {
            for (int k = 1; k < 1000; ++k) {
                const std::string label = std::string(call.name) +
                                          (single ? ", allocation " : ", allocations from ") +
                                          std::to_string(k);
                HostLibrary library;
                ASSERT_TRUE(library);
                std::string texts;
                HRESULT hr;
                bool refused;
                {
                    CallWatch watch(label);
                    if (single) {
                        // The fault lives in this branch, so it is removed before the follow-up
                        // call, and its count has to be read before the branch ends.
                        OneAllocationFault fault(library.module, k);
                        hr = call.run(library, texts);
                        refused = fault.Refused();
                    } else {
                        AllocationFault fault(library.module, k);
                        hr = call.run(library, texts);
                        refused = fault.Refused() > 0;
                    }
                    EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
                }
                // Stricter than the sweeps above, which also accept E_UNEXPECTED.
                EXPECT_TRUE(hr == referenceResult || hr == E_OUTOFMEMORY)
                    << label << ": " << HexResult(hr);
                // The next call loads what the failed one could not.
                std::string again;
                // Made on the same library, now without a fault: a failed load must not be
                // remembered as an empty or missing text.
                EXPECT_EQ(call.run(library, again), referenceResult) << label;
                EXPECT_EQ(again, reference) << label << ", the call after";
                // Leaves the loop over k only, so after a failure or a finished sweep the next
                // pass or the next export still runs.
                if (HasFailure() || !refused)
                    break;
            }
        }
    }
}
