// The macro reference parser as a table: each reference with the pieces it
// is cut into, what the tail buffer and its capacity come back as, and the
// command text those pieces make.
#include <gtest/gtest.h>

#include "MacroReference.h"

#include <cctype>
#include <cstring>
#include <string>

using namespace quenzel;

namespace {

// Put in a buffer before the call. A row that expects it back states that the parser wrote nothing
// there, which is different from writing an empty string.
constexpr const char* Untouched = "#untouched#";
// With this value the test's local capacity also stays -99, because the parser never gets its
// address; capacityOut of such a row is therefore -99 too.
constexpr int NoCapacity = -99;  // the row passes a null capacity pointer

// One reference and the whole outcome expected of it. browses is true where the parser returns
// false, so the pieces name no usable target.
struct Row {
    const char* label;
    std::string reference;
    int capacityIn;
    bool browses;
    std::string target, middle, tail;
    std::string buffer;  // what the tail buffer holds afterwards
    int capacityOut;
    // A quotation mark stands before the middle and another before the tail, with none at the end.
    // An empty middle ends the text after the target, so T "" tail gives just T although the tail
    // was parsed.
    std::string command;  // target, middle and tail put together again
};

// Example: T "m" "quoted tail" is cut at its first two quotes. White space before the tail is
// skipped and one closing quote is dropped, which leaves the tail with its own opening quote. That
// is 12 characters, 13 bytes with the terminator, and fits the capacity of 20. The capacity comes
// back as 0 whether or not the tail fitted, but it stays as passed when the reference has no
// target and no tail, or only a target.
const Row Rows[] = {
    {"empty", "", 10, true, "", "", "", Untouched, 10, ""},
    {"white space only", " \t  ", 10, true, "", "", "", Untouched, 10, ""},
    {"one quote only", "  \"", 10, true, "", "", "", Untouched, 10, ""},
    {"quote and white space is a target of spaces", " \"  ", 10, false, "  ", "", "", Untouched, 10,
     "  "},
    {"bare ProgID", "Acme.Command", 10, false, "Acme.Command", "", "", Untouched, 10,
     "Acme.Command"},
    {"no quote keeps trailing white space", "  Acme.Command  ", 10, false, "Acme.Command  ", "", "",
     Untouched, 10, "Acme.Command  "},
    {"ProgID with quoted arguments", "Acme.Command \"arg text\"", 10, false, "Acme.Command",
     "arg text", "", "", 0, "Acme.Command\"arg text"},
    {"quoted path with unquoted arguments", "\"C:\\my macros\\m.dll\"  -x 1 ", 10, false,
     "C:\\my macros\\m.dll", "-x 1 ", "", "", 0, "C:\\my macros\\m.dll\"-x 1 "},
    {"one quote after the target", "Acme.Command \"", 10, false, "Acme.Command", "", "", "", 0,
     "Acme.Command"},
    {"capacity 0 without a second quote", "Acme.Command \"x", 0, false, "Acme.Command", "x", "",
     Untouched, 0, "Acme.Command\"x"},
    {"target, middle and tail", "{5A17C0DE-3000-4000-8000-000000000010} \"mid\" tail text\"", 20,
     false, "{5A17C0DE-3000-4000-8000-000000000010}", "mid", "tail text", "tail text", 0,
     "{5A17C0DE-3000-4000-8000-000000000010}\"mid\"tail text"},
    {"only one closing quote leaves the tail", "T \"m\" \"quoted tail\"", 20, false, "T", "m",
     "\"quoted tail", "\"quoted tail", 0, "T\"m\"\"quoted tail"},
    {"white space inside the opening quote stays", "  \"  spaced  \"  mid  \"  tail  \"", 20, false,
     "  spaced", "mid", "tail  ", "tail  ", 0, "  spaced\"mid\"tail  "},
    {"empty middle drops the tail from the command", "T \"\" tail", 20, false, "T", "", "tail",
     "tail", 0, "T"},
    {"empty target with a tail fills the tail, then browses", "\"\"\"tail\"", 20, true, "", "",
     "tail", "tail", 0, ""},
    {"two quotes and no tail empty the buffer", "T \"m\"", 5, false, "T", "m", "", "", 0, "T\"m"},
    {"no room: a tail of 12 in a capacity of 10", "T \"m\" 123456789012", 10, false, "T", "m",
     "123456789012", Untouched, 0, "T\"m\"123456789012"},
    {"no room: the terminator needs a byte too", "T \"m\" 123456789012", 12, false, "T", "m",
     "123456789012", Untouched, 0, "T\"m\"123456789012"},
    {"just room", "T \"m\" 123456789012", 13, false, "T", "m", "123456789012", "123456789012", 0,
     "T\"m\"123456789012"},
    {"empty tail and capacity 0", "T \"m\"", 0, false, "T", "m", "", Untouched, 0, "T\"m"},
    {"no capacity pointer", "T \"m\" tail", NoCapacity, false, "T", "m", "tail", Untouched,
     NoCapacity, "T\"m\"tail"},
};

class Parse : public testing::TestWithParam<Row> {};

// Rows hold ANSI strings, so the pieces are converted before they are compared.
std::string Ansi(const GUserText& text) { return static_cast<const char*>(text); }

}  // namespace

