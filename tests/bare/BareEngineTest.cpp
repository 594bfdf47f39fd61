// This program runs in a folder without tarnhold.dll: the library loads,
// answers its lookups, and finds no image, without any fault.
#include <gtest/gtest.h>

#include "HostEngine.h"
#include "TestPaths.h"
#include "quenzel.h"

TEST(WithoutEngine, NoHostApplicationAndNothingToRelease) {
    ASSERT_EQ(GetFileAttributesA((ProgramFolder() + "tarnhold.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    ModuleHandle engine;
    CLSID application = GUID_NULL;
    const HRESULT hr = QueryHostApplication(engine, &application);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_FALSE(engine);
    EXPECT_FALSE(IdentifiesApplication(hr, application));
}

TEST(WithoutEngine, ImageIsSimplyNotFound) {
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(LoadEngineImage(GetModuleHandleA(nullptr), "ANYIMAGE"), nullptr);
}

TEST(WithoutEngine, LibraryLoadsAndAnswers) {
    HMODULE library = LoadLibraryA((ProgramFolder() + "quenzel.dll").c_str());
    ASSERT_NE(library, nullptr) << GetLastError();
    auto getDirectory = reinterpret_cast<decltype(&GetMacroDirectory)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetMacroDirectory")));
    auto getDefaults = reinterpret_cast<decltype(&GetDefaultStatusAndToolTip)>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetDefaultStatusAndToolTip")));
    ASSERT_TRUE(getDirectory && getDefaults);
    char dir[260] = "x";
    EXPECT_EQ(getDirectory(nullptr, dir), S_OK);
    EXPECT_STREQ(dir, "");
    char status[64] = {}, tip[64] = {};
    EXPECT_EQ(getDefaults(sizeof status, status, sizeof tip, tip), S_OK);
    EXPECT_STRNE(tip, "");
    EXPECT_EQ(GetModuleHandleA("tarnhold.dll"), nullptr);
    FreeLibrary(library);
}
