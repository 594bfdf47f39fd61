// Every caller buffer of every export ends at a no-access page, at the size
// the interface states and, where the caller passes a size, at 0, 1 and 2
// bytes: one byte written too many faults at once. Inputs lie against the
// page too, so a read past a terminator faults as well.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HardeningSupport.h"
#include "Sentinel.h"
#include "TestApplication.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

constexpr const char* MacroKey = "SOFTWARE\\Veldastrom\\Applications\\QuenzelTest" TEST_BITS
                                 ".Application\\PrefSets\\"
                                 "Options-FileLocations";

// Each test gets its own loaded library and a registry in which the four presentation commands are
// registered before the body runs. Members are destroyed in reverse order, so m_registry goes
// before the library does.
class Overrun : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls into a
        // library that did not load.
        ASSERT_TRUE(m_loaded.library);
        for (const PresentationCommand* command :
             {&InlineCommand, &ResourceCommand, &BlockCommand, &BareCommand})
            RegisterCommand(m_registry, *command);
    }
    LoadedLibrary m_loaded;
    // An alias into m_loaded, valid only as long as that member lives.
    HostLibrary& m_library = m_loaded.library;
    TestRegistry m_registry;
};

// A text output at one size: what the call wrote must end inside the buffer
// and be the start of what the full-size buffer receives.
struct OutText {
    explicit OutText(size_t size) : buffer(size) {}
    GuardedBuffer buffer;
    // Size 0 goes out as a null pointer with a zero size, so the zero rows of the tests cover the
    // caller who wants no text at all.
    char* Data() { return buffer.Size() ? buffer.Data() : nullptr; }
    UINT Size() const { return static_cast<UINT>(buffer.Size()); }
};

// A short buffer must hold as much of the full text as fits before the terminator: with "Hello" as
// the full text, 3 bytes must hold "He" and 1 byte the empty text. The ASSERT leaves only this
// helper, so the calling test goes on to its next check.
void ExpectPrefix(const GuardedBuffer& buffer, const std::string& full, const std::string& label) {
    // With no bytes there is no room even for a terminator, and the call was given a null pointer,
    // so there is nothing to compare.
    if (buffer.Size() == 0)
        return;
    // Checked before the text is taken, since without a terminator the text has no end inside the
    // buffer.
    ASSERT_TRUE(buffer.Terminated()) << label << ": no terminator in " << buffer.Size() << " bytes";
    const std::string text = buffer.Text();
    EXPECT_EQ(text, full.substr(0, std::min(full.size(), buffer.Size() - 1))) << label;
}

// 0 passes a null pointer, 1 has room for the terminator alone, 2 and 3 cut a text after one and
// two characters, and 1024 is the size the full texts are fetched with.
const size_t TextSizes[] = {0, 1, 2, 3, 1024};

}  // namespace

// Checks the guard that the other tests rest on: if the page behind a buffer could be written, an
// overrun would pass unseen.
TEST(OverrunGuard, EveryBufferEndsAtANoAccessPage) {
    // 4095, 4096 and 4097 lie around one 4 KB page, where a slip in rounding up to whole pages
    // would show; 0 must still give an address at the guard page.
    for (size_t size : {0u, 1u, 2u, 260u, 4095u, 4096u, 4097u}) {
        GuardedBuffer buffer(size);
        MEMORY_BASIC_INFORMATION after = {};
        // Data() + size is the first byte past the buffer. VirtualQuery only describes that page
        // and does not touch it, so the test does not fault; it returns 0 when it fails.
        ASSERT_NE(VirtualQuery(buffer.Data() + size, &after, sizeof after), 0u);
        EXPECT_EQ(after.Protect, static_cast<DWORD>(PAGE_NOACCESS)) << size;
        if (size) {
            MEMORY_BASIC_INFORMATION inside = {};
            ASSERT_NE(VirtualQuery(buffer.Data(), &inside, sizeof inside), 0u);
            EXPECT_EQ(inside.Protect, static_cast<DWORD>(PAGE_READWRITE)) << size;
            // A new buffer must count as untouched, or the later checks that a call wrote nothing
            // would mean nothing.
            EXPECT_TRUE(buffer.Untouched());
        }
    }
}

