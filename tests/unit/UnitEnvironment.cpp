// The unit-test program carries the library's code itself, so it attaches
// the module state as the DLL's entry point would, with quenzel.drx beside it.
#include <gtest/gtest.h>

#include "ModuleState.h"

using namespace quenzel;

namespace {
class ModuleStateEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(AttachModuleState(GetModuleHandleA(nullptr)))
            << "quenzel.drx must lie beside the test program";
    }
    void TearDown() override { DetachModuleState(); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ModuleStateEnvironment);
}  // namespace
