// Generated inputs through the built DLL's exports: references of every
// shape, and registry values of every type and of the lengths around each
// buffer at the places the library reads. Each call must return a result its
// export documents, open no window, terminate its outputs inside their
// buffers and write nothing to the registry.
#include <gtest/gtest.h>

#include "Generators.h"
#include "Handles.h"
#include "HardeningSupport.h"
#include "ReferenceModel.h"
#include "Sentinel.h"
#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

// The keys a type library's registration would leave behind.
DWORD SubkeyCount(const char* path) {
    // Counts direct subkeys only. A key that cannot be opened counts as 0, and so does a failed
    // query, because count starts at 0 and the query's result is not looked at.
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    return count;
}

// The default member initialisers do the counting, so declaring a snapshot is what takes it, and
// the place of the declaration in a test decides the moment. Only numbers are compared: one key
// added and another removed would cancel out, and a change below an existing key does not show.
struct RegistrySnapshot {
    DWORD typeLibraries = SubkeyCount("TypeLib");
    DWORD interfaces = SubkeyCount("Interface");
    bool operator==(const RegistrySnapshot& other) const {
        return typeLibraries == other.typeLibraries && interfaces == other.interfaces;
    }
};

std::string Describe(const RegistrySnapshot& snapshot) {
    return std::to_string(snapshot.typeLibraries) + " TypeLib and " +
           std::to_string(snapshot.interfaces) + " Interface keys";
}

class Generated : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_loaded.library); }
    // Must stay declared before m_library, which refers to a member of it.
    LoadedLibrary m_loaded;
    HostLibrary& m_library = m_loaded.library;
};

}  // namespace

