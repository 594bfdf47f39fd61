// The tests' registry helper on a refused write: an access denied says that
// the tests need an elevated run, any other error only what failed and how.
#include <gtest/gtest.h>

#include "Faults.h"
#include "Handles.h"
#include "TestBits.h"
#include "TestRegistry.h"

#include <stdexcept>
#include <string>

TEST(TestRegistry, ARefusedWriteSaysWhyWhenItIsTheRights) {
    const struct {
        const char* label;
        LONG error;
        bool saysElevated;
    } cases[] = {
        {"opening the key for writing denied", ERROR_ACCESS_DENIED, true},
        {"opening the key failing otherwise", ERROR_INVALID_PARAMETER, false},
    };
    for (const auto& c : cases) {
        std::string message;
        {
            TestRegistry registry;
            RegistryFault fault(GetModuleHandleA(nullptr), "RegOpenKeyExA", c.error,
                                "QuenzelTest" TEST_BITS ".Refused");
            try {
                registry.SetString(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".Refused", "", "x");
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
            EXPECT_GE(fault.Hits(), 1) << c.label;
        }
        EXPECT_NE(message.find("open QuenzelTest" TEST_BITS ".Refused (error " +
                               std::to_string(c.error) + ")"),
                  std::string::npos)
            << c.label << ": " << message;
        EXPECT_EQ(message.find("elevated prompt") != std::string::npos, c.saysElevated)
            << c.label << ": " << message;
    }
    quenzel::handles::RegistryKey left;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".Refused", 0, KEY_READ,
                            left.put()),
              ERROR_SUCCESS)
        << "the key made before the refusal is removed";
}
