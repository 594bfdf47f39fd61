// GetRunMacro through the built library: macro references of every shape, and
// the browse, with the open-file dialog, dialog 101 and the warning boxes
// driven as a person would. No call may leave a key, module, task memory,
// BSTR or window behind.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "Handles.h"
#include "HostLibrary.h"
#include "QuenzelWindows.h"
#include "SelectionFixtures.h"
#include "TestApplication.h"
#include "TestBits.h"

#include <commdlg.h>

#include <cstring>

using namespace quenzel::handles;

using namespace selection;

namespace {

// Every call starts with the flags at this value, so a test can tell flags that were never written
// from flags written as 0. Both occur: a browse that ends in a file without commands writes 0,
// while the same file given as a reference leaves this value.
constexpr DWORD Untouched = 0xBADF00D;
constexpr DWORD MacroKinds = 0x4;
// Call fills the CLSID with 0xAB bytes beforehand, so a comparison equal to this text proves that
// GetRunMacro cleared it and did not merely leave it alone.
const std::string NullClsid = "{00000000-0000-0000-0000-000000000000}";

// The initial values double as prefills: Call passes the addresses of cancelled, flags and
// capacity straight to GetRunMacro, so a cancelled of -1 afterwards means the call never wrote it.
struct Outcome {
    HRESULT hr = E_UNEXPECTED;
    int cancelled = -1;
    std::string command;
    std::string clsid;
    DWORD flags = Untouched;
    std::string tail;
    int capacity = 0;
};

// A reference resolved without a dialog, and what GetRunMacro gives for it.
struct ResolvedRow {
    const char* label;
    std::string reference;
    HRESULT hr;
    std::string command, clsid;
    DWORD flags;
    // "(unchanged)" here means the tail buffer was not written, and an empty text means it was
    // written as empty. A reference with no quote in it gives the first, one with a quote at least
    // the second.
    std::string tail;
};

// googletest builds a new fixture for each test, so registrations made through m_registry do not
// carry over. Members are destroyed in reverse order, which keeps the library loaded until the
// registry and engine doubles are gone.
class RunMacro : public testing::Test {
protected:
    // Runs with no dialog steps, so a window that appears counts as a failure in the driver. The
    // expected cancelled is 0, not the prefilled -1, because a resolved reference must still write
    // it, even when the result is an error.
    void ExpectResolved(const ResolvedRow& row) {
        SCOPED_TRACE(row.label);
        const Outcome run = Call(row.reference.c_str(), {});
        EXPECT_EQ(run.hr, row.hr);
        EXPECT_EQ(run.cancelled, 0);
        EXPECT_EQ(run.command, row.command);
        EXPECT_EQ(run.clsid, row.clsid);
        EXPECT_EQ(run.flags, row.flags);
        EXPECT_EQ(run.tail, row.tail);
    }

    // A fatal failure here keeps the test body from running, so no test calls into a library or
    // engine that did not load.
    void SetUp() override {
        ASSERT_TRUE(m_library);
        ASSERT_TRUE(m_engine.Load());
    }

    // Prefills every output, calls GetRunMacro while a driver works through the expected windows
    // in order, then checks for leaks and leftover windows. Its checks are all EXPECT, so it
    // returns an Outcome even after a failure. An owner window passed in has to outlive the call,
    // since the window count is compared before and after.
    Outcome Call(const char* reference, std::vector<DialogStep> steps, HWND owner = nullptr,
                 const GUID* application = nullptr, int capacity = 16) {
        Outcome run;
        // GetRunMacro is told the size of the tail buffer but not of this one. References that
        // would need more than 2048 characters are therefore expected to give E_INVALIDARG with an
        // empty command.
        char command[2048];
        strcpy(command, "(unchanged)");
        char tail[16];
        strcpy(tail, "(unchanged)");
        run.capacity = capacity;
        GUID clsid;
        // A filling that is not zero is needed here: with a zeroed GUID, the tests that expect
        // NullClsid would pass even if the call wrote nothing.
        memset(&clsid, 0xAB, sizeof clsid);
        const int windowsBefore = ProcessWindows();
        {
            // The driver has to stand ready before the call, because GetRunMacro does not return
            // while a modal dialog is open. The balance starts after it, so what the driver took
            // to set itself up is not counted against the library.
            DialogDriver driver(QuenzelWindows(), std::move(steps));
            Balance balance(m_library.module);
            run.hr = m_library.GetRunMacro(owner, application, reference, &run.cancelled, command,
                                           &clsid, &run.flags, tail, &run.capacity, MacroKinds, 0);
            // Checked before the driver finishes, so that its shutdown cannot shift the counts.
            EXPECT_TRUE(balance.Balanced()) << balance.Report();
            driver.Finish();
            EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
            m_seen = driver.Seen();
        }
        // Compared only after the inner scope has ended, when the driver and anything it held are
        // gone.
        EXPECT_EQ(ProcessWindows(), windowsBefore) << "a window was left open";
        run.command = command;
        run.clsid = BracedGuid(clsid);
        run.tail = tail;
        return run;
    }

