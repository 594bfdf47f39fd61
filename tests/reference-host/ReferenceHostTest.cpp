// The reference host, quenzel-host.exe, driven from outside as a person would
// drive it: its toolbar (each button's pixels against the library's image),
// tooltips, status bar, View menu, F1, Run Macro through the library's
// dialogs, a command started from its button, the add-ins page. What it shows
// is compared with what the library's exports answer here.
#include <gtest/gtest.h>

#include "SelectionFixtures.h"
#include "CommandBar.h"
#include "HostCommands.h"
#include "HostHandles.h"
#include "HostLibrary.h"
#include "HostProcess.h"
#include "TarnholdDouble.h"
#include "TestApplication.h"
#include "SharedName.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int CommandListId = 1008;  // the list of dialog 101

// The tests' own server (bin/fixtures/host/host-fixture.dll): Plain, a
// command with a plain 16 by 16 image and long texts, and Switch, an add-in
// whose IsInstalled follows Install and UnInstall.
constexpr const char* PlainProgId = "QuenzelHostTest" TEST_BITS ".Plain";
constexpr const char* SwitchProgId = "QuenzelHostTest" TEST_BITS ".Switch";

void RegisterHostFixture(TestRegistry& registry) {
    const std::string server = ProgramFolder() + "fixtures\\host\\host-fixture.dll";
    const char* const classes[][2] = {
        {PlainProgId, "{6A0B57E1-3000-4C1D-8E2F-" TEST_BITS "0000000001}"},
        {SwitchProgId, "{6A0B57E1-3000-4C1D-8E2F-" TEST_BITS "0000000002}"},
    };
    for (const auto& entry : classes) {
        registry.RegisterProgId(entry[0], entry[1]);
        const std::string key = std::string("CLSID\\") + entry[1] + "\\InprocServer32";
        registry.SetString(HKEY_CLASSES_ROOT, key, "", server);
        registry.SetString(HKEY_CLASSES_ROOT, key, "ThreadingModel", "Apartment");
    }
}

struct Answer {
    std::string tooltip;
    std::string status;
};

// What GetRunMacroInformation answers for a reference in this process.
Answer LibraryAnswer(const std::string& reference) {
    // If the library does not load, both texts stay empty; a test that compares with them should
    // first make sure that they are not.
    HostLibrary library;
    Answer answer;
    char status[512] = "";
    char tip[256] = "";
    HANDLE image = nullptr;
    LONG colour = -1;
    if (library)
        library.GetRunMacroInformation(reference.c_str(), nullptr, nullptr, nullptr, sizeof status,
                                       status, sizeof tip, tip, &image, &colour);
    // The image is not needed here, but the caller owns it and has to delete it.
    if (image)
        DeleteObject(image);
    answer.tooltip = tip;
    answer.status = status;
    return answer;
}