TEST_P(Parse, Pieces) {
    const Row& row = GetParam();
    char buffer[64];
    strcpy(buffer, Untouched);
    // A copy, because the parser changes it through the pointer and the row is const.
    int capacity = row.capacityIn;
    MacroReference pieces;
    const bool usable = ParseMacroReference(row.reference.c_str(), pieces, buffer,
                                            row.capacityIn == NoCapacity ? nullptr : &capacity);
    EXPECT_EQ(!usable, row.browses);
    // A reference that ends in browsing has its pieces checked only if the row names a tail. This
    // covers """tail", where the target is empty and the parser returns false, yet the tail has
    // been cut off and stored.
    if (!row.browses || !row.tail.empty()) {
        EXPECT_EQ(Ansi(pieces.target), row.target);
        EXPECT_EQ(Ansi(pieces.middle), row.middle);
        EXPECT_EQ(Ansi(pieces.tail), row.tail);
    }
    // Checked for browsing rows too, since the buffer can be filled even when the parser returns
    // false.
    EXPECT_EQ(std::string(buffer), row.buffer);
    EXPECT_EQ(capacity, row.capacityOut);
    if (!row.browses) {
        EXPECT_EQ(Ansi(ComposeCommandText(pieces.target, pieces.middle, pieces.tail)), row.command);
    }
}

// A row's label as a case name: "target, middle and tail" -> TargetMiddleAndTail.
std::string CaseName(const testing::TestParamInfo<Row>& info) {
    // GoogleTest wants case names that are unique and free of spaces and punctuation. Two labels
    // that differ only in punctuation or in the case of a word's first letter would give the same
    // name.
    std::string name;
    bool wordStart = true;
    for (const char* c = info.param.label; *c; ++c) {
        // The cast matters because isalnum is undefined for negative values other than EOF, which
        // a signed char can hold.
        if (!isalnum(static_cast<unsigned char>(*c))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(References, Parse, testing::ValuesIn(Rows), CaseName);

TEST(Parse, NullTailBufferStillClearsTheCapacity) {
    // The three forms are a tail, two quotes without a tail, and a single quote with a middle.
    // Each must clear the capacity although there is nowhere to write.
    for (const char* reference : {"T \"m\" tail", "T \"m\"", "T \"m"}) {
        int capacity = 10;
        MacroReference pieces;
        EXPECT_TRUE(ParseMacroReference(reference, pieces, nullptr, &capacity));
        EXPECT_EQ(capacity, 0) << reference;
    }
}

// Under Wine the code page 932 entry of CTest sets LC_ALL=ja_JP.UTF-8; Windows
// has it with a Japanese system locale.
TEST(CodePage932, TailCapacityCountsTheBytesOfADoubleByteCodePage) {
    if (GetACP() != 932)
        GTEST_SKIP() << "the ANSI code page is " << GetACP()
                     << ", not 932: the case needs a Japanese system locale";
    // Two characters, four bytes in code page 932, and the terminator.
    const wchar_t wide[] = L"T \"m\" \u65E5\u672C";
    char reference[32];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, reference, sizeof reference, nullptr, nullptr);
    struct Case {
        int capacity;
        bool written;
    } cases[] = {{3, false}, {4, false}, {5, true}};
    for (const Case& c : cases) {
        char buffer[16];
        memset(buffer, '#', sizeof buffer);
        int capacity = c.capacity;
        MacroReference pieces;
        ASSERT_TRUE(ParseMacroReference(reference, pieces, buffer, &capacity));
        EXPECT_EQ(pieces.tail.Length(), 2);
        EXPECT_EQ(capacity, 0);
        if (c.written) {
            EXPECT_STREQ(buffer, static_cast<const char*>(pieces.tail));
        }
        // Never a byte past the capacity.
        for (int i = c.written ? 5 : 0; i < static_cast<int>(sizeof buffer); ++i)
            EXPECT_EQ(buffer[i], '#') << "capacity " << c.capacity << " byte " << i;
    }
}

TEST(CommandText, TooLongIsRefusedWithoutCopying) {
    char command[CommandTextSize];
    strcpy(command, Untouched);
    // CommandTextSize includes the terminator, so the longest accepted text has one character
    // less. The two strings lie on either side of that limit.
    const std::string fits(CommandTextSize - 1, 'a');
    const std::string over(CommandTextSize, 'a');
    // The refusal must come before the first byte is copied: the caller's earlier text is still
    // whole afterwards, not cut short or emptied.
    EXPECT_EQ(PutCommandText(GUserText(over.c_str(), 0, 0), command), E_INVALIDARG);
    EXPECT_STREQ(command, Untouched);
    EXPECT_EQ(PutCommandText(GUserText(fits.c_str(), 0, 0), command), S_OK);
    EXPECT_EQ(std::string(command), fits);
}
