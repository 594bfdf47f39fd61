#include <gtest/gtest.h>

#include "ModuleState.h"
#include "Results.h"
#include "quenzel.h"

using namespace quenzel;

TEST(ModuleState, FileOkMessageIsRegisteredBeforeAttach) {
    ASSERT_NE(FileOkMessage, 0u);
    EXPECT_EQ(FileOkMessage, RegisterWindowMessageA("commdlg_FileNameOK"));
    EXPECT_EQ(LibraryModule, GetModuleHandleA(nullptr));
    EXPECT_NE(ResourceModule, nullptr);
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
