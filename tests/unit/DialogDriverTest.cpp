// The dialog driver itself, on the kinds of window the library opens
// (dialog 101 of quenzel.drx, the open-file dialog and message boxes) and on
// kinds a test defines.
#include <gtest/gtest.h>

#include "ModuleState.h"
#include "QuenzelWindows.h"
#include "TestPaths.h"
#include "resource.h"

#include <commdlg.h>

using namespace quenzel;

namespace {

// Fills the list and ends with 1 + the chosen item's index in the list, or 0.
INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The lParam of WM_INITDIALOG is the last argument of DialogBoxParamA: an array of strings
    // ended by a null pointer, which is what stops the loop.
    if (message == WM_INITDIALOG) {
        for (auto* item = reinterpret_cast<const char* const*>(lParam); *item; ++item)
            SendDlgItemMessageA(dialog, IDC_COMMAND_LIST, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(*item));
        // TRUE leaves it to the dialog manager to set the first focus.
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    // WM_COMMAND carries the control's id in the low word and its notification in the high word,
    // so a double-click in the list is told apart from a mere change of selection there.
    const bool ok = LOWORD(wParam) == IDOK ||
                    (LOWORD(wParam) == IDC_COMMAND_LIST && HIWORD(wParam) == LBN_DBLCLK);
    if (ok) {
        const LRESULT index = SendDlgItemMessageA(dialog, IDC_COMMAND_LIST, LB_GETCURSEL, 0, 0);
        // Adding 1 keeps the first item apart from 0, which means nothing was chosen. The index is
        // the one in the list box: "Zeta.Command" is passed first but sorts to index 2, so
        // choosing it gives 3.
        EndDialog(dialog, index == LB_ERR ? 0 : index + 1);
        return TRUE;
    }
    // Esc arrives as IDCANCEL too, so it ends the dialog with 0 just as the button does.
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR ShowChoice() {
    // Deliberately out of alphabetical order, so that the sorted list seen by the driver differs
    // from what was passed in.
    static const char* const items[] = {"Zeta.Command", "Alpha.Command", "Mid.Command", nullptr};
    return DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_CHOOSE_COMMAND), nullptr,
                           ChoiceProc, reinterpret_cast<LPARAM>(items));
}

// Returning 0 hands the message on to the dialog's default handling, so the hook changes nothing
// in what the dialog does. Its presence still matters: with a hook Windows shows the older
// Explorer-style dialog.
UINT_PTR CALLBACK QuietHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

BOOL ShowOpenFile(char* file) {
    OPENFILENAMEA open = {};
    open.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    // Pairs of name and pattern. The literal's own terminator follows the last written zero and
    // gives the double zero that ends the list.
    open.lpstrFilter = "Macro servers\0*.exe;*.dll;*.ocx\0All files\0*.*\0";
    // Used both ways: the text in it on entry is the name first shown, so callers pass an empty
    // string, and it must have room for MAX_PATH characters.
    open.lpstrFile = file;
    open.nMaxFile = MAX_PATH;
    open.lpstrTitle = "Run Macro";
    open.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    open.lpfnHook = QuietHook;
    return GetOpenFileNameA(&open);
}

}  // namespace

TEST(DialogDriver, ReadsAndChoosesInDialog101) {
    struct Case {
        const char* label;
        DialogAction action;
        INT_PTR expected;  // 1 + index in the sorted list
    } cases[] = {
        {"select and OK", SelectItem("Mid.Command"), 2},
        {"double-click", DoubleClickItem("Zeta.Command"), 3},
        {"cancel", PressCancel(), 0},
        {"OK without a selection", PressOk(), 0},
    };
    for (const Case& c : cases) {
        // The driver is set up before the dialog opens because ShowChoice blocks this thread until
        // something closes the dialog.
        DialogDriver driver(QuenzelWindows(), {{CommandChoiceWindow, c.action}});
        EXPECT_EQ(ShowChoice(), c.expected) << c.label;
        // Finish comes before Failures and Seen are read; the other tests keep the same order.
        driver.Finish();
        EXPECT_EQ(driver.Failures(), std::vector<std::string>{}) << c.label;
        ASSERT_EQ(driver.Seen().size(), 1u) << c.label;
        // The list box sorts what it is given.
        EXPECT_EQ(driver.Seen()[0].items,
                  (std::vector<std::string>{"Alpha.Command", "Mid.Command", "Zeta.Command"}))
            << c.label;
        EXPECT_EQ(driver.Seen()[0].caption, "Choose Macro Command") << c.label;
    }
}

TEST(DialogDriver, TypesAFileNameInTheOpenFileDialog) {
    // A file that exists, because OFN_FILEMUSTEXIST would make the dialog refuse the name and stay
    // open.
    const std::string existing = ProgramFolder() + "quenzel.drx";
    char file[MAX_PATH] = {};
    DialogDriver driver(QuenzelWindows(), {{OpenFileWindow, TypeFileName(existing)}});
    EXPECT_TRUE(ShowOpenFile(file));
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    // Compared without case, as Windows file names are.
    EXPECT_EQ(_stricmp(file, existing.c_str()), 0) << file;
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_EQ(driver.Seen()[0].caption, "Run Macro");
    EXPECT_EQ(driver.Seen()[0].filters, (std::vector<std::string>{"Macro servers", "All files"}));
}

