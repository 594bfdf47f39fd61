// The inspection of macro servers: the pooled lists, the type-library walk
// over real fixtures, the single self-registration, the traces and the
// release of everything on every way out.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Inspection.h"
#include "Faults.h"
#include "GUserText.h"
#include "ImportPatch.h"
#include "ProbeObject.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "quenzel.h"

#include <fstream>
#include <string>
#include <vector>

using namespace quenzel;

namespace {

std::vector<std::string> g_traces;
// GoogleTest writes its failures to the debugger too: only the reports of
// the library's sources count (the engine's and the control library's lines
// of each lookup are another matter).
void WINAPI RecordTrace(LPCSTR text) {
    if (text && (strncmp(text, "quenzel: controls\\", 18) == 0 ||
                 strncmp(text, "quenzel: services\\", 18) == 0))
        g_traces.emplace_back(text);
}

// The parts are joined without a separator, so ProgramFolder() has to end in one.
std::string Fixture(const std::string& name) {
    return ProgramFolder() + "fixtures\\macros\\" + name;
}

std::string Clsid(int n) {
    char text[64];
    snprintf(text, sizeof text, "{5A17C0DE-3000-4000-8000-" TEST_BITS "%010X}", n);
    return text;
}

// One row across the three parallel lists, copied into plain strings so that it outlives the
// catalog it was read from.
struct Entry {
    std::string progId;
    DWORD flags;
    std::string clsid;
    bool operator==(const Entry& o) const {
        return progId == o.progId && flags == o.flags && clsid == o.clsid;
    }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry.
// Without it a failed comparison would not show the fields in readable form.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "(" << e.progId << ", 0x" << std::hex << e.flags << ", " << e.clsid << ")";
}

// The starting values are ones that no test expects. An inspection that leaves pending unset, or a
// call that ends in an exception before hr is assigned, therefore cannot pass for a result.
struct Outcome {
    HRESULT hr = E_UNEXPECTED;
    int pending = -1;
    std::vector<Entry> entries;  // from the head
};

// The nodes of one list, walked on its own.
template <class List>
size_t Nodes(const List& list) {
    size_t count = 0;
    for (auto* node = list.Head(); node; node = node->next)
        ++count;
    return count;
}

// Reads the three lists from the head; they must stay parallel.
std::vector<Entry> ReadCatalog(const CommandCatalog& catalog) {
    std::vector<Entry> entries;
    catalog.ForEachEntry([&](const CatalogProgId& progId, DWORD flags, const GUID& clsid) {
        entries.push_back({progId.text, flags, BracedGuid(clsid)});
        return true;
    });
    EXPECT_TRUE(Nodes(catalog.progIds) == entries.size() &&
                Nodes(catalog.flags) == entries.size() && Nodes(catalog.classIds) == entries.size())
        << "the lists differ in length";
    EXPECT_EQ(catalog.progIds.Count(), catalog.flags.Count());
    EXPECT_EQ(catalog.progIds.Count(), catalog.classIds.Count());
    return entries;
}

Outcome Inspect(const std::string& file, DWORD kindMask, int allowRegister = 0,
                SourceReport* report = nullptr) {
    Outcome outcome;
    InspectionAnswer answer;
    const Registration registration =
        allowRegister ? Registration::Allowed : Registration::NotAllowed;
    outcome.hr = InspectMacroServer({Wide(file).c_str(), registration, kindMask, report}, answer);
    outcome.pending = answer.pending;
    outcome.entries = ReadCatalog(answer.catalog);
    return outcome;
}

class Inspection : public testing::Test {
protected:
    void SetUp() override {
        g_traces.clear();
        SetEnvironmentVariableA("QUENZEL_TRACE", "1");
    }
    // The variable belongs to the process, so it would otherwise stay set for the tests that
    // follow.
    void TearDown() override { SetEnvironmentVariableA("QUENZEL_TRACE", nullptr); }

    // Registers the ProgID of fixture class n the standard way.
    void Register(const std::string& progId, int n) { m_registry.RegisterProgId(progId, Clsid(n)); }
    void RegisterAll() {
        static const struct {
            const char* progId;
            int n;
        } classes[] = {
            {"QuenzelTest" TEST_BITS ".DialogRibbon", 0x01},
            {"QuenzelTest" TEST_BITS ".Sizes", 0x02},
            {"QuenzelTest" TEST_BITS ".EveryFlag", 0x03},
            {"QuenzelTest" TEST_BITS ".RibbonOnly", 0x04},
            {"QuenzelTest" TEST_BITS ".HiddenCommand", 0x05},
            {"QuenzelTest" TEST_BITS ".HiddenControl", 0x06},
            {"QuenzelTest" TEST_BITS ".FixedControl", 0x07},
            {"QuenzelTest" TEST_BITS ".FixedCommand", 0x08},
            {"QuenzelTest" TEST_BITS ".PlainCommand", 0x09},
            {"QuenzelTest" TEST_BITS ".StartUp", 0x0A},
            {"QuenzelTest" TEST_BITS ".AddIn", 0x0B},
            {"QuenzelTest" TEST_BITS ".AddInCommand", 0x0C},
            {"QuenzelTest" TEST_BITS ".AlmostStartUp", 0x0D},
            {"QuenzelTest" TEST_BITS ".StartUpControl", 0x0E},
            {"QuenzelTest" TEST_BITS ".CommandA", 0x10},
            {"QuenzelTest" TEST_BITS ".CommandB", 0x11},
            {"QuenzelTest" TEST_BITS ".CommandC", 0x12},
            {"QuenzelTest" TEST_BITS ".Restricted", 0x28},
            {"QuenzelTest" TEST_BITS ".HiddenLib", 0x29},
            {"QuenzelTest" TEST_BITS ".Beside", 0x40},
        };
        for (const auto& c : classes)
            Register(c.progId, c.n);
    }
    std::vector<std::string> Traces() const { return g_traces; }
    static std::string Trace(int line, HRESULT hr) {
        char text[96];
        snprintf(text, sizeof text, "quenzel: controls\\quenzel\\TYPELIB(%d): 0x%08lX\n", line,
                 static_cast<unsigned long>(hr));
        return text;
    }