    HostLibrary m_library;
    TarnholdDouble m_engine;
    TestRegistry m_registry;
    // Replaced by each Call, so it describes the latest run only. The windows stand in the order
    // they appeared, which is what the tests index by.
    std::vector<SeenWindow> m_seen;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Only ever sets the flag and never clears it, so the caller must set it to false before each
// enumeration. The process check keeps open-file dialogs of other programs from counting.
BOOL CALLBACK FindOpenFileDialog(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        KindOf(QuenzelWindows(), window) == OpenFileWindow)
        *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

// For the last step of a browse that ends in dialog 101: the open-file
// dialog is enabled again for a moment before it closes, and the driver
// would take it for a window nobody expected.
DialogAction AndAwaitClose(DialogAction action) {
    // The action is captured by value because the returned function runs long after this one has
    // returned.
    return [action](HWND window) {
        action(window);
        const DWORD start = GetTickCount();
        bool open = true;
        // Polls every 5 ms for at most 3 seconds and gives up silently. The unsigned subtraction
        // stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it gives 0x200, that is
        // 512 ms.
        while (open && GetTickCount() - start < 3000) {
            Sleep(5);
            open = false;
            EnumWindows(FindOpenFileDialog, reinterpret_cast<LPARAM>(&open));
        }
    };
}

// The hook's child dialog inside the open-file dialog.
HWND HookWindow(HWND dialog) { return FindWindowExA(dialog, nullptr, "#32770", nullptr); }

}  // namespace

// ---- references that name a class, or carry a tail ----

TEST_F(RunMacro, ClassReferences) {
    // The second argument makes the difference between this test and the next: with it the flags
    // of a class can be found, without it the same ProgID ends in 0x80070002.
    RegisterThree(m_registry, true);
    // The target is joined to what follows by a bare quote, and blanks next to the quotes are
    // dropped: CLSID "mid" the tail becomes CLSID"mid"the tail. When the joined text is too long,
    // the command is emptied but the CLSID and tail already found stay. A 38-character CLSID with
    // a middle of 2048 and the tail t would need 38 + 1 + 2048 + 1 + 1 = 2089 characters.
    const ResolvedRow rows[] = {
        {"ProgID", CommandB.progId, S_OK, CommandB.progId, CommandB.clsid, CommandB.flags,
         "(unchanged)"},
        {"ProgID with quoted arguments", std::string(CommandB.progId) + " \"-x 1\"", S_OK,
         std::string(CommandB.progId) + "\"-x 1", CommandB.clsid, CommandB.flags, ""},
        {"CLSID text", CommandC.clsid, S_OK, CommandC.clsid, CommandC.clsid, CommandC.flags,
         "(unchanged)"},
        {"tail: read as a CLSID text, flags not written",
         std::string(CommandA.clsid) + " \"mid\" the tail", S_OK,
         std::string(CommandA.clsid) + "\"mid\"the tail", CommandA.clsid, Untouched, "the tail"},
        {"tail with a target that is no CLSID", "Acme.Thing \"m\" t", CO_E_CLASSSTRING,
         "Acme.Thing\"m\"t", NullClsid, Untouched, "t"},
        {"tail with a class text of 2048",
         std::string(CommandA.clsid) + " \"" + std::string(2048, 'm') + "\" t", E_INVALIDARG, "",
         CommandA.clsid, Untouched, "t"},
        {"ProgID with a middle of 2048",
         std::string(CommandB.progId) + " \"" + std::string(2030, 'm') + "\"", E_INVALIDARG, "",
         CommandB.clsid, CommandB.flags, ""},
    };
    for (const ResolvedRow& row : rows)
        ExpectResolved(row);
}

TEST_F(RunMacro, ClassWithoutServerGivesTheRegistryError) {
    RegisterThree(m_registry);
    const Outcome run = Call(CommandB.progId, {});
    // This is ERROR_FILE_NOT_FOUND as an HRESULT. The class itself was found, so command and CLSID
    // are filled in, and only the flags, which need the server, stay unwritten.
    EXPECT_EQ(run.hr, static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(run.command, CommandB.progId);
    EXPECT_EQ(run.clsid, CommandB.clsid);
    EXPECT_EQ(run.flags, Untouched);
}

// The flags come from the server's catalogue: with exactly one class in it,
// that class's flags, whatever class was asked for; with several, only the
// asked class's.
TEST_F(RunMacro, FlagsOfAClassComeFromItsServersCatalogue) {
    const Command addIn{"QuenzelTest" TEST_BITS ".AddIn",
                        "{5A17C0DE-3000-4000-8000-" TEST_BITS "000000000B}", 0};
    // The only one of the five with flags other than 0. When the add-in or the start-up class is
    // asked for and 0x008 comes back, the value can only be this command's and not the asked
    // class's own.
    const Command addInCommand{"QuenzelTest" TEST_BITS ".AddInCommand",
                               "{5A17C0DE-3000-4000-8000-" TEST_BITS "000000000C}", 0x008};
    const Command startUp{"QuenzelTest" TEST_BITS ".StartUp",
                          "{5A17C0DE-3000-4000-8000-" TEST_BITS "000000000A}", 0};
    const Command others[] = {{"QuenzelTest" TEST_BITS ".AlmostStartUp",
                               "{5A17C0DE-3000-4000-8000-" TEST_BITS "000000000D}", 0},
                              {"QuenzelTest" TEST_BITS ".StartUpControl",
                               "{5A17C0DE-3000-4000-8000-" TEST_BITS "000000000E}", 0}};
    for (const Command& c : {addIn, addInCommand, startUp, others[0], others[1]})
        Register(m_registry, c, Fixture("kinds.dll"));
    // These three share another server, whose catalogue holds several commands, and supply the
    // contrasting last row.
    RegisterThree(m_registry, true);
    const struct {
        const char* label;
        Command asked;
        DWORD flags;
    } rows[] = {
        // With kinds 0x4, kinds.dll catalogues its one command only.
        {"an add-in of a one-command server", addIn, addInCommand.flags},
        {"a start-up class of a one-command server", startUp, addInCommand.flags},
        {"the one command itself", addInCommand, addInCommand.flags},
        {"one of three commands", CommandB, CommandB.flags},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const Outcome run = Call(row.asked.progId, {});
        EXPECT_EQ(run.hr, S_OK);
        EXPECT_EQ(run.command, row.asked.progId);
        EXPECT_EQ(run.clsid, row.asked.clsid);
        EXPECT_EQ(run.flags, row.flags);
    }
}

// ---- references that name a file ----

TEST_F(RunMacro, FileReferences) {
    // Registered without the second argument that ClassReferences needs. A file is inspected
    // directly, so its commands get their flags even though the same classes asked for by ProgID
    // would fail.
    RegisterThree(m_registry);
    Register(m_registry, DialogRibbon);
    // COM allows a ProgID at most 39 characters, so 40 is the shortest text that can no longer be
    // one. No such file exists either, yet the result is S_OK with the text handed back as a path.
    const std::string longProgId(40, 'P');
    // For a quoted path, what follows the closing quote is the arguments: "path" -x 1 gives the
    // chosen ProgID, a quote and -x 1. A file without commands drops them and gives the bare path.
    // Even so, 2048 characters of arguments are refused there, although they would not appear in
    // the command.
    struct Row {
        const char* label;
        std::string reference;
        std::vector<DialogStep> steps;
        HRESULT hr;
        int cancelled;
        std::string command, clsid;
        DWORD flags;
        std::string tail;
    } rows[] = {
        {"one command",
         OneCommand(),
         {},
         S_OK,
         0,
         DialogRibbon.progId,
         DialogRibbon.clsid,
         DialogRibbon.flags,
         "(unchanged)"},
        {"quoted path with arguments",
         Quoted(OneCommand()) + " -x 1",
         {},
         S_OK,
         0,
         std::string(DialogRibbon.progId) + "\"-x 1",
         DialogRibbon.clsid,
         DialogRibbon.flags,
         ""},
        {"several, one picked",
         Quoted(Three()) + " args",
         {{CommandChoiceWindow, SelectItem(CommandC.progId)}},
         S_OK,
         0,
         std::string(CommandC.progId) + "\"args",
         CommandC.clsid,
         CommandC.flags,
         ""},
        {"several, list cancelled",
         Three(),
         {{CommandChoiceWindow, PressCancel()}},
         S_OK,
         1,
         "",
         NullClsid,
         Untouched,
         "(unchanged)"},
        {"no command: the path alone",
         Quoted(NoCommand()) + " args",
         {},
         S_OK,
         0,
         NoCommand(),
         NullClsid,
         Untouched,
         ""},
        {"a ProgID of 40 characters is a file",
         longProgId,
         {},
         S_OK,
         0,
         longProgId,
         NullClsid,
         Untouched,
         "(unchanged)"},
        {"no command, reference of 2048",
         Quoted(NoCommand()) + std::string(2048, 'a'),
         {},
         E_INVALIDARG,
         0,
         "",
         NullClsid,
         Untouched,
         ""},
    };
    // Not const, because the steps are moved out of each row. A row can therefore be run only
    // once.
    for (Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Outcome run = Call(row.reference.c_str(), std::move(row.steps));
        EXPECT_EQ(run.hr, row.hr);
        EXPECT_EQ(run.cancelled, row.cancelled);
        EXPECT_EQ(run.command, row.command);
        EXPECT_EQ(run.clsid, row.clsid);
        EXPECT_EQ(run.flags, row.flags);
        EXPECT_EQ(run.tail, row.tail);
    }
}

// The quote that closes a quoted target is the first of the two quotes the
// reference is cut at: a quoted middle after it is then empty, and what
// follows its opening quote is the tail, which makes the target a CLSID text.
TEST_F(RunMacro, QuotedTargetsWithAMiddle) {
    RegisterThree(m_registry);
    Register(m_registry, DialogRibbon);
    TempFolder temp;
    // The blank in the folder name is the point: a path must not be cut at it, whether quoted or
    // not.
    const std::string folder = temp / "My Macros\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string spaced = folder + "dialog-ribbon.dll";
    ASSERT_TRUE(CopyFileA(OneCommand().c_str(), spaced.c_str(), TRUE));
    const std::string withMiddle = std::string(DialogRibbon.progId) + "\"-x 1";
    // In the first row the opening quote is stripped, the target ends at its closing quote, and
    // the next quote opens the middle. Nothing lies between those two, so the middle is empty and
    // the tail is everything after them: middle" rest. The command then holds the target alone. In
    // the last but one row the same cut makes a path be read as a CLSID text, which gives
    // CO_E_CLASSSTRING.
    const ResolvedRow rows[] = {
        // A registered ProgID is a CLSID text to CLSIDFromString too.
        {"quoted ProgID, quoted middle, rest", Quoted(CommandB.progId) + " \"middle\" rest", S_OK,
         CommandB.progId, CommandB.clsid, Untouched, "middle\" rest"},
        {"quoted path with spaces, unquoted middle", Quoted(spaced) + " -x 1", S_OK, withMiddle,
         DialogRibbon.clsid, DialogRibbon.flags, ""},
        {"unquoted path with spaces, quoted middle", spaced + " \"-x 1\"", S_OK, withMiddle,
         DialogRibbon.clsid, DialogRibbon.flags, ""},
        {"quoted path with spaces, quoted middle: a tail", Quoted(spaced) + " \"-x 1\"",
         CO_E_CLASSSTRING, spaced, NullClsid, Untouched, "-x 1"},
        {"unquoted path with spaces alone", spaced, S_OK, DialogRibbon.progId, DialogRibbon.clsid,
         DialogRibbon.flags, "(unchanged)"},
    };
    for (const ResolvedRow& row : rows)
        ExpectResolved(row);
}

// A target of 40 characters is a file path even when a command class is
// registered under it; one of 39 resolves as that class.
TEST_F(RunMacro, FortyCharactersAreAPathEvenWhenRegistered) {
    for (size_t length : {39u, 40u}) {
        const std::string vendor = "QuenzelTest" TEST_BITS ".";
        // Pads the name to exactly the wanted length. The subtraction is unsigned, so the vendor
        // part has to stay shorter than 39 characters.
        const std::string progId = vendor + std::string(length - vendor.size(), 'L');
        // Created anew for each length, so the 39-character name is no longer registered when the
        // 40-character one is tried with the same CLSID.
        TestRegistry registry;
        // Registered with flags 0, while the class case below expects the flags of DialogRibbon:
        // they come from the server's catalogue and not from this entry.
        Register(registry, {progId.c_str(), DialogRibbon.clsid, 0}, OneCommand());
        const Outcome run = Call(progId.c_str(), {});
        const bool isClass = length < 40;
        EXPECT_EQ(run.hr, S_OK) << length;
        EXPECT_EQ(run.cancelled, 0) << length;
        // The command is the same text either way, so only the CLSID and flags show whether it was
        // taken for a class or a path.
        EXPECT_EQ(run.command, progId) << length;
        EXPECT_EQ(run.clsid, isClass ? DialogRibbon.clsid : NullClsid) << length;
        EXPECT_EQ(run.flags, isClass ? DialogRibbon.flags : Untouched) << length;
    }
}

TEST_F(RunMacro, FileWhoseInspectionFailsWarns) {
    // Nothing is registered in this test, so the three commands in the file have no classes to be
    // found. The warning does not replace the result: after OK is pressed, the caller still gets
    // the error, with cancelled at 0.
    const Outcome run = Call(Three().c_str(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(run.hr, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(run.cancelled, 0);
    EXPECT_EQ(run.command, "");
    EXPECT_EQ(run.clsid, NullClsid);
    EXPECT_EQ(run.flags, Untouched);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].text, "The classes of this macro file are not registered.");
}

TEST_F(RunMacro, ChosenProgIdWithoutClassWarnsWithString13) {
    // The application's branch names a ProgID that nothing resolves.
    TestApplication application(m_engine);
    // Gives the command's CLSID a ProgID in the application's own branch. The inspection succeeds
    // and chooses that name, and only turning the name back into a CLSID fails, hence
    // CO_E_CLASSSTRING and a warning that carries the name.
    m_registry.SetString(HKEY_LOCAL_MACHINE,
                         test_application::Branch() + "\\CLSID\\" + DialogRibbon.clsid + "\\ProgID",
                         "", "QuenzelTest" TEST_BITS ".BranchOnly");
    const Outcome run = Call(OneCommand().c_str(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(run.hr, CO_E_CLASSSTRING);
    EXPECT_EQ(run.command, "");
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].text,
              "The macro command QuenzelTest" TEST_BITS ".BranchOnly is not registered.");
}

// ---- the browse ----

TEST_F(RunMacro, BrowseShowsTheFiltersAndTakesAFileWithOneCommand) {
    Register(m_registry, DialogRibbon);
    // All four count as no reference and open the dialog, even the lone quote after a blank. The
    // cast gives the list one element type, which nullptr beside string literals would not.
    for (const char* reference : {static_cast<const char*>(nullptr), "", "   ", " \""}) {
        SCOPED_TRACE(reference ? reference : "(null)");
        const Outcome run = Call(reference, {{OpenFileWindow, TypeFileName(OneCommand())}});
        EXPECT_EQ(run.hr, S_OK);
        EXPECT_EQ(run.cancelled, 0);
        EXPECT_EQ(run.command, DialogRibbon.progId);
        EXPECT_EQ(run.clsid, DialogRibbon.clsid);
        EXPECT_EQ(run.flags, DialogRibbon.flags);
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].caption, "Run Macro");
        EXPECT_EQ(m_seen[0].filters, (std::vector<std::string>{"Macro servers (*.exe;*.dll;*.ocx)",
                                                               "All files (*.*)"}));
    }
}

TEST_F(RunMacro, BrowsePicksOneOfSeveral) {
    RegisterThree(m_registry);
    const Outcome run =
        Call(nullptr, {{OpenFileWindow, TypeFileName(Three())},
                       {CommandChoiceWindow, AndAwaitClose(SelectItem(CommandB.progId))}});
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.command, CommandB.progId);
    EXPECT_EQ(run.clsid, CommandB.clsid);
    EXPECT_EQ(run.flags, CommandB.flags);
}

