// What the trace (QUENZEL_TRACE=1) says of a host's engine or control
// library that does not work. Each behaves exactly as none would; the trace
// names the file, the entry and the error. This program's folder holds no
// tarnhold.dll and no control.dll: a case picks a broken one with
// SetDllDirectoryA.
#include <gtest/gtest.h>

#include "ButtonStyle.h"
#include "Handles.h"
#include "HostEngine.h"
#include "HostLibrariesOnPath.h"
#include "ImportPatch.h"
#include "TarnholdDouble.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace quenzel;

namespace {

// Global because the replacement for OutputDebugStringA receives nothing but the text, so it has
// no other way to reach the running test.
std::vector<std::string> g_lines;
// Called through a patched import slot, so its signature and WINAPI convention must stay those of
// OutputDebugStringA. A null text becomes an empty line, since a std::string cannot be built from
// null.
void WINAPI RecordLine(LPCSTR text) { g_lines.emplace_back(text ? text : ""); }

// The folders of the other test programs' doubles, beside this one's.
std::string BinFolder() { return ProgramFolder() + "..\\bin\\"; }

// The patch covers the import table of this program alone, which catches the lines of library code
// called directly here. A module loaded at run time has an import table of its own and needs a
// patch of its own, as in ImageFunctionThatCannotBeBound.
class EngineTrace : public testing::Test {
protected:
    void SetUp() override {
        const std::string found = HostLibraryOnSearchPath();
        if (!found.empty())
            GTEST_SKIP() << "the search path holds " << found;
        // Without a patched slot nothing would be recorded, and the cases that expect no lines
        // would pass for the wrong reason.
        ASSERT_TRUE(m_patch.Installed());
        g_lines.clear();
        SetEnvironmentVariableA("QUENZEL_TRACE", "1");
    }
    // Both settings belong to the whole process and would carry over into the next test. This runs
    // after a failed or skipped case too.
    void TearDown() override {
        SetEnvironmentVariableA("QUENZEL_TRACE", nullptr);
        SetDllDirectoryA(nullptr);
    }
    // Each call replaces the folder picked before, so one variant at a time is on the search path.
    // A failed assertion here returns from Pick alone: the calling test is marked as failed but
    // goes on.
    static void Pick(const char* folder) {
        ASSERT_TRUE(SetDllDirectoryA((BinFolder() + folder).c_str())) << folder;
    }
    // The application the engine names, as the library asks for it.
    static HRESULT AskEngine(bool* loaded = nullptr) {
        // The handle lives for this call only. An engine kept loaded would answer the next load by
        // name, whatever folder had been picked by then.
        ModuleHandle engine;
        CLSID application = GUID_NULL;
        const HRESULT hr = QueryHostApplication(engine, &application);
        if (loaded)
            *loaded = static_cast<bool>(engine);
        // Checked for every caller: neither a failure nor a success that leaves GUID_NULL may
        // count as naming an application.
        EXPECT_FALSE(IdentifiesApplication(hr, application));
        return hr;
    }
    // The null library name matches the function under whichever DLL the program imports it from.
    // As a member, the patch is in place before SetUp and is undone after TearDown.
    ImportPatch m_patch{GetModuleHandleA(nullptr), nullptr, "OutputDebugStringA",
                        reinterpret_cast<const void*>(&RecordLine)};
};

}  // namespace

// The rows fail at successive stages: finding the file, loading what it imports, finding its
// entry. The first two share error 126, so only the text of the trace tells them apart.
TEST_F(EngineTrace, EnginesThatCannotAnswer) {
    struct Case {
        const char* label;
        const char* folder;  // null: no engine anywhere
        bool loads;
        const char* line;
    } cases[] = {
        {"no engine", nullptr, false,
         "quenzel: tarnhold.dll: LoadLibraryA failed with 126; no engine: no application "
         "branch\n"},
        {"a dependency missing", "engine-variants\\missing-dependency", false,
         "quenzel: tarnhold.dll: LoadLibraryA failed with 126: it imports quenzel-absent.dll, "
         "which is not found; no engine: no application branch\n"},
        {"no JGetAppCLSID", "engine-variants\\no-entry", true,
         "quenzel: tarnhold.dll: no entry JGetAppCLSID (error 127); no application branch\n"},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        if (c.folder)
            Pick(c.folder);
        else
            SetDllDirectoryA(nullptr);
        // Starts as the opposite of what is expected, so a value that AskEngine failed to write
        // would not pass.
        bool loaded = !c.loads;
        EXPECT_EQ(AskEngine(&loaded), E_FAIL) << c.label;
        EXPECT_EQ(loaded, c.loads) << c.label;
        // Comparing the whole list also catches a second line or a missing line end.
        EXPECT_EQ(g_lines, std::vector<std::string>{c.line}) << c.label;
    }
}