// A reference with a tail is read as a CLSID text and never looked up: the
// command text and the tail outputs show exactly how it was cut.
TEST_F(Generated, ReferencesWithATailAgreeWithTheModel) {
    Random random("Generated.ReferencesWithATail");
    // The output buffers are filled with this character beforehand, so Untouched can tell a buffer
    // the library left alone from one it wrote to.
    const char Fill = '#';
    size_t browsed = 0;
    for (size_t index = 0; index < 4000; ++index) {
        const std::string reference = random.ReferenceWithTail();
        // The expected cut comes from the reference model and is computed before the call; the
        // checks below compare the library's outputs with it.
        const ModelSplit model = SplitModel(reference);
        if (!model.empty && model.tail.empty())
            continue;  // without a tail the target is looked up
        // An empty reference, or one with a tail but no target in front of it, names nothing to
        // run, and the library is expected to ask the user.
        const bool browses = model.empty || model.target.empty();
        // The counter moves only for references that browse, because && stops at a false left
        // side. The first three go on to the call, and from the fourth on they are skipped.
        if (browses && ++browsed > 3)
            continue;  // the open-file dialog costs a round of its own; a few suffice
        // Goes into each message, so a failure names the seed, the index and the reference that
        // caused it.
        const std::string where = SeedNote(random, index) + ": " + Printable(reference);
        static const int capacities[] = {-1, 0, 1, 2, 8, 300, 2048};
        const std::string modelTail = ToAnsi(model.tail);
        // Part of the runs use a capacity right at the edge. For a tail of 5 characters that is 5,
        // which lacks room for the terminator, or 6, which just fits. The others pick from the
        // fixed list, which includes a negative size and zero.
        int capacity = random.Chance(40)
                           ? static_cast<int>(modelTail.size()) + (random.Chance(50) ? 0 : 1)
                           : random.Pick(capacities);
        // A negative or zero capacity gets a buffer of no characters, while the library still
        // receives the original number. Treating -1 as a large size would then write outside the
        // buffer.
        GuardedBuffer tail(capacity > 0 ? capacity : 0, Fill);
        GuardedValue<int> tailCapacity;
        *tailCapacity = capacity;
        auto input = GuardedText(reference);
        GuardedValue<int> cancelled;
        GuardedBuffer command(2048, Fill);
        GuardedValue<GUID> clsid;
        // Preset to a recognisable number. A reference with a tail is taken as text and no server
        // is inspected, so the same number must still be there after the call.
        GuardedValue<DWORD> flags;
        *flags = 0x5EED;
        HRESULT hr;
        std::vector<std::string> windows;
        {
            CallWatch watch("GetRunMacro " + where);
            hr = m_library.GetRunMacro(nullptr, nullptr, Text(input), cancelled.Get(),
                                       command.Data(), clsid.Get(), flags.Get(), tail.Data(),
                                       tailCapacity.Get(), 4, 0);
            // Copied out while the watch is alive, because the checks come after the block that
            // ends it.
            windows = watch.Windows();
        }
        ASSERT_TRUE(command.Terminated()) << where;
        // The capacity comes back as 0 for every reference that is not empty, whether the tail
        // fitted or not. For an empty reference it keeps the number passed in.
        EXPECT_EQ(*tailCapacity, model.empty ? capacity : 0) << where;
        // The tail is delivered whole or not at all. "abc" needs a capacity of 4; with 3 the
        // buffer must keep its fill characters. The cast keeps the comparison signed, since -1
        // compared as size_t would exceed every length.
        if (!model.empty && capacity > static_cast<int>(modelTail.size()) && !modelTail.empty()) {
            EXPECT_EQ(tail.Text(), modelTail) << where;
        } else if (!model.empty && capacity >= 1 && modelTail.empty()) {
            // A tail that is empty in its ANSI form needs only the terminator, so a capacity of 1
            // is enough.
            EXPECT_EQ(tail.Data()[0], '\0') << where;
        } else {
            EXPECT_TRUE(tail.Untouched(Fill)) << where;
        }
        // With no target to parse, the checks on command text and CLSID do not apply. The call
        // must have opened the dialog and reported it as cancelled.
        if (browses) {
            ASSERT_FALSE(windows.empty()) << where << ": browses in the open-file dialog";
            EXPECT_EQ(windows[0], "open-file dialog 'Run Macro'") << where;
            EXPECT_EQ(*cancelled, 1) << where;
            continue;
        }
        EXPECT_EQ(windows, std::vector<std::string>{}) << where;
        const std::string text = ModelCommandText(model);
        CLSID parsed = GUID_NULL;
        // The system's own parser supplies both the expected result and the expected CLSID. The
        // cast only satisfies headers that declare the parameter without const; the text is not
        // changed.
        const HRESULT parsedResult =
            CLSIDFromString(const_cast<LPOLESTR>(model.target.c_str()), &parsed);
        // The command buffer holds 2048 characters with the terminator, so a text of 2047 still
        // fits. One of 2048 must give E_INVALIDARG and an empty command, not a shortened one.
        if (text.size() >= 2048) {
            EXPECT_EQ(hr, E_INVALIDARG) << where;
            EXPECT_EQ(command.Text(), "") << where;
        } else {
            EXPECT_EQ(hr, parsedResult) << where;
            EXPECT_EQ(command.Text(), text) << where;
        }
        // Also applies when the command text was too long: the CLSID is expected whenever the
        // target parses, even beside E_INVALIDARG. When it does not parse, nothing is asked of the
        // output.
        if (SUCCEEDED(parsedResult)) {
            EXPECT_TRUE(IsEqualGUID(*clsid, parsed)) << where;
        }
        EXPECT_EQ(*cancelled, 0) << where;
        EXPECT_EQ(*flags, 0x5EEDu) << where;
        if (HasFailure())
            return;
    }
}