TEST_F(RunMacro, BrowseStaysOpenWhenTheListIsCancelledAndInspectsAfresh) {
    RegisterThree(m_registry);
    // The first list is cancelled without AndAwaitClose because the open-file dialog is meant to
    // come back. The last one needs it, as the dialog closes for good after that choice.
    const Outcome run =
        Call(nullptr, {{OpenFileWindow, TypeFileName(Three())},
                       {CommandChoiceWindow, PressCancel()},
                       {OpenFileWindow, TypeFileName(Three())},
                       {CommandChoiceWindow, AndAwaitClose(DoubleClickItem(CommandC.progId))}});
    EXPECT_EQ(run.hr, S_OK);
    // Cancelling the list only returns to the dialog. It leaves no mark on the final result once a
    // later choice succeeds.
    EXPECT_EQ(run.cancelled, 0);
    EXPECT_EQ(run.command, CommandC.progId);
    EXPECT_EQ(run.clsid, CommandC.clsid);
    EXPECT_EQ(run.flags, CommandC.flags);
    ASSERT_EQ(m_seen.size(), 4u);
    // Windows 1 and 3 are the two lists. Equal contents of three items show that the second
    // inspection neither added to the first list nor lost entries.
    EXPECT_EQ(m_seen[3].items, m_seen[1].items);
    EXPECT_EQ(m_seen[3].items.size(), 3u);
}

