// Broken files handed to every export that takes a file, directly or as the
// server of a registered class: files that are no programs, programs cut
// short, a broken resource directory, type libraries cut short or of random
// bytes (embedded and beside), a folder where a file belongs, names of about
// MAX_PATH characters, and servers whose entry fails, faults or raises. Each
// call ends with a documented result: no crash, no hang, no open-file or
// list dialog, and no module of the file left loaded.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HardeningSupport.h"
#include "ReferenceModel.h"
#include "Sentinel.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace quenzel::handles;

namespace {

const std::string HostileFolder() { return ProgramFolder() + "fixtures\\hostile\\"; }

// Returns the full paths that match a wildcard pattern, sorted, or an empty list when nothing
// matches. Attributes are not looked at, so a folder whose name matches is returned like a file;
// the "folder.dll" pattern relies on that.
std::vector<std::string> Files(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    FileSearch search(FindFirstFileA((HostileFolder() + pattern).c_str(), &found));
    if (!search)
        return names;
    do {
        // The search reports the bare name only, so the folder goes in front again. HostileFolder
        // ends in a backslash, which is why plain joining works.
        names.push_back(HostileFolder() + found.cFileName);
    } while (FindNextFileA(search.get(), &found));
    // The search promises no order of its own. Sorting makes the files of one pattern run in the
    // same order each time, so the first failure is repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// The files of the folder, besides the inputs they were made from.
std::vector<std::string> BrokenFiles() {
    std::vector<std::string> files;
    // A name without a wildcard works as a pattern too and gives at most that one entry. A pattern
    // without a match adds nothing and reports nothing; only the count check in
    // BrokenFilesGiveDocumentedFailures notices missing files.
    for (const char* pattern :
         {"empty.dll", "text.dll", "cut-pe-*.dll", "bad-resources.dll", "cut-tlb-*.dll",
          "random-tlb*.dll", "beside-*.dll", "*.tlb", "folder.dll"}) {
        for (const std::string& file : Files(pattern))
            files.push_back(file);
    }
    return files;
}

// Names of files that do not exist, of about MAX_PATH characters.
std::vector<std::string> LongNames() {
    struct Shape {
        const char* folder;
        size_t length;
    };
    // The lengths count the whole name, folder and extension included. MAX_PATH is 260 with the
    // terminator, so 259 characters are the longest name that fits such a buffer, and 260 is the
    // first that does not.
    const Shape shapes[] = {{"C:\\nowhere\\", 259}, {"C:\\nowhere\\", 260}, {"C:\\nowhere\\", 261},
                            {"C:\\nowhere\\", 300}, {"C:/nowhere/", 247},   {"C:/nowhere/", 259},
                            {"C:/nowhere/", 260},   {"C:/nowhere/", 261},   {"C:/nowhere/", 300}};
    std::vector<std::string> names;
    for (const Shape& shape : shapes) {
        std::string name = shape.folder;
        // The filler is what remains after the folder and the four characters of ".dll". For 259
        // with the 11 characters of "C:\nowhere\" that is 244 letters, and 11 + 244 + 4 = 259. A
        // length below folder plus four would wrap around, as size_t is unsigned.
        name += std::string(shape.length - name.size() - 4, 'p') + ".dll";
        names.push_back(name);
    }
    return names;
}

// The class the tests register for a file: the first command of the server
// the broken files were made from.
const char* const BrokenProgId = "Hostile" TEST_BITS ".Broken";
// The last group of a CLSID has twelve digits, ten of them written here, so TEST_BITS must supply
// exactly two hexadecimal digits. Builds with different TEST_BITS get separate registry keys.
const char* const BrokenClsid = "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000010}";

// Lookups through the reference resolution may warn in a message box; no
// other window may open.
bool OnlyWarnings(const std::vector<std::string>& windows) {
    // A prefix test: "message box" has 11 characters, and whatever follows them in the entry is
    // ignored. An empty list passes, so a call that opens no window is accepted as well.
    for (const std::string& window : windows)
        if (window.compare(0, 11, "message box") != 0)
            return false;
    return true;
}

class BadFiles : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls through a
    // library that did not load.
    void SetUp() override { ASSERT_TRUE(m_loaded.library); }

    // Every export that takes the file, and the information exports on a
    // class whose server it is.
    void Exercise(const std::string& file) {
        // Taken before the first call and compared after the last one, so a module left behind by
        // whichever export shows up at the end of Exercise.
        const int modulesBefore = CountModules();
        const std::string label = Printable(file);
        auto name = GuardedText(file);
        auto wide = GuardedWide(ToWide(file));
        {
            // Each call has its own block, so its watch ends before the next one starts and the
            // windows seen belong to one export only.
            CallWatch watch("RegisteredExecutable " + label);
            GuardedValue<int> registered, pending;
            const HRESULT hr =
                m_library.RegisteredExecutable(Wide(wide), registered.Get(), pending.Get());
            EXPECT_TRUE(Documented(Export::RegisteredExecutable, hr)) << label << HexResult(hr);
            EXPECT_EQ(*registered, 0) << label << ": announces no registration";
            EXPECT_EQ(*pending, 0) << label;
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << label;
        }
        {
            CallWatch watch("GetRunMacro " + label);
            GuardedValue<int> cancelled;
            GuardedBuffer command(2048);
            GuardedValue<GUID> clsid;
            GuardedValue<DWORD> flags;
            const HRESULT hr =
                m_library.GetRunMacro(nullptr, nullptr, Text(name), cancelled.Get(), command.Data(),
                                      clsid.Get(), flags.Get(), nullptr, nullptr, 7, 0);
            EXPECT_TRUE(Documented(Export::GetRunMacro, hr)) << label << HexResult(hr);
            // The command must be a terminated string on failure too, since the check does not
            // depend on the result.
            EXPECT_TRUE(command.Terminated()) << label;
            EXPECT_EQ(*cancelled, 0) << label;
            const std::vector<std::string> windows = watch.Windows();
            EXPECT_TRUE(OnlyWarnings(windows)) << label << testing::PrintToString(windows);
        }
        {
            CallWatch watch("QuenzelCLSIDFromFileName " + label);
            GuardedValue<CLSID> clsid;
            const HRESULT hr = m_library.QuenzelCLSIDFromFileName(Wide(wide), clsid.Get());
            EXPECT_TRUE(Documented(Export::QuenzelCLSIDFromFileName, hr)) << label << HexResult(hr);
            const std::vector<std::string> windows = watch.Windows();
            EXPECT_TRUE(OnlyWarnings(windows)) << label << testing::PrintToString(windows);
        }
        {
            CallWatch watch("GetFileNameGivenProgID " + label);
            GuardedBuffer fileName(260);
            const HRESULT hr = m_library.GetFileNameGivenProgID(Text(name), fileName.Data());
            EXPECT_TRUE(Documented(Export::GetFileNameGivenProgID, hr)) << label << HexResult(hr);
            EXPECT_TRUE(fileName.Terminated()) << label;
            const std::vector<std::string> windows = watch.Windows();
            EXPECT_TRUE(OnlyWarnings(windows)) << label << testing::PrintToString(windows);
        }
        // The class is registered with the file first as in-process server and then as local
        // server, and each time both information exports are called: four calls for one file.
        for (const char* serverKey : {"InprocServer32", "LocalServer32"}) {
            TestRegistry registry;
            RegisterCommand(registry, BrokenProgId, BrokenClsid, file, serverKey);
            const CLSID clsid = GuidFromText(BrokenClsid);
            for (bool more : {false, true}) {
                const std::string call =
                    std::string(more ? "GetMoreMacroInformation " : "GetRunMacroInformation ") +
                    serverKey + " " + label;
                CallWatch watch(call);
                GuardedValue<DWORD> helpContext, sources;
                // The two exports take a size in front of the status, tip and resource buffers but
                // none for the help file. That buffer therefore has the 260 characters of
                // MAX_PATH.
                GuardedBuffer helpFile(260), status(1024), tip(1024), resource(1024);
                GuardedValue<HANDLE> image;
                GuardedValue<LONG> colour;
                const HRESULT hr =
                    more ? m_library.GetMoreMacroInformation(
                               nullptr, &clsid, helpContext.Get(), helpFile.Data(), 1024,
                               status.Data(), 1024, tip.Data(), 1024, resource.Data(),
                               sources.Get(), image.Get(), colour.Get())
                         : m_library.GetRunMacroInformation(
                               nullptr, &clsid, helpContext.Get(), helpFile.Data(), 1024,
                               status.Data(), 1024, tip.Data(), image.Get(), colour.Get());
                // Takes over the image handle the call may have returned, so that going through
                // many files does not pile up GDI objects.
                const GdiObject<HANDLE> bitmap(*image);
                EXPECT_TRUE(Documented(Export::GetRunMacroInformation, hr))
                    << call << HexResult(hr);
                EXPECT_TRUE(helpFile.Terminated() && status.Terminated() && tip.Terminated())
                    << call;
                EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << call;
            }
        }
        // Two checks that complement each other: the first looks for this file by name, the second
        // counts modules and so also catches a different one that was loaded along the way.
        EXPECT_FALSE(ModuleLoaded(file)) << label << " is still loaded";
        EXPECT_EQ(CountModules(), modulesBefore) << label << ": modules left loaded";
    }

    // Must stay declared before m_library, which is bound to a member of this object. Members are
    // initialised in the order of their declaration.
    LoadedLibrary m_loaded;
    HostLibrary& m_library = m_loaded.library;
};

}  // namespace