TEST_F(EngineTrace, AnEngineThatFailsOrNamesNothing) {
    // Held for the whole test. A load by the bare name finds a module of that name already in the
    // process, so no folder is picked, and the answers set below reach the same copy that the
    // query asks.
    const ModuleHandle loaded(LoadLibraryA((BinFolder() + "tarnhold.dll").c_str()));
    ASSERT_TRUE(loaded);
    auto answer = reinterpret_cast<TarnholdDoubleAnswerFunction>(
        reinterpret_cast<void*>(GetProcAddress(loaded.get(), "TarnholdDoubleAnswer")));
    ASSERT_TRUE(answer);
    answer(E_FAIL, nullptr);
    EXPECT_EQ(AskEngine(), E_FAIL);
    // The engine's S_OK comes back unchanged although it names nothing, so a caller cannot go by
    // the result alone and must ask IdentifiesApplication as well.
    answer(S_OK, nullptr);
    EXPECT_EQ(AskEngine(), S_OK);
    EXPECT_EQ(g_lines, (std::vector<std::string>{
                           "quenzel: tarnhold.dll: JGetAppCLSID answered 0x80004005; no "
                           "application branch\n",
                           "quenzel: tarnhold.dll: JGetAppCLSID answered GUID_NULL; no "
                           "application branch\n"}));
    answer(E_FAIL, nullptr);
}

// The first query finds no library and gives one line for both settings; the second loads one
// without either entry and gives a line for each. The list is not cleared between them, hence
// three lines in this order.
TEST_F(EngineTrace, ControlLibrariesThatCannotAnswer) {
    int large = 0;
    int colour = 0;
    QueryButtonStyle(&large, &colour);
    Pick("control-variants\\none");
    QueryButtonStyle(&large, &colour);
    EXPECT_EQ(large, 0);
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(g_lines,
              (std::vector<std::string>{
                  "quenzel: control.dll: LoadLibraryA failed with 126; small monochrome buttons\n",
                  "quenzel: control.dll: no entry UsingLargeButtons (error 127); small buttons\n",
                  "quenzel: control.dll: no entry UsingColorButtons (error 127); monochrome "
                  "buttons\n"}));
}

TEST_F(EngineTrace, SilentUnlessSwitchedOn) {
    // Undoes what SetUp switched on. The results below must be the same as with the trace on; only
    // the lines go.
    SetEnvironmentVariableA("QUENZEL_TRACE", nullptr);
    Pick("engine-variants\\no-entry");
    EXPECT_EQ(AskEngine(), E_FAIL);
    int large = 0;
    QueryButtonStyle(&large, nullptr);
    EXPECT_EQ(g_lines, std::vector<std::string>{});
}

// The image function is bound once per load of the library, at its first
// image: a fresh load of quenzel.dll binds it against the engine picked, and
// its unload releases the engine that binding loaded.
TEST_F(EngineTrace, ImageFunctionThatCannotBeBound) {
    const char* const server = "fixtures\\presentation\\present-records.dll";
    const char* const clsid = "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000001}";
    TestRegistry registry;
    registry.RegisterProgId("Present" TEST_BITS ".Inline", clsid);
    registry.SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\InprocServer32", "",
                       BinFolder() + server);
    const struct {
        const char* folder;
        const char* line;
    } cases[] = {
        {"engine-variants\\no-entry",
         "quenzel: tarnhold.dll: no function at ordinal 2025 (error 127); no button images\n"},
        {"engine-variants\\missing-dependency",
         "quenzel: tarnhold.dll: the image function cannot be bound: LoadLibrary failed with "
         "126; no button images\n"},
    };
    for (const auto& c : cases) {
        Pick(c.folder);
        // Loaded anew in each pass, so that the second row binds against its own engine instead of
        // keeping the outcome of the first.
        const ModuleHandle library(LoadLibraryA((ProgramFolder() + "quenzel.dll").c_str()));
        ASSERT_TRUE(library) << GetLastError();
        // Must be in place before the first call, which is the one that traces. Declared after the
        // library handle, it is destroyed first, so the slot is restored while the module is still
        // mapped.
        ImportPatch recording(library.get(), nullptr, "OutputDebugStringA",
                              reinterpret_cast<const void*>(&RecordLine));
        ASSERT_TRUE(recording.Installed());
        // GetProcAddress checks no types: the parameters and __cdecl written here must match the
        // exported function exactly.
        auto information = reinterpret_cast<HRESULT(__cdecl*)(
            const char*, const CLSID*, DWORD*, char*, UINT, char*, UINT, char*, HANDLE*, LONG*)>(
            reinterpret_cast<void*>(GetProcAddress(library.get(), "GetRunMacroInformation")));
        ASSERT_TRUE(information);
        const CLSID command = GuidFromText(clsid);
        // The second call shows that a failed binding is remembered: the line is counted once for
        // call 0 and not at all for call 1, while the results stay the same.
        for (int call = 0; call < 2; ++call) {
            g_lines.clear();
            // A value that is not null, so the check below proves that the call itself cleared it.
            HANDLE image = reinterpret_cast<HANDLE>(1);
            char status[256];
            // A missing image function costs only the image: the call still succeeds and the
            // status text still arrives.
            EXPECT_EQ(information(nullptr, &command, nullptr, nullptr, sizeof status, status, 0,
                                  nullptr, &image, nullptr),
                      S_OK)
                << c.folder;
            EXPECT_EQ(image, nullptr) << c.folder;
            EXPECT_STREQ(status, "Inline status") << c.folder;
            // Only the first call binds the function.
            const int bound = static_cast<int>(std::count(g_lines.begin(), g_lines.end(), c.line));
            // The lines are joined for the failure message only; the check counts one exact line
            // and lets others pass.
            std::string all;
            for (const std::string& line : g_lines)
                all += line;
            EXPECT_EQ(bound, call == 0 ? 1 : 0) << c.folder << " call " << call << ":\n" << all;
        }
    }
    // Each load let go of the engine its binding loaded.
    EXPECT_EQ(GetModuleHandleA("tarnhold.dll"), nullptr);
}

