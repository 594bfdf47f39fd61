// This program runs in a folder without tarnhold.dll: the library loads,
// answers its lookups, and finds no image, without any fault.
#include <gtest/gtest.h>

#include "ClassIdentity.h"
#include "Handles.h"
#include "HostLibrariesOnPath.h"
#include "HostEngine.h"
#include "ServerFile.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "quenzel.h"

using namespace quenzel;

namespace {

class WithoutEngine : public testing::Test {
protected:
    void SetUp() override {
        const std::string found = HostLibraryOnSearchPath();
        if (!found.empty())
            GTEST_SKIP() << "the search path holds " << found;
    }
};

}  // namespace

TEST_F(WithoutEngine, NoHostApplicationAndNothingToRelease) {
    ASSERT_EQ(GetFileAttributesA((ProgramFolder() + "tarnhold.dll").c_str()),
              INVALID_FILE_ATTRIBUTES);
    ModuleHandle engine;
    CLSID application = GUID_NULL;
    const HRESULT hr = QueryHostApplication(engine, &application);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_FALSE(engine);
    EXPECT_FALSE(IdentifiesApplication(hr, application));
}

TEST_F(WithoutEngine, ImageIsSimplyNotFound) {
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(LoadEngineImage(GetModuleHandleA(nullptr), "ANYIMAGE"), nullptr);
}

TEST_F(WithoutEngine, LibraryLoadsAndAnswers) {
    ModuleHandle owner(LoadLibraryA((ProgramFolder() + "quenzel.dll").c_str()));
    const HMODULE library = owner.get();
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
    owner.reset();
}

TEST_F(WithoutEngine, IdentityLookupsAreTheStandardAnswers) {
    ModuleHandle owner(LoadLibraryA((ProgramFolder() + "quenzel.dll").c_str()));
    const HMODULE library = owner.get();
    ASSERT_NE(library, nullptr);
    auto clsidFromProgId = reinterpret_cast<decltype(&QuenzelCLSIDFromProgID)>(
        reinterpret_cast<void*>(GetProcAddress(library, "QuenzelCLSIDFromProgID")));
    ASSERT_NE(clsidFromProgId, nullptr);
    // A ProgID every prefix has, and one nobody registers.
    for (const wchar_t* progId : {L"Scripting.Dictionary", L"QuenzelTest" TEST_BITS ".Nowhere"}) {
        CLSID ours = GUID_NULL, direct = GUID_NULL;
        EXPECT_EQ(clsidFromProgId(progId, &ours), CLSIDFromProgID(progId, &direct));
        EXPECT_TRUE(IsEqualGUID(ours, direct));
    }
    owner.reset();

    CLSID dictionary = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(L"Scripting.Dictionary", &dictionary), S_OK);
    TaskMemory<OLECHAR> ours, direct;
    EXPECT_EQ(ProgIdFromClassId(&dictionary, ours.put()),
              ProgIDFromCLSID(dictionary, direct.put()));
    ASSERT_TRUE(ours && direct);
    EXPECT_STREQ(ours.get(), direct.get());

    char file[260] = {};
    EXPECT_EQ(LocateServerFile(dictionary, file), S_OK);
    EXPECT_NE(file[0], '\0');
}

// The check itself: a control library in the current folder is on the search
// path, and is named.
TEST(HostLibrariesOnPath, AControlLibraryInTheCurrentFolderIsFound) {
    std::string found;
    {
        TempFolder folder;
        ASSERT_TRUE(CopyInto(ProgramFolder() + "..\\bin\\control-variants\\both\\control.dll",
                             folder / "control.dll"));
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof previous, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
        found = HostLibraryOnSearchPath();
        SetCurrentDirectoryA(previous);
        EXPECT_EQ(_stricmp(found.c_str(), (folder / "control.dll").c_str()), 0) << found;
    }
    EXPECT_EQ(HostLibraryOnSearchPath(), "");
}