    // Two tests below destroy this object and construct it again in place to drop the
    // registrations made in SetUp.
    TestRegistry m_registry;
    // The patch is declared after the registry, so it is removed before the registry object is
    // destroyed.
    ImportPatch m_trace{GetModuleHandleA(nullptr), nullptr, "OutputDebugStringA",
                        reinterpret_cast<const void*>(&RecordTrace)};
};

Entry E(const char* progId, DWORD flags, int n) { return {progId, flags, Clsid(n)}; }

}  // namespace

// Fills a list past one block, checks addresses and links, empties it and uses it again. Node
// addresses matter here because the list takes its memory in blocks and hands the nodes out from
// them one by one.
TEST(PooledListTest, NodesComeFromBlocksInOrderAndGoAllAtOnce) {
    Balance balance(GetModuleHandleA(nullptr));
    {
        // The limit of 1000 lies far above the two allocations expected, so nothing is refused and
        // the object serves as a counter only.
        AllocationFault counter(GetModuleHandleA(nullptr), 1000);
        PooledList<DWORD> list(10);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Head(), nullptr);
        std::vector<PooledList<DWORD>::Node*> nodes;
        // With blocks of ten, nodes 0 to 9 fill the first block and nodes 10 and 11 start the
        // second. The address check below therefore stops at node 9: the two blocks need not lie
        // next to each other.
        for (DWORD i = 0; i < 12; ++i)
            nodes.push_back(list.AddHead(i));
        EXPECT_EQ(counter.Calls(), 2);  // two blocks of ten
        // The first node of a block is handed out first, right after the
        // block's link word; the nodes of one block follow each other.
        for (int i = 1; i < 10; ++i)
            EXPECT_EQ(nodes[i], nodes[i - 1] + 1);
        EXPECT_EQ(list.Count(), 12);
        EXPECT_EQ(list.Head(), nodes[11]);
        EXPECT_EQ(list.Tail(), nodes[0]);
        EXPECT_EQ(list.Head()->previous, nullptr);
        EXPECT_EQ(list.Tail()->next, nullptr);
        // Every node was added at the head, so the values run down from 11 at the head to 0 at the
        // tail. The last decrement wraps the unsigned value, but the loop has ended by then.
        DWORD expected = 11;
        for (auto* node = list.Head(); node; node = node->next, --expected) {
            EXPECT_EQ(node->value, expected);
            if (node->next) {
                EXPECT_EQ(node->next->previous, node);
            }
        }
        // The blocks go back here, so the pointers kept in nodes dangle from this point on and
        // must not be followed.
        list.RemoveAll();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.Tail(), nullptr);
        // Checked while the list still exists: the blocks must have been freed by RemoveAll and
        // not merely later by the destructor.
        EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
        list.AddHead(7);  // a fresh block after RemoveAll
        EXPECT_EQ(list.Head()->value, 7u);
    }
    // The block taken by the last AddHead is left to the destructor, which this second check
    // covers.
    EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
}

namespace {
// Addresses of freed blocks, in the order of release. They are only compared, not followed.
std::vector<const void*> g_freed;
// RecordFree reaches the real HeapFree through this pointer, so it has to be set before the first
// free arrives at the recorder.
ImportPatch* g_freePatch = nullptr;
BOOL WINAPI RecordFree(HANDLE heap, DWORD flags, LPVOID block) {
    g_freed.push_back(block);
    // The block is really freed through the saved function; a recorder that only took notes would
    // leak it.
    return g_freePatch->Original<decltype(&HeapFree)>()(heap, flags, block);
}
}  // namespace

TEST(PooledListTest, RecordReleasesClassesThenFlagsThenProgIds) {
    g_freed.clear();
    std::vector<const void*> blocks;
    ImportPatch patch(GetModuleHandleA(nullptr), nullptr, "HeapFree",
                      reinterpret_cast<const void*>(&RecordFree));
    ASSERT_TRUE(patch.Installed());
    g_freePatch = &patch;
    // Room for the three blocks in advance, so that the recorder does not have to grow this vector
    // in the middle of a free.
    g_freed.reserve(16);
    {
        // The inner scope ends the catalog's life while the patch is still in place. The block
        // addresses have to be taken before that, while the heads can still be read.
        CommandCatalog catalog;
        catalog.progIds.AddHead(CatalogProgId{"A"});
        catalog.flags.AddHead(1);
        catalog.classIds.AddHead(GUID_NULL);
        // Each list's only block begins with its link word, just before the node.
        for (const void* node : {static_cast<const void*>(catalog.classIds.Head()),
                                 static_cast<const void*>(catalog.flags.Head()),
                                 static_cast<const void*>(catalog.progIds.Head())})
            blocks.push_back(static_cast<const char*>(node) - sizeof(JPlex));
    }
    // Comparing the whole vectors checks the order and also that exactly three blocks were freed.
    EXPECT_EQ(g_freed, blocks);
}