// Fetches both texts once at full size, then runs all 25 pairs of sizes. Pairing them shows that a
// short or absent buffer for one text does not change what the other receives.
TEST_F(Overrun, DefaultTextsAtEverySize) {
    std::string fullStatus, fullTip;
    {
        GuardedBuffer status(1024), tip(1024);
        ASSERT_EQ(m_library.GetDefaultStatusAndToolTip(1024, status.Data(), 1024, tip.Data()),
                  S_OK);
        fullStatus = status.Text();
        fullTip = tip.Text();
    }
    for (size_t statusSize : TextSizes) {
        for (size_t tipSize : TextSizes) {
            const std::string label =
                "status " + std::to_string(statusSize) + ", tip " + std::to_string(tipSize);
            CallWatch watch("GetDefaultStatusAndToolTip " + label);
            OutText status(statusSize), tip(tipSize);
            // A cut text is no error here: the result is S_OK at each size, so only the text
            // itself shows the cut.
            EXPECT_EQ(
                m_library.GetDefaultStatusAndToolTip(static_cast<int>(statusSize), status.Data(),
                                                     static_cast<int>(tipSize), tip.Data()),
                S_OK)
                << label;
            ExpectPrefix(status.buffer, fullStatus, label + " (status)");
            ExpectPrefix(tip.buffer, fullTip, label + " (tip)");
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
        }
    }
}

// The directory buffer is 260 bytes with no size passed, so at most 259 characters and a
// terminator fit. A value that is too long or of another type than REG_SZ still gives S_OK, but
// with an empty text.
TEST_F(Overrun, MacroDirectoryOfEveryLength) {
    TarnholdDouble& engine = m_loaded.engine;
    TestApplication application(engine);
    const CLSID appClsid = GuidFromText(test_application::Clsid);
    GuardedValue<CLSID> app;
    *app = appClsid;
    struct Row {
        size_t length;
        DWORD type;
        bool terminated;
        bool returned;
    };
    // The edge lies between 259 and 260 characters. The REG_EXPAND_SZ and REG_MULTI_SZ rows use
    // 259, which would fit, so their type alone is the reason for the empty result.
    const Row rows[] = {
        {0, REG_SZ, true, true},          {1, REG_SZ, true, true},
        {258, REG_SZ, true, true},        {259, REG_SZ, true, true},
        {259, REG_SZ, false, true},       {260, REG_SZ, true, false},
        {260, REG_SZ, false, false},      {261, REG_SZ, true, false},
        {600, REG_SZ, true, false},       {259, REG_EXPAND_SZ, true, false},
        {260, REG_BINARY, false, false},  {4, REG_DWORD, false, false},
        {259, REG_MULTI_SZ, true, false},
    };
    for (const Row& row : rows) {
        const std::string value(row.length, 'm');
        const std::string label = "Macros of " + std::to_string(row.length) + " bytes, type " +
                                  std::to_string(row.type) +
                                  (row.terminated ? "" : ", no terminator");
        TestRegistry registry;
        // The stored size counts the terminator only when the row has one. 259 characters with it
        // and 260 without it both store 260 bytes, yet only the first may be returned, as the
        // second leaves no room to add a terminator.
        registry.SetValue(HKEY_CURRENT_USER, MacroKey, "Macros", row.type, value.c_str(),
                          static_cast<DWORD>(row.length + (row.terminated ? 1 : 0)));
        CallWatch watch("GetMacroDirectory " + label);
        GuardedBuffer dir(260);
        EXPECT_EQ(m_library.GetMacroDirectory(app.Get(), dir.Data()), S_OK) << label;
        ASSERT_TRUE(dir.Terminated()) << label;
        EXPECT_EQ(dir.Text(), row.returned ? value : std::string()) << label;
        EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
    }
    GuardedBuffer dir(260);
    // A null class is accepted too: the call succeeds and the directory is empty.
    EXPECT_EQ(m_library.GetMacroDirectory(nullptr, dir.Data()), S_OK);
    EXPECT_EQ(dir.Text(), "");
}

