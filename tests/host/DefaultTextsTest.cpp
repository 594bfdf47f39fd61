// GetDefaultStatusAndToolTip through the built DLL.
#include <gtest/gtest.h>

#include "Faults.h"
#include "Handles.h"
#include "HostLibrary.h"
#include "TestPaths.h"
#include "resource.h"

#include <cstring>

using namespace quenzel::handles;

namespace {

// Takes the expected text from the resource file itself, so a reworded or translated text doesn't
// break the tests. A missing string gives an empty result.
std::string DrxString(UINT id) {
    const ModuleHandle drx(LoadLibraryExA((ProgramFolder() + "quenzel.drx").c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE));
    char text[256] = {};
    LoadStringA(drx.get(), id, text, sizeof text);
    return text;
}

// Filled with '#' and no terminator, so a buffer the call left alone can be told from one that was
// given an empty text.
struct Buffers {
    char status[64];
    char tip[64];
    Buffers() {
        memset(status, '#', sizeof status);
        memset(tip, '#', sizeof tip);
    }
    static std::string Text(const char* buffer) {
        // The length is bounded because a buffer without a terminator must not be read past its
        // end.
        return buffer[0] == '#' ? "(untouched)" : std::string(buffer, strnlen(buffer, 64));
    }
};

}  // namespace

TEST(DefaultTexts, SizesAndBuffers) {
    HostLibrary library;
    ASSERT_TRUE(library);
    const std::string tooltip = DrxString(IDS_CAPTION);
    const std::string status = DrxString(IDS_DEFAULT_STATUS);
    // With empty expected texts, the rows that want a text would pass on a call that gives none.
    ASSERT_FALSE(tooltip.empty());
    ASSERT_FALSE(status.empty());

    // A size counts the terminator: size 4 leaves room for three characters, so "Runs a macro
    // command" comes out as "Run". Size 1 has room for the terminator alone, while 0 or less means
    // that the text isn't wanted and its buffer stays as it was.
    struct Case {
        const char* label;
        int statusSize;
        bool statusGiven;
        int tipSize;
        bool tipGiven;
        std::string expectedStatus;
        std::string expectedTip;
    } cases[] = {
        {"both wanted", 64, true, 64, true, status, tooltip},
        {"status size 0", 0, true, 64, true, "(untouched)", tooltip},
        {"tooltip size 0", 64, true, 0, true, status, "(untouched)"},
        {"size 1 gives empty texts", 1, true, 1, true, "", ""},
        {"cut to size - 1", 4, true, 3, true, status.substr(0, 3), tooltip.substr(0, 2)},
        {"negative sizes are not wanted", -1, true, -64, true, "(untouched)", "(untouched)"},
        {"null status", 64, false, 64, true, "(untouched)", tooltip},
        {"both null", 64, false, 64, false, "(untouched)", "(untouched)"},
    };
    for (const Case& c : cases) {
        Buffers b;
        EXPECT_EQ(
            library.GetDefaultStatusAndToolTip(c.statusSize, c.statusGiven ? b.status : nullptr,
                                               c.tipSize, c.tipGiven ? b.tip : nullptr),
            S_OK)
            << c.label;
        EXPECT_EQ(Buffers::Text(b.status), c.expectedStatus) << c.label;
        EXPECT_EQ(Buffers::Text(b.tip), c.expectedTip) << c.label;
        // The texts end well before the last byte, so a changed one means the call padded or
        // overran the buffer.
        EXPECT_EQ(b.status[63], '#') << c.label;
        EXPECT_EQ(b.tip[63], '#') << c.label;
    }
}

TEST(DefaultTexts, NothingIsLoadedWhenNothingIsWanted) {
    HostLibrary library;  // a fresh load: its cached texts are empty
    ASSERT_TRUE(library);
    EXPECT_EQ(library.GetDefaultStatusAndToolTip(0, nullptr, 0, nullptr), S_OK);
    // Had the texts been loaded, they would come out now that strings fail.
    ReturnFault noStrings(library.module, "LoadStringW", 4, 0);
    Buffers b;
    EXPECT_EQ(library.GetDefaultStatusAndToolTip(64, b.status, 64, b.tip), S_OK);
    EXPECT_EQ(Buffers::Text(b.status), "");
    EXPECT_EQ(Buffers::Text(b.tip), "");
    // One request for each text, both made by the second call. Texts kept from the first call
    // would have needed none.
    EXPECT_EQ(noStrings.Hits(), 2);
}

TEST(DefaultTexts, MissingStringsGiveEmptyTextsAndAreRetried) {
    HostLibrary library;
    ASSERT_TRUE(library);
    {
        // The fault lasts only to the end of this block; the library stays loaded, so the later
        // call shows whether the empty texts were kept.
        ReturnFault noStrings(library.module, "LoadStringW", 4, 0);
        Buffers b;
        EXPECT_EQ(library.GetDefaultStatusAndToolTip(64, b.status, 64, b.tip), S_OK);
        EXPECT_EQ(Buffers::Text(b.status), "");
        EXPECT_EQ(Buffers::Text(b.tip), "");
    }
    Buffers b;
    // Same library, strings available again: a failed load must not be remembered as the answer.
    EXPECT_EQ(library.GetDefaultStatusAndToolTip(64, b.status, 64, b.tip), S_OK);
    EXPECT_EQ(Buffers::Text(b.status), DrxString(IDS_DEFAULT_STATUS));
    EXPECT_EQ(Buffers::Text(b.tip), DrxString(IDS_CAPTION));
}

// A C++ exception must never cross into a host built by another compiler.
TEST(DefaultTexts, OutOfMemoryIsAResultNotAnException) {
    HostLibrary library;
    ASSERT_TRUE(library);
    // The library is freshly loaded and has no texts cached, so this call has to load them and
    // meets the fault.
    AllocationFault fault(library.module, 1);
    Buffers b;
    EXPECT_EQ(library.GetDefaultStatusAndToolTip(64, b.status, 64, b.tip), E_OUTOFMEMORY);
    // Makes sure that an allocation really was refused and the result didn't come from elsewhere.
    EXPECT_GT(fault.Refused(), 0);
}