TEST_F(Inspection, TypeLibraryShapes) {
    RegisterAll();
    const struct {
        const char* name;
        const char* file;
        DWORD mask;
        std::vector<Entry> entries;
    } cases[] = {
        // Dialog hides RibbonBar in the walk.
        {"dialog and ribbon",
         "dialog-ribbon.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".DialogRibbon", 0x002, 0x01)}},
        {"CommandInitialize and sizes",
         "sizes.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".Sizes", 0x300, 0x02)}},
        {"every flag",
         "every-flag.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".RibbonOnly", 0x004, 0x04),
          E("QuenzelTest" TEST_BITS ".EveryFlag", 0x7FA, 0x03)}},
        // Hidden creatable: never; controls: even hidden or not creatable.
        {"visibility",
         "visibility.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".PlainCommand", 0x040, 0x09),
          E("QuenzelTest" TEST_BITS ".FixedControl", 0x041, 0x07),
          E("QuenzelTest" TEST_BITS ".HiddenControl", 0x041, 0x06)}},
        {"visibility, start-up only", "visibility.dll", 1, {}},
        // Flags are computed because 0x4 is asked for; the add-in is not.
        {"start-up and commands",
         "kinds.dll",
         5,
         {E("QuenzelTest" TEST_BITS ".StartUpControl", 0x013, 0x0E),
          E("QuenzelTest" TEST_BITS ".AddInCommand", 0x008, 0x0C),
          E("QuenzelTest" TEST_BITS ".StartUp", 0x012, 0x0A)}},
        {"start-up only: no flags, not even control",
         "kinds.dll",
         1,
         {E("QuenzelTest" TEST_BITS ".StartUpControl", 0, 0x0E),
          E("QuenzelTest" TEST_BITS ".StartUp", 0, 0x0A)}},
        {"add-ins",
         "kinds.dll",
         2,
         {E("QuenzelTest" TEST_BITS ".AddInCommand", 0, 0x0C),
          E("QuenzelTest" TEST_BITS ".AddIn", 0, 0x0B)}},
        {"add-in and command listed once",
         "kinds.dll",
         6,
         {E("QuenzelTest" TEST_BITS ".AddInCommand", 0x008, 0x0C),
          E("QuenzelTest" TEST_BITS ".AddIn", 0, 0x0B)}},
        {"mask 0 accepts nothing", "kinds.dll", 0, {}},
        {"reverse order",
         "three.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".CommandC", 0x400, 0x12),
          E("QuenzelTest" TEST_BITS ".CommandB", 0x008, 0x11),
          E("QuenzelTest" TEST_BITS ".CommandA", 0x002, 0x10)}},
        {"executable with embedded library",
         "three-program.exe",
         4,
         {E("QuenzelTest" TEST_BITS ".CommandC", 0x400, 0x12),
          E("QuenzelTest" TEST_BITS ".CommandB", 0x008, 0x11),
          E("QuenzelTest" TEST_BITS ".CommandA", 0x002, 0x10)}},
        {"restricted library", "lib-restricted.dll", 7, {}},
        {"hidden library", "lib-hidden.dll", 7, {}},
        // Only the file name's extension is replaced: my.tools\macro.tlb.
        {"library beside, dotted folder",
         "my.tools\\macro.dll",
         4,
         {E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}},
        {"library beside an executable",
         "beside-program.exe",
         4,
         {E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}},
        {"no such file", "missing.dll", 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Balance balance(GetModuleHandleA(nullptr));
        const Outcome outcome = Inspect(Fixture(c.file), c.mask);
        EXPECT_EQ(outcome.hr, S_OK);
        EXPECT_EQ(outcome.pending, 0);
        EXPECT_EQ(outcome.entries, c.entries);
        EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
    }
    EXPECT_TRUE(Traces().empty());
}

// A coclass that lists the interface with the command members second, as its
// [default]. The library asks the class's own type information for each
// member, so it answers what the system's look-up on a coclass answers, and
// both are recorded. Wine 8 searches the first interface listed only; what
// Windows does is recorded, not assumed.
TEST_F(Inspection, ConventionInterfaceListedSecondIsWhatTheSystemFinds) {
    Register("QuenzelTest" TEST_BITS ".SecondDefault", 0x60);
    const std::string file = Fixture("second-default.dll");
    handles::ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadTypeLibEx(Wide(file).c_str(), REGKIND_NONE, library.put()), S_OK);
    handles::ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(GuidFromText(Clsid(0x60)), coclass.put()), S_OK);
    auto finds = [&coclass](const wchar_t* member) {
        std::wstring name = member;
        LPOLESTR names[] = {&name[0]};
        DISPID id = DISPID_UNKNOWN;
        return SUCCEEDED(coclass->GetIDsOfNames(names, 1, &id));
    };
    const bool first = finds(L"Refresh");
    const bool second = finds(L"Command_Initialize");
    EXPECT_EQ(finds(L"Dialog"), second) << "both members of the second interface alike";
    RecordProperty("FirstInterfaceMemberFound", first ? "yes" : "no");
    RecordProperty("DefaultInterfaceListedSecondMemberFound", second ? "yes" : "no");

    const Outcome outcome = Inspect(file, 4);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.entries,
              second ? std::vector<Entry>{E("QuenzelTest" TEST_BITS ".SecondDefault", 0x002, 0x60)}
                     : std::vector<Entry>{});
    EXPECT_TRUE(Traces().empty());

    using VersionFunction = const char*(__cdecl*)();
    const auto wineVersion = reinterpret_cast<VersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    if (wineVersion && strncmp(wineVersion(), "8.", 2) == 0) {
        EXPECT_TRUE(first) << "Wine 8 finds the members of the first interface listed";
        EXPECT_FALSE(second) << "Wine 8 no longer stops at the first interface listed";
    }
}

TEST_F(Inspection, ProgIdOf39IsListedAndOf40Skipped) {
    const std::string p39 = "QuenzelTest" TEST_BITS ".ThirtyNine.Characters.Lon";
    const std::string p40 = "QuenzelTest" TEST_BITS ".Forty.Characters.Long.ABCD";
    ASSERT_EQ(p39.size(), 39u);
    ASSERT_EQ(p40.size(), 40u);
    Register(p39, 0x30);
    Register(p40, 0x31);
    const Outcome outcome = Inspect(Fixture("two-unregistered.dll"), 4);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.entries, (std::vector<Entry>{{p39, 0x002, Clsid(0x30)}}));
    EXPECT_TRUE(Traces().empty());
}

