// GetRunMacroInformation and GetMoreMacroInformation through the built DLL,
// on the servers of bin\fixtures\presentation and the resource file
// present-texts.drx beside the library. The classes are registered for each
// test; the control.dll double without entries gives small monochrome
// buttons (styled names end in "SM") unless a test picks another.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "Handles.h"
#include "HostLibrary.h"
#include "ImportPatch.h"
#include "QuenzelWindows.h"
#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

// Nothing is put between the folder and "fixtures", so ProgramFolder() has to end in a backslash.
std::string FixturePath(const std::string& name) {
    return ProgramFolder() + "fixtures\\presentation\\" + name;
}
const std::string Records = FixturePath("present-records.dll");
const std::string Block = FixturePath("present-block.dll");
const std::string Bare = FixturePath("present-bare.dll");

const char* const DefaultTip = "Run Macro";
const char* const DefaultStatus = "Runs a macro command";
const char* const ResourceStatus = "Resource status text";
const char* const ResourceTip = "Resource tooltip text";

// The server is held by address, so the strings it points to must live as long as the commands;
// both are constants of this file.
struct Command {
    const char* progId;
    const char* clsid;
    const std::string* server;  // null: registered by the test itself
};

// The number after TEST_BITS has ten digits, which with the two of TEST_BITS make up the twelve of
// a CLSID's last group. A new command needs a number of its own, or two commands would share one
// class key.
const Command Inline{"Present" TEST_BITS ".Inline",
                     "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000001}", &Records};
const Command Strings{"Present" TEST_BITS ".Strings",
                      "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000002}", &Records};
const Command Numbers{"Present" TEST_BITS ".Numbers",
                      "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000003}", &Records};
const Command TipOnly{"Present" TEST_BITS ".TipOnly",
                      "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000004}", &Records};
const Command LeadingPair{"Present" TEST_BITS ".LeadingPair",
                          "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000005}", &Records};
const Command Resource{"Present" TEST_BITS ".Resource",
                       "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000006}", &Records};
const Command ResourcePlain{"Present" TEST_BITS ".ResourcePlain",
                            "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000007}", &Records};
const Command ResourceRetry{"Present" TEST_BITS ".ResourceRetry",
                            "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000008}", &Records};
const Command ResourceRetryPlain{"Present" TEST_BITS ".ResourceRetryPlain",
                                 "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000009}", &Records};
const Command ResourceMissing{"Present" TEST_BITS ".ResourceMissing",
                              "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000A}", &Records};
const Command ResourceUndescribed{"Present" TEST_BITS ".ResourceUndescribed",
                                  "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000B}", &Records};
const Command ResourceInline{"Present" TEST_BITS ".ResourceInline",
                             "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000C}", &Records};
// No server here and no place in Registered: ClassKnownOnlyInTheBranch needs this class to be
// missing from the standard registration, and writes it below the application's branch instead.
const Command BranchOnly{"Present" TEST_BITS ".BranchOnly",
                         "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000D}", nullptr};
const Command ResourceUnlisted{"Present" TEST_BITS ".ResourceUnlisted",
                               "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000E}", &Records};
const Command LongName{"Present" TEST_BITS ".LongName",
                       "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "000000000F}", &Records};
const Command BlockCommand{"Present" TEST_BITS ".Block",
                           "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000010}", &Block};
const Command BlockOther{"Present" TEST_BITS ".Block.Other",
                         "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000011}", &Block};
const Command BareCommand{"Present" TEST_BITS ".Bare",
                          "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000012}", &Bare};
// ServerRegistration registers this class anew for its cases, with values that are wrong on
// purpose.
const Command Quoted{"Present" TEST_BITS ".Quoted",
                     "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000013}", nullptr};
const std::string Damaged = FixturePath("present-damaged.dll");
const std::string Long = FixturePath("present-long.dll");
const Command DamagedServer{"Present" TEST_BITS ".DamagedServer",
                            "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000014}", &Damaged};
const Command DamagedResource{"Present" TEST_BITS ".DamagedResource",
                              "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000015}", &Damaged};
const Command LongServer{"Present" TEST_BITS ".LongServer",
                         "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000016}", &Long};
const Command LongResource{"Present" TEST_BITS ".LongResource",
                           "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000017}", &Long};
// Must stay out of all registrations, as ServerRegistration uses it for the class that has no key.
const char* const UnregisteredClsid = "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "00000000FF}";

// SetUp dereferences the server of each entry, so a command whose server is null, such as
// BranchOnly or Quoted, must not be listed here.
const Command* const Registered[] = {
    &Inline,
    &Strings,
    &Numbers,
    &TipOnly,
    &LeadingPair,
    &Resource,
    &ResourcePlain,
    &ResourceRetry,
    &ResourceRetryPlain,
    &ResourceMissing,
    &ResourceUndescribed,
    &ResourceInline,
    &ResourceUnlisted,
    &LongName,
    &BlockCommand,
    &BlockOther,
    &BareCommand,
    &DamagedServer,
    &DamagedResource,
    &LongServer,
    &LongResource,
};

// The path is relative: the tests put it below HKEY_CLASSES_ROOT, or append it to the
// application's branch below HKEY_LOCAL_MACHINE. The braces come with the CLSID text.
std::string ClassKey(const char* clsid) { return std::string("CLSID\\") + clsid; }

// What the caller asks for. Sizes 0 or a false flag leave that output out.
struct Request {
    // Null and empty differ: a null reference without a class is expected to give E_INVALIDARG, an
    // empty one S_OK with the default texts.
    const char* reference = nullptr;
    const char* clsid = nullptr;  // braced; null passes no class
    // Has no effect when clsid is set as well, since Call then passes that class.
    bool nullClass = false;       // pass GUID_NULL instead
    // Stands for two outputs, the help context and the help file; Call passes both or neither.
    // BuffersAndWantedOutputs calls the export itself to pass just one.
    bool help = true;
    // Call passes these sizes on with buffers of its own, so they must not exceed them: 2,048 for
    // the status and the tip, 1,024 for the resource name. A larger size would tell the export of
    // room that is not there.
    UINT statusSize = 1024;
    UINT tipSize = 1024;
    UINT resourceSize = 1024;
    // This flag and resourceSize matter for GetMoreMacroInformation alone; the other export has no
    // such parameters.
    bool flags = true;
    bool image = true;
    bool colour = true;
};

// After Run, flags and resourceName tell nothing about the library: they still hold what Call put
// there before the call, 0xDEAD and, unless the size is 0, 1,023 letters 'r'.
struct Answer {
    HRESULT hr = E_NOTIMPL;
    DWORD helpContext = 0;
    std::string helpFile;
    std::string status;
    std::string tip;
    std::string resourceName;
    DWORD flags = 0;
    HANDLE image = nullptr;
    LONG colour = 0;
    // One name to a line, in the order asked, as Names builds the expected text.
    std::string imageNames;  // what the engine's image function was asked for
};