TEST_F(Overrun, RunMacroCommandAndTail) {
    const std::string clsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000010}";
    struct Row {
        std::string reference;
        HRESULT hr;
        std::string command;
        std::string tail;
    };
    const std::string longTail(2047 - clsid.size() - 3, 't');  // the command text of 2,047
    const std::vector<Row> rows = {
        {clsid + " \"m\" t", S_OK, clsid + "\"m\"t", "t"},
        {clsid + " \"m\" tt", S_OK, clsid + "\"m\"tt", "tt"},
        {clsid + " \"m\" ttt\"", S_OK, clsid + "\"m\"ttt", "ttt"},
        {clsid + " \"mid\" " + std::string(300, 'x'), S_OK,
         clsid + "\"mid\"" + std::string(300, 'x'), std::string(300, 'x')},
        {clsid + " \"m\" " + longTail, S_OK, clsid + "\"m\"" + longTail, longTail},
        {clsid + " \"m\" " + longTail + "t", E_INVALIDARG, "", longTail + "t"},
        {"{not a class} \"m\" t", static_cast<HRESULT>(0x800401F3), "{not a class}\"m\"t", "t"},
    };
    for (const Row& row : rows) {
        const std::vector<size_t> capacities = {0,   1, 2, row.tail.size(), row.tail.size() + 1,
                                                2048};
        for (size_t capacity : capacities) {
            const std::string label = "reference of " + std::to_string(row.reference.size()) +
                                      " characters, tail capacity " + std::to_string(capacity);
            CallWatch watch("GetRunMacro " + label);
            auto reference = GuardedText(row.reference);
            GuardedValue<int> cancelled;
            GuardedBuffer command(2048);
            GuardedValue<GUID> result;
            GuardedValue<DWORD> flags;
            *flags = 0x5EED;
            GuardedBuffer tail(capacity);
            GuardedValue<int> tailCapacity;
            *tailCapacity = static_cast<int>(capacity);
            const HRESULT hr = m_library.GetRunMacro(
                nullptr, nullptr, Text(reference), cancelled.Get(), command.Data(), result.Get(),
                flags.Get(), capacity ? tail.Data() : nullptr, tailCapacity.Get(), 4, 0);
            EXPECT_EQ(hr, row.hr) << label;
            ASSERT_TRUE(command.Terminated()) << label;
            EXPECT_EQ(command.Text(), row.command) << label;
            EXPECT_EQ(*cancelled, 0) << label;
            EXPECT_EQ(*flags, 0x5EEDu) << label << ": a tail leaves the flags alone";
            EXPECT_EQ(*tailCapacity, 0) << label;
            if (capacity > row.tail.size()) {
                EXPECT_EQ(tail.Text(), row.tail) << label;
            } else {
                EXPECT_TRUE(tail.Untouched()) << label;
            }
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
        }
    }
}

TEST_F(Overrun, RunMacroOnAFileWithoutCommands) {
    // quenzel.drx holds no type library: its path comes back as the command.
    const std::string path = ProgramFolder() + "quenzel.drx";
    CallWatch watch("GetRunMacro " + path);
    // The quoted part is the middle of the reference. It must not appear in the command, which is
    // the bare path here, and with no tail behind it the tail text is empty.
    auto reference = GuardedText(path + " \"arguments\"");
    GuardedValue<int> cancelled;
    GuardedBuffer command(2048);
    GuardedValue<GUID> clsid;
    GuardedValue<int> tailCapacity;
    *tailCapacity = 1;
    // One byte has room for the terminator alone, which is enough for an empty tail.
    GuardedBuffer tail(1);
    // The flags pointer is null in this call, which must still succeed.
    EXPECT_EQ(
        m_library.GetRunMacro(nullptr, nullptr, Text(reference), cancelled.Get(), command.Data(),
                              clsid.Get(), nullptr, tail.Data(), tailCapacity.Get(), 4, 0),
        S_OK);
    EXPECT_EQ(command.Text(), path);
    EXPECT_EQ(tail.Text(), "");
    EXPECT_EQ(*tailCapacity, 0);
    EXPECT_EQ(watch.Windows(), std::vector<std::string>{});
}