// References of every shape to the lookups and the information exports,
// which neither browse nor register anything.
TEST_F(Generated, ReferencesToTheLookups) {
    TestRegistry registry;
    // Gives the lookups one class that exists, so that the references naming its ProgID can be
    // resolved.
    RegisterCommand(registry, InlineCommand);
    Random random("Generated.ReferencesToTheLookups");
    // Taken after the class was registered, and its counterpart is taken while that registration
    // still stands, so the test's own keys do not count as a difference.
    const RegistrySnapshot before;
    for (size_t index = 0; index < 500; ++index) {
        std::string reference = random.ReferenceText(6);
        // Now and then the reference is the registered ProgID in quotes with random text behind
        // it. Purely random text would hardly ever name a class that exists.
        if (random.Chance(5))
            reference = std::string("\"") + InlineCommand.progId + "\"" + random.ReferenceText(2);
        const std::string where = SeedNote(random, index) + ": " + Printable(reference);
        auto input = GuardedText(reference);
        auto wide = GuardedWide(ToWide(reference));
        {
            CallWatch watch("GetRunMacroInformation " + where);
            GuardedValue<DWORD> helpContext;
            // The status buffer has room for one character and the terminator, and its size is
            // passed as 2. A longer status text has to be cut and still end inside the buffer.
            GuardedBuffer helpFile(260), status(2), tip(1024);
            GuardedValue<HANDLE> image;
            GuardedValue<LONG> colour;
            const HRESULT hr = m_library.GetRunMacroInformation(
                Text(input), nullptr, helpContext.Get(), helpFile.Data(), 2, status.Data(), 1024,
                tip.Data(), image.Get(), colour.Get());
            const GdiObject<HANDLE> bitmap(*image);
            EXPECT_TRUE(Documented(Export::GetRunMacroInformation, hr)) << where << HexResult(hr);
            EXPECT_TRUE(helpFile.Terminated() && status.Terminated() && tip.Terminated()) << where;
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << where;
        }
        {
            CallWatch watch("GetMoreMacroInformation " + where);
            // The tip size of 1 leaves room for the terminator alone, so the only valid content is
            // an empty string.
            GuardedBuffer status(1024), tip(1), resource(260);
            GuardedValue<DWORD> sources;
            const HRESULT hr = m_library.GetMoreMacroInformation(
                Text(input), nullptr, nullptr, nullptr, 1024, status.Data(), 1, tip.Data(), 260,
                resource.Data(), sources.Get(), nullptr, nullptr);
            EXPECT_TRUE(Documented(Export::GetMoreMacroInformation, hr)) << where << HexResult(hr);
            EXPECT_TRUE(status.Terminated() && tip.Terminated() && resource.Terminated()) << where;
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << where;
        }
        {
            CallWatch watch("GetFileNameGivenProgID " + where);
            GuardedBuffer fileName(260);
            const HRESULT hr = m_library.GetFileNameGivenProgID(Text(input), fileName.Data());
            EXPECT_TRUE(Documented(Export::GetFileNameGivenProgID, hr)) << where << HexResult(hr);
            EXPECT_TRUE(fileName.Terminated()) << where;
            // Stricter than the tests with broken files, which tolerate a warning message box from
            // this export and from QuenzelCLSIDFromFileName. Here no window at all is accepted.
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << where;
        }
        {
            CallWatch watch("QuenzelCLSIDFromFileName " + where);
            GuardedValue<CLSID> clsid;
            const HRESULT hr = m_library.QuenzelCLSIDFromFileName(Wide(wide), clsid.Get());
            EXPECT_TRUE(Documented(Export::QuenzelCLSIDFromFileName, hr)) << where << HexResult(hr);
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << where;
        }
        {
            CallWatch watch("QuenzelCLSIDFromProgID " + where);
            GuardedValue<CLSID> clsid;
            const HRESULT hr = m_library.QuenzelCLSIDFromProgID(Wide(wide), clsid.Get());
            EXPECT_TRUE(Documented(Export::QuenzelCLSIDFromProgID, hr)) << where << HexResult(hr);
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << where;
        }
        if (HasFailure())
            return;
    }
    const RegistrySnapshot after;
    EXPECT_TRUE(after == before) << "before: " << Describe(before)
                                 << ", after: " << Describe(after);
}

namespace {

const char* const ProbeProgId = "Hostile" TEST_BITS ".Value";
// The letters are capitals because ReadThroughProgId compares this text character by character
// with what BracedGuid returns.
const char* const ProbeClsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000B1}";
// Written only as the value under test, never registered as the probe's class. Getting it back
// from a lookup shows that the tested value was used.
const char* const OtherClsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000B2}";

struct ValueShape {
    DWORD type;
    size_t length;    // bytes of text, without the terminator
    bool terminated;  // a NUL after them
};

// Six types, nine lengths and two endings give 108 shapes for each place. The registry does not
// check data against its type, so a REG_DWORD of 38 bytes or a REG_SZ without a terminator can
// really be stored.
std::vector<ValueShape> Shapes() {
    std::vector<ValueShape> shapes;
    const DWORD types[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ};
    // A CLSID text with braces has 38 characters, so 38 and 39 lie at its end. 49 to 51 surround
    // the 50 bytes from which ReadThroughProgId accepts no CLSID, and 259 to 261 surround
    // MAX_PATH.
    const size_t lengths[] = {0, 38, 39, 49, 50, 51, 259, 260, 261};
    for (DWORD type : types)
        for (size_t length : lengths)
            for (bool terminated : {true, false})
                shapes.push_back({type, length, terminated});
    return shapes;
}

