// Warning boxes, driven as a person would: the driver reads each box and
// presses its button.
#include <gtest/gtest.h>

#include "Faults.h"
#include "ImportPatch.h"
#include "ModuleState.h"
#include "QuenzelWindows.h"
#include "Warnings.h"
#include "resource.h"

using namespace quenzel;

namespace {

// Checks what two message-box functions put on screen against texts the helpers here fetch
// straight from the system and the string table. A test hands a DialogDriver the boxes it expects,
// calls the function, and calls Finish before it reads Failures or Seen; an empty list of expected
// boxes is how silence is asserted. The last test replaces LoadStringW in the program's own
// imports and depends on the cached captions being forgotten first.
std::string SystemText(DWORD code) {
    char text[260] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    return text;
}

// The buffer starts zeroed, so an id without a string comes back as "".
std::string ResourceText(UINT id) {
    char text[512] = {};
    LoadStringA(ResourceModule, id, text, sizeof text);
    return text;
}

// The library's code is linked into the test program, so faults and import patches go on the
// program's own module.
HMODULE Self() { return GetModuleHandleA(nullptr); }

}  // namespace

TEST(ShowWarning, ShowsTheFormattedStringUnderTheCaption) {
    // The driver must exist before the call: the box is modal, and ShowWarning cannot return until
    // a button is pressed.
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
    ShowWarning(nullptr, IDS_BAD_CLASS_STRING, L"Acme.Command");
    driver.Finish();
    ASSERT_EQ(driver.Failures(), std::vector<std::string>{});
    // ASSERT, not EXPECT: with no box seen, the Seen()[0] below would read past the end of the
    // list.
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_EQ(driver.Seen()[0].caption, ResourceText(IDS_CAPTION));
    EXPECT_EQ(driver.Seen()[0].text, "The macro command Acme.Command is not registered.");
}

TEST(ShowWarning, NumberInsertIsFormattedAsHex) {
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
    ShowWarning(nullptr, IDS_INSPECTION_FAILED, 0x80029C4Au);
    driver.Finish();
    ASSERT_EQ(driver.Failures(), std::vector<std::string>{});
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_NE(driver.Seen()[0].text.find("0x80029C4A"), std::string::npos) << driver.Seen()[0].text;
}

TEST(ShowWarning, ShowsNothingWhenTheTextCannotBeFormatted) {
    DialogDriver driver(QuenzelWindows(), {});
    ShowWarning(nullptr, 999);
    // ShowWarning gives no result to test, so the driver's record is the sole evidence of silence.
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    EXPECT_TRUE(driver.Seen().empty());
}

TEST(ShowWarning, SwallowsOutOfMemory) {
    DialogDriver driver(QuenzelWindows(), {});
    {
        // The inner scope ends the fault before Finish and the comparisons, which allocate memory
        // themselves.
        AllocationFault fault(Self(), 1);
        ShowWarning(nullptr, IDS_CLASS_NOT_REGISTERED);
        // Shows that the call did reach an allocation; without this the test could pass with
        // nothing refused.
        EXPECT_GT(fault.Refused(), 0);
    }
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
}

TEST(ShowSystemError, KnownCodeShowsSystemTextAndSuffix) {
    const DWORD code = ERROR_FILE_NOT_FOUND;
    char suffix[128] = {};
    // With FORMAT_MESSAGE_ARGUMENT_ARRAY the inserts come from an array of DWORD_PTR, which is why
    // it is cast to va_list* below.
    DWORD_PTR insert[] = {code};
    FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                   ResourceText(IDS_SYSTEM_ERROR_SUFFIX).c_str(), 0, 0, suffix, sizeof suffix,
                   reinterpret_cast<va_list*>(insert));

    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(ShowSystemError(nullptr, code), 1);
    driver.Finish();
    ASSERT_EQ(driver.Failures(), std::vector<std::string>{});
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_EQ(driver.Seen()[0].caption, ResourceText(IDS_CAPTION));
    EXPECT_EQ(driver.Seen()[0].text, SystemText(code) + suffix);
    // The expected suffix comes from the same resource string as the box, so both could lack the
    // number. This literal pins it: code 2 must appear with eight digits.
    EXPECT_NE(driver.Seen()[0].text.find("0x00000002"), std::string::npos);
}