TEST_F(RunMacro, BrowseStaysOpenWhenTheInspectionFails) {
    Register(m_registry, DialogRibbon);
    // Only DialogRibbon is registered, so the first file fails to inspect. Given as a reference,
    // that file would end the call with REGDB_E_CLASSNOTREG; in the browse the error is shown, the
    // dialog stays, and the next file decides the result.
    const Outcome run = Call(nullptr, {{OpenFileWindow, TypeFileName(Three())},
                                       {MessageBoxWindow, PressOk()},
                                       {OpenFileWindow, TypeFileName(OneCommand())}});
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.command, DialogRibbon.progId);
    ASSERT_EQ(m_seen.size(), 3u);
    EXPECT_EQ(m_seen[1].text, "The classes of this macro file are not registered.");
}

TEST_F(RunMacro, BrowseOfAFileWithoutCommandsGivesItsQuotedPath) {
    const Outcome run = Call(nullptr, {{OpenFileWindow, TypeFileName(NoCommand())}});
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.cancelled, 0);
    // Differs from the same file given as a reference in two ways: the path comes back in quotes,
    // and the flags are written as 0 instead of being left alone.
    EXPECT_EQ(run.command, Quoted(NoCommand()));
    EXPECT_EQ(run.clsid, NullClsid);
    EXPECT_EQ(run.flags, 0u);
}