// The same file ends in REGDB_E_CLASSNOTREG once registration is allowed. Without permission
// nothing is attempted, and an unknown class is listed with its identifier and an empty ProgID.
TEST_F(Inspection, UnregisteredClassesWithoutPermissionAreListedWithoutProgId) {
    const Outcome outcome = Inspect(Fixture("two-unregistered.dll"), 4, 0);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{{"", 0x002, Clsid(0x31)}, {"", 0x002, Clsid(0x30)}}));
}

class SelfRegistration : public Inspection {
protected:
    void SetUp() override {
        Inspection::SetUp();
        // Created here, so the keys the servers write go with the test.
        m_registry.CreateKey(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".MacroReg");
        m_registry.CreateKey(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".First");
        m_registry.CreateKey(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".Only");
        m_registry.CreateKey(HKEY_CLASSES_ROOT, "CLSID\\" + Clsid(0x30));
        m_registry.CreateKey(HKEY_CLASSES_ROOT, "CLSID\\" + Clsid(0x32));
    }
    static DWORD Registrations() {
        DWORD count = 0, size = sizeof count;
        RegGetValueA(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".MacroReg", "Count",
                     RRF_RT_REG_DWORD, nullptr, &count, &size);
        return count;
    }
};

TEST_F(SelfRegistration, OneAttemptRegistersTheClass) {
    const Outcome outcome = Inspect(Fixture("one-unregistered-selfreg.dll"), 4, 1);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.pending, 0);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{{"QuenzelTest" TEST_BITS ".Only", 0x020, Clsid(0x32)}}));
    EXPECT_EQ(Registrations(), 1u);
}

TEST_F(SelfRegistration, SecondUnregisteredClassEndsTheWalk) {
    const Outcome outcome = Inspect(Fixture("two-unregistered-selfreg.dll"), 4, 1);
    EXPECT_EQ(outcome.hr, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{{"QuenzelTest" TEST_BITS ".First", 0x002, Clsid(0x30)}}));
    EXPECT_EQ(Registrations(), 1u);
    EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(521, REGDB_E_CLASSNOTREG)}));
}

// The lookup, and with it the registration, comes before the mask is applied. An inspection that
// asks for nothing can therefore still change the registry when registration is allowed.
TEST_F(SelfRegistration, MaskZeroStillLooksUpAndRegisters) {
    const Outcome outcome = Inspect(Fixture("one-unregistered-selfreg.dll"), 0, 1);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_EQ(Registrations(), 1u);
}

// With permission given, a server that has no way to register itself is a failure already at its
// first class, so even that class is not listed. The trace names the same place as for a second
// unregistered class.
TEST_F(SelfRegistration, ServerWithoutRegistrationEntry) {
    const Outcome outcome = Inspect(Fixture("two-unregistered.dll"), 4, 1);
    EXPECT_EQ(outcome.hr, REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(521, REGDB_E_CLASSNOTREG)}));
}

TEST_F(SelfRegistration, FailedRegistrationIsReportedAtItsLine) {
    // A server without a library of its own whose registration entry fails;
    // its classes are in the library beside it.
    m_registry.CreateKey(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".SelfReg");
    TempFolder folder;
    ASSERT_TRUE(
        CopyInto(ProgramFolder() + "fixtures\\selfreg\\selfreg-fails.dll", folder / "x.dll"));
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), folder / "x.tlb"));
    const Outcome outcome = Inspect(folder / "x.dll", 4, 1);
    EXPECT_EQ(outcome.hr, static_cast<HRESULT>(0x80040201));
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(496, 0x80040201)}));
}

// Unreadable content is treated like a file without classes: the result is S_OK and the catalog is
// empty. Each row writes its files, inspects them for all three kinds and checks that nothing
// stays allocated.
TEST_F(Inspection, BrokenFilesGiveAnEmptyCatalog) {
    TempFolder folder;
    std::ifstream in(Fixture("my.tools\\macro.tlb"), std::ios::binary);
    // Reads the whole file; the empty braces stand for the end-of-stream iterator.
    const std::string library((std::istreambuf_iterator<char>(in)), {});
    // A missing fixture would read as an empty string, and the truncated rows would then pass
    // without testing truncation. Above 200 bytes, the 64-byte head and the cuts to a half and a
    // third are real, shortened pieces of a library.
    ASSERT_GT(library.size(), 200u);
    const struct {
        const char* name;
        std::string file;
        std::string content;
        // Left empty when the row has no second file; the loop then writes none.
        std::string besideName;
        std::string beside;
    } cases[] = {
        {"not a PE file", "junk.dll", "this is not a program", "", ""},
        {"truncated library", "cut.tlb", library.substr(0, library.size() / 2), "", ""},
        {"header only", "head.tlb", library.substr(0, 64), "", ""},
        {"truncated library beside", "server.dll", "MZ", "server.tlb",
         library.substr(0, library.size() / 3)},
        {"no extension", "noext", "MZ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before the inspection opens the file.
        std::ofstream(folder / c.file, std::ios::binary) << c.content;
        if (!c.besideName.empty())
            std::ofstream(folder / c.besideName, std::ios::binary) << c.beside;
        Balance balance(GetModuleHandleA(nullptr));
        const Outcome outcome = Inspect(folder / c.file, 7);
        EXPECT_EQ(outcome.hr, S_OK);
        EXPECT_TRUE(outcome.entries.empty());
        EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
    }
}

// The only dot near the end of the path my.tools\macro belongs to the folder. Cutting at the last
// dot of the whole path would turn it into my.tlb in the folder above, so the search for an
// extension has to stay within the file name.
TEST_F(Inspection, NoExtensionTriesNoCompanionFromAFolderName) {
    TempFolder folder;
    CreateDirectoryA((folder / "my.tools").c_str(), nullptr);
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.dll"), folder / "my.tools\\macro"));
    // Were the folder's dot taken, this would be the companion.
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), folder / "my.tlb"));
    RegisterAll();
    const Outcome outcome = Inspect(folder / "my.tools\\macro", 4);
    EXPECT_EQ(outcome.hr, S_OK);
    // Had my.tlb been taken, the class from that library would be listed here.
    EXPECT_TRUE(outcome.entries.empty());
}