TEST(ShowSystemError, CodeWithoutSystemTextShowsNothing) {
    DialogDriver driver(QuenzelWindows(), {});
    EXPECT_EQ(ShowSystemError(nullptr, 0x8004FFFEu), 0);
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    EXPECT_TRUE(driver.Seen().empty());
}

TEST(ShowSystemError, OwnerWindowIsUsedAndMayBeNull) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // The cast gives both list elements the type HWND, which the braced list needs. Each round has
    // its own driver, expecting exactly one box.
    for (HWND given : {owner, static_cast<HWND>(nullptr)}) {
        DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
        EXPECT_EQ(ShowSystemError(given, ERROR_ACCESS_DENIED), 1);
        driver.Finish();
        EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    }
    DestroyWindow(owner);
}

TEST(ShowSystemError, InsertSequencesStandWithoutInserts) {
    // Some system texts hold %1; with no insert given, nothing may be read for it.
    DWORD code = 0;
    // Which texts hold an insert depends on the system and its language, so the first one is
    // searched for instead of fixed.
    for (DWORD candidate = 1; candidate < 2000 && !code; ++candidate)
        if (SystemText(candidate).find("%1") != std::string::npos)
            code = candidate;
    if (!code)
        GTEST_SKIP() << "no system text with an insert below 2000";
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(ShowSystemError(nullptr, code), 1);
    driver.Finish();
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_NE(driver.Seen()[0].text.find("%1"), std::string::npos) << driver.Seen()[0].text;
}

TEST(ShowSystemError, SwallowsOutOfMemoryAndShowsNothing) {
    DialogDriver driver(QuenzelWindows(), {});
    {
        AllocationFault fault(Self(), 1);
        EXPECT_EQ(ShowSystemError(nullptr, ERROR_FILE_NOT_FOUND), 0);
    }
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
}

// The captions are loaded on first use and, while they stay empty, at every
// use. The test starts from caches that hold nothing, as in a new process.
namespace {
// The real LoadStringW, kept so that the replacement can pass other ids on. It must be set before
// the first box is shown under the patch.
decltype(&LoadStringW) g_loadString = nullptr;

// Returns 0, LoadString's own sign of failure, for the caption alone; the message texts still
// load.
int WINAPI LoadStringWithoutCaption(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    return id == IDS_CAPTION ? 0 : g_loadString(module, id, buffer, size);
}

// Shows one box of each operation and returns their captions.
std::vector<std::string> CaptionsOfBothBoxes() {
    DialogDriver driver(QuenzelWindows(),
                        {{MessageBoxWindow, PressOk()}, {MessageBoxWindow, PressOk()}});
    ShowWarning(nullptr, IDS_CLASS_NOT_REGISTERED);
    EXPECT_EQ(ShowSystemError(nullptr, ERROR_FILE_NOT_FOUND), 1);
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    std::vector<std::string> captions;
    for (const SeenWindow& seen : driver.Seen())
        captions.push_back(seen.caption);
    return captions;
}
}  // namespace

TEST(WarningCaption, MissingCaptionLeavesItEmptyAndIsRetried) {
    // A caption cached by an earlier test would hide the patch.
    ForgetCachedTexts();
    {
        ImportPatch patch(Self(), nullptr, "LoadStringW",
                          reinterpret_cast<const void*>(&LoadStringWithoutCaption));
        ASSERT_TRUE(patch.Installed());
        g_loadString = patch.Original<decltype(&LoadStringW)>();
        EXPECT_EQ(CaptionsOfBothBoxes(), (std::vector<std::string>{"", ""}));
    }
    // The caches are not cleared again here, so captions that now appear prove that an empty one
    // is loaded anew.
    const std::string caption = ResourceText(IDS_CAPTION);
    EXPECT_EQ(CaptionsOfBothBoxes(), (std::vector<std::string>{caption, caption}));
}