TEST_F(RunMacro, BrowseCancelled) {
    const Outcome run = Call(nullptr, {{OpenFileWindow, PressCancel()}});
    // Cancelling is not an error: callers have to look at cancelled as well as the HRESULT. The
    // command and CLSID are cleared, the flags are not written.
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.cancelled, 1);
    EXPECT_EQ(run.command, "");
    EXPECT_EQ(run.clsid, NullClsid);
    EXPECT_EQ(run.flags, Untouched);
}

TEST_F(RunMacro, BrowseWhoseDialogFails) {
    // GetOpenFileNameA returns FALSE both on cancel and on failure, and only a nonzero
    // CommDlgExtendedError tells them apart, so both are replaced. The number after each name
    // matches the parameter count of that function: one here, none for the error call, four for
    // LoadStringW and two for WaitForSingleObject.
    ReturnFault open(m_library.module, "GetOpenFileNameA", 1, FALSE);
    ReturnFault error(m_library.module, "CommDlgExtendedError", 0, CDERR_INITIALIZATION);
    const Outcome run = Call(nullptr, {});
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_EQ(run.cancelled, 1);
    EXPECT_EQ(run.command, "");
    EXPECT_EQ(run.clsid, NullClsid);
    EXPECT_EQ(run.flags, Untouched);
    // A failed dialog must end the browse. More than one hit would mean it was opened again, as
    // after a cancelled list.
    EXPECT_EQ(open.Hits(), 1);
}