// Raises a structured exception from the library's LoadStringA while armed.
DWORD g_raise = 0;
// The real function, which the replacement needs while it is not armed. The test stores it from
// the import patch before it sets g_raise.
decltype(&LoadStringA) g_loadString = nullptr;
int WINAPI RaisingLoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (g_raise) {
        // The three arguments go with the code 0xE06D7363; any other code is raised with none.
        const ULONG_PTR arguments[3] = {0x19930520, 0, 0};
        // The exception is noncontinuable, so no handler can resume here and an armed call does
        // not go on to the real LoadStringA.
        RaiseException(g_raise, EXCEPTION_NONCONTINUABLE, g_raise == 0xE06D7363 ? 3 : 0, arguments);
    }
    return g_loadString(module, id, buffer, size);
}

// Lets the first attach of present-texts.drx succeed and refuses every later one.
int g_textsAttached = 0;
// Must be set before the library's next load, because names other than present-texts.drx, and the
// first attach of that file, are passed on through it.
decltype(&LoadLibraryExA) g_loadLibraryEx = nullptr;
HMODULE WINAPI RefusingLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    // With the counter at 0 the first attach goes through and makes it 1; the second finds 1 > 0
    // and is refused. The name is tested for null first because strstr must not be given one.
    if (name && strstr(name, "present-texts.drx") && g_textsAttached > 0) {
        // A caller that asks GetLastError after the null result finds an error, as it would after
        // a real failed load.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = g_loadLibraryEx(name, file, flags);
    // Counts successes alone, so a refused or failed attach leaves the number unchanged and a test
    // can check that exactly one came through.
    if (module && name && strstr(name, "present-texts.drx"))
        ++g_textsAttached;
    return module;
}

// A test describes a call in a Request, and Call turns it into an Answer while checking for leaks,
// loaded modules and windows. Tests that need an unusual argument list call m_library directly and
// must make those checks themselves.
class MacroInformation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library);
        // The other export is not tested for null here, though the priming call below already goes
        // through it.
        ASSERT_NE(m_library.GetMoreMacroInformation, nullptr);
        ASSERT_TRUE(m_engine.Load());
        // Gives all listed classes the standard registration before the test body runs; a test
        // that needs another one writes over it with a TestRegistry of its own.
        for (const Command* command : Registered)
            Register(m_registry, *command, *command->server);
        PickControl("none");
        // The engine's image function is bound at its first call and stays
        // bound; make that call before anything is counted.
        HANDLE image = nullptr;
        // The image is the one output asked for, and Inline has one, so this call reaches the
        // engine's image function.
        const CLSID clsid = GuidFromText(Inline.clsid);
        m_library.GetRunMacroInformation(nullptr, &clsid, nullptr, nullptr, 0, nullptr, 0, nullptr,
                                         &image, nullptr);
        // Clears what the priming call left in the engine double, so that the tests start from an
        // empty record.
        m_engine.Reset();
    }
    // The DLL directory and the environment belong to the whole process and would carry over into
    // later tests. A null directory restores the default search order, and a null value deletes
    // the variable.
    void TearDown() override {
        SetDllDirectoryA(nullptr);
        SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", nullptr);
        SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", nullptr);
    }

    // The server is a parameter of its own, not taken from the command, so that a test can
    // register a command with a null server, or point a known class at a copy.
    static void Register(TestRegistry& registry, const Command& command, const std::string& server,
                         const char* serverKey = "InprocServer32") {
        registry.RegisterProgId(command.progId, command.clsid);
        registry.SetString(HKEY_CLASSES_ROOT, ClassKey(command.clsid) + "\\" + serverKey, "",
                           server);
    }
    // The variant decides which control.dll the loader finds by name, so it has to be picked
    // before the export is called. The function returns void because ASSERT_TRUE can be used in no
    // other kind; a failure here ends this function, not the test that called it.
    static void PickControl(const char* variant) {
        ASSERT_TRUE(SetDllDirectoryA((ProgramFolder() + "control-variants\\" + variant).c_str()));
    }

    // Calls one of the exports with outputs that start dirty, and checks
    // that nothing it loaded or opened is left behind and that no window
    // came up.
    Answer Call(const Request& request, bool more) {
        Answer answer;
        char helpFile[260];
        char status[2048];
        char tip[2048];
        char resourceName[1024];
        // Filling with letters tells an output that the export cleared from one it never touched:
        // the first reads as empty, the second as a long run of one letter.
        memset(helpFile, 'h', sizeof helpFile);
        memset(status, 's', sizeof status);
        memset(tip, 't', sizeof tip);
        memset(resourceName, 'r', sizeof resourceName);
        // A terminator in the last byte keeps the later conversions to std::string inside the
        // buffers, even when the export writes nothing.
        helpFile[259] = status[2047] = tip[2047] = resourceName[1023] = '\0';
        // The number outputs start dirty for the same reason; a 0 in the answer must then have
        // been written by the export.
        answer.helpContext = 0xDEAD;
        answer.flags = 0xDEAD;
        answer.image = reinterpret_cast<HANDLE>(0xDEAD);
        answer.colour = 0xDEAD;
        CLSID clsid = GUID_NULL;
        if (request.clsid)
            clsid = GuidFromText(request.clsid);
        // Three cases: a class text gives its CLSID, nullClass gives a pointer to GUID_NULL, and
        // neither gives a null pointer.
        const CLSID* classArgument = request.clsid || request.nullClass ? &clsid : nullptr;
        m_engine.Reset();
        // Comes after Reset, so that the engine double names the application again when the export
        // runs.
        if (m_application)
            m_application->Refresh();
        {
            // The empty list means that no window is expected; one that appears is reported by
            // Failures.
            DialogDriver noWindows(QuenzelWindows(), {});
            Balance balance(m_library.module);
            if (more) {
                // An output that is not wanted gets a null pointer, and a text buffer a size of 0
                // with it, so size and pointer agree in each request.
                answer.hr = m_library.GetMoreMacroInformation(
                    request.reference, classArgument, request.help ? &answer.helpContext : nullptr,
                    request.help ? helpFile : nullptr, request.statusSize,
                    request.statusSize ? status : nullptr, request.tipSize,
                    request.tipSize ? tip : nullptr, request.resourceSize,
                    request.resourceSize ? resourceName : nullptr,
                    request.flags ? &answer.flags : nullptr,
                    request.image ? &answer.image : nullptr,
                    request.colour ? &answer.colour : nullptr);
            } else {
                answer.hr = m_library.GetRunMacroInformation(
                    request.reference, classArgument, request.help ? &answer.helpContext : nullptr,
                    request.help ? helpFile : nullptr, request.statusSize,
                    request.statusSize ? status : nullptr, request.tipSize,
                    request.tipSize ? tip : nullptr, request.image ? &answer.image : nullptr,
                    request.colour ? &answer.colour : nullptr);
            }
            EXPECT_TRUE(balance.BalancedBesidesForeignBstrs()) << balance.Report();
            // The driver is finished before its failures are read, and both happen while it is
            // still in scope.
            noWindows.Finish();
            EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{});
        }
        // The export loads the server to read from it, so a module still present after the call
        // means a load without its release. A test with a server under another path has to check
        // that one itself.
        for (const std::string& server : {Records, Block, Bare, Damaged, Long})
            EXPECT_EQ(GetModuleHandleA(server.c_str()), nullptr) << server << " is still loaded";
        EXPECT_EQ(GetModuleHandleA("control.dll"), nullptr);
        // Outputs that were not asked for stay empty in the answer, rather than showing the fill
        // letters.
        if (request.help)
            answer.helpFile = helpFile;
        if (request.statusSize)
            answer.status = status;
        if (request.tipSize)
            answer.tip = tip;
        if (request.resourceSize)
            answer.resourceName = resourceName;
        char names[4096] = {};
        m_engine.ImageNames(names, sizeof names);
        answer.imageNames = names;
        if (request.image && answer.image) {
            // The handle outlives the module it came from.
            BITMAP bitmap = {};
            // GetObjectA fills a BITMAP only for a live bitmap handle. A handle left at 0xDEAD is
            // not null, so it comes to this check as well and is caught.
            EXPECT_EQ(GetObjectA(answer.image, sizeof bitmap, &bitmap),
                      static_cast<int>(sizeof bitmap));
        }
        return answer;
    }
    Answer More(const Request& request) { return Call(request, true); }
    Answer Run(const Request& request) { return Call(request, false); }
    // Asks for everything by class alone, with no reference text.
    Answer More(const Command& command) {
        Request request;
        request.clsid = command.clsid;
        return More(request);
    }

    // The engine double names the test application while it lives.
    struct Application {
        // The engine double must outlive this object, which keeps a reference to it.
        explicit Application(TarnholdDouble& loaded) : engine(loaded), application(loaded) {}
        // Repeated by Call before each export call, because the Reset that comes first is not
        // meant to leave an answer behind.
        void Refresh() {
            const CLSID clsid = GuidFromText(test_application::Clsid);
            engine.Answer(S_OK, &clsid);
        }
        TarnholdDouble& engine;
        TestApplication application;
    };

    // Declared first and so destroyed last: the engine double and the registry go while the
    // library is still loaded.
    HostLibrary m_library;
    TarnholdDouble m_engine;
    TestRegistry m_registry;
    // Not owned. It points to a local of the test body, which therefore sets it back to null
    // before that local is gone.
    Application* m_application = nullptr;
};