// Asks done every 20 ms until it is true or timeoutMs have passed; true when it came.
template <class Done>
bool WaitUntil(Done done, DWORD timeoutMs = 5000) {
    for (const DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

// A file that cannot be opened reads as empty text, so the searches and the size check made on the
// result fail rather than pass.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReferenceHost : public testing::Test {
protected:
    // A settings file of the test's own, so that nothing of a person's or of
    // the main job's settings is read or changed.
    std::vector<std::string> Arguments(std::vector<std::string> more) const {
        // The settings file comes first, then the test's own arguments in their given order.
        std::vector<std::string> arguments = {"--settings", Settings()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::string Settings() const { return m_folder / "quenzel-host.ini"; }
    // A fresh settings file naming application (empty: none).
    void WriteSettingsFile(const std::string& application) const {
        DeleteFileA(Settings().c_str());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a host is started. An empty application leaves the line "Application=" without a
        // value.
        std::ofstream(Settings()) << "[Host]\nApplication=" << application << "\n";
    }

    // The host's window, the cursor and the screen's pixels belong to one
    // test at a time, also when a run of the other pointer size goes on
    // beside this one: its hover would move the cursor off this one's button.
    SharedName m_desktop{"desktop"};
    TempFolder m_folder;
};

// The index serves twice: as the button's position for Hover and, added to IDM_FIRST_BUTTON, as
// its command id for Tooltip.
struct ButtonCase {
    const char* name;
    int index;
    const char* reference;
};

const ButtonCase ButtonCases[] = {
    {"hatch", 0, "QuenzelSample.Hatch"},
    {"palette", 1, "QuenzelSample.Palette"},
};

TEST_F(ReferenceHost, ToolbarShowsWhatTheLibraryAnswers) {
    // The order of the --add arguments sets the order of the buttons, on which the indexes in
    // ButtonCases rely.
    HostProcess host(Arguments({"--add", "QuenzelSample.Hatch", "--add", "QuenzelSample.Palette"}));
    ASSERT_TRUE(host.Started());
    ASSERT_NE(host.Toolbar(), nullptr);
    EXPECT_EQ(host.ButtonCount(), 2);
    for (const ButtonCase& row : ButtonCases) {
        SCOPED_TRACE(row.name);
        const Answer answer = LibraryAnswer(row.reference);
        // Without this check, an empty answer from the library would match an empty tooltip in the
        // host.
        ASSERT_FALSE(answer.tooltip.empty());
        EXPECT_EQ(host.Tooltip(IDM_FIRST_BUTTON + row.index), answer.tooltip);
        EXPECT_EQ(host.Hover(row.index), answer.status);
    }
    // Close returns STILL_ACTIVE on a timeout, so 0 proves both that the host ended in time and
    // that it reported success.
    EXPECT_EQ(host.Close(), 0u);
}

// A message box of the host; the Command Help dialog, whose label is a static
// control 0xFFFF too, is none.
HWND WaitForMessageBox(const HostProcess& host) {
    return host.WaitForWindow([](HWND window) {
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        return lstrcmpA(name, "#32770") == 0 && GetDlgItem(window, 0xFFFF) &&
               !GetDlgItem(window, IDC_HELP_COMMANDS);
    });
}

constexpr const char* HatchHelp =
    "QuenzelSample.Hatch\n\nHelp context: 1001\nHelp file: QuenzelSample.hlp";
constexpr const char* PaletteHelp =
    "QuenzelSample.Palette\n\nHelp context: 1002\nHelp file: QuenzelSample.hlp";
constexpr const char* NoCommandsText =
    "The toolbar has no commands. Put one on it with Macro > Add to Toolbar.";

struct HelpCase {
    const char* name;
    bool commands;  // Hatch and Palette on the toolbar, else none
    int before;     // a button hovered earlier, or -1
    int hover;      // the button the mouse is over, -1: away from the window
    bool key;       // F1, else Help > Command Help
    int pick;       // the row picked in the Command Help dialog, -1: no dialog
    const char* shown;
};

// F1 over a button gives that button's help; F1 anywhere else, and the menu
// (chosen with the mouse on the menu, never over a button), ask which
// command. A button hovered earlier counts for nothing.
const HelpCase HelpCases[] = {
    {"F1 over a button", true, 0, 1, true, -1, PaletteHelp},
    {"F1 away from the toolbar, after a hover", true, 1, -1, true, 0, HatchHelp},
    {"Help > Command Help", true, -1, -1, false, 1, PaletteHelp},
    {"Help > Command Help with the mouse over a button", true, -1, 0, false, 1, PaletteHelp},
    {"F1 with no commands", false, -1, -1, true, -1, NoCommandsText},
};

TEST_F(ReferenceHost, HelpIsOfTheButtonUnderTheMouseOrOfTheCommandAskedFor) {
    for (const HelpCase& row : HelpCases) {
        SCOPED_TRACE(row.name);
        DeleteFileA(Settings().c_str());
        HostProcess::MoveMouseAway();
        HostProcess host(row.commands ? Arguments({"--add", "QuenzelSample.Hatch", "--add",
                                                   "QuenzelSample.Palette"})
                                      : Arguments({}));
        ASSERT_TRUE(host.Started());
        if (row.before >= 0)
            host.Hover(row.before);
        if (row.hover >= 0)
            host.Hover(row.hover);
        else
            HostProcess::MoveMouseAway();
        if (row.key) {
            // Posted to the thread's queue, the key goes through the host's accelerators.
            PostMessageA(host.Main(), WM_KEYDOWN, VK_F1, 0);
            PostMessageA(host.Main(), WM_KEYUP, VK_F1, 0xC0000001);
        } else {
            PostMessageA(host.Main(), WM_COMMAND, MAKEWPARAM(IDM_HELP_COMMAND, 0), 0);
        }
        if (row.pick >= 0) {
            HWND ask = host.WaitForDialogWith(IDC_HELP_COMMANDS);
            ASSERT_NE(ask, nullptr) << "the host did not ask which command";
            HWND list = GetDlgItem(ask, IDC_HELP_COMMANDS);
            ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
            // In the toolbar's order.
            EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>("QuenzelSample.Palette")),
                      1);
            SendMessageA(list, LB_SETCURSEL, row.pick, 0);
            PostMessageA(ask, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        HWND box = WaitForMessageBox(host);
        ASSERT_NE(box, nullptr) << "no help, or the host asked where it should not";
        EXPECT_EQ(MessageBoxText(box), row.shown);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(host.Close(), 0u);
    }
}

// Here setting is the text that the saved file must contain after the command, and larger tells
// whether the buttons must grow.
struct StyleCase {
    const char* name;
    int command;
    const char* setting;
    bool larger;
};

const StyleCase StyleCases[] = {
    {"large buttons", IDM_VIEW_LARGE, "LargeButtons=1", true},
    {"colour buttons", IDM_VIEW_COLOUR, "ColourButtons=1", false},
};

TEST_F(ReferenceHost, ViewMenuRebuildsTheToolbarInTheOtherStyle) {
    for (const StyleCase& row : StyleCases) {
        SCOPED_TRACE(row.name);
        // Removes what the host of the row before saved, so that its style does not carry over
        // into this one.
        DeleteFileA(Settings().c_str());
        // Starts with both styles off, so each menu command has something to turn on.
        HostProcess host(Arguments({"--add", "QuenzelSample.Hatch", "--small", "--monochrome"}));
        ASSERT_TRUE(host.Started());
        // Taken before the command is posted: WaitForNewToolbar tells the rebuilt toolbar from
        // this one by its handle.
        HWND before = host.Toolbar();
        const SIZE small = host.ButtonSize();
        PostMessageA(host.Main(), WM_COMMAND, row.command, 0);
        ASSERT_NE(host.WaitForNewToolbar(before), nullptr);
        // The button has to survive the rebuilding.
        EXPECT_EQ(host.ButtonCount(), 1);
        const SIZE now = host.ButtonSize();
        if (row.larger) {
            // 24-pixel images instead of 16.
            EXPECT_EQ(now.cx - small.cx, 8);
            EXPECT_EQ(now.cy - small.cy, 8);
        } else {
            // Colour changes the pictures and not their size, so the buttons must stay as they
            // were.
            EXPECT_EQ(now.cx, small.cx);
            EXPECT_EQ(now.cy, small.cy);
        }
        EXPECT_EQ(host.Close(), 0u);
        // Read only after the host has ended, so it does not matter whether the setting is saved
        // at once or on closing.
        EXPECT_NE(ReadFile(Settings()).find(row.setting), std::string::npos)
            << ReadFile(Settings());
    }
}

// Macro > Add to Toolbar..., then the file of the selection fixture's three
// commands in the open-file dialog, then progId in dialog 101.
void AddThroughBothDialogs(const HostProcess& host, const char* progId) {
    PostMessageA(host.Main(), WM_COMMAND, IDM_ADD_TO_TOOLBAR, 0);

    // The open-file dialog, owned by the main window: Wine's has the
    // file name in edt1, Windows' in cmb13.
    HWND open = host.WaitForWindow([](HWND window) {
        return GetDlgItem(window, cmb13) != nullptr || GetDlgItem(window, edt1) != nullptr;
    });
    ASSERT_NE(open, nullptr) << "no open-file dialog";
    EXPECT_EQ(GetWindow(open, GW_OWNER), host.Main());
    HWND name = GetDlgItem(open, cmb13) ? GetDlgItem(open, cmb13) : GetDlgItem(open, edt1);
    SetWindowTextA(name, selection::Three().c_str());
    PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    // Dialog 101, the list of the file's commands.
    HWND choice = host.WaitForDialogWith(CommandListId);
    ASSERT_NE(choice, nullptr) << "no list dialog";
    // Shown while the open-file dialog inspects the file, so owned by it.
    EXPECT_EQ(GetWindow(choice, GW_OWNER), open);
    HWND list = GetDlgItem(choice, CommandListId);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(progId));
    ASSERT_GE(index, 0);
    SendMessageA(list, LB_SETCURSEL, index, 0);
    PostMessageA(choice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(ReferenceHost, AddToToolbarChoosesThroughBothDialogsAndKeepsTheChoice) {
    TestRegistry registry;
    selection::RegisterThree(registry, true);
    {
        HostProcess host(Arguments({}));
        ASSERT_TRUE(host.Started());
        EXPECT_EQ(host.ButtonCount(), 0);
        HWND before = host.Toolbar();
        AddThroughBothDialogs(host, selection::CommandB.progId);
        if (HasFatalFailure())
            return;
        ASSERT_NE(host.WaitForNewToolbar(before), nullptr);
        EXPECT_EQ(host.ButtonCount(), 1);
        EXPECT_EQ(host.Tooltip(IDM_FIRST_BUTTON),
                  LibraryAnswer(selection::CommandB.progId).tooltip);
        EXPECT_EQ(host.Close(), 0u);
    }
    EXPECT_NE(ReadFile(Settings()).find(std::string("1=") + selection::CommandB.progId),
              std::string::npos)
        << ReadFile(Settings());
    HostProcess again(Arguments({}));
    ASSERT_TRUE(again.Started());
    EXPECT_EQ(again.ButtonCount(), 1);
}

TEST_F(ReferenceHost, AddToToolbarSaysSoWhenTheCommandIsOnItAlready) {
    TestRegistry registry;
    selection::RegisterThree(registry, true);
    HostProcess host(Arguments({"--add", selection::CommandB.progId}));
    ASSERT_TRUE(host.Started());
    HWND before = host.Toolbar();
    AddThroughBothDialogs(host, selection::CommandB.progId);
    if (HasFatalFailure())
        return;
    HWND box = host.WaitForDialogWith(0xFFFF);
    ASSERT_NE(box, nullptr) << "the host said nothing";
    char caption[64] = "";
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Add to Toolbar");
    EXPECT_EQ(MessageBoxText(box),
              std::string(selection::CommandB.progId) + " is on the toolbar already.");
    EXPECT_EQ(GetWindow(box, GW_OWNER), host.Main());
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(host.Toolbar(), before);
    EXPECT_EQ(host.ButtonCount(), 1);
    EXPECT_EQ(host.Close(), 0u);
    EXPECT_NE(ReadFile(Settings()).find("Count=1"), std::string::npos) << ReadFile(Settings());
}

TEST_F(ReferenceHost, ItsButtonStartsTheCommand) {
    HostProcess host(Arguments({"--add", "QuenzelSample.Hatch"}));
    ASSERT_TRUE(host.Started());
    const RECT item = host.ButtonRect(0);
    // Packed as mouse messages expect, x in the low word and y in the high word, in the toolbar's
    // own coordinates.
    const LPARAM centre = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // Press and release at the same point make a click. Both are posted, since the command shows a
    // message box and a sent message would keep the test waiting for it.
    PostMessageA(host.Toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageA(host.Toolbar(), WM_LBUTTONUP, 0, centre);
    HWND box = host.WaitForDialogWith(0xFFFF);
    ASSERT_NE(box, nullptr) << "the command showed nothing";
    EXPECT_EQ(MessageBoxText(box), "The sample's Hatch command started.");
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(host.Close(), 0u);
}

TEST_F(ReferenceHost, AddInsPageListsTheSamplesAddIn) {
    HostProcess host(Arguments({"--add", "QuenzelSample.Hatch", "--add", "QuenzelSample.Palette"}));
    ASSERT_TRUE(host.Started());
    PostMessageA(host.Main(), WM_COMMAND, IDM_ADDINS, 0);
    // The page is recognised by its list control, so the other dialogs of the host cannot be
    // mistaken for it.
    HWND page = host.WaitForDialogWith(IDC_ADDIN_LIST);
    ASSERT_NE(page, nullptr);
    HWND list = GetDlgItem(page, IDC_ADDIN_LIST);
    // Both commands are of one server, which holds one add-in.
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
    // The cells are read through memory in the host, because list view messages do not carry their
    // pointers across processes.
    EXPECT_EQ(host.ListViewText(list, 0, 0), "Sample setup");
    EXPECT_EQ(host.ListViewText(list, 0, 1), "Installs the sample's toolbar");
    EXPECT_EQ(host.ListViewText(list, 0, 2), "add-in");
    EXPECT_EQ(host.ListViewText(list, 0, 3), "no");
    EXPECT_EQ(host.ListViewText(list, 0, 4), "QuenzelSample.Setup");
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(host.Close(), 0u);
}

// A ProgID that only the application's branch knows, for the sample's Hatch.
constexpr const char* BranchedProgId = "QuenzelHostTest" TEST_BITS ".Branched";
constexpr const char* HatchClsid = "{8C3F2A10-51D4-4E0B-9A77-2D6E30000001}";

// The tooltip tells whether the ProgID was found: it is the command's own text, or the general one
// when no application leads to the branch.
struct BranchCase {
    const char* name;
    bool named;  // the settings name the application
    const char* tooltip;
};

const BranchCase BranchCases[] = {
    {"application named", true, "Hatch area"},
    {"no application", false, "Run Macro"},
};

TEST_F(ReferenceHost, ItsEngineNamesTheApplicationWhoseBranchIsReadFirst) {
    TarnholdDouble engine;
    ASSERT_TRUE(engine.Load());
    TestApplication application(engine);
    TestRegistry registry;
    // The ProgID is written under the application's branch, so the host has to learn the
    // application before it can find the class. The entry stays for both rows.
    registry.SetString(HKEY_LOCAL_MACHINE,
                       test_application::Branch() + "\\PROGID\\" + BranchedProgId + "\\CLSID", "",
                       HatchClsid);
    for (const BranchCase& row : BranchCases) {
        SCOPED_TRACE(row.name);
        // Rewritten for each row before its host starts; the second row leaves the application
        // empty and so expects "Run Macro".
        WriteSettingsFile(row.named ? test_application::Clsid : "");
        HostProcess host(Arguments({"--add", BranchedProgId}));
        ASSERT_TRUE(host.Started());
        EXPECT_EQ(host.Tooltip(IDM_FIRST_BUTTON), row.tooltip);
        // LibraryAnswer runs in this process and is not given the row's settings file, so its
        // answer is comparable only when the host has an application too.
        if (row.named) {
            EXPECT_EQ(host.Tooltip(IDM_FIRST_BUTTON), LibraryAnswer(BranchedProgId).tooltip);
        }
        EXPECT_EQ(host.Close(), 0u);
    }
}

TEST_F(ReferenceHost, ScreenshotIsWrittenAndTheHostEnds) {
    const std::string picture = m_folder / "host.bmp";
    HostProcess host(
        Arguments({"--add", "QuenzelSample.Hatch", "--hover", "1", "--screenshot", picture}));
    // Started() is not asked: this host ends by itself and may be gone before its main window is
    // noticed. A process handle is enough to go on.
    ASSERT_NE(host.Process(), nullptr);
    ASSERT_EQ(WaitForSingleObject(host.Process(), 20000), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    // The handle is still held because Close has not been called; once Close succeeds, Process()
    // is null.
    GetExitCodeProcess(host.Process(), &code);
    EXPECT_EQ(code, 0u);
    const std::string file = ReadFile(picture);
    // The two headers of a common bitmap file take 14 + 40 = 54 bytes, so a larger file holds more
    // than headers. "BM" is the mark such files begin with.
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file.substr(0, 2), "BM");
}

// Pixels as 0x00RRGGBB, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture PictureOf(HBITMAP bitmap) {
    Picture picture;
    BITMAP info = {};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return picture;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = info.bmWidth;
    format.bmiHeader.biHeight = -abs(info.bmHeight);  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * abs(info.bmHeight));
    WindowDc screen(nullptr);
    if (!GetDIBits(screen.get(), bitmap, 0, abs(info.bmHeight), pixels.data(), &format,
                   DIB_RGB_COLORS))
        return picture;
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    picture.width = info.bmWidth;
    picture.height = abs(info.bmHeight);
    picture.pixels = std::move(pixels);
    return picture;
}

// What the screen shows in rect: another process's windows, as a person sees them.
Picture ScreenPicture(const RECT& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    WindowDc screen(nullptr);
    MemoryDc dc(CreateCompatibleDC(screen.get()));
    GdiHandle bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    if (!dc || !bitmap)
        return {};
    {
        Selection selected(dc.get(), bitmap.get());
        BitBlt(dc.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    }
    return PictureOf(static_cast<HBITMAP>(bitmap.get()));
}

// Where image lies in picture pixel for pixel, or {-1, -1}.
POINT Find(const Picture& picture, const Picture& image) {
    for (int top = 0; top + image.height <= picture.height; ++top)
        for (int left = 0; left + image.width <= picture.width; ++left) {
            bool same = true;
            for (int y = 0; same && y < image.height; ++y)
                for (int x = 0; same && x < image.width; ++x)
                    same = picture.At(left + x, top + y) == image.At(x, y);
            if (same)
                return {left, top};
        }
    return {-1, -1};
}

DWORD Pixel(COLORREF colour) {
    return (static_cast<DWORD>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) |
           GetBValue(colour);
}

// GetMoreMacroInformation's image and colour for a reference here, with the
// control library's double of variant (both, large, colour, none) answering
// the button style.
struct LibraryButton {
    Picture image;
    LONG colour = 0;
};

LibraryButton LibraryButtonOf(const std::string& reference, const char* variant) {
    LibraryButton button;
    SetDllDirectoryA((ProgramFolder() + "control-variants\\" + variant).c_str());
    {
        HostLibrary library;
        HANDLE image = nullptr;
        if (library)
            library.GetMoreMacroInformation(reference.c_str(), nullptr, nullptr, nullptr, 0,
                                            nullptr, 0, nullptr, 0, nullptr, nullptr, &image,
                                            &button.colour);
        GdiHandle owned(image);
        if (owned)
            button.image = PictureOf(static_cast<HBITMAP>(owned.get()));
    }
    SetDllDirectoryA(nullptr);
    return button;
}

struct ButtonStyleCase {
    const char* name;
    const char* size;
    const char* colours;
    const char* variant;  // the control library's double that answers the same
    int imageSize;        // of the sample's images in that style
};

const ButtonStyleCase ButtonStyleCases[] = {
    {"small plain", "--small", "--monochrome", "none", 16},
    {"small colour", "--small", "--colour", "colour", 16},
    {"large plain", "--large", "--monochrome", "large", 24},
    {"large colour", "--large", "--colour", "both", 24},
};

// The sample's two commands, with images of each style, and the fixture's,
// whose one image is 16 by 16 in every style.
const char* const PictureReferences[] = {"QuenzelSample.Hatch", "QuenzelSample.Palette",
                                         PlainProgId};

TEST_F(ReferenceHost, EachButtonShowsTheLibrarysImagePixelForPixelWithTheBandBelowIt) {
    TestRegistry registry;
    RegisterHostFixture(registry);
    for (const ButtonStyleCase& style : ButtonStyleCases) {
        SCOPED_TRACE(style.name);
        DeleteFileA(Settings().c_str());
        // No button is hot, no tooltip covers one.
        HostProcess::MoveMouseAway();
        std::vector<std::string> arguments = {style.size, style.colours};
        for (const char* reference : PictureReferences) {
            arguments.push_back("--add");
            arguments.push_back(reference);
        }
        HostProcess host(Arguments(arguments));
        ASSERT_TRUE(host.Started());
        ASSERT_EQ(host.ButtonCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const std::string reference = PictureReferences[i];
            SCOPED_TRACE(reference);
            const LibraryButton expected = LibraryButtonOf(reference, style.variant);
            const Picture& image = expected.image;
            ASSERT_EQ(image.width, reference == PlainProgId ? 16 : style.imageSize);
            ASSERT_EQ(image.height, image.width);
            // The window may not be drawn yet when its first picture is taken.
            Picture seen;
            POINT at = {-1, -1};
            WaitUntil([&] {
                seen = ScreenPicture(host.ButtonOnScreen(i));
                at = Find(seen, image);
                return at.x >= 0;
            });
            ASSERT_GE(at.x, 0) << "the button does not show the library's image pixel for pixel";
            // Centred across the button: a 16 by 16 image on a large button too.
            EXPECT_LE(abs(2 * at.x + image.width - seen.width), 1) << at.x << " of " << seen.width;
            // The band starts below the image's last row.
            const int middle = at.x + image.width / 2;
            int band = -1;
            for (int y = at.y + image.height; band < 0 && y < seen.height; ++y)
                if (seen.At(middle, y) == Pixel(static_cast<COLORREF>(expected.colour)))
                    band = y;
            EXPECT_GT(band, at.y + image.height - 1) << "no band in the command's colour below";
        }
        EXPECT_EQ(host.Close(), 0u);
    }
}

TEST_F(ReferenceHost, LongTooltipsWrapAtTheMaximumWidth) {
    TestRegistry registry;
    RegisterHostFixture(registry);
    HostProcess::MoveMouseAway();
    HostProcess host(Arguments({"--add", PlainProgId, "--add", "QuenzelSample.Hatch"}));
    ASSERT_TRUE(host.Started());
    HWND tips = host.Tooltips();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageA(tips, TTM_GETMAXTIPWIDTH, 0, 0), CommandBar::MaxTipWidth);
    const std::string tooltip = LibraryAnswer(PlainProgId).tooltip;
    ASSERT_GT(tooltip.size(), 100u);

    // Shown over its button, the long one is no wider than the maximum and
    // takes more than one line of the short one's height.
    SIZE shown[2] = {};
    for (int index : {1, 0}) {
        host.Hover(index);
        HWND window = host.WaitForWindow([tips](HWND candidate) { return candidate == tips; });
        ASSERT_NE(window, nullptr) << "no tooltip over button " << index;
        RECT frame;
        GetWindowRect(window, &frame);
        shown[index] = {frame.right - frame.left, frame.bottom - frame.top};
        // What it shows, whole (TTM_GETTEXT gives no more than 80 characters).
        char text[1024] = "";
        SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(text, index == 0 ? tooltip : LibraryAnswer("QuenzelSample.Hatch").tooltip);
        HostProcess::MoveMouseAway();
        PostMessageA(tips, TTM_POP, 0, 0);
        WaitUntil([tips] { return !IsWindowVisible(tips); });
    }
    EXPECT_LE(shown[0].cx, CommandBar::MaxTipWidth + 16) << "the long tooltip is not wrapped";
    EXPECT_GE(shown[0].cy, 2 * shown[1].cy - 8) << "the long tooltip is one line";
    EXPECT_EQ(host.Close(), 0u);
}

// The status bar's font, which it takes from the system's metrics.
GdiHandle StatusFont() {
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return GdiHandle(CreateFontIndirectA(&metrics.lfStatusFont));
}

TEST_F(ReferenceHost, LongStatusTextEndsWithAnEllipsisClearOfTheSizeGrip) {
    TestRegistry registry;
    RegisterHostFixture(registry);
    HostProcess::MoveMouseAway();
    HostProcess host(Arguments({"--add", PlainProgId}));
    ASSERT_TRUE(host.Started());
    const std::string whole = LibraryAnswer(PlainProgId).status;
    ASSERT_GT(whole.size(), 200u);
    std::string before = host.StatusText();
    std::string shown = host.Hover(0);
    for (int width : {0, 520}) {
        SCOPED_TRACE(width ? "narrower window" : "as it starts");
        if (width) {
            // Resized by its user: the text is cut again for the new width.
            before = shown;
            SetWindowPos(host.Main(), nullptr, 0, 0, width, 300, SWP_NOMOVE | SWP_NOZORDER);
            WaitUntil([&] { return (shown = host.StatusText()) != before; });
            EXPECT_LT(shown.size(), before.size());
        }
        ASSERT_GT(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
        EXPECT_EQ(whole.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;

        // One part, ending left of the grip, and the text fits in it.
        RECT bar;
        GetClientRect(host.StatusBar(), &bar);
        const std::vector<int> parts = host.StatusParts();
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_GT(parts[0], 0);
        EXPECT_LE(parts[0], bar.right - GetSystemMetrics(SM_CXVSCROLL));
        const RECT part = host.StatusPartRect(0);
        WindowDc dc(host.StatusBar());
        GdiHandle font = StatusFont();
        Selection selected(dc.get(), font.get());
        SIZE extent = {};
        GetTextExtentPoint32A(dc.get(), shown.c_str(), static_cast<int>(shown.size()), &extent);
        EXPECT_LE(extent.cx, part.right - part.left) << shown;
    }
    EXPECT_EQ(host.Close(), 0u);
}

struct SwitchStep {
    const char* name;
    int pressed;
    const char* installed;
    int focused;  // the one live button
};

// Pressing a button makes it grey: the focus goes to the other one.
const SwitchStep SwitchSteps[] = {
    {"Install", IDC_ADDIN_INSTALL, "yes", IDC_ADDIN_UNINSTALL},
    {"UnInstall", IDC_ADDIN_UNINSTALL, "no", IDC_ADDIN_INSTALL},
};

TEST_F(ReferenceHost, AddInsPageKeepsTheRowAndTheFocusOnALiveButton) {
    TestRegistry registry;
    RegisterHostFixture(registry);
    HostProcess host(Arguments({"--add", PlainProgId}));
    ASSERT_TRUE(host.Started());
    PostMessageA(host.Main(), WM_COMMAND, IDM_ADDINS, 0);
    HWND page = host.WaitForDialogWith(IDC_ADDIN_LIST);
    ASSERT_NE(page, nullptr);
    HWND list = GetDlgItem(page, IDC_ADDIN_LIST);
    // The server's one add-in; Plain is a command.
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(host.ListViewText(list, 0, 4), SwitchProgId);
    EXPECT_EQ(host.ListViewText(list, 0, 3), "no");
    host.SelectListRow(list, 0);
    for (const SwitchStep& step : SwitchSteps) {
        SCOPED_TRACE(step.name);
        HWND pressed = GetDlgItem(page, step.pressed);
        ASSERT_TRUE(IsWindowEnabled(pressed));
        PostMessageA(pressed, BM_CLICK, 0, 0);
        WaitUntil([&] { return host.ListViewText(list, 0, 3) == step.installed; });
        EXPECT_EQ(host.ListViewText(list, 0, 3), step.installed);
        EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
        EXPECT_FALSE(IsWindowEnabled(pressed));
        HWND live = GetDlgItem(page, step.focused);
        EXPECT_TRUE(IsWindowEnabled(live));
        EXPECT_EQ(host.Focused(), live);
    }
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(host.Close(), 0u);
}

int CALLBACK CountFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return 1;
}

struct FontCase {
    const char* name;
    const char* family;
};

// Wine's own fonts, linked into the prefix: the title bar's buttons are
// Marlett's glyphs, and dialogs take Tahoma for "MS Shell Dlg".
const FontCase FontCases[] = {
    {"title bar buttons", "Marlett"},
    {"dialog text", "Tahoma"},
};

TEST(WineFonts, WinesOwnFontsAreFound) {
    WindowDc screen(nullptr);
    ASSERT_NE(screen.get(), nullptr);
    for (const FontCase& row : FontCases) {
        SCOPED_TRACE(row.name);
        LOGFONTA wanted = {};
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(wanted.lfFaceName, row.family, LF_FACESIZE);
        int found = 0;
        EnumFontFamiliesExA(screen.get(), &wanted, CountFamily, reinterpret_cast<LPARAM>(&found),
                            0);
        EXPECT_GT(found, 0) << row.family << " is not in the prefix's Fonts folder";
    }
}

}  // namespace
