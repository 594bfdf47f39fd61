// The choice of one command from a server file, with dialog 101 driven as a
// person would, and the warnings of a failed inspection.
#include <gtest/gtest.h>

#include "Balance.h"
#include "CommandChoice.h"
#include "Faults.h"
#include "ModuleState.h"
#include "QuenzelWindows.h"
#include "SelectionFixtures.h"
#include "resource.h"

#include <cstring>

using namespace quenzel;
using namespace selection;

namespace {

// Runs ChooseMacroCommand on server files with no command, one or three, and checks every value it
// hands back and every window it shows. Choose is the common path: it presets the outputs to
// marker values, starts a DialogDriver with scripted steps, makes the call and leaves the windows
// seen in m_seen. The driver has to be there before the call, since a dialog holds the call up
// until somebody answers it. Failures are brought about by unregistered classes or by injected
// faults. The out-of-memory test makes the call itself, because its fault must begin after the
// driver.
constexpr DWORD Untouched = 0xBADF00D;
constexpr DWORD MacroKinds = 0x4;

// The defaults are values that no test expects from a call, so an output that was never written
// stands apart from one set to 0.
struct Choice {
    HRESULT hr = E_UNEXPECTED;
    int cancelled = -1, pending = -1, chosen = -1;
    std::string progId;
    DWORD flags = Untouched;
};

// The answer as the callers take it: the ProgID and the flags only when given.
void Take(const CommandChoiceAnswer& answer, Choice& choice, char (&progId)[40]) {
    choice.cancelled = answer.cancelled;
    choice.pending = answer.pending;
    choice.chosen = answer.chosen;
    if (answer.chosen)
        strcpy(progId, answer.progId);
    if (answer.flags)
        choice.flags = *answer.flags;
}

class CommandChoice : public testing::Test {
protected:
    Choice Choose(const std::string& file, std::vector<DialogStep> steps, bool withFlags = true,
                  int allowRegister = 1) {
        Choice choice;
        char progId[40];
        strcpy(progId, "(unchanged)");
        const int windowsBefore = ProcessWindows();
        {
            DialogDriver driver(QuenzelWindows(), std::move(steps));
            Balance balance(GetModuleHandleA(nullptr));
            CommandChoiceAnswer answer;
            choice.hr = ChooseMacroCommand(
                {file.c_str(), nullptr, withFlags,
                 allowRegister ? Registration::Allowed : Registration::NotAllowed, MacroKinds},
                answer);
            Take(answer, choice, progId);
            EXPECT_TRUE(balance.Balanced()) << balance.Report();
            driver.Finish();
            EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
            m_seen = driver.Seen();
        }
        EXPECT_EQ(ProcessWindows(), windowsBefore) << "a window was left open";
        choice.progId = progId;
        return choice;
    }

    TestRegistry m_registry;
    std::vector<SeenWindow> m_seen;
};

}  // namespace

TEST_F(CommandChoice, OneCommandIsTakenWithoutADialog) {
    Register(m_registry, DialogRibbon);
    // No steps are scripted because no window is expected; the empty m_seen below confirms it.
    const Choice choice = Choose(OneCommand(), {});
    EXPECT_EQ(choice.hr, S_OK);
    EXPECT_EQ(choice.chosen, 1);
    EXPECT_EQ(choice.cancelled, 0);
    EXPECT_EQ(choice.pending, 0);
    EXPECT_EQ(choice.progId, DialogRibbon.progId);
    EXPECT_EQ(choice.flags, DialogRibbon.flags);
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(CommandChoice, NoCommandIsNeitherChosenNorCancelled) {
    const Choice choice = Choose(NoCommand(), {});
    EXPECT_EQ(choice.hr, S_OK);
    EXPECT_EQ(choice.chosen, 0);
    // A file without commands gives chosen 0 and cancelled 0, which a caller can tell from a
    // person's Cancel, chosen 0 and cancelled 1.
    EXPECT_EQ(choice.cancelled, 0);
    EXPECT_EQ(choice.progId, "(unchanged)");
    EXPECT_EQ(choice.flags, Untouched);
}

TEST_F(CommandChoice, SeveralAreOfferedInTheList) {
    RegisterThree(m_registry);
    // In the first row the item at list position 0 stands at catalog position 2. Taking the flags
    // by list position would return those of C.
    struct Row {
        const char* label;
        DialogAction action;
        bool withFlags;
        int chosen;
        std::string progId;
        DWORD flags;
    } rows[] = {
        // The list sorts, the catalog reads C, B, A: the flags follow the text.
        {"first in the list, last in the catalog", SelectItem(CommandA.progId), true, 1,
         CommandA.progId, CommandA.flags},
        {"middle", SelectItem(CommandB.progId), true, 1, CommandB.progId, CommandB.flags},
        {"double-click acts as OK", DoubleClickItem(CommandC.progId), true, 1, CommandC.progId,
         CommandC.flags},
        {"no flags pointer", SelectItem(CommandB.progId), false, 1, CommandB.progId, Untouched},
        {"OK without a selection is a cancel", PressOk(), true, 0, "(unchanged)", Untouched},
        {"Cancel", PressCancel(), true, 0, "(unchanged)", Untouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Choice choice = Choose(Three(), {{CommandChoiceWindow, row.action}}, row.withFlags);
        EXPECT_EQ(choice.hr, S_OK);
        EXPECT_EQ(choice.chosen, row.chosen);
        // Holds for these rows because several commands are always offered: whatever is not chosen
        // was cancelled.
        EXPECT_EQ(choice.cancelled, row.chosen ? 0 : 1);
        EXPECT_EQ(choice.progId, row.progId);
        EXPECT_EQ(choice.flags, row.flags);
        // Must stop the test when no window was seen, since the next check reads the first
        // element.
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].items,
                  (std::vector<std::string>{CommandA.progId, CommandB.progId, CommandC.progId}));
    }
}