TEST_F(RunMacro, BrowseWithoutItsTextsFailsBeforeAnyDialog) {
    // A result of 0 from LoadStringW means the text was not found. The call gives up with
    // cancelled at 0, unlike a failing dialog, which leaves it at 1.
    ReturnFault load(m_library.module, "LoadStringW", 4, 0);
    const Outcome run = Call(nullptr, {});
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_EQ(run.cancelled, 0);
    EXPECT_EQ(run.command, "");
    EXPECT_EQ(run.flags, Untouched);
}

TEST_F(RunMacro, BrowseStartsInTheMacroDirectory) {
    // A bare file name is found in the folder the dialog starts in.
    TestRegistry registry;
    // The caller passes the application as a CLSID, while the folder setting is stored under its
    // ProgID. This registration provides the link between the two.
    registry.RegisterProgId(test_application::ProgId, test_application::Clsid);
    registry.SetString(HKEY_CURRENT_USER,
                       std::string("SOFTWARE\\Veldastrom\\Applications\\") +
                           test_application::ProgId + "\\PrefSets\\Options-FileLocations",
                       "Macros", Fixture(""));
    Register(m_registry, DialogRibbon);
    const GUID application = GuidFromText(test_application::Clsid);
    const Outcome run =
        Call(nullptr, {{OpenFileWindow, TypeFileName("dialog-ribbon.dll")}}, nullptr, &application);
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.command, DialogRibbon.progId);
}