TEST_F(Inspection, OutOfMemoryWhileAddingKeepsEarlierEntries) {
    RegisterAll();
    const std::vector<Entry> all = Inspect(Fixture("three.dll"), 4).entries;
    ASSERT_EQ(all.size(), 3u);
    bool sawPartial = false;
    for (int failFrom = 1; failFrom < 400; ++failFrom) {
        g_traces.clear();
        Outcome outcome;
        bool escaped = false;
        Balance balance(GetModuleHandleA(nullptr));
        {
            InspectionAnswer answer;
            const CommandCatalog& catalog = answer.catalog;
            {
                AllocationFault fault(GetModuleHandleA(nullptr), failFrom);
                try {
                    outcome.hr = InspectMacroServer(
                        {Wide(Fixture("three.dll")).c_str(), Registration::NotAllowed, 4}, answer);
                } catch (const GMemoryException&) {
                    escaped = true;  // outside the entry step: the caller's to catch
                }
                outcome.pending = answer.pending;
                if (!fault.Refused()) {
                    EXPECT_EQ(outcome.hr, S_OK);
                    break;
                }
            }
            outcome.entries = ReadCatalog(catalog);
        }
        EXPECT_TRUE(balance.Balanced(true)) << "fail from " << failFrom << ": " << balance.Report();
        if (escaped)
            continue;
        SCOPED_TRACE(failFrom);
        ASSERT_EQ(outcome.hr, E_OUTOFMEMORY);
        EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(834, E_OUTOFMEMORY)}));
        // What was added before stays: the tail of the full catalog.
        ASSERT_LT(outcome.entries.size(), all.size());
        EXPECT_TRUE(std::equal(outcome.entries.begin(), outcome.entries.end(),
                               all.end() - outcome.entries.size()));
        sawPartial = sawPartial || !outcome.entries.empty();
    }
    EXPECT_TRUE(sawPartial);
}

TEST_F(SelfRegistration, RegistrationStillRunningStopsTheWalk) {
    m_registry.CreateKey(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".SelfReg");
    TempFolder folder;
    ASSERT_TRUE(
        CopyInto(ProgramFolder() + "fixtures\\selfreg\\selfreg-program.exe", folder / "prog.exe"));
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), folder / "prog.tlb"));
    Outcome outcome;
    {
        // As if the process outlived the wait.
        ReturnFault wait(GetModuleHandleA(nullptr), "WaitForSingleObject", 2, WAIT_TIMEOUT);
        outcome = Inspect(folder / "prog.exe", 4, 1);
        EXPECT_EQ(wait.Hits(), 1);
    }
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.pending, 1);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_TRUE(Traces().empty());
    Sleep(200);  // let the program finish before its folder goes
}

namespace {

// A server file without a library of its own, the library beside it, and
// the probe object's answers for it.
class ProbeInspection : public Inspection {
protected:
    void SetUp() override {
        Inspection::SetUp();
        RegisterProbeObject(m_registry, ProbeServer::InProcess);
        Register("QuenzelTest" TEST_BITS ".ProbeCommand", 0x50);
        Register("QuenzelTest" TEST_BITS ".ProbeAddIn", 0x51);
        Register("QuenzelTest" TEST_BITS ".ProbeStartUp", 0x52);
        Register("QuenzelTest" TEST_BITS ".Beside", 0x40);
        m_server = m_folder / "macro.dll";
        std::ofstream(m_server, std::ios::binary) << "MZ";
        ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), m_folder / "macro.tlb"));
    }
    static std::vector<unsigned> Macro(std::initializer_list<int> yes) {
        std::vector<unsigned> values(12, ProbeNo);
        for (int parameter : yes)
            values[parameter - 1] = ProbeYes;
        return values;
    }
    static GUID Class(int n) { return GuidFromText(Clsid(n)); }
    std::vector<std::string> Called() const { return ProbeMembersCalled(ReadProbeLog(m_server)); }

    TempFolder m_folder;
    std::string m_server;
};

}  // namespace

