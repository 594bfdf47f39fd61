// The reference host's engine and control library called directly, as
// quenzel.dll calls them: each answers from the settings file the variable
// QUENZEL_HOST_SETTINGS names, else from quenzel-host.ini beside itself.
#include <gtest/gtest.h>

#include "Handles.h"
#include "HostProcess.h"
#include "TestBits.h"
#include "TestPaths.h"

#include <windows.h>

#include <string>

using namespace quenzel::handles;

namespace {

using AppFunction = HRESULT(__cdecl*)(CLSID*);
using ImageFunction = HANDLE(__cdecl*)(HMODULE, const char*);
using StyleFunction = int(__cdecl*)();

constexpr const char* Variable = "QUENZEL_HOST_SETTINGS";
// TEST_BITS_BYTE must stand for the same digits as TEST_BITS, because the settings strings below
// spell this CLSID with the latter.
const CLSID Application = {
    0x6B1D7E40, 0x3C2A, 0x4F55, {0x9E, 0x61, TEST_BITS_BYTE, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};
// Expected for the ProgID QuenzelSample.Setup, which therefore has to be registered on the machine
// running the test.
const CLSID SampleSetup = {
    0x8C3F2A10, 0x51D4, 0x4E0B, {0x9A, 0x77, 0x2D, 0x6E, 0x30, 0x00, 0x00, 0x03}};

// The variable set for one test and cleared again.
class SettingsVariable {
public:
    // Changes the environment of the test process itself, which the libraries loaded into it
    // share.
    explicit SettingsVariable(const std::string& path) {
        SetEnvironmentVariableA(Variable, path.c_str());
    }
    // Removes the variable; a value it had before the test is not put back.
    ~SettingsVariable() { SetEnvironmentVariableA(Variable, nullptr); }
    SettingsVariable(const SettingsVariable&) = delete;
    SettingsVariable& operator=(const SettingsVariable&) = delete;
};

void WriteSettings(const std::string& path, const std::string& text) {
    DeleteFileA(path.c_str());
    // Share mode 0 keeps others from opening the file while this handle lives. It closes on
    // return, before a library is asked to read the settings.
    KernelHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The file with text, or no file when text is null.
void PutSettings(const std::string& path, const char* text) {
    if (text)
        WriteSettings(path, text);
    else
        DeleteFileA(path.c_str());
}

// Each test has a settings file of its own, which the variable names.
class WithSettings : public testing::Test {
protected:
    // The order of these members matters: the path is built from the folder and the variable from
    // the path. Destruction runs backwards, so the variable is cleared before the folder object
    // goes.
    TempFolder m_folder;
    const std::string m_settings = m_folder / "host.ini";
    SettingsVariable m_variable{m_settings};
};
// Two empty classes, so that engine and control tests share the setup but report as separate
// suites.
class ReferenceEngine : public WithSettings {};
class ReferenceControl : public WithSettings {};

template <class Function>
Function Entry(HMODULE module, const char* name) {
    // The step through void* avoids compiler warnings about casting between unlike function types.
    // A missing export gives null, which callers assert against.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct ApplicationCase {
    const char* name;
    const char* settings;
    HRESULT expected;
    // Never null: rows that expect failure point to GUID_NULL, so the engine must clear the answer
    // as well as return E_FAIL.
    const CLSID* named;
};

const ApplicationCase ApplicationCases[] = {
    {"a CLSID", "[Host]\r\nApplication={6B1D7E40-3C2A-4F55-9E61-" TEST_BITS "1B2C3D4E5F}\r\n", S_OK,
     &Application},
    {"a registered ProgID", "[Host]\r\nApplication=QuenzelSample.Setup\r\n", S_OK, &SampleSetup},
    {"an unknown ProgID", "[Host]\r\nApplication=No.Such.Application\r\n", E_FAIL, &GUID_NULL},
    {"no value", "[Host]\r\nLargeButtons=1\r\n", E_FAIL, &GUID_NULL},
    {"empty value", "[Host]\r\nApplication=\r\n", E_FAIL, &GUID_NULL},
    {"no file", nullptr, E_FAIL, &GUID_NULL},
};

TEST_F(ReferenceEngine, NamesTheApplicationOfItsSettings) {
    ModuleHandle engine(LoadLibraryA((HostFolder() + "tarnhold.dll").c_str()));
    ASSERT_TRUE(engine);
    auto query = Entry<AppFunction>(engine.get(), "JGetAppCLSID");
    ASSERT_NE(query, nullptr);
    for (const ApplicationCase& row : ApplicationCases) {
        SCOPED_TRACE(row.name);
        // The settings change while the engine stays loaded, so the rows pass only if each call
        // reads them anew.
        PutSettings(m_settings, row.settings);
        CLSID answer;
        // Filled with a pattern so that GUID_NULL can be found afterwards only if the call wrote
        // it.
        memset(&answer, 0xAB, sizeof answer);
        EXPECT_EQ(query(&answer), row.expected);
        EXPECT_TRUE(IsEqualGUID(answer, *row.named));
    }
    // The last row left no settings file, so this also requires the null pointer to be reported
    // ahead of the missing settings.
    EXPECT_EQ(query(nullptr), E_POINTER);
}

TEST_F(ReferenceEngine, ReadsTheFileBesideItselfWithoutTheVariable) {
    TempFolder folder;
    // A copy in a folder of its own lets the test put an ini file beside the library without
    // touching the host folder.
    ASSERT_TRUE(CopyInto(HostFolder() + "tarnhold.dll", folder / "tarnhold.dll"));
    WriteSettings(folder / "quenzel-host.ini",
                  "[Host]\r\nApplication={6B1D7E40-3C2A-4F55-9E61-" TEST_BITS "1B2C3D4E5F}\r\n");
    // The fixture has already set the variable, and it would take precedence over the file beside
    // the library.
    SetEnvironmentVariableA(Variable, nullptr);
    CLSID answer = GUID_NULL;
    {
        // The inner block unloads the copy before its folder is cleaned up, since Windows does not
        // delete a library that is still loaded.
        ModuleHandle engine(LoadLibraryA((folder / "tarnhold.dll").c_str()));
        ASSERT_TRUE(engine);
        auto query = Entry<AppFunction>(engine.get(), "JGetAppCLSID");
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query(&answer), S_OK);
    }
    EXPECT_TRUE(IsEqualGUID(answer, Application));
}

struct ImageCase {
    const char* name;
    const char* resource;
    int size;  // 0: no image
};

const ImageCase ImageCases[] = {
    {"large colour", "QuenzelSample.HatchLC", 24},
    {"small monochrome", "QuenzelSample.HatchSM", 16},
    {"plain", "QuenzelSample.Hatch", 16},
    {"missing", "QuenzelSample.HatchXX", 0},
};

TEST_F(ReferenceEngine, LoadsImagesByNameThatOutliveTheirModule) {
    ModuleHandle engine(LoadLibraryA((HostFolder() + "tarnhold.dll").c_str()));
    ASSERT_TRUE(engine);
    // Ordinal 2025: the library imports it by number.
    auto load = reinterpret_cast<ImageFunction>(
        reinterpret_cast<void*>(GetProcAddress(engine.get(), MAKEINTRESOURCEA(2025))));
    ASSERT_NE(load, nullptr);
    // The resource name is a real one, so only the null module can account for the null answer.
    EXPECT_EQ(load(nullptr, "QuenzelSample.Hatch"), nullptr);
    for (const ImageCase& row : ImageCases) {
        SCOPED_TRACE(row.name);
        HANDLE image = nullptr;
        {
            // Unloaded at the end of this block, while image lives on outside it. The checks below
            // thus run on a bitmap whose module has been released. Loading as a data file gives
            // access to resources without running the library's code.
            ModuleHandle server(
                LoadLibraryExA((ProgramFolder() + "examples\\quenzel-sample.dll").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE));
            ASSERT_TRUE(server);
            image = load(server.get(), row.resource);
            EXPECT_EQ(load(server.get(), nullptr), nullptr);
        }
        if (row.size == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        BITMAP bitmap = {};
        // GetObjectA returns the number of bytes it stored, so a full BITMAP also shows that the
        // handle is a bitmap.
        ASSERT_EQ(GetObjectA(image, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
        EXPECT_EQ(bitmap.bmWidth, row.size);
        EXPECT_EQ(bitmap.bmHeight, row.size);
        // The image belongs to the caller and does not go away with the module.
        DeleteObject(image);
    }
}

struct StyleCase {
    const char* name;
    const char* settings;
    // Compared exactly, not as true or false: a setting of 7 must come back as 1, and a missing
    // key as 0.
    int large;
    int colour;
};

const StyleCase StyleCases[] = {
    {"both", "[Host]\r\nLargeButtons=1\r\nColourButtons=1\r\n", 1, 1},
    {"large", "[Host]\r\nLargeButtons=1\r\nColourButtons=0\r\n", 1, 0},
    {"colour", "[Host]\r\nColourButtons=1\r\n", 0, 1},
    {"any number is yes", "[Host]\r\nLargeButtons=7\r\n", 1, 0},
    {"no file", nullptr, 0, 0},
};

TEST_F(ReferenceControl, AnswersTheStyleOfItsSettings) {
    ModuleHandle control(LoadLibraryA((HostFolder() + "control.dll").c_str()));
    ASSERT_TRUE(control);
    auto large = Entry<StyleFunction>(control.get(), "UsingLargeButtons");
    auto colour = Entry<StyleFunction>(control.get(), "UsingColorButtons");
    ASSERT_TRUE(large && colour);
    for (const StyleCase& row : StyleCases) {
        SCOPED_TRACE(row.name);
        PutSettings(m_settings, row.settings);
        // Both functions are asked again for each row without reloading the library, so an answer
        // remembered from an earlier row would fail.
        EXPECT_EQ(large(), row.large);
        EXPECT_EQ(colour(), row.colour);
    }
}

}  // namespace