namespace {
// Global because a window procedure has no access to the test's locals. The test resets it before
// use.
int g_helpCommands = 0;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The whole wParam is compared, so the notification code in its high word must be 0 too.
    if (message == WM_COMMAND && wParam == 0xE146 && lParam == 0)
        ++g_helpCommands;
    return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

TEST_F(RunMacro, HelpInTheDialogReachesTheOwner) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuenzelTestOwner";
    // The result is not checked: when the test is repeated in one process the class already
    // exists, and the window can still be created. The ASSERT on the window catches a real
    // failure.
    RegisterClassA(&windowClass);
    HWND owner = CreateWindowA("QuenzelTestOwner", "Host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(owner);
    g_helpCommands = 0;
    // Wine's dialog neither handles its Help button nor tells the hook about
    // it; Windows sends the hook CDN_HELP. So the hook gets both forms of the
    // request here as the system would send them, then the user cancels.
    const DialogAction askForHelp = [](HWND dialog) {
        HWND hook = HookWindow(dialog);
        // SendMessage returns only after the hook has dealt with the message, so both requests are
        // counted before the cancel that follows closes the dialog.
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(1038, BN_CLICKED), 0);
        NMHDR header = {dialog, 0, static_cast<UINT>(CDN_HELP)};
        SendMessageA(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        // Not a help request: nothing is forwarded.
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(1039, BN_CLICKED), 0);
    };
    const Outcome run =
        Call(nullptr, {{OpenFileWindow, Sequence({askForHelp, PressCancel()})}}, owner);
    // Must come after Call, which counts windows before and after and would report a change.
    DestroyWindow(owner);
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.cancelled, 1);
    // One for the button command and one for CDN_HELP. The command with 1039 would make it three
    // if it were forwarded.
    EXPECT_EQ(g_helpCommands, 2);
}

TEST_F(RunMacro, OutOfMemory) {
    // Nothing is registered here, yet the result is E_OUTOFMEMORY and not a lookup error. The
    // cancelled word and the command are still written.
    AllocationFault fault(m_library.module, 1);
    const Outcome run = Call(CommandB.progId, {});
    EXPECT_EQ(run.hr, E_OUTOFMEMORY);
    EXPECT_EQ(run.cancelled, 0);
    EXPECT_EQ(run.command, "");
}

// ---- a server whose registration outlasts the wait ----

namespace {
std::string PendingServer() { return ProgramFolder() + "fixtures\\selection\\pending.exe"; }
}  // namespace

TEST_F(RunMacro, RegistrationStillRunningAbortsWithString12) {
    // The server's registration process is started for real; the wait for
    // it is what runs out.
    ReturnFault wait(m_library.module, "WaitForSingleObject", 2, WAIT_TIMEOUT);
    const Outcome run = Call(PendingServer().c_str(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(run.hr, E_ABORT);
    EXPECT_EQ(run.cancelled, 0);
    EXPECT_EQ(run.command, "");
    EXPECT_EQ(run.clsid, NullClsid);
    EXPECT_EQ(run.flags, Untouched);
    EXPECT_EQ(wait.Hits(), 1);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].text,
              "The macro server is still registering itself. Wait a moment and choose it again.");
}

TEST_F(RunMacro, BrowseStaysOpenWhileTheServerIsStillRegistering) {
    ReturnFault wait(m_library.module, "WaitForSingleObject", 2, WAIT_TIMEOUT);
    // The timeout that gives E_ABORT for a reference is only a warning here: the dialog stays
    // open, and the user's cancel decides the result, S_OK with cancelled at 1.
    const Outcome run = Call(nullptr, {{OpenFileWindow, TypeFileName(PendingServer())},
                                       {MessageBoxWindow, PressOk()},
                                       {OpenFileWindow, PressCancel()}});
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.cancelled, 1);
    EXPECT_EQ(run.command, "");
    ASSERT_EQ(m_seen.size(), 3u);
    EXPECT_EQ(m_seen[1].text,
              "The macro server is still registering itself. Wait a moment and choose it again.");
}

