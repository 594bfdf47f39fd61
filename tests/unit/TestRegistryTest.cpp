// The tests' registry helper on a refused write: an access denied says that
// the tests need an elevated run, any other error only what failed and how;
// and a name shared by both pointer sizes is held until its keys are gone.
#include <gtest/gtest.h>

#include "Faults.h"
#include "Handles.h"
#include "TestBits.h"
#include "TestRegistry.h"

#include <stdexcept>
#include <string>
#include <thread>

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

namespace {
// Whether some other thread could take the name's lock now.
bool Free(const std::string& name) {
    bool free = false;
    std::thread other([&name, &free] {
        quenzel::handles::KernelHandle mutex(
            OpenMutexA(SYNCHRONIZE, FALSE, ("quenzel-tests-" + name).c_str()));
        const DWORD wait = mutex ? WaitForSingleObject(mutex.get(), 0) : WAIT_OBJECT_0;
        if (mutex && (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED))
            ReleaseMutex(mutex.get());
        free = wait != WAIT_TIMEOUT;
    });
    other.join();
    return free;
}
}  // namespace

TEST(TestRegistry, ASharedNameIsHeldUntilItsKeysAreGone) {
    const std::string name = "QuenzelTest" TEST_BITS ".Shared";
    ASSERT_TRUE(Free(name));
    {
        TestRegistry registry;
        registry.HoldSharedName(name);
        registry.SetString(HKEY_CLASSES_ROOT, name, "", "x");
        EXPECT_FALSE(Free(name)) << "another program of the suites waits for the name";
    }
    EXPECT_TRUE(Free(name));
    quenzel::handles::RegistryKey left;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, left.put()),
              ERROR_SUCCESS);
}

// A program beside this one (the other pointer size's) may put its own keys
// below a key this one made on the way to its own: they stay.
TEST(TestRegistry, KeysMadeOnTheWayStayWhileOthersLieBelowThem) {
    const std::string parent = "QuenzelTest" TEST_BITS ".OnTheWay";
    const auto exists = [](const std::string& path) {
        quenzel::handles::RegistryKey key;
        return RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) ==
               ERROR_SUCCESS;
    };
    {
        TestRegistry beside;
        {
            TestRegistry registry;
            registry.SetString(HKEY_CLASSES_ROOT, parent + "\\Own\\Deeper", "", "x");
            beside.SetString(HKEY_CLASSES_ROOT, parent + "\\Beside", "", "y");
        }
        EXPECT_FALSE(exists(parent + "\\Own"));
        EXPECT_TRUE(exists(parent + "\\Beside"));
    }
    EXPECT_FALSE(exists(parent + "\\Beside"));
    RegDeleteKeyA(HKEY_CLASSES_ROOT, parent.c_str());
    // Alone, everything it made goes.
    {
        TestRegistry registry;
        registry.SetString(HKEY_CLASSES_ROOT, parent + "\\Own\\Deeper", "", "x");
    }
    EXPECT_FALSE(exists(parent));
}