TEST_F(CommandChoice, UnregisteredClassesShowString11) {
    // three.dll cannot register itself, so its classes stay unknown.
    const Choice choice = Choose(Three(), {{MessageBoxWindow, PressOk()}});
    EXPECT_EQ(choice.hr, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(choice.chosen, 0);
    // A failure is not reported as a cancel, so a caller has to look at the result code first.
    EXPECT_EQ(choice.cancelled, 0);
    EXPECT_EQ(choice.progId, "(unchanged)");
    EXPECT_EQ(choice.flags, Untouched);
    ASSERT_EQ(m_seen.size(), 1u);
    // The expected texts are read from the module's resources, so rewording a string there does
    // not break the test.
    EXPECT_EQ(m_seen[0].caption, ResourceString(ResourceModule, IDS_CAPTION));
    EXPECT_EQ(m_seen[0].text, ResourceString(ResourceModule, IDS_CLASS_NOT_REGISTERED));
}

TEST_F(CommandChoice, OtherFailuresShowTheSystemTextOrString4) {
    RegisterThree(m_registry);
    // The system has a text for E_ACCESSDENIED, and the code is added to it. 0x80041234 lies in
    // the range that each interface defines for itself, so there is no system text and the
    // module's own sentence carries the code.
    struct Row {
        HRESULT failure;
        std::string text;
    } rows[] = {
        {E_ACCESSDENIED, SystemText(E_ACCESSDENIED) + "(Error code 0x80070005)"},
        {static_cast<HRESULT>(0x80041234),
         "The macro file could not be inspected (error 0x80041234)."},
    };
    for (const Row& row : rows) {
        // The inspection's ProgID lookup fails with the code.
        ReturnFault fault(GetModuleHandleA(nullptr), "ProgIDFromCLSID", 2,
                          static_cast<DWORD>(row.failure));
        // The fault is in force for the whole call and ends with the loop body, before the next
        // row sets its own.
        const Choice choice = Choose(Three(), {{MessageBoxWindow, PressOk()}});
        EXPECT_EQ(choice.hr, row.failure);
        EXPECT_EQ(choice.chosen, 0);
        EXPECT_EQ(choice.cancelled, 0);
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].text, row.text);
    }
}

TEST_F(CommandChoice, OutOfMemoryReleasesTheListsAndSaysSo) {
    RegisterThree(m_registry);
    Choice choice;
    char progId[40] = "(unchanged)";
    Balance balance(GetModuleHandleA(nullptr));
    {
        DialogDriver driver(QuenzelWindows(), {});
        AllocationFault fault(GetModuleHandleA(nullptr), 1);
        CommandChoiceAnswer answer;
        choice.hr = ChooseMacroCommand(
            {Three().c_str(), nullptr, true, Registration::Allowed, MacroKinds}, answer);
        Take(answer, choice, progId);
        driver.Finish();
        EXPECT_EQ(driver.Failures(), std::vector<std::string>{});
        EXPECT_GT(fault.Refused(), 0);
    }
    EXPECT_EQ(choice.hr, E_OUTOFMEMORY);
    EXPECT_EQ(choice.chosen, 0);
    EXPECT_STREQ(progId, "(unchanged)");
    EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
}
