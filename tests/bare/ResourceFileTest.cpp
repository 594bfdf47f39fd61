// Where a command's own resource file must lie: the library attaches a bare
// name relative to its own module, not to the macro server's. A copy of the
// library and a copy of the server lie in folders of their own, and the
// server's resource file beside one or the other.
#include <gtest/gtest.h>

#include "Handles.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"
#include "quenzel.h"

#include <string>

using namespace quenzel::handles;

namespace {

const char* const ProgId = "Present" TEST_BITS ".Resource";
const char* const Clsid = "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000006}";
const char* const TextsFile = "present-texts.drx";

// The fixtures of the other test programs, beside this one's folder.
std::string BinFolder() { return ProgramFolder() + "..\\bin\\"; }

struct Presented {
    HRESULT hr = E_UNEXPECTED;
    std::string status, resourceName;
    DWORD sources = 0;
};

Presented Ask(const std::string& libraryFolder) {
    Presented answer;
    const ModuleHandle library(LoadLibraryA((libraryFolder + "quenzel.dll").c_str()));
    EXPECT_TRUE(library) << GetLastError();
    if (!library)
        return answer;
    auto more = reinterpret_cast<decltype(&GetMoreMacroInformation)>(
        reinterpret_cast<void*>(GetProcAddress(library.get(), "GetMoreMacroInformation")));
    EXPECT_TRUE(more);
    if (!more)
        return answer;
    const CLSID clsid = GuidFromText(Clsid);
    char status[256] = {}, resourceName[260] = {};
    answer.hr = more(nullptr, &clsid, nullptr, nullptr, sizeof status, status, 0, nullptr,
                     sizeof resourceName, resourceName, &answer.sources, nullptr, nullptr);
    answer.status = status;
    answer.resourceName = resourceName;
    return answer;
}

}  // namespace

TEST(ResourceFile, AttachedBesideTheLibraryNotBesideTheServer) {
    TempFolder libraryFolder, serverFolder;
    for (const char* file : {"quenzel.dll", "quenzel.drx"})
        ASSERT_TRUE(CopyInto(ProgramFolder() + file, libraryFolder / file)) << file;
    const std::string server = serverFolder / "present-records.dll";
    ASSERT_TRUE(CopyInto(BinFolder() + "fixtures\\presentation\\present-records.dll", server));
    TestRegistry registry;
    registry.RegisterProgId(ProgId, Clsid);
    registry.SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + Clsid + "\\InprocServer32", "",
                       server);

    const struct {
        const char* label;
        const TempFolder* besides;
        bool found;
    } rows[] = {
        {"beside the server", &serverFolder, false},
        {"beside the library", &libraryFolder, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string texts = *row.besides / TextsFile;
        ASSERT_TRUE(CopyInto(BinFolder() + TextsFile, texts));
        const Presented answer = Ask(libraryFolder.Path());
        DeleteFileA(texts.c_str());
        EXPECT_EQ(answer.hr, S_OK);
        // The name comes back only for a file that was attached.
        EXPECT_EQ(answer.resourceName, row.found ? TextsFile : "");
        EXPECT_EQ(answer.status == "Resource status text", row.found) << answer.status;
        EXPECT_EQ((answer.sources & QUENZEL_SOURCE_STATUS_FROM_RESOURCE) != 0, row.found)
            << std::hex << answer.sources;
    }
}