TEST_F(RunMacro, HelpWithoutOwnerIsNotForwarded) {
    // Set to -1 so that the zeros expected below must come from the two messages. The lambda
    // writes here by reference, which works because the array outlives the call that runs it.
    LRESULT answers[2] = {-1, -1};
    const DialogAction askForHelp = [&answers](HWND dialog) {
        HWND hook = HookWindow(dialog);
        answers[0] = SendMessageA(hook, WM_COMMAND, MAKEWPARAM(1038, BN_CLICKED), 0);
        NMHDR header = {dialog, 0, static_cast<UINT>(CDN_HELP)};
        answers[1] = SendMessageA(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    };
    const Outcome run = Call(nullptr, {{OpenFileWindow, Sequence({askForHelp, PressCancel()})}});
    EXPECT_EQ(run.cancelled, 1);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
}

// The required outputs are checked before anything else is done: no dialog
// opens and no optional output is written.
TEST_F(RunMacro, NullRequiredOutputsGiveEPointer) {
    // A false means that a null pointer is passed for that output. The test calls the library
    // directly, since Call always supplies all of them.
    const struct {
        const char* label;
        bool cancelled, command, clsid;
    } cases[] = {
        {"no cancelled word", false, true, true},
        {"no command buffer", true, false, true},
        {"no CLSID", true, true, false},
        {"none of them", false, false, false},
    };
    for (const auto& c : cases) {
        // The null reference would open the browse and the ProgID would be looked up, so the check
        // is shown to come before either path.
        for (const char* reference :
             {static_cast<const char*>(nullptr), "QuenzelTest" TEST_BITS ".CommandA"}) {
            int cancelled = -1;
            char command[2048] = "(unchanged)";
            GUID clsid;
            memset(&clsid, 0xAB, sizeof clsid);
            DWORD flags = Untouched;
            char tail[16] = "(unchanged)";
            int capacity = 16;
            DialogDriver noWindows(QuenzelWindows(), {});
            Balance balance(m_library.module);
            EXPECT_EQ(m_library.GetRunMacro(
                          nullptr, nullptr, reference, c.cancelled ? &cancelled : nullptr,
                          c.command ? command : nullptr, c.clsid ? &clsid : nullptr, &flags, tail,
                          &capacity, MacroKinds, 0),
                      E_POINTER)
                << c.label;
            EXPECT_TRUE(balance.Balanced()) << balance.Report();
            noWindows.Finish();
            EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{}) << c.label;
            // Where cancelled or the command buffer was supplied and another required output was
            // missing, it must stay untouched as well.
            EXPECT_EQ(cancelled, -1) << c.label;
            EXPECT_STREQ(command, "(unchanged)") << c.label;
            EXPECT_EQ(flags, Untouched) << c.label;
            EXPECT_STREQ(tail, "(unchanged)") << c.label;
            EXPECT_EQ(capacity, 16) << c.label;
        }
    }
}

// Under Wine the type-library loader overflows its stack on a missing name of
// about 263 characters, and the host spins; such a name is no server file.
// With forward slashes it fails from about 247 characters on, without a way
// back; the same name with backslashes is read instead.
TEST_F(RunMacro, PathsTooLongForAFileHoldNoCommand) {
    for (const char* folder : {"C:\\missing\\", "C:/missing/"}) {
        // The lengths are of the whole path and lie on both sides of MAX_PATH, 260. For 247 with
        // the 11-character folder, 247 - 11 - 4 = 232 letters are added, and .dll completes it.
        for (size_t length : {246u, 247u, 250u, 259u, 260u, 261u, 263u, 300u, 1000u}) {
            std::string path = folder;
            path += std::string(length - path.size() - 4, 'm') + ".dll";
            const Outcome run = Call(path.c_str(), {});
            EXPECT_EQ(run.hr, S_OK) << path;
            // The path comes back as it was given, so forward slashes must survive even if the
            // name is read with backslashes inside the library.
            EXPECT_EQ(run.command, path) << length;
            EXPECT_EQ(run.clsid, NullClsid) << length;
        }
    }
}

// The type library of a server named without a full path is read, not
// registered.
TEST_F(RunMacro, RelativeFileNameRegistersNoTypeLibrary) {
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it. Any other kind could create the very
    // key whose absence is checked at the end.
    ASSERT_EQ(LoadTypeLibEx(Wide(OneCommand()).c_str(), REGKIND_NONE, library.put()), S_OK);
    std::string libraryKey;
    {
        // Scoped so that the attributes are given back while the type library they belong to is
        // still held. The reset below releases it.
        LibraryAttributes attr(library.get());
        ASSERT_EQ(library->GetLibAttr(attr.put()), S_OK);
        libraryKey = "TypeLib\\" + BracedGuid(attr->guid);
    }
    library.reset();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, libraryKey.c_str());  // left by an older build

    Register(m_registry, DialogRibbon);
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    // The current directory belongs to the whole process, so it is put back straight after the
    // call and before the checks, leaving later tests unaffected by a failure there.
    ASSERT_TRUE(SetCurrentDirectoryA(Fixture("").c_str()));
    const Outcome run = Call("dialog-ribbon.dll", {});
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.command, DialogRibbon.progId);
    RegistryKey key;
    // The key was deleted before the call, so finding it now would mean that the call registered
    // the library.
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, libraryKey.c_str(), 0, KEY_QUERY_VALUE, key.put()),
              ERROR_SUCCESS);
}