// Names({"A", "B"}) gives "A\nB\n". The newline also follows the last name, so the text has to
// match what ImageNames returns to the character.
std::string Names(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + "\n";
    return text;
}

}  // namespace

// Which source fills each output, for one command of each shape, with every
// output asked for.
TEST_F(MacroInformation, SourcesOfEachOutput) {
    // Each row is run through both exports. The texts show which source won: a row with
    // DefaultStatus found no status of its own, for example, while its tip may still come from the
    // server, as with TipOnly.
    struct Case {
        const Command* command;
        std::string status;
        std::string tip;
        DWORD helpContext;
        std::string helpFile;
        std::string resourceName;
        DWORD flags;
        // Just whether there is an image, as the handle's value differs from run to run.
        bool image;
        LONG colour;  // GetRunMacroInformation gives the same, except where it starts at -1
        // The order tells how the search went. Where an image is found, the last name is the one
        // that gave it: ResourcePlain succeeds at the second name, ResourceRetry at the third and
        // ResourceRetryPlain at the fourth. Where none is found, the list is the full search.
        std::string imageNames;
    } cases[] = {
        {&Inline, "Inline status", "Inline tip", 101, "records.hlp", "", 0x054, true, 0x0000FF,
         Names({"Present" TEST_BITS ".InlineSM"})},
        // The documented example: strings 2 and 3 of the server, plain image in the first pass.
        {&Strings, "Server status text", "Server tooltip text", 0, "records.hlp", "", 0x854, true,
         -1, Names({"Present" TEST_BITS ".StringsSM", "Present" TEST_BITS ".Strings"})},
        // A record whose resource file does not attach: its numbers mean nothing.
        {&Numbers, "Numbers status text", "Numbers tip", 303, "records.hlp", "", 0x300, false,
         0xFF802C,
         Names({"Present" TEST_BITS ".NumbersSM", "Present" TEST_BITS ".Numbers",
                "Present" TEST_BITS ".Numbers"})},
        {&TipOnly, DefaultStatus, "Only a tip", 0, "records.hlp", "", 0x200, false, -1,
         Names({"Present" TEST_BITS ".TipOnlySM", "Present" TEST_BITS ".TipOnly",
                "Present" TEST_BITS ".TipOnly"})},
        {&LeadingPair, "Status after the pair", DefaultTip, 0, "records.hlp", "", 0x100, false, -1,
         Names({"Present" TEST_BITS ".LeadingPairSM", "Present" TEST_BITS ".LeadingPair",
                "Present" TEST_BITS ".LeadingPair"})},
        {&Resource, ResourceStatus, ResourceTip, 606, "records.hlp", "present-texts.drx", 0x02B,
         true, 0x00FF00, Names({"Present" TEST_BITS ".ResourceSM"})},
        {&ResourcePlain, ResourceStatus, ResourceTip, 0, "records.hlp", "present-texts.drx", 0x82B,
         true, -1,
         Names({"Present" TEST_BITS ".ResourcePlainSM", "Present" TEST_BITS ".ResourcePlain"})},
        {&ResourceRetry, ResourceStatus, ResourceTip, 0, "records.hlp", "present-texts.drx", 0x40B,
         true, -1,
         Names({"Present" TEST_BITS ".ResourceRetrySM", "Present" TEST_BITS ".ResourceRetry",
                "Present" TEST_BITS ".ResourceRetrySM"})},
        {&ResourceRetryPlain, ResourceStatus, ResourceTip, 0, "records.hlp", "present-texts.drx",
         0xC0B, true, -1,
         Names({"Present" TEST_BITS ".ResourceRetryPlainSM",
                "Present" TEST_BITS ".ResourceRetryPlain",
                "Present" TEST_BITS ".ResourceRetryPlainSM",
                "Present" TEST_BITS ".ResourceRetryPlain"})},
        // IDs that the resource file lacks: the description, or the defaults.
        {&ResourceMissing, "Missing status", "Missing tip", 1010, "records.hlp",
         "present-texts.drx", 0x301, false, -1,
         Names({"Present" TEST_BITS ".ResourceMissingSM", "Present" TEST_BITS ".ResourceMissing",
                "Present" TEST_BITS ".ResourceMissingSM", "Present" TEST_BITS ".ResourceMissing"})},
        {&ResourceUndescribed, DefaultStatus, DefaultTip, 0, "records.hlp", "present-texts.drx",
         0x001, false, -1,
         Names({"Present" TEST_BITS ".ResourceUndescribedSM",
                "Present" TEST_BITS ".ResourceUndescribed",
                "Present" TEST_BITS ".ResourceUndescribedSM",
                "Present" TEST_BITS ".ResourceUndescribed"})},
        {&ResourceInline, "Inline status of a resource command", ResourceTip, 0, "records.hlp",
         "present-texts.drx", 0x00D, false, -1,
         Names({"Present" TEST_BITS ".ResourceInlineSM", "Present" TEST_BITS ".ResourceInline",
                "Present" TEST_BITS ".ResourceInlineSM", "Present" TEST_BITS ".ResourceInline"})},
        // The type library has no entry for the class: the call ends there,
        // before the tooltip, the help and the image (which the resource file has).
        {&ResourceUnlisted, DefaultStatus, DefaultTip, 0, "", "present-texts.drx", 0x001, false, -1,
         ""},
        // A resource-file name of 1,023 characters attaches nothing.
        {&LongName, DefaultStatus, DefaultTip, 0, "", "", 0x000, false, -1,
         Names({"Present" TEST_BITS ".LongNameSM", "Present" TEST_BITS ".LongName"})},
        {&BlockCommand, "Block status text", "Block tooltip text", 1600, "block.hlp",
         "present-texts.drx", 0x82B, true, 0x1E140A,
         Names({"Present" TEST_BITS ".BlockSM", "Present" TEST_BITS ".Block"})},
        // The block comes before the command's own record and serves it.
        {&BlockOther, "Block status text", "Block tooltip text", 0, "", "present-texts.drx", 0x00B,
         false, 0x1E140A, ""},
        {&BareCommand, DefaultStatus, DefaultTip, 0, "", "", 0x000, false, 0,
         Names({"Present" TEST_BITS ".BareSM", "Present" TEST_BITS ".Bare"})},
    };
    for (const Case& c : cases) {
        const char* label = c.command->progId;
        const Answer more = More(*c.command);
        EXPECT_EQ(more.hr, S_OK) << label;
        EXPECT_EQ(more.status, c.status) << label;
        EXPECT_EQ(more.tip, c.tip) << label;
        EXPECT_EQ(more.helpContext, c.helpContext) << label;
        EXPECT_EQ(more.helpFile, c.helpFile) << label;
        EXPECT_EQ(more.resourceName, c.resourceName) << label;
        EXPECT_EQ(more.flags, c.flags) << label;
        EXPECT_EQ(more.image != nullptr, c.image) << label;
        EXPECT_EQ(more.colour, c.colour) << label;
        EXPECT_EQ(more.imageNames, c.imageNames) << label;
        // Follows from the row's flags as long as no row contains this bit; it guards against a
        // later row that does.
        EXPECT_EQ(more.flags & 0x080, 0u) << label;

        // The second export is compared mostly with the first one's answer, which holds the two
        // together. Flags and resource name are left out because it does not return them.
        Request request;
        request.clsid = c.command->clsid;
        const Answer run = Run(request);
        EXPECT_EQ(run.hr, more.hr) << label;
        EXPECT_EQ(run.status, more.status) << label;
        EXPECT_EQ(run.tip, more.tip) << label;
        EXPECT_EQ(run.helpContext, more.helpContext) << label;
        EXPECT_EQ(run.helpFile, more.helpFile) << label;
        EXPECT_EQ(run.image != nullptr, c.image) << label;
        // The exports start the colour differently, at 0 and at -1. BareCommand supplies none, so
        // its 0 from the first export has to appear as -1 here; for the other rows the values
        // agree.
        EXPECT_EQ(run.colour, c.colour == 0 ? -1 : c.colour) << label;
        EXPECT_EQ(run.imageNames, c.imageNames) << label;
    }
}