TEST_F(ProbeInspection, AnswersBecomeTheOneEntry) {
    const std::vector<unsigned> allButFirst = {ProbeNo,  ProbeYes, ProbeYes, ProbeYes,
                                               ProbeYes, ProbeYes, ProbeYes, ProbeYes,
                                               ProbeYes, ProbeYes, ProbeYes, ProbeYes};
    const std::vector<unsigned> oneInsteadOfTrue = {0x0001,  ProbeYes, ProbeYes, ProbeNo,
                                                    ProbeNo, ProbeNo,  ProbeNo,  ProbeNo,
                                                    ProbeNo, ProbeNo,  ProbeNo,  ProbeNo};
    const struct {
        const char* name;
        ProbeAnswers answers;
        DWORD mask;
        HRESULT hr;
        std::vector<Entry> entries;
    } cases[] = {
        // Unlike the walk, Dialog and RibbonBar may come together.
        {"dialog and ribbon",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1, 2, 3}))
             .Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeCommand", 0x006, 0x50)}},
        {"every answer",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
             .Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeCommand", 0x7FF, 0x50)}},
        {"sizes by parameter",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1, 4, 8, 11}))
             .Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeCommand", 0x308, 0x50)}},
        {"control only with commands asked for",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1, 12}))
             .Answers("HasAddInProperties", {ProbeYes, ProbeYes, ProbeYes, ProbeYes, ProbeYes})
             .Identifier("AddInGUID", Class(0x51)),
         2,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeAddIn", 0, 0x51)}},
        {"no macro class, all else yes",
         ProbeAnswers()
             .Answers("HasMacroProperties", allButFirst)
             .Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {}},
        {"1 is not yes",
         ProbeAnswers()
             .Answers("HasMacroProperties", oneInsteadOfTrue)
             .Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {}},
        {"add-in and command: the command's identifier",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1, 5}))
             .Answers("HasAddInProperties", {ProbeYes, ProbeYes, ProbeYes, ProbeYes, ProbeYes})
             .Identifier("AddInGUID", Class(0x51))
             .Identifier("CommandInitializeGUID", Class(0x50)),
         6,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeCommand", 0x010, 0x50)}},
        {"start-up identifier fails",
         ProbeAnswers()
             .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeYes, ProbeYes})
             .Fail("StartUpDLLGUID"),
         1,
         S_OK,
         {{"", 0, "{00000000-0000-0000-0000-000000000000}"}}},
        {"failed identifier keeps the earlier one",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1}))
             .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeYes, ProbeYes})
             .Identifier("StartUpDLLGUID", Class(0x52))
             .Fail("CommandInitializeGUID"),
         5,
         S_OK,
         {E("QuenzelTest" TEST_BITS ".ProbeStartUp", 0, 0x52)}},
        {"one start-up answer no",
         ProbeAnswers()
             .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeNo, ProbeYes})
             .Identifier("StartUpDLLGUID", Class(0x52)),
         1,
         S_OK,
         {}},
        {"failed question",
         ProbeAnswers().Fail("HasMacroProperties").Identifier("CommandInitializeGUID", Class(0x50)),
         4,
         S_OK,
         {}},
        {"the result is UnLoad's",
         ProbeAnswers()
             .Answers("HasMacroProperties", Macro({1}))
             .Identifier("CommandInitializeGUID", Class(0x50))
             .UnLoadResult(static_cast<HRESULT>(0x80041234)),
         4,
         static_cast<HRESULT>(0x80041234),
         {E("QuenzelTest" TEST_BITS ".ProbeCommand", 0, 0x50)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((m_server + ".probe.log").c_str());
        c.answers.WriteFor(m_server);
        Balance balance(GetModuleHandleA(nullptr));
        const Outcome outcome = Inspect(m_server, c.mask);
        EXPECT_EQ(outcome.hr, c.hr);
        EXPECT_EQ(outcome.entries, c.entries);
        EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
        EXPECT_TRUE(ProbeDestroyed(ReadProbeLog(m_server)));
        EXPECT_EQ(Called().back(), "UnLoad");
    }
}

TEST_F(ProbeInspection, QuestionsGoInOrderWithAnswersByReference) {
    ProbeAnswers()
        .Answers("HasMacroProperties", Macro({1}))
        .Identifier("CommandInitializeGUID", Class(0x50))
        .Answers("HasStartUpDLLProperties", {ProbeYes, ProbeYes, ProbeYes})
        .Identifier("StartUpDLLGUID", Class(0x52))
        .Answers("HasAddInProperties", {ProbeYes, ProbeYes, ProbeYes, ProbeYes, ProbeYes})
        .Identifier("AddInGUID", Class(0x51))
        .WriteFor(m_server);
    const Outcome outcome = Inspect(m_server, 7);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".ProbeCommand", 0, 0x50)}));
    const std::vector<ProbeCall> calls = ReadProbeLog(m_server);
    EXPECT_EQ(ProbeMembersCalled(calls),
              (std::vector<std::string>{"Load", "HasStartUpDLLProperties", "StartUpDLLGUID",
                                        "HasAddInProperties", "AddInGUID", "HasMacroProperties",
                                        "CommandInitializeGUID", "UnLoad"}));
    for (const ProbeCall& call : calls) {
        if (call.member == "Load") {
            EXPECT_EQ(call.detail, m_server);
            EXPECT_EQ(call.argTypes, (std::vector<VARTYPE>{VT_BSTR}));
        } else if (call.member.rfind("Has", 0) == 0) {
            EXPECT_EQ(call.flags, static_cast<unsigned>(DISPATCH_METHOD));
            for (VARTYPE type : call.argTypes)
                EXPECT_EQ(type, VT_BYREF | VT_BOOL);
        } else if (call.member.find("GUID") != std::string::npos) {
            EXPECT_EQ(call.flags, static_cast<unsigned>(DISPATCH_PROPERTYGET));
            EXPECT_TRUE(call.argTypes.empty());
        }
    }
}

// A mask of 4 leads to the macro question alone. The identifier is asked for even though no answer
// was prepared for it, because that depends only on the yes to the question.
TEST_F(ProbeInspection, KindsNotAskedForAreNotAsked) {
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(m_server);
    Inspect(m_server, 4);
    EXPECT_EQ(Called(), (std::vector<std::string>{"Load", "HasMacroProperties",
                                                  "CommandInitializeGUID", "UnLoad"}));
}

TEST_F(ProbeInspection, FailedLoadMeansTheLibraryBesideIsWalked) {
    ProbeAnswers().Fail("Load").Answers("HasMacroProperties", Macro({1})).WriteFor(m_server);
    const Outcome outcome = Inspect(m_server, 4);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}));
    EXPECT_EQ(Called(), (std::vector<std::string>{"Load"}));
    EXPECT_TRUE(ProbeDestroyed(ReadProbeLog(m_server)));
}

// Here Load succeeds, yet no question follows and UnLoad is not called either. The object must
// still be destroyed.
TEST_F(ProbeInspection, WithoutLibraryBesideTheProbeIsReleasedUnasked) {
    DeleteFileA((m_folder / "macro.tlb").c_str());
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(m_server);
    const Outcome outcome = Inspect(m_server, 4);
    EXPECT_EQ(outcome.hr, S_OK);
    EXPECT_TRUE(outcome.entries.empty());
    EXPECT_EQ(Called(), (std::vector<std::string>{"Load"}));
    EXPECT_TRUE(ProbeDestroyed(ReadProbeLog(m_server)));
}

TEST_F(ProbeInspection, ExecutablesNeverGetTheProbe) {
    const std::string program = m_folder / "tool.EXE";
    std::ofstream(program, std::ios::binary) << "MZ";
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), m_folder / "tool.tlb"));
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(program);
    const Outcome outcome = Inspect(program, 4);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}));
    EXPECT_TRUE(ReadProbeLog(program).empty());
}