TEST_F(BadFiles, BrokenFilesGiveDocumentedFailures) {
    const std::vector<std::string> files = BrokenFiles();
    // Without this minimum, a folder that is missing or half filled would give a short list or
    // none, and the loop below would pass without having tested much.
    ASSERT_GE(files.size(), 40u) << "the broken files are written at build time into "
                                 << HostileFolder();
    for (const std::string& file : files) {
        Exercise(file);
        // Stops at the first file that fails, so the messages all concern one file and no later
        // file runs in a process that may still hold its modules.
        if (HasFailure())
            return;
    }
}

TEST_F(BadFiles, NamesOfAboutMaxPathCharacters) {
    for (const std::string& name : LongNames()) {
        Exercise(name);
        if (HasFailure())
            return;
    }
}

TEST_F(BadFiles, ServersWhoseEntriesFail) {
    // A server below the fixtures folder and the exact result RegisteredExecutable must give for
    // it.
    struct Row {
        const char* server;
        HRESULT registration;
    };
    // A server that refuses to load gives E_FAIL, while an exception inside its entry is turned
    // into E_UNEXPECTED. The code 0xE06D7363 is the one Microsoft's C++ runtime raises for a
    // throw, so the last row covers a C++ exception leaving the entry.
    const Row rows[] = {
        {"selfreg\\selfreg-refuses.dll", E_FAIL},       // DllMain answers FALSE
        {"selfreg\\selfreg-faults.dll", E_UNEXPECTED},  // DllRegisterServer writes through null
        {"selfreg\\selfreg-throws.dll", E_UNEXPECTED},  // DllRegisterServer raises 0xE06D7363
    };
    for (const Row& row : rows) {
        const std::string file = Fixture(row.server);
        {
            CallWatch watch(std::string("RegisteredExecutable ") + row.server);
            auto wide = GuardedWide(ToWide(file));
            GuardedValue<int> registered, pending;
            EXPECT_EQ(m_library.RegisteredExecutable(Wide(wide), registered.Get(), pending.Get()),
                      row.registration)
                << row.server;
            // The flag is 1 although the registration failed: here it tells that the file
            // announces registration. Exercise expects 0 for the broken files.
            EXPECT_EQ(*registered, 1) << row.server;
            EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << row.server;
        }
        // Checked before the second export runs, so a module still loaded here can only come from
        // RegisteredExecutable.
        EXPECT_FALSE(ModuleLoaded(file)) << row.server << " is still loaded";
        // The same servers through every export; their own registration
        // entries run inside RegisteredExecutable only.
        TestRegistry registry;
        RegisterCommand(registry, BrokenProgId, BrokenClsid, file);
        const CLSID clsid = GuidFromText(BrokenClsid);
        CallWatch watch(std::string("GetMoreMacroInformation ") + row.server);
        GuardedBuffer status(1024), tip(1024);
        const HRESULT hr = m_library.GetMoreMacroInformation(nullptr, &clsid, nullptr, nullptr,
                                                             1024, status.Data(), 1024, tip.Data(),
                                                             0, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(Documented(Export::GetMoreMacroInformation, hr)) << row.server << HexResult(hr);
        EXPECT_EQ(watch.Windows(), std::vector<std::string>{}) << row.server;
        EXPECT_FALSE(ModuleLoaded(file)) << row.server << " is still loaded";
    }
    // The result is ignored because the key need not exist. RegDeleteKeyA removes only a key
    // without subkeys.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "QuenzelTest" TEST_BITS ".SelfReg");
}

namespace {

// What a type library's registration writes for dialog-ribbon.dll.
const char* const RibbonLibrary = "TypeLib\\{5A17C0DE-1000-4000-8000-" TEST_BITS "0000000001}";
const char* const RibbonInterface = "Interface\\{5A17C0DE-2000-4000-8000-" TEST_BITS "0000000001}";

// A key that cannot be opened for reading counts as absent, whatever the reason.
bool KeyExists(const char* path) {
    RegistryKey key;
    return RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

}  // namespace

// A server named without a folder is found relative to the current folder;
// reading its type library registers nothing.
TEST_F(BadFiles, RelativeNamesWriteNothing) {
    // Clears what an earlier run may have left, so the checks at the end see only keys written by
    // the calls of this test.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, RibbonLibrary);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, RibbonInterface);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    // The current folder belongs to the whole process. From here to the call that restores it only
    // EXPECT checks are used; an ASSERT in between would return early and leave later tests in the
    // wrong folder.
    ASSERT_TRUE(SetCurrentDirectoryA(Fixture("macros").c_str()));
    TestRegistry registry;
    RegisterCommand(registry, "Hostile" TEST_BITS ".Relative",
                    "{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000001}", "dialog-ribbon.dll");
    const CLSID clsid = GuidFromText("{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000001}");
    {
        CallWatch watch("relative names");
        int cancelled = 0;
        char command[2048];
        GUID out;
        // The same server is reached in two ways: by its bare file name, and by a ProgID whose
        // registered server is that bare name.
        for (const char* reference : {"dialog-ribbon.dll", "Hostile" TEST_BITS ".Relative"}) {
            watch.Step(std::string("GetRunMacro ") + reference);
            EXPECT_EQ(m_library.GetRunMacro(nullptr, nullptr, reference, &cancelled, command, &out,
                                            nullptr, nullptr, nullptr, 4, 0),
                      S_OK)
                << reference;
        }
        watch.Step("QuenzelCLSIDFromFileName");
        // The results of this call and the three after it are not checked. What counts here is
        // that no window opens and that the keys are absent afterwards.
        m_library.QuenzelCLSIDFromFileName(L"dialog-ribbon.dll", &out);
        char fileName[260];
        watch.Step("GetFileNameGivenProgID");
        m_library.GetFileNameGivenProgID("dialog-ribbon.dll", fileName);
        char status[1024], tip[1024];
        watch.Step("GetRunMacroInformation");
        m_library.GetRunMacroInformation(nullptr, &clsid, nullptr, nullptr, 1024, status, 1024, tip,
                                         nullptr, nullptr);
        watch.Step("GetMoreMacroInformation");
        // Asks by file name with no CLSID, where the call before asked by CLSID with no name, so
        // both ways to the type library are taken.
        m_library.GetMoreMacroInformation("dialog-ribbon.dll", nullptr, nullptr, nullptr, 1024,
                                          status, 1024, tip, 0, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(watch.Windows(), std::vector<std::string>{});
    }
    SetCurrentDirectoryA(folder);
    EXPECT_FALSE(KeyExists(RibbonLibrary)) << "the type library was registered";
    EXPECT_FALSE(KeyExists(RibbonInterface)) << "its interface was registered";
}