TEST_F(MacroInformation, StyledNamesFollowTheControlLibrary) {
    // Both variables stay set for all cases, so a changed suffix comes from the control.dll
    // variant alone: "none" gives SM, "large" LM, "colour" SC and "both" LC.
    SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", "1");
    SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", "1");
    struct Case {
        const char* variant;
        const Command* command;
        std::string imageNames;
        DWORD flags;
    } cases[] = {
        {"none", &Inline, Names({"Present" TEST_BITS ".InlineSM"}), 0x054},
        {"large", &Inline, Names({"Present" TEST_BITS ".InlineLM"}), 0x054},
        {"colour", &Inline, Names({"Present" TEST_BITS ".InlineSC"}), 0x054},
        {"both", &Inline, Names({"Present" TEST_BITS ".InlineLC"}), 0x054},
        {"large", &Strings,
         Names({"Present" TEST_BITS ".StringsLM", "Present" TEST_BITS ".Strings"}), 0x854},
    };
    for (const Case& c : cases) {
        // A new variant can take effect because Call checks that control.dll is no longer loaded
        // when the previous call ends.
        PickControl(c.variant);
        const Answer answer = More(*c.command);
        EXPECT_EQ(answer.hr, S_OK) << c.variant;
        // For Strings the styled name changes to LM, but the second name, without a suffix,
        // remains the same.
        EXPECT_EQ(answer.imageNames, c.imageNames) << c.variant;
        EXPECT_EQ(answer.flags, c.flags) << c.variant;
        EXPECT_NE(answer.image, nullptr) << c.variant;
    }
}

TEST_F(MacroInformation, ReferenceTexts) {
    // Named variables rather than temporaries, since the cases keep pointers into them through
    // c_str().
    const std::string clsidText = Inline.clsid;
    const std::string quotedClsid = "\"" + clsidText + "\" /x";
    struct Case {
        const char* label;
        const char* reference;
        // With this set, the export gets a pointer to GUID_NULL and still has to use the
        // reference.
        bool nullClass;
        bool resolves;  // to Present<bits>.Inline; else S_OK with the defaults only
    } cases[] = {
        {"quoted ProgID and quoted arguments", "\"Present" TEST_BITS ".Inline\" \"some arguments\"",
         false, true},
        {"unquoted ProgID before a quotation mark", "  Present" TEST_BITS ".Inline  \"arguments\"",
         false, true},
        {"ProgID alone", "Present" TEST_BITS ".Inline", false, true},
        {"CLSID text", clsidText.c_str(), false, true},
        {"quoted CLSID text with arguments", quotedClsid.c_str(), false, true},
        {"GUID_NULL counts as no class", "Present" TEST_BITS ".Inline", true, true},
        {"white space before the opening mark", "  \"Present" TEST_BITS ".Inline\"", false, false},
        {"empty reference", "", false, false},
    };
    for (const Case& c : cases) {
        Request request;
        request.reference = c.reference;
        request.nullClass = c.nullClass;
        const Answer answer = More(request);
        EXPECT_EQ(answer.hr, S_OK) << c.label;
        // Inline has texts, flags and a colour unlike the defaults, so matching them proves that
        // the reference was resolved to it.
        if (c.resolves) {
            EXPECT_EQ(answer.status, "Inline status") << c.label;
            EXPECT_EQ(answer.tip, "Inline tip") << c.label;
            EXPECT_EQ(answer.flags, 0x054u) << c.label;
            EXPECT_EQ(answer.colour, 0x0000FF) << c.label;
        } else {
            // White space before an unquoted ProgID does no harm, but before an opening quotation
            // mark it keeps the reference from resolving. That is not an error: the result is
            // S_OK, and the outputs are the defaults or cleared.
            EXPECT_EQ(answer.status, DefaultStatus) << c.label;
            EXPECT_EQ(answer.tip, DefaultTip) << c.label;
            EXPECT_EQ(answer.helpContext, 0u) << c.label;
            EXPECT_EQ(answer.helpFile, "") << c.label;
            EXPECT_EQ(answer.flags, 0u) << c.label;
            EXPECT_EQ(answer.image, nullptr) << c.label;
            EXPECT_EQ(answer.colour, 0) << c.label;
            EXPECT_EQ(answer.imageNames, "") << c.label;
        }
    }
}