// ".EXE" anywhere in the upper-cased name keeps the probe away, not only as
// the extension: a DLL in a folder whose name holds it is walked as well.
TEST_F(ProbeInspection, ExeInAnyCaseAnywhereInTheNameKeepsTheProbeAway) {
    ASSERT_TRUE(CreateDirectoryA((m_folder / "tools.exe").c_str(), nullptr));
    for (const std::string name : {"tool.Exe", "tools.exe\\macro.dll"}) {
        SCOPED_TRACE(name);
        const std::string server = m_folder / name;
        std::ofstream(server, std::ios::binary) << "MZ";
        const std::string companion = server.substr(0, server.rfind('.')) + ".tlb";
        ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), companion));
        ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(server);
        const Outcome outcome = Inspect(server, 4);
        EXPECT_EQ(outcome.entries,
                  (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}));
        EXPECT_TRUE(ReadProbeLog(server).empty());
    }
}

TEST_F(ProbeInspection, WithoutProbeObjectTheLibraryBesideIsWalked) {
    m_registry.~TestRegistry();
    new (&m_registry) TestRegistry();
    Register("QuenzelTest" TEST_BITS ".Beside", 0x40);
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(m_server);
    const Outcome outcome = Inspect(m_server, 4);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".Beside", 0x080, 0x40)}));
    EXPECT_TRUE(ReadProbeLog(m_server).empty());
}

// The report names what the classes came from and the name looked for
// beside the file. One report serves every row: each inspection starts it
// afresh.
TEST_F(ProbeInspection, ReportNamesWhatWasRead) {
    RegisterAll();
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(m_server);
    const std::string program = m_folder / "tool.exe";
    std::ofstream(program, std::ios::binary) << "MZ";
    ASSERT_TRUE(CopyInto(Fixture("my.tools\\macro.tlb"), m_folder / "tool.tlb"));
    ProbeAnswers().Answers("HasMacroProperties", Macro({1})).WriteFor(program);
    std::ifstream in(Fixture("my.tools\\macro.tlb"), std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), {});
    for (const char* name : {"bare.dll", "cut.dll", "noext"})
        std::ofstream(m_folder / name, std::ios::binary) << "MZ";
    // A third of a real library: the file beside cut.dll is found but cannot be loaded.
    std::ofstream(m_folder / "cut.tlb", std::ios::binary) << library.substr(0, library.size() / 3);

    const struct {
        const char* name;
        std::string file;
        int allowRegister;
        HRESULT hr;
        ClassSource source;
        // The name that was looked for, whether or not it could be used: bare.tlb does not exist
        // and cut.tlb is damaged, yet both are reported, with ClassSource::None. It is empty when
        // the file holds its own library, or has no extension to replace.
        std::string companion;
        // True where a type library was walked, even if the walk then failed. With the probe
        // object it is false, although a library lies beside the file.
        bool walked;
    } cases[] = {
        {"library in the file", Fixture("three.dll"), 0, S_OK, ClassSource::TypeLibrary, "", true},
        {"library in the file, its walk failing", Fixture("two-unregistered.dll"), 1,
         REGDB_E_CLASSNOTREG, ClassSource::TypeLibrary, "", true},
        {"library beside", Fixture("my.tools\\macro.dll"), 0, S_OK, ClassSource::TypeLibraryBeside,
         Fixture("my.tools\\macro.tlb"), true},
        {"probe object", m_server, 0, S_OK, ClassSource::ProbeObject, m_folder / "macro.tlb",
         false},
        {"executable", program, 0, S_OK, ClassSource::TypeLibraryBeside, m_folder / "tool.tlb",
         true},
        {"nothing beside", m_folder / "bare.dll", 0, S_OK, ClassSource::None, m_folder / "bare.tlb",
         false},
        {"damaged library beside", m_folder / "cut.dll", 0, S_OK, ClassSource::None,
         m_folder / "cut.tlb", false},
        {"no extension", m_folder / "noext", 0, S_OK, ClassSource::None, "", false},
    };
    SourceReport report;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Inspect(c.file, 4, c.allowRegister, &report);
        EXPECT_EQ(outcome.hr, c.hr);
        EXPECT_EQ(report.source, c.source);
        EXPECT_EQ(static_cast<const char*>(report.companion), c.companion);
        EXPECT_EQ(static_cast<bool>(report.library), c.walked);
        if (report.library) {
            // Inspect has returned by now, so the library can only answer if the report holds a
            // reference of its own.
            EXPECT_GT(report.library->GetTypeInfoCount(), 0u);
        }
    }
}

TEST_F(ProbeInspection, OutOfMemoryWhileAddingSkipsUnLoad) {
    ProbeAnswers()
        .Answers("HasMacroProperties", Macro({1, 3}))
        .Identifier("CommandInitializeGUID", Class(0x50))
        .WriteFor(m_server);
    bool sawFailure = false;
    for (int failFrom = 1; failFrom < 400; ++failFrom) {
        g_traces.clear();
        DeleteFileA((m_server + ".probe.log").c_str());
        Outcome outcome;
        bool escaped = false, refused = false;
        Balance balance(GetModuleHandleA(nullptr));
        {
            InspectionAnswer answer;
            const CommandCatalog& catalog = answer.catalog;
            {
                AllocationFault fault(GetModuleHandleA(nullptr), failFrom);
                try {
                    outcome.hr = InspectMacroServer(
                        {Wide(m_server).c_str(), Registration::NotAllowed, 4}, answer);
                } catch (const GMemoryException&) {
                    escaped = true;
                }
                outcome.pending = answer.pending;
                refused = fault.Refused() > 0;
            }
            outcome.entries = ReadCatalog(catalog);
        }
        EXPECT_TRUE(balance.Balanced(true)) << "fail from " << failFrom << ": " << balance.Report();
        if (!refused) {
            EXPECT_EQ(outcome.hr, S_OK);
            EXPECT_EQ(outcome.entries.size(), 1u);
            break;
        }
        if (escaped || outcome.hr != E_OUTOFMEMORY)
            continue;
        SCOPED_TRACE(failFrom);
        sawFailure = true;
        EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(1201, E_OUTOFMEMORY)}));
        EXPECT_TRUE(outcome.entries.empty());
        const std::vector<std::string> called = Called();
        EXPECT_TRUE(std::find(called.begin(), called.end(), "UnLoad") == called.end());
    }
    EXPECT_TRUE(sawFailure);
}