namespace {

// The outputs of both information calls, each behind its own guard page. helpFile is fixed at 260
// bytes because the calls take no size for it, while the three texts take the size under test.
// Only GetMoreMacroInformation is given resource and sources.
struct InformationOut {
    GuardedValue<DWORD> helpContext;
    GuardedBuffer helpFile{260};
    OutText status;
    OutText tip;
    OutText resource;
    GuardedValue<DWORD> sources;
    GuardedValue<HANDLE> image;
    GuardedValue<LONG> colour;
    InformationOut(size_t statusSize, size_t tipSize, size_t resourceSize)
        : status(statusSize), tip(tipSize), resource(resourceSize) {}
};

}  // namespace

// For each command and each of the two exports, a run with 1,024-byte buffers sets what is
// expected; the smaller sizes, by class and by ProgID, must then agree with it.
TEST_F(Overrun, InformationAtEverySize) {
    for (const PresentationCommand* command :
         {&InlineCommand, &ResourceCommand, &BlockCommand, &BareCommand}) {
        const CLSID clsid = GuidFromText(command->clsid);
        for (bool more : {false, true}) {
            const char* name = more ? "GetMoreMacroInformation" : "GetRunMacroInformation";
            // Gives both exports one shape, so the checks below are written once. Callers pass
            // either a reference or a class and null for the other.
            auto call = [&](InformationOut& out, const char* reference, const CLSID* classId) {
                if (more)
                    return m_library.GetMoreMacroInformation(
                        reference, classId, out.helpContext.Get(), out.helpFile.Data(),
                        out.status.Size(), out.status.Data(), out.tip.Size(), out.tip.Data(),
                        out.resource.Size(), out.resource.Data(), out.sources.Get(),
                        out.image.Get(), out.colour.Get());
                return m_library.GetRunMacroInformation(
                    reference, classId, out.helpContext.Get(), out.helpFile.Data(),
                    out.status.Size(), out.status.Data(), out.tip.Size(), out.tip.Data(),
                    out.image.Get(), out.colour.Get());
            };
            InformationOut full(1024, 1024, 1024);
            const HRESULT fullResult = call(full, nullptr, &clsid);
            // The caller owns the returned image. Wrapping it straight after the call frees it at
            // the end of the scope, also when an ASSERT leaves the test early.
            const GdiObject<HANDLE> fullImage(*full.image);
            for (size_t size : TextSizes) {
                for (bool byReference : {false, true}) {
                    const std::string label = std::string(name) + " " + command->progId +
                                              (byReference ? " by ProgID" : " by class") +
                                              ", buffers of " + std::to_string(size);
                    CallWatch watch(label);
                    // The ProgID goes in with quotes around it, so this way of naming the class
                    // also covers the removal of quotes.
                    auto reference = GuardedText(std::string("\"") + command->progId + "\"");
                    GuardedValue<CLSID> classId;
                    *classId = clsid;
                    InformationOut out(size, size, size);
                    const HRESULT hr = byReference ? call(out, Text(reference), nullptr)
                                                   : call(out, nullptr, classId.Get());
                    const GdiObject<HANDLE> image(*out.image);
                    // The result is compared with the full-size run and not with S_OK, as the
                    // point is only that buffer sizes do not change it.
                    EXPECT_EQ(hr, fullResult) << label;
                    ASSERT_TRUE(out.helpFile.Terminated()) << label;
                    EXPECT_EQ(out.helpFile.Text(), full.helpFile.Text()) << label;
                    ExpectPrefix(out.status.buffer, full.status.buffer.Text(), label + " status");
                    ExpectPrefix(out.tip.buffer, full.tip.buffer.Text(), label + " tip");
                    // GetRunMacroInformation has no resource parameter, so its buffer was never
                    // handed out and holds nothing to compare.
                    if (more)
                        ExpectPrefix(out.resource.buffer, full.resource.buffer.Text(),
                                     label + " resource file");
                    EXPECT_EQ(*out.colour, *full.colour) << label;
                    EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
                }
            }
        }
    }
}