TEST_F(MacroInformation, NoClassAndNoReferenceIsInvalid) {
    // GUID_NULL and a null pointer must behave alike when there is no reference either, in both
    // exports.
    for (bool more : {true, false}) {
        for (bool nullClass : {true, false}) {
            Request request;
            request.nullClass = nullClass;
            const Answer answer = Call(request, more);
            EXPECT_EQ(answer.hr, E_INVALIDARG);
            // Cleared, not yet given the defaults.
            EXPECT_EQ(answer.status, "");
            EXPECT_EQ(answer.tip, "");
            EXPECT_EQ(answer.helpContext, 0u);
            EXPECT_EQ(answer.helpFile, "");
            EXPECT_EQ(answer.image, nullptr);
            EXPECT_EQ(answer.colour, more ? 0 : -1);
            // The other export has no parameters for these two, and the answer would show the fill
            // values of Call.
            if (more) {
                EXPECT_EQ(answer.resourceName, "");
                EXPECT_EQ(answer.flags, 0u);
            }
        }
    }
}

TEST_F(MacroInformation, FileNameReference) {
    // The lookup is tried first because the exports can resolve a file name only if it works; an
    // E_NOTIMPL from it skips the test instead of failing it.
    CLSID probe = GUID_NULL;
    if (m_library.QuenzelCLSIDFromFileName(Wide(Block).c_str(), &probe) == E_NOTIMPL)
        GTEST_SKIP() << "QuenzelCLSIDFromFileName is not there yet";
    Request request;
    const std::string quoted = "\"" + Block + "\" arguments";
    // No class is passed, so the file path is all the export has to go by. The quoted form also
    // checks that the arguments after the closing mark are cut off.
    for (const std::string& reference : {Block, quoted}) {
        request.reference = reference.c_str();
        const Answer answer = More(request);
        EXPECT_EQ(answer.hr, S_OK) << reference;
        EXPECT_EQ(answer.status, "Block status text") << reference;
        EXPECT_EQ(answer.tip, "Block tooltip text") << reference;
        // The same flags as in the BlockCommand row of SourcesOfEachOutput, so the path led to
        // that command and not to BlockOther, which shares the file and the texts.
        EXPECT_EQ(answer.flags, 0x82Bu) << reference;
    }
}

TEST_F(MacroInformation, ServerRegistration) {
    // 300 characters, more than the 260 of a usual path buffer.
    const std::string tooLong(300, 'p');
    const std::string quotedServer = "\"" + Records + "\" /automation";
    struct Case {
        const char* label;
        const char* key;  // below CLSID\{...}; null: nothing registered
        std::string value;
        DWORD type;
        // The fixed results are Win32 errors folded into an HRESULT: 2 is ERROR_FILE_NOT_FOUND,
        // 0x3F1 (1009) ERROR_BADDB and 0xEA (234) ERROR_MORE_DATA.
        HRESULT hr;  // 0: what LoadLibraryA of the value leaves in GetLastError, folded
    } cases[] = {
        {"nothing registered", nullptr, "", REG_SZ, static_cast<HRESULT>(0x80070002)},
        {"value not REG_SZ", "InprocServer32", Records, REG_EXPAND_SZ,
         static_cast<HRESULT>(0x800703F1)},
        {"path too long for the buffer", "InprocServer32", tooLong, REG_SZ,
         static_cast<HRESULT>(0x800700EA)},
        {"LocalServer32 with quotes and arguments", "LocalServer32", quotedServer, REG_SZ, 0},
    };
    for (const Case& c : cases) {
        TestRegistry registry;
        if (c.key) {
            registry.RegisterProgId(Quoted.progId, Quoted.clsid);
            // A good InprocServer32 is written first. The cases for that key overwrite it; the
            // LocalServer32 case leaves it in place, so its expected failure also shows that the
            // LocalServer32 value is the one used.
            registry.SetString(HKEY_CLASSES_ROOT, ClassKey(Quoted.clsid) + "\\InprocServer32", "",
                               Records);
            registry.SetString(HKEY_CLASSES_ROOT, ClassKey(Quoted.clsid) + "\\" + c.key, "",
                               c.value, c.type);
        }
        HRESULT expected = c.hr;
        if (!expected) {
            // Clears an older error, so that the code read below can come only from this load.
            SetLastError(0);
            // The whole value, quotation marks and arguments included, is given to LoadLibraryA as
            // a file name. The load has to fail, or there would be no error to compare with.
            HMODULE loaded = LoadLibraryA(c.value.c_str());
            ASSERT_EQ(loaded, nullptr) << c.label;
            const DWORD error = GetLastError();
            // Keeps the low 16 bits and sets the Win32 facility: error 126 (0x7E) becomes
            // 0x8007007E. An error of 0 becomes S_OK.
            expected = error ? static_cast<HRESULT>((error & 0xFFFF) | 0x80070000) : S_OK;
        }
        for (bool more : {true, false}) {
            Request request;
            // The case without a key uses a class that nothing registers; the others use the class
            // just written.
            request.clsid = c.key ? Quoted.clsid : UnregisteredClsid;
            const Answer answer = Call(request, more);
            EXPECT_EQ(answer.hr, expected) << c.label;
            // Unlike a call without class and reference, a server that cannot be loaded still
            // leaves the default texts in place beside the error.
            EXPECT_EQ(answer.status, DefaultStatus) << c.label;
            EXPECT_EQ(answer.tip, DefaultTip) << c.label;
            EXPECT_EQ(answer.image, nullptr) << c.label;
            EXPECT_EQ(answer.colour, more ? 0 : -1) << c.label;
            EXPECT_EQ(answer.imageNames, "") << c.label;
        }
    }
}

TEST_F(MacroInformation, ApplicationBranch) {
    // Lives in this body and is made known through m_application, which Call uses before each
    // export call.
    Application application(m_engine);
    m_application = &application;
    const std::string branchClass = test_application::Branch() + "\\" + ClassKey(Inline.clsid);
    struct Case {
        const char* label;
        DWORD serverType;         // of the branch's InprocServer32 value naming present-bare.dll
        const char* progIdValue;  // the branch's ProgID value; null: no key
        DWORD progIdType;
        // The two servers tell the sources apart: present-bare.dll has no texts for the class and
        // gives the defaults with flags 0, present-records.dll gives "Inline status" and 0x054.
        bool fromBranch;  // else from the standard registration (present-records.dll)
    } cases[] = {
        {"branch server wins", REG_SZ, nullptr, REG_SZ, true},
        {"branch ProgID read as well", REG_SZ, "Present" TEST_BITS ".Inline", REG_SZ, true},
        {"branch server not REG_SZ", REG_EXPAND_SZ, nullptr, REG_SZ, false},
        {"branch ProgID not REG_SZ", REG_SZ, "Present" TEST_BITS ".Inline", REG_EXPAND_SZ, false},
        {"branch ProgID REG_BINARY", REG_SZ, "Present" TEST_BITS ".Inline", REG_BINARY, false},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case writes its branch keys through a registry object of
        // its own.
        TestRegistry registry;
        registry.SetString(HKEY_LOCAL_MACHINE, branchClass + "\\InprocServer32", "", Bare,
                           c.serverType);
        // Without this key the branch server is still used. A ProgID that is there with a type
        // other than REG_SZ makes the whole branch entry lose, even though its server value is
        // good.
        if (c.progIdValue)
            registry.SetString(HKEY_LOCAL_MACHINE, branchClass + "\\ProgID", "", c.progIdValue,
                               c.progIdType);
        const Answer answer = More(Inline);
        EXPECT_EQ(answer.hr, S_OK) << c.label;
        EXPECT_EQ(answer.status, c.fromBranch ? DefaultStatus : "Inline status") << c.label;
        EXPECT_EQ(answer.flags, c.fromBranch ? 0u : 0x054u) << c.label;
        // One question to the engine for the whole call.
        EXPECT_EQ(m_engine.Calls(), 1) << c.label;
    }
    m_application = nullptr;
}