// The file name goes in through CDM_SETCONTROLTEXT, the message the
// Explorer-style dialog documents for setting a control's text; setting the
// field's own text is only for a dialog that message does not reach.
TEST(DialogDriver, TypesTheFileNameThroughTheDialogsOwnMessage) {
    const std::string existing = ProgramFolder() + "quenzel.drx";
    char file[MAX_PATH] = {};
    FileNameTyping typing = FileNameTyping::NotTyped;
    DialogDriver driver(QuenzelWindows(), {{OpenFileWindow, [&typing, existing](HWND window) {
                                                typing = TypeIntoFileNameField(window, existing);
                                                Click(window, IDOK);
                                            }}});
    EXPECT_TRUE(ShowOpenFile(file));
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    EXPECT_EQ(typing, FileNameTyping::ByDialogMessage);
    EXPECT_EQ(_stricmp(file, existing.c_str()), 0) << file;
}

TEST(DialogDriver, CancelsTheOpenFileDialog) {
    char file[MAX_PATH] = {};
    DialogDriver driver(QuenzelWindows(), {{OpenFileWindow, PressCancel()}});
    EXPECT_FALSE(ShowOpenFile(file));
    driver.Finish();
    EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
    // GetOpenFileNameA returns FALSE both for a cancel and for an error; an extended error of 0
    // says it was a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(DialogDriver, UnexpectedWindowIsClosedAndReported) {
    DialogDriver driver(QuenzelWindows(), {});
    // Modal, so the test gets past this line only because the driver closes the box.
    MessageBoxA(nullptr, "nobody expects this", "Stray", MB_OK);
    driver.Finish();
    ASSERT_EQ(driver.Failures().size(), 1u);
    EXPECT_NE(driver.Failures()[0].find("Stray"), std::string::npos) << driver.Failures()[0];
}

TEST(DialogDriver, WrongKindIsClosedAndTheStepStillAwaited) {
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}}, 2000);
    EXPECT_EQ(ShowChoice(), 0);  // closed by the driver as a stray
    MessageBoxA(nullptr, "expected", "Box", MB_OK);
    driver.Finish();
    // One failure for the stray dialog and none for the step, which the later message box fulfils.
    // The stray is not added to Seen either.
    ASSERT_EQ(driver.Failures().size(), 1u);
    EXPECT_NE(driver.Failures()[0].find("dialog 101"), std::string::npos) << driver.Failures()[0];
    ASSERT_EQ(driver.Seen().size(), 1u);
    EXPECT_EQ(driver.Seen()[0].text, "expected");
}

TEST(DialogDriver, MissingWindowIsReportedWithoutWaitingOut) {
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}}, 60000);
    const DWORD start = GetTickCount();
    driver.Finish();  // the "call" returned without any box
    // Far below the 60,000 ms limit, so Finish cannot have waited it out. Unsigned subtraction
    // stays right even when the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - start, 5000u);
    ASSERT_EQ(driver.Failures().size(), 1u);
    EXPECT_NE(driver.Failures()[0].find("without showing"), std::string::npos);
}

TEST(DialogDriver, TimeOutClosesWhatOpensLaterSoNothingHangs) {
    DialogDriver driver(QuenzelWindows(), {{MessageBoxWindow, PressOk()}}, 300);
    // Twice the limit of 300 ms, so the step has run out before the box opens.
    Sleep(600);
    MessageBoxA(nullptr, "too late", "Late", MB_OK);  // returns: the driver closes it
    driver.Finish();
    // Only the first entry is pinned down; whether the late box adds one of its own is left open.
    ASSERT_FALSE(driver.Failures().empty());
    EXPECT_NE(driver.Failures()[0].find("timed out"), std::string::npos) << driver.Failures()[0];
    EXPECT_TRUE(driver.Seen().empty());
}

// The driver knows only the kinds its caller gives it: a kind of the test's
// own is recognised and read as the test says, and a window of no kind given
// is a stray "window".
TEST(DialogDriver, KindsComeFromTheCaller) {
    // A window counts as a box when it has a control with the id 0xFFFF. The reader ignores the
    // window and stores a fixed text different from the message shown, so finding that text in
    // Seen proves that this reader was used.
    const WindowKinds boxes = {
        {"box", [](HWND window) { return GetDlgItem(window, 0xFFFF) != nullptr; },
         [](HWND, SeenWindow& seen) { seen.text = "read by the test"; }},
    };
    {
        // The scope ends this driver before the next one is made, so two drivers never watch for
        // windows at the same time.
        DialogDriver driver(boxes, {{"box", PressOk()}});
        MessageBoxA(nullptr, "a box", "Own kind", MB_OK);
        driver.Finish();
        EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
        ASSERT_EQ(driver.Seen().size(), 1u);
        EXPECT_EQ(driver.Seen()[0].kind, "box");
        EXPECT_EQ(driver.Seen()[0].caption, "Own kind");
        EXPECT_EQ(driver.Seen()[0].text, "read by the test");
    }
    {
        DialogDriver driver(WindowKinds{}, {});
        MessageBoxA(nullptr, "a box", "No kind", MB_OK);
        driver.Finish();
        // Compared as a whole, including the empty text after the colon.
        EXPECT_EQ(driver.Failures(), std::vector<std::string>{"unexpected window \"No kind\": "});
    }
}