// A value of that shape: a CLSID or a path where it fits, padded with what
// keeps it one.
std::string Content(const std::string& start, size_t length, char pad) {
    // Cuts a start that is too long and pads one that is too short. OtherClsid at length 38 stays
    // as it is, and at 51 it gets 13 blanks; "C:\nowhere\" at 260 gets 249 letters. Length 0 gives
    // an empty text.
    std::string text = start.substr(0, length);
    if (text.size() < length)
        text += std::string(length - text.size(), pad);
    return text;
}

// The calls that read a place, one bit each.
enum Readers : unsigned {
    ByProgId = 1,
    FileName = 2,
    Information = 4,
    Folder = 8,
    RunMacro = 16,
    // The calls that depend on the class's server, as one mask: 2 + 4 + 16 = 22.
    Servers = FileName | Information | RunMacro
};

struct Place {
    const char* name;
    HKEY root;
    std::string key;
    const char* value;
    std::string start;  // what the value's text starts with
    char pad;
    unsigned readers;
};

// Every place the library reads a value of the probe class at; server is the
// file registered as its in-process server.
std::vector<Place> ValuePlaces(const std::string& server) {
    const std::string branch = test_application::Branch();
    // Blanks after a CLSID leave it readable at the start of the text, and letters after a folder
    // make one long file name. The in-process server starts with the path of a real file and a
    // blank, so the padding follows it like an argument; at lengths shorter than that path the
    // path itself is cut.
    return {
        {"branch ProgID to CLSID", HKEY_LOCAL_MACHINE,
         branch + "\\PROGID\\" + ProbeProgId + "\\CLSID", "", OtherClsid, ' ', ByProgId | RunMacro},
        {"branch CLSID to ProgID", HKEY_LOCAL_MACHINE,
         branch + "\\CLSID\\" + ProbeClsid + "\\ProgID", "", ProbeProgId, 'p',
         Information | RunMacro},
        {"branch local server", HKEY_LOCAL_MACHINE,
         branch + "\\CLSID\\" + ProbeClsid + "\\LocalServer32", "", "C:\\nowhere\\", 's', Servers},
        {"branch in-process server", HKEY_LOCAL_MACHINE,
         branch + "\\CLSID\\" + ProbeClsid + "\\InprocServer32", "", "C:\\nowhere\\", 's', Servers},
        {"local server", HKEY_CLASSES_ROOT, std::string("CLSID\\") + ProbeClsid + "\\LocalServer32",
         "", "C:\\nowhere\\", 's', Servers},
        {"in-process server", HKEY_CLASSES_ROOT,
         std::string("CLSID\\") + ProbeClsid + "\\InprocServer32", "", server + " ", 's', Servers},
        {"managed code base", HKEY_CLASSES_ROOT,
         std::string("CLSID\\") + ProbeClsid + "\\InprocServer32", "CodeBase",
         "file:///C:\\nowhere\\", 'c', RunMacro | FileName},
        {"managed code base with forward slashes", HKEY_CLASSES_ROOT,
         std::string("CLSID\\") + ProbeClsid + "\\InprocServer32", "CodeBase",
         "file:///C:/nowhere/", 'c', RunMacro | FileName},
        {"macro folder", HKEY_CURRENT_USER,
         std::string("SOFTWARE\\Veldastrom\\Applications\\") + test_application::ProgId +
             "\\PrefSets\\Options-FileLocations",
         "Macros", "C:\\macros\\", 'm', Folder},
    };
}

// One value of one shape at one place.
struct ValueCase {
    // Both references point into the caller's lists, so a case must not outlive the place and the
    // shape it was made from.
    const Place& place;
    const ValueShape& shape;
    std::string text;  // the value's text, without a terminator
    std::string where;
};

ValueCase MakeCase(const Place& place, const ValueShape& shape) {
    return {place, shape, Content(place.start, shape.length, place.pad),
            std::string(place.name) + ", type " + std::to_string(shape.type) + ", " +
                std::to_string(shape.length) + " bytes" +
                (shape.terminated ? "" : " without terminator")};
}

