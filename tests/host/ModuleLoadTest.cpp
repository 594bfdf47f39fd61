// Loading and unloading the library: it refuses to load without its resource
// file and releases that file exactly once at unload.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HostLibrary.h"
#include "ImportPatch.h"
#include "TestPaths.h"

#include <vector>

using namespace quenzel::handles;

namespace {
decltype(&FreeLibrary) g_freeLibrary = nullptr;
std::vector<HMODULE> g_released;

BOOL WINAPI RecordFreeLibrary(HMODULE module) {
    g_released.push_back(module);
    return g_freeLibrary(module);
}
}  // namespace

TEST(ModuleLoad, FailsWithoutResourceFile) {
    TempFolder folder;
    ASSERT_TRUE(CopyInto(LibraryPath(), folder / "quenzel.dll"));
    const ModuleHandle module(LoadLibraryA((folder / "quenzel.dll").c_str()));
    EXPECT_FALSE(module);
}

TEST(ModuleLoad, UnloadReleasesTheResourceFileOnce) {
    TempFolder folder;
    ASSERT_TRUE(CopyInto(LibraryPath(), folder / "quenzel.dll"));
    ASSERT_TRUE(CopyInto(ProgramFolder() + "quenzel.drx", folder / "quenzel.drx"));
    HMODULE module = LoadLibraryA((folder / "quenzel.dll").c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    // The resource file is attached as data: it is not a loaded module.
    EXPECT_EQ(GetModuleHandleA((folder / "quenzel.drx").c_str()), nullptr);

    g_released.clear();
    ImportPatch patch(module, nullptr, "FreeLibrary",
                      reinterpret_cast<const void*>(&RecordFreeLibrary));
    ASSERT_TRUE(patch.Installed());
    g_freeLibrary = patch.Original<decltype(&FreeLibrary)>();
    patch.Abandon();  // the module is gone when the patch would be undone
    ASSERT_TRUE(FreeLibrary(module));

    ASSERT_EQ(g_released.size(), 1u);
    // A data-file handle carries one of the two low bits.
    EXPECT_NE(reinterpret_cast<UINT_PTR>(g_released[0]) & 3, 0u);
    EXPECT_EQ(GetModuleHandleA((folder / "quenzel.dll").c_str()), nullptr);
    // The file is free again: nothing holds it open.
    EXPECT_TRUE(DeleteFileA((folder / "quenzel.drx").c_str())) << GetLastError();
}

TEST(ModuleLoad, LoadsAgainAfterUnload) {
    for (int round = 0; round < 3; ++round) {
        HostLibrary library;
        ASSERT_TRUE(library) << round;
    }
}
