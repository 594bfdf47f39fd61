#include <gtest/gtest.h>

#include "Handles.h"
#include "ModuleState.h"
#include "Results.h"
#include "quenzel.h"

#include <cstring>
#include <string>

using namespace quenzel;

TEST(ModuleState, FileOkMessageIsRegisteredBeforeAttach) {
    ASSERT_NE(FileOkMessage, 0u);
    EXPECT_EQ(FileOkMessage, RegisterWindowMessageA("commdlg_FileNameOK"));
    EXPECT_EQ(LibraryModule, GetModuleHandleA(nullptr));
    EXPECT_NE(ResourceModule, nullptr);
}

// A program that links this code and loads quenzel.dll (the inspector) lends
// the code linked in the loaded library's module and its quenzel.drx, and
// gives them back before it lets the library go.
TEST(ModuleState, LoadedLibraryLendsItsModuleToTheCodeLinkedIn) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    *(strrchr(path, '\\') + 1) = '\0';
    ModuleHandle library(LoadLibraryA((std::string(path) + "quenzel.dll").c_str()));
    ASSERT_TRUE(library);
    {
        ModuleStateOfLoadedLibrary state(library.get());
        EXPECT_TRUE(state.Attached());
        EXPECT_EQ(LibraryModule, library.get());
        EXPECT_NE(ResourceModule, nullptr);
    }
    EXPECT_EQ(ResourceModule, nullptr);
    // The other cases of this program run with its own module attached.
    ASSERT_TRUE(AttachModuleState(GetModuleHandleA(nullptr)));
}

TEST(ModuleState, Win32ErrorsFold) {
    struct Case {
        LONG error;
        HRESULT expected;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, static_cast<HRESULT>(0x80070002)},
        {ERROR_MORE_DATA, static_cast<HRESULT>(0x800700EA)},
        {0x12345678, static_cast<HRESULT>(0x80075678)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromWin32Error(c.error), c.expected) << c.error;
    EXPECT_EQ(QUENZEL_E_NOT_A_STRING, static_cast<HRESULT>(0x800703F1));
}

TEST(ModuleState, QuoteTextIsOneQuotationMark) {
    EXPECT_STREQ(QuoteText, L"\"");
    EXPECT_STREQ(EmptyText, L"");
}