// Registers the probe ProgID and writes the value; a place outside the
// class's own key gets server as its in-process server, a code base the
// runtime's loader.
void WriteValue(TestRegistry& registry, const ValueCase& c, const std::string& server) {
    registry.RegisterProgId(ProbeProgId, ProbeClsid);
    const std::string inprocServer = std::string("CLSID\\") + ProbeClsid + "\\InprocServer32";
    // A code base is tested beside a server entry naming the runtime's loader. For a place outside
    // HKEY_CLASSES_ROOT the class gets a real server there. For the server places inside it
    // nothing more is written, so the tested value does not compete with another one from here.
    if (std::string(c.place.value) == "CodeBase")
        registry.SetString(HKEY_CLASSES_ROOT, inprocServer, "",
                           "C:\\windows\\system32\\mscoree.dll");
    else if (c.place.root != HKEY_CLASSES_ROOT)
        registry.SetString(HKEY_CLASSES_ROOT, inprocServer, "", server);
    // Works on a copy, so c.text stays without the terminator for the comparison in ReadFolder.
    // The added NUL counts in data.size(): a terminated shape of 38 bytes is stored as 39, an
    // unterminated one as 38.
    std::string data = c.text;
    if (c.shape.terminated)
        data += '\0';
    registry.SetValue(c.place.root, c.place.key, c.place.value, c.shape.type, data.data(),
                      static_cast<DWORD>(data.size()));
}

void ReadThroughProgId(HostLibrary& library, CallWatch& watch, const ValueCase& c) {
    auto progId = GuardedWide(Wide(ProbeProgId));
    GuardedValue<CLSID> out;
    watch.Step("QuenzelCLSIDFromProgID");
    const HRESULT hr = library.QuenzelCLSIDFromProgID(Wide(progId), out.Get());
    // The lookup must succeed for every shape, because the ProgID is also registered in the
    // ordinary way and that entry can answer when the tested value is unusable.
    EXPECT_EQ(hr, S_OK) << c.where;
    const std::string found = BracedGuid(*out);
    EXPECT_TRUE(found == ProbeClsid || found == OtherClsid) << c.where << ": " << found;
    // Below 50 bytes either CLSID is accepted. From 50 on the tested value must be passed over,
    // and the answer has to be the ordinarily registered class.
    if (c.place.key.find("\\PROGID\\") != std::string::npos && c.shape.length >= 50) {
        EXPECT_EQ(found, ProbeClsid) << c.where << ": a value of 50 bytes is no CLSID";
    }
}

void ReadFileName(HostLibrary& library, CallWatch& watch, const ValueCase& c) {
    // Passes the CLSID as text instead of the ProgID, so the result does not hang on a ProgID
    // lookup and the server values are what is read.
    auto clsidText = GuardedText(ProbeClsid);
    GuardedBuffer fileName(260);
    watch.Step("GetFileNameGivenProgID");
    const HRESULT hr = library.GetFileNameGivenProgID(Text(clsidText), fileName.Data());
    EXPECT_TRUE(Documented(Export::GetFileNameGivenProgID, hr)) << c.where << HexResult(hr);
    EXPECT_TRUE(fileName.Terminated()) << c.where;
}

// Through both information exports, by CLSID.
void ReadInformation(HostLibrary& library, CallWatch& watch, const ValueCase& c) {
    const CLSID clsid = GuidFromText(ProbeClsid);
    for (bool more : {false, true}) {
        GuardedValue<DWORD> helpContext;
        // The tip gets a size of 2, one character and the terminator, so long values meet a small
        // output as well as the large ones.
        GuardedBuffer helpFile(260), status(1024), tip(2), resource(1024);
        GuardedValue<HANDLE> image;
        GuardedValue<LONG> colour;
        GuardedValue<DWORD> sources;
        watch.Step(more ? "GetMoreMacroInformation" : "GetRunMacroInformation");
        const HRESULT hr =
            more ? library.GetMoreMacroInformation(
                       nullptr, &clsid, helpContext.Get(), helpFile.Data(), 1024, status.Data(), 2,
                       tip.Data(), 1024, resource.Data(), sources.Get(), image.Get(), colour.Get())
                 : library.GetRunMacroInformation(nullptr, &clsid, helpContext.Get(),
                                                  helpFile.Data(), 1024, status.Data(), 2,
                                                  tip.Data(), image.Get(), colour.Get());
        const GdiObject<HANDLE> bitmap(*image);
        EXPECT_TRUE(Documented(Export::GetRunMacroInformation, hr)) << c.where << HexResult(hr);
        // The resource buffer is handed only to GetMoreMacroInformation, so after the other call
        // there is nothing in it to check.
        EXPECT_TRUE(helpFile.Terminated() && status.Terminated() && tip.Terminated() &&
                    (!more || resource.Terminated()))
            << c.where;
    }
}