TEST_F(ProbeInspection, LocalServerProbe) {
    m_registry.~TestRegistry();
    new (&m_registry) TestRegistry();
    RegisterProbeObject(m_registry, ProbeServer::LocalServer);
    Register("QuenzelTest" TEST_BITS ".ProbeCommand", 0x50);
    ProbeAnswers()
        .Answers("HasMacroProperties", Macro({1, 2, 3, 12}))
        .Identifier("CommandInitializeGUID", Class(0x50))
        .UnLoadResult(S_FALSE)
        .WriteFor(m_server);
    const Outcome outcome = Inspect(m_server, 4);
    EXPECT_EQ(outcome.hr, S_FALSE);
    EXPECT_EQ(outcome.entries,
              (std::vector<Entry>{E("QuenzelTest" TEST_BITS ".ProbeCommand", 0x007, 0x50)}));
    const std::vector<ProbeCall> calls = ReadProbeLog(m_server);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().host, "exe");
}

namespace {

// A type library whose steps fail on demand, to see the traces of the walk
// and that every piece is released on the way out.
struct FakeLibrary;
// The replaced loader is a plain function, so it finds the library of the current row through this
// pointer.
FakeLibrary* g_fake = nullptr;

// The count starts at 1 for the test's own hold, and Release does not delete, since the object is
// a member of the library double. After the walk the count must be back at 1; a higher value means
// a reference was kept.
struct FakeInfo final : ITypeInfo {
    LONG refs = 1;
    HRESULT attrResult = S_OK;
    TYPEATTR attr = {};
    bool attrReleased = false;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** out) override {
        // On failure nothing is handed out, so the caller has nothing to give back.
        if (FAILED(attrResult))
            return attrResult;
        attr.typekind = TKIND_INTERFACE;  // not a candidate: the walk goes on
        *out = &attr;
        return S_OK;
    }
    void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR*) override { attrReleased = true; }
    // From here on the members only refuse. The walk gets by without them because the type is
    // reported as an interface and passed over.
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT, FUNCDESC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC*) override {}
    void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}
};

// Like FakeInfo it counts references without deleting itself. The three result fields choose which
// step of the walk fails.
struct FakeLibrary final : ITypeLib {
    LONG refs = 1;
    HRESULT libAttrResult = S_OK;
    HRESULT infoResult = S_OK;
    UINT failAt = 0;  // the index whose type information fails
    TLIBATTR attr = {};
    bool attrReleased = false;
    // One object stands for all three indexes, so its count sums up the references handed out for
    // each of them.
    FakeInfo info;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return 3; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** out) override {
        // The index matters only when infoResult is a failure; with S_OK all three are handed out.
        if (index == failAt && FAILED(infoResult))
            return infoResult;
        // The caller receives a reference of its own and has to release it.
        info.AddRef();
        *out = &info;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** out) override {
        if (FAILED(libAttrResult))
            return libAttrResult;
        *out = &attr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDocumentation(INT, BSTR*, BSTR*, DWORD*, BSTR*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override {
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR*) override { attrReleased = true; }
};

HRESULT WINAPI LoadFakeLibrary(LPCOLESTR, REGKIND, ITypeLib** out) {
    // The reference goes to the caller, as with the real function; the path is ignored.
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

}  // namespace

// Each row breaks one step of the walk. The result must reach the caller unchanged, with one trace
// from the place belonging to that step, and each reference and attribute block taken before must
// be returned.
TEST_F(Inspection, FailuresOfTheLibraryAreTracedAndEverythingReleased) {
    const HRESULT broken = static_cast<HRESULT>(0x80029C4A);
    const struct {
        const char* name;
        HRESULT libAttr, info, typeAttr;
        int line;
    } cases[] = {
        {"library attributes", broken, S_OK, S_OK, 436},
        {"type information", S_OK, broken, S_OK, 453},
        {"type attributes", S_OK, S_OK, broken, 458},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_traces.clear();
        FakeLibrary library;
        library.libAttrResult = c.libAttr;
        library.infoResult = c.info;
        library.failAt = 1;  // index 0 passes, so index 1 fails in mid-walk
        // This applies to each index, so in the last row the walk already ends at index 0.
        library.info.attrResult = c.typeAttr;
        g_fake = &library;
        Outcome outcome;
        {
            // The loader is replaced for this block only. The path given to Inspect need not
            // exist, because the double does not look at it.
            ImportPatch load(GetModuleHandleA(nullptr), nullptr, "LoadTypeLibEx",
                             reinterpret_cast<const void*>(&LoadFakeLibrary));
            ASSERT_TRUE(load.Installed());
            outcome = Inspect("C:\\any\\server.dll", 4);
        }
        EXPECT_EQ(outcome.hr, broken);
        EXPECT_TRUE(outcome.entries.empty());
        EXPECT_EQ(Traces(), (std::vector<std::string>{Trace(c.line, broken)}));
        EXPECT_EQ(library.refs, 1) << "the library was not released";
        // In the second row this covers index 0, whose type information was handed out before
        // index 1 failed.
        EXPECT_EQ(library.info.refs, 1) << "type information was not released";
        // The attributes are to be released only where they were handed out, so the first row
        // expects false.
        EXPECT_EQ(library.attrReleased, SUCCEEDED(c.libAttr));
        // The library is local to the loop body, so the pointer must not outlast it.
        g_fake = nullptr;
    }
}