// What a tool reads of each step, for libraries given by their path: loaded
// from that folder, their dependencies looked for there first.
TEST_F(EngineTrace, StepsOfEnginesGivenByPath) {
    // The steps are reported through the structure whether or not the trace is on; the last check
    // of this test holds them to leaving no lines.
    SetEnvironmentVariableA("QUENZEL_TRACE", nullptr);
    const struct {
        const char* label;
        std::string file;
        DWORD loadError;
        const char* missingImport;
        bool hasQuery;
        HRESULT hr;
    } cases[] = {
        {"a missing dependency", BinFolder() + "engine-variants\\missing-dependency\\tarnhold.dll",
         ERROR_MOD_NOT_FOUND, "quenzel-absent.dll", false, E_FAIL},
        {"no such file", BinFolder() + "engine-variants\\tarnhold.dll", ERROR_MOD_NOT_FOUND, "",
         false, E_FAIL},
        {"no JGetAppCLSID", BinFolder() + "engine-variants\\no-entry\\tarnhold.dll", 0, "", false,
         E_FAIL},
        {"an application of its own",
         BinFolder() + "engine-variants\\own-application\\tarnhold.dll", 0, "", true, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModuleHandle engine;
        CLSID application = GUID_NULL;
        EngineSteps steps;
        EXPECT_EQ(QueryHostApplication(engine, &application, c.file.c_str(), &steps), c.hr);
        // The engine stays loaded for the caller whenever the load itself worked, even when it
        // lacks the entry.
        EXPECT_EQ(static_cast<bool>(engine), c.loadError == 0);
        EXPECT_EQ(steps.loadError, c.loadError);
        EXPECT_STREQ(steps.missingImport, c.missingImport);
        EXPECT_EQ(steps.hasQuery, c.hasQuery);
        // With no entry to ask, the recorded answer is the same E_FAIL that the query returns.
        EXPECT_EQ(steps.answer, c.hr);
        EXPECT_EQ(IdentifiesApplication(c.hr, application), c.hasQuery);
    }
    EXPECT_EQ(g_lines, std::vector<std::string>{});
}

TEST_F(EngineTrace, StepsOfControlLibrariesGivenByPath) {
    const struct {
        const char* variant;
        DWORD loadError;
        bool hasLarge, hasColour;
    } cases[] = {
        {"both", 0, true, true},
        {"large", 0, true, false},
        {"none", 0, false, false},
        {"absent", ERROR_MOD_NOT_FOUND, false, false},
    };
    // A 7 instead of a 1 shows that the library's answer is handed on as it is, not reduced to
    // true or false.
    SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", "7");
    SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const std::string file = BinFolder() + "control-variants\\" + c.variant + "\\control.dll";
        // Set to -1 to tell an output left alone from an answer of 0: "both" ends with 7 and 0,
        // "large" with 7 and -1.
        int large = -1, colour = -1;
        ButtonStyleSteps steps;
        // The query returns 0 in every row, even for a file that is not there; only the steps tell
        // what went wrong.
        EXPECT_EQ(QueryButtonStyle(&large, &colour, file.c_str(), &steps), 0);
        EXPECT_EQ(steps.loadError, c.loadError);
        EXPECT_EQ(steps.hasLarge, c.hasLarge);
        EXPECT_EQ(steps.hasColour, c.hasColour);
        EXPECT_EQ(steps.largeAnswer, c.hasLarge ? 7 : 0);
        EXPECT_EQ(steps.colourAnswer, 0);
        // An entry that is not there leaves its output as the caller set it.
        EXPECT_EQ(large, c.hasLarge ? 7 : -1);
        EXPECT_EQ(colour, c.hasColour ? 0 : -1);
    }
    // TearDown does not know these two variables, so they are removed here.
    SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", nullptr);
    SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", nullptr);
}