void ReadFolder(HostLibrary& library, CallWatch& watch, const ValueCase& c) {
    GuardedBuffer dir(260);
    GuardedValue<CLSID> app;
    *app = GuidFromText(test_application::Clsid);
    watch.Step("GetMacroDirectory");
    // A value of the wrong type or length is no error for this export: it must answer S_OK each
    // time, and only the text differs.
    EXPECT_EQ(library.GetMacroDirectory(app.Get(), dir.Data()), S_OK) << c.where;
    // Fatal, because the comparisons below read the buffer as a string. It leaves only this
    // function; the HasFailure check in the test then ends the run.
    ASSERT_TRUE(dir.Terminated()) << c.where;
    const ValueShape& shape = c.shape;
    // The buffer holds 259 characters and the terminator. 259 bytes stored with their NUL must
    // come back whole. 259 bytes stored without one are left open: neither the whole text nor an
    // empty one is demanded, only a terminated buffer.
    const bool whole =
        shape.type == REG_SZ && shape.length <= 259 && (shape.terminated || shape.length < 259);
    if (whole) {
        EXPECT_EQ(dir.Text(), c.text) << c.where;
    }
    // Too long a value gives an empty text, not a shortened path, and so does each type other than
    // REG_SZ, REG_EXPAND_SZ included.
    if (shape.length >= 260 || shape.type != REG_SZ) {
        EXPECT_EQ(dir.Text(), "") << c.where;
    }
}

// Resolution by class: the ProgID's server is inspected for its flags.
void ReadThroughRunMacro(HostLibrary& library, CallWatch& watch, const ValueCase& c) {
    // Starts from the ProgID, so the call passes through the ProgID and CLSID entries before it
    // reaches the server; each of those places has RunMacro among its readers.
    auto reference = GuardedText(ProbeProgId);
    GuardedValue<int> cancelled;
    GuardedBuffer command(2048);
    GuardedValue<GUID> out;
    GuardedValue<DWORD> flags;
    watch.Step("GetRunMacro");
    const HRESULT hr =
        library.GetRunMacro(nullptr, nullptr, Text(reference), cancelled.Get(), command.Data(),
                            out.Get(), flags.Get(), nullptr, nullptr, 4, 0);
    EXPECT_TRUE(Documented(Export::GetRunMacro, hr)) << c.where << HexResult(hr);
    EXPECT_TRUE(command.Terminated()) << c.where;
}

}  // namespace

// Every place the library reads a value, each value shape, through the
// exports that read it.
TEST_F(Generated, RegistryValuesOfEveryTypeAndLength) {
    // Set up before the first snapshot and alive past the second, so whatever it registers is in
    // both counts. ReadFolder asks for the macro folder of this application.
    TestApplication application(m_loaded.engine);
    const std::string server = Fixture("presentation\\present-bare.dll");
    const RegistrySnapshot before;
    for (const Place& place : ValuePlaces(server)) {
        // Nine places with 108 shapes each make 972 cases. The lists returned by ValuePlaces and
        // Shapes live as long as their loops, which keeps the references inside each case valid.
        for (const ValueShape& shape : Shapes()) {
            const ValueCase c = MakeCase(place, shape);
            // Declared before the watch and therefore destroyed after it, so the registered values
            // still stand when the watch ends.
            TestRegistry registry;
            WriteValue(registry, c, server);
            CallWatch watch(c.where);
            if (place.readers & ByProgId)
                ReadThroughProgId(m_library, watch, c);
            if (place.readers & FileName)
                ReadFileName(m_library, watch, c);
            if (place.readers & Information)
                ReadInformation(m_library, watch, c);
            if (place.readers & Folder)
                ReadFolder(m_library, watch, c);
            if (place.readers & RunMacro)
                ReadThroughRunMacro(m_library, watch, c);
            // One check covers all readers of the place, since they share the watch.
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << c.where;
            if (HasFailure())
                return;
        }
    }
    // Compared once after all cases, so a difference tells that some call registered or removed a
    // key but not which one.
    const RegistrySnapshot after;
    EXPECT_TRUE(after == before) << "before: " << Describe(before)
                                 << ", after: " << Describe(after);
}