TEST_F(MacroInformation, ClassKnownOnlyInTheBranch) {
    Application application(m_engine);
    m_application = &application;
    const std::string branchClass = test_application::Branch() + "\\" + ClassKey(BranchOnly.clsid);
    // Both values go below the branch in HKEY_LOCAL_MACHINE, and nothing is written for the class
    // in HKEY_CLASSES_ROOT.
    m_registry.SetString(HKEY_LOCAL_MACHINE, branchClass + "\\InprocServer32", "", Records);
    m_registry.SetString(HKEY_LOCAL_MACHINE, branchClass + "\\ProgID", "", BranchOnly.progId);

    // The branch ProgID names the command; ProgIDFromCLSID's failure stays
    // the result, as no later step sets one.
    Request request;
    // Help and image are left out so that no step after the failed ProgID lookup replaces the
    // result; the texts are filled all the same.
    request.clsid = BranchOnly.clsid;
    request.help = false;
    request.image = false;
    const Answer answer = More(request);
    EXPECT_EQ(answer.hr, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(answer.status, ResourceStatus);
    EXPECT_EQ(answer.tip, ResourceTip);
    EXPECT_EQ(answer.resourceName, "present-texts.drx");
    EXPECT_EQ(answer.flags, 0x00Bu);

    // Asking for help consults the type library, whose answer is the result.
    request.help = true;
    // The same request with help added: one more output turns REGDB_E_CLASSNOTREG into S_OK, while
    // the status text remains as it was.
    const Answer withHelp = More(request);
    EXPECT_EQ(withHelp.hr, S_OK);
    EXPECT_EQ(withHelp.helpFile, "records.hlp");
    EXPECT_EQ(withHelp.status, ResourceStatus);
    m_application = nullptr;
}

TEST_F(MacroInformation, BuffersAndWantedOutputs) {
    Request request;
    request.clsid = Resource.clsid;
    // Sizes count the terminator. 1 leaves room for nothing else and gives "", 9 gives the 8
    // characters of "Resource", and 4 gives "pre". Cut texts do not change the flags or count as a
    // failure.
    request.statusSize = 1;
    request.tipSize = 9;
    request.resourceSize = 4;
    Answer answer = More(request);
    EXPECT_EQ(answer.status, "");
    EXPECT_EQ(answer.tip, "Resource");
    EXPECT_EQ(answer.resourceName, "pre");
    EXPECT_EQ(answer.flags, 0x02Bu);

    // No buffer for the resource-file name: its bit all the same.
    request.resourceSize = 0;
    answer = More(request);
    EXPECT_EQ(answer.flags, 0x02Bu);

    // Only the colour: nothing else is looked up.
    Request colourOnly;
    // The image list must be empty at the end, which shows that the colour is found without a
    // search for a button.
    colourOnly.clsid = Resource.clsid;
    colourOnly.help = colourOnly.image = colourOnly.flags = false;
    colourOnly.statusSize = colourOnly.tipSize = colourOnly.resourceSize = 0;
    answer = More(colourOnly);
    EXPECT_EQ(answer.hr, S_OK);
    EXPECT_EQ(answer.colour, 0x00FF00);
    EXPECT_EQ(answer.imageNames, "");

    // A help context without a help file is no help wanted: left as it was.
    DWORD helpContext = 77;
    HANDLE image = nullptr;
    const CLSID clsid = GuidFromText(Inline.clsid);
    // Called directly because a Request passes the help context and the help file together or not
    // at all. The 77 is there to show whether the export writes to the context.
    EXPECT_EQ(m_library.GetRunMacroInformation(nullptr, &clsid, &helpContext, nullptr, 0, nullptr,
                                               0, nullptr, &image, nullptr),
              S_OK);
    EXPECT_EQ(helpContext, 77u);
    EXPECT_NE(image, nullptr);
}

TEST_F(MacroInformation, ResourceFileThatNoLongerAttaches) {
    // The first pass asks for the resource name, the flags and the colour alone, the second for
    // everything. The failure is the same in both; what differs is whether a later step sets the
    // result.
    for (bool everything : {false, true}) {
        // Reset for each pass, as otherwise the first attach of the second pass would be refused
        // too.
        g_textsAttached = 0;
        ImportPatch refuse(m_library.module, nullptr, "LoadLibraryExA",
                           reinterpret_cast<const void*>(&RefusingLoadLibraryExA));
        ASSERT_TRUE(refuse.Installed());
        // Must be read before the call below, since the replacement passes the first attach on
        // through this pointer.
        g_loadLibraryEx = refuse.Original<decltype(&LoadLibraryExA)>();
        Request request;
        request.clsid = Resource.clsid;
        if (!everything) {
            request.help = request.image = false;
            request.statusSize = request.tipSize = 0;
        }
        const Answer answer = More(request);
        // The resource file was attached once with success and refused afterwards. A 0 here would
        // mean that the replacement was never reached or the first load failed.
        EXPECT_EQ(g_textsAttached, 1);
        EXPECT_EQ(answer.colour, 0x00FF00);
        if (!everything) {
            // Nothing after the refused attach sets a result in the short request, so that failure
            // is what the caller sees.
            EXPECT_EQ(answer.hr, E_OUTOFMEMORY);
            EXPECT_EQ(answer.flags, 0x001u);
        } else {
            // The other sources fill in, and the type library's answer is the result.
            EXPECT_EQ(answer.hr, S_OK);
            EXPECT_EQ(answer.status, "Resource described status");
            EXPECT_EQ(answer.tip, "Resource described tip");
            EXPECT_EQ(answer.helpContext, 606u);
            EXPECT_EQ(answer.flags, 0x301u);
            EXPECT_EQ(answer.imageNames,
                      Names({"Present" TEST_BITS ".ResourceSM", "Present" TEST_BITS ".Resource"}));
        }
    }
}

TEST_F(MacroInformation, ExceptionsWhileTheServerIsLoaded) {
    struct Case {
        const char* label;
        DWORD code;
    } cases[] = {
        {"access violation", EXCEPTION_ACCESS_VIOLATION},
        {"C++ exception of another compiler", 0xE06D7363},
    };
    for (const Case& c : cases) {
        {
            // The patch lasts for the inner block only, so the call after it runs without the
            // replacement's exception.
            ImportPatch raising(m_library.module, nullptr, "LoadStringA",
                                reinterpret_cast<const void*>(&RaisingLoadStringA));
            ASSERT_TRUE(raising.Installed());
            g_loadString = raising.Original<decltype(&LoadStringA)>();
            // Armed last, once the original function is known, and disarmed below before the patch
            // goes out of scope.
            g_raise = c.code;
            for (bool more : {true, false}) {
                Request request;
                request.clsid = Inline.clsid;
                const Answer answer = Call(request, more);
                // The exception is turned into a result instead of reaching the host. Call also
                // checks here that the server was unloaded although its reading was broken off.
                EXPECT_EQ(answer.hr, E_UNEXPECTED) << c.label;
                EXPECT_EQ(answer.status, DefaultStatus) << c.label;
                EXPECT_EQ(answer.image, nullptr) << c.label;
            }
            g_raise = 0;
        }
        // The host goes on.
        EXPECT_EQ(More(Inline).status, "Inline status") << c.label;
    }
}

// A text of the server or of its resource file is read into a work buffer
// of 1,024 bytes with one to spare: one of 1,023 characters comes back as its
// first 1,022, whatever room the caller gives.
TEST_F(MacroInformation, TextsOf1023CharactersLoseTheirLast) {
    // One command has its long texts in the server, the other in the resource file; both ways of
    // reading have the same limit.
    for (const Command* command : {&LongServer, &LongResource}) {
        for (bool more : {true, false}) {
            const std::string label = std::string(command->progId) + (more ? " (more)" : "");
            Request request;
            request.clsid = command->clsid;
            // As large as the buffers in Call, so the caller's room cannot be what shortens the
            // texts to 1,022 characters.
            request.statusSize = request.tipSize = 2048;
            const Answer answer = Call(request, more);
            EXPECT_EQ(answer.status, std::string(1022, 's')) << label;
            EXPECT_EQ(answer.tip, std::string(1022, 't')) << label;
        }
    }
}

// A button bitmap cut short faults in the engine's image function, in the
// server's own images and in the resource file's alike: the call ends with
// E_UNEXPECTED, keeps what the steps before it filled, and the host goes on.
TEST_F(MacroInformation, BitmapCutShortEndsTheCallWithWhatWasFilled) {
    struct Case {
        const Command* command;
        const char* status;
        const char* tip;
        DWORD flags;
        LONG colour;
        const char* resourceName;
        const char* styledImage;  // the one name the image function was asked for
    } cases[] = {
        {&DamagedServer, "Damaged status", "Damaged tip", 0x014, 0x0000FF, "",
         "Present" TEST_BITS ".DamagedServerSM"},
        {&DamagedResource, "Damaged resource status", "Damaged resource tooltip", 0x00B, 0xFF0000,
         "present-damaged.drx", "Present" TEST_BITS ".DamagedResourceSM"},
    };
    for (const Case& c : cases) {
        for (bool more : {true, false}) {
            const std::string label = std::string(c.command->progId) + (more ? " (more)" : "");
            Request request;
            request.clsid = c.command->clsid;
            // Help is left out, so the texts and colour checked below do not depend on the type
            // library.
            request.help = false;
            const Answer answer = Call(request, more);
            EXPECT_EQ(answer.hr, E_UNEXPECTED) << label;
            EXPECT_EQ(answer.status, c.status) << label;
            EXPECT_EQ(answer.tip, c.tip) << label;
            EXPECT_EQ(answer.colour, c.colour) << label;
            EXPECT_EQ(answer.image, nullptr) << label;
            // A single styled name: the fault ends the search, and the plain name that would
            // follow a mere miss is not asked for.
            EXPECT_EQ(answer.imageNames, Names({c.styledImage})) << label;
            if (more) {
                EXPECT_EQ(answer.flags, c.flags) << label;
                EXPECT_EQ(answer.resourceName, c.resourceName) << label;
            }
        }
    }
    // A whole new call after all the faults shows that the library still works in this process.
    EXPECT_EQ(More(Inline).status, "Inline status");
}

// No C++ exception may cross into a host built by another compiler.
TEST_F(MacroInformation, OutOfMemoryIsAResult) {
    const CLSID clsid = GuidFromText(Resource.clsid);
    // The reference text is passed in both rounds. In the second the class pointer is null, so the
    // class has to be found from the text, which brings the allocations of that step under test.
    for (bool byReference : {false, true}) {
        // Each pass refuses from one allocation further on, until a pass completes with none
        // refused. 400 is just a bound on the loop.
        for (int failFrom = 1; failFrom <= 400; ++failFrom) {
            HANDLE image = nullptr;
            char status[64];
            char tip[64];
            char resourceName[64];
            char helpFile[260];
            DWORD helpContext = 0;
            DWORD flags = 0;
            LONG colour = 0;
            HRESULT hr = E_NOTIMPL;
            int refused = 0;
            {
                // The three objects go in reverse order: the allocation fault ends first, then the
                // balance, then the window driver.
                DialogDriver noWindows(QuenzelWindows(), {});
                Balance balance(m_library.module);
                AllocationFault fault(m_library.module, failFrom);
                hr = m_library.GetMoreMacroInformation(
                    "\"Present" TEST_BITS ".Resource\" arguments", byReference ? nullptr : &clsid,
                    &helpContext, helpFile, sizeof status, status, sizeof tip, tip,
                    sizeof resourceName, resourceName, &flags, &image, &colour);
                // Copied out because the fault object ends with the block, while the count decides
                // below which results are allowed.
                refused = fault.Refused();
                EXPECT_TRUE(balance.BalancedBesidesForeignBstrs())
                    << failFrom << ": " << balance.Report();
                noWindows.Finish();
                EXPECT_EQ(noWindows.Failures(), std::vector<std::string>{});
            }
            EXPECT_EQ(GetModuleHandleA(Records.c_str()), nullptr) << failFrom;
            // Nothing refused means that failFrom lies past the last allocation of the call. This
            // pass must succeed in full, and then the loop is done.
            if (refused == 0) {
                EXPECT_EQ(hr, S_OK) << failFrom;
                EXPECT_EQ(flags, 0x02Bu) << failFrom;
                // If already the first pass refused nothing, the fault did not reach the library
                // and the test would have proved nothing.
                EXPECT_GT(failFrom, 1) << "no allocation was refused";
                break;
            }
            // A refused allocation is a result, never an answer of defaults
            // in place of the command's own.
            EXPECT_TRUE(hr == E_OUTOFMEMORY || (hr == S_OK && flags == 0x02Bu))
                << failFrom << ": " << std::hex << hr << " flags " << flags;
        }
    }
}

namespace {

// Read in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, which the caller has to check for.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A copy of present-bare.dll (no code, no string table) with bytes as its
// embedded type library.
bool ServerWithTypeLibrary(const std::string& path, const std::string& bytes) {
    // Works on a copy, so the fixture that the other tests use is not changed.
    if (!CopyInto(Bare, path))
        return false;
    // FALSE keeps the resources that the copy already has.
    HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
    if (!update)
        return false;
    // A type "TYPELIB" with ID 1 is where LoadTypeLib looks in a DLL when its path names no other
    // resource.
    const BOOL put = UpdateResourceA(
        update, "TYPELIB", MAKEINTRESOURCEA(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
        const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    // Called even when the update failed, because it also releases the handle: !put then discards
    // the changes. The final test of put keeps such a discard from counting as success.
    return EndUpdateResourceA(update, !put) && put;
}

// Any failure to open reads as false, not only a missing key. The handle is closed by the
// RegistryKey object.
bool KeyExists(HKEY root, const std::string& path) {
    RegistryKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

}  // namespace

// Wine's reader breaks into the debugger on such a library, where Windows
// fails the load; either way it is a library that cannot be loaded.
TEST_F(MacroInformation, DamagedTypeLibraryIsOneThatCannotBeLoaded) {
    const std::string library =
        ReadWhole(ProgramFolder() + "fixtures\\macros\\my.tools\\macro.tlb");
    // Guards against a missing or tiny file. Above 200 bytes a third is at least 67, so the cut
    // pieces are all longer than the 64 bytes of the first case.
    ASSERT_GT(library.size(), 200u);
    std::string noise(600, '\0');
    // A fixed start value gives the same noise in each run, so a failure can be repeated.
    unsigned seed = 20261222;
    for (char& value : noise) {
        // The unsigned product wraps around at 32 bits, which is defined behaviour and part of the
        // generator. The byte is taken from bit 16 upwards because the lowest bits of such a
        // sequence repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        value = static_cast<char>(seed >> 16);
    }
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"header only", library.substr(0, 64)},
        {"cut at a third", library.substr(0, library.size() / 3)},
        {"cut at half", library.substr(0, library.size() / 2)},
        {"last byte missing", library.substr(0, library.size() - 1)},
        {"random bytes", noise},
        {"random bytes after the signature", "MSFT" + noise},
    };
    // Kept out of Registered because its server does not exist until the loop below has built it,
    // a different file for each case.
    const Command damaged{"Present" TEST_BITS ".Damaged",
                          "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "00000000A1}", nullptr};
    TempFolder folder;
    int index = 0;
    for (const auto& c : cases) {
        // A new file name each time, damaged1.dll, damaged2.dll and so on, so that no case can
        // meet the module or type library of an earlier one.
        const std::string server = folder / ("damaged" + std::to_string(++index) + ".dll");
        ASSERT_TRUE(ServerWithTypeLibrary(server, c.bytes)) << c.label;
        TestRegistry registry;
        Register(registry, damaged, server);
        for (bool more : {true, false}) {
            Request request;
            request.clsid = damaged.clsid;
            const Answer answer = Call(request, more);
            // A type library that cannot be loaded is no error for the caller: the call succeeds
            // with the default texts and an empty help file.
            EXPECT_EQ(answer.hr, S_OK) << c.label;
            EXPECT_EQ(answer.status, DefaultStatus) << c.label;
            EXPECT_EQ(answer.tip, DefaultTip) << c.label;
            EXPECT_EQ(answer.helpFile, "") << c.label;
            // Needed here because Call checks only the fixture servers for a load left behind.
            EXPECT_EQ(GetModuleHandleA(server.c_str()), nullptr) << c.label;
        }
    }
}

// LoadTypeLib registers a library named without a full path; the library
// never writes the registry.
TEST_F(MacroInformation, TypeLibraryOfABareServerNameIsNotRegistered) {
    const std::string libraryKey = "TypeLib\\{5E7A0C00-1000-4B7E-9C31-" TEST_BITS "0000000001}";
    // The key has to be gone before the call, or the check at the end would fail for a leftover.
    // The result is ignored, since normally there is nothing to delete.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, libraryKey.c_str());  // left by an older build
    // The module loader finds the bare name through the DLL folder (without
    // a control.dll there, buttons are small and monochrome, as with the
    // "none" double), the type-library loader in the current folder.
    TempFolder folder;
    ASSERT_TRUE(CopyInto(Records, folder / "bare-records.dll"));
    // Replaces the "none" folder that SetUp picked, as there is one such directory for the
    // process; TearDown clears it.
    ASSERT_TRUE(SetDllDirectoryA(folder.Path().c_str()));
    char previous[MAX_PATH] = {};
    // Kept so that the current folder, which also belongs to the whole process, can be put back.
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    TestRegistry registry;
    // Inline keeps its ProgID and class; only its server becomes a name without a folder.
    Register(registry, Inline, "bare-records.dll");
    Request request;
    request.clsid = Inline.clsid;
    const Answer answer = More(request);
    // Put back before the checks, and before the temporary folder is cleaned up, because Windows
    // does not remove a folder that is some process's current one.
    SetCurrentDirectoryA(previous);
    // Looks for the bare name, as the paths that Call checks are those of the fixtures and not of
    // this copy.
    EXPECT_EQ(GetModuleHandleA("bare-records.dll"), nullptr);
    EXPECT_EQ(answer.hr, S_OK);
    // Proves that the type library was loaded at all; without that, the missing registry key below
    // would mean nothing.
    EXPECT_EQ(answer.helpFile, "records.hlp") << "the type library was not read";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, libraryKey));
}