TEST_F(Overrun, ServerFileOfEveryLength) {
    const std::string progId = "Hostile" TEST_BITS ".ServerPath";
    const std::string clsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000A1}";
    struct Row {
        size_t length;
        DWORD type;
        bool terminated;
        HRESULT hr;
    };
    const Row rows[] = {
        {258, REG_SZ, true, S_OK},
        {259, REG_SZ, true, S_OK},
        {259, REG_SZ, false, S_OK},
        {260, REG_SZ, true, static_cast<HRESULT>(0x800700EA)},
        {260, REG_SZ, false, static_cast<HRESULT>(0x800700EA)},
        {261, REG_SZ, true, static_cast<HRESULT>(0x800700EA)},
        {259, REG_EXPAND_SZ, true, static_cast<HRESULT>(0x800703F1)},
        {260, REG_BINARY, false, static_cast<HRESULT>(0x800703F1)},
    };
    for (const Row& row : rows) {
        const std::string label = "server value of " + std::to_string(row.length) +
                                  " bytes, type " + std::to_string(row.type) +
                                  (row.terminated ? "" : ", no terminator");
        TestRegistry registry;
        registry.RegisterProgId(progId, clsid);
        const std::string value(row.length, 's');
        registry.SetValue(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", row.type,
                          value.c_str(), static_cast<DWORD>(row.length + (row.terminated ? 1 : 0)));
        for (const std::string& text : {progId, clsid}) {
            CallWatch watch("GetFileNameGivenProgID " + text + ", " + label);
            auto input = GuardedText(text);
            GuardedBuffer fileName(260);
            EXPECT_EQ(m_library.GetFileNameGivenProgID(Text(input), fileName.Data()), row.hr)
                << label;
            ASSERT_TRUE(fileName.Terminated()) << label;
            EXPECT_EQ(fileName.Text(), row.hr == S_OK ? value : std::string()) << label;
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
        }
    }
}

TEST_F(Overrun, ClassAndRegistrationOutputs) {
    const std::wstring progId = Wide(InlineCommand.progId);
    {
        CallWatch watch("QuenzelCLSIDFromProgID");
        auto input = GuardedWide(progId);
        GuardedValue<CLSID> clsid;
        EXPECT_EQ(m_library.QuenzelCLSIDFromProgID(Wide(input), clsid.Get()), S_OK);
        EXPECT_EQ(BracedGuid(*clsid), InlineCommand.clsid);
    }
    {
        CallWatch watch("QuenzelCLSIDFromFileName");
        auto input = GuardedWide(progId);
        GuardedValue<CLSID> clsid;
        const HRESULT hr = m_library.QuenzelCLSIDFromFileName(Wide(input), clsid.Get());
        EXPECT_TRUE(Documented(Export::QuenzelCLSIDFromFileName, hr)) << HexResult(hr);
        EXPECT_EQ(watch.Windows(), std::vector<std::string>{});
    }
    for (const char* server : {"selfreg\\selfreg-registers.dll", "selfreg\\selfreg-no-entry.dll",
                               "selfreg\\selfreg-fails.dll"}) {
        CallWatch watch(std::string("RegisteredExecutable ") + server);
        auto input = GuardedWide(Wide(Fixture(server)));
        GuardedValue<int> registered, pending;
        const HRESULT hr =
            m_library.RegisteredExecutable(Wide(input), registered.Get(), pending.Get());
        EXPECT_TRUE(Documented(Export::RegisteredExecutable, hr)) << server << HexResult(hr);
        EXPECT_EQ(*pending, 0) << server;
        EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << server;
    }
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".SelfReg");
}