// Such a reference names no class, and no window opens for it.
TEST_F(MacroInformation, BlankReferencesNameNoClass) {
    // Blanks, a lone quotation mark, quoted blanks, a mark between blanks, two empty quoted parts
    // and a tab. None leaves a name once marks and white space are taken away.
    for (const char* reference : {"   ", "\"", "\"   \"", " \" ", "\"\" \"\"", "\t"}) {
        for (bool more : {true, false}) {
            Request request;
            request.reference = reference;
            const Answer answer = Call(request, more);
            // S_OK, not E_INVALIDARG: the reference is there, it just names nothing. Call checks
            // for each one that no window came up.
            EXPECT_EQ(answer.hr, S_OK) << "[" << reference << "]";
            EXPECT_EQ(answer.status, DefaultStatus) << "[" << reference << "]";
            EXPECT_EQ(answer.tip, DefaultTip) << "[" << reference << "]";
            EXPECT_EQ(answer.image, nullptr) << "[" << reference << "]";
        }
    }
}

// A name that cannot be a file is never handed to the type-library loader:
// under Wine it overflows its stack on such a name, and the host spins.
TEST_F(MacroInformation, NamesTooLongForAFileGiveTheDefaults) {
    // The lengths lie around the limit of 260 characters with the terminator, which 259 just
    // meets, and then well beyond it.
    for (size_t length : {259u, 260u, 261u, 300u, 1000u}) {
        std::string path = "C:\\missing\\";
        // The folder has 11 characters and the extension 4, so a length of 259 takes 244 letters
        // 'm'. The assertion below confirms the sum.
        path += std::string(length - path.size() - 4, 'm') + ".dll";
        ASSERT_EQ(path.size(), length);
        Request request;
        request.reference = path.c_str();
        const Answer answer = More(request);
        // The file does not exist at any of these lengths, so the path just within the limit must
        // end in the same defaults as those beyond it.
        EXPECT_EQ(answer.hr, S_OK) << length;
        EXPECT_EQ(answer.status, DefaultStatus) << length;
    }
}
