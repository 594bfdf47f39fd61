// The text class: UTF-16 inside, ANSI of the system code page on demand, every
// block from the process heap. The non-ASCII rows assume code page 1252, the
// one the test prefix runs with; elsewhere they are skipped.
#include <gtest/gtest.h>

#include "Balance.h"
#include "Faults.h"
#include "GUserText.h"
#include "ImportPatch.h"
#include "ModuleState.h"
#include "resource.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

using namespace quenzel;

namespace {

// Asks at run time which ANSI code page the process uses, because bytes from 0x80 up stand for
// different characters on different pages. The round-trip fixture and the MultiCat test both
// consult it before they use a row marked needs1252.
bool CodePage1252() { return GetACP() == 1252; }

// A null name yields the handle of the executable that started the process, without adding a
// reference, so nobody has to free it. The import patch, the heap faults and the balance are all
// given this one module.
HMODULE TestProgram() { return GetModuleHandleA(nullptr); }

// Reads the text through its own terminator first, so that a wrong length
// cannot send the comparison past the end of the block.
testing::AssertionResult Holds(const GUserText& text, const std::wstring& expected) {
    // This has to come first, because building a std::wstring from a null pointer is undefined.
    if (!text.Text())
        return testing::AssertionFailure() << "the text pointer is null";
    const std::wstring held(text.Text());
    // The cast also catches a negative length: -1 becomes the largest size_t, which no real text
    // reaches. A length that is too long or too short fails here, before the contents are
    // compared, and the message shows both numbers.
    if (held.size() != static_cast<size_t>(text.Length()))
        return testing::AssertionFailure()
               << "length " << text.Length() << " but the text " << testing::PrintToString(held)
               << " ends after " << held.size();
    if (held != expected)
        return testing::AssertionFailure() << "holds " << testing::PrintToString(held)
                                           << ", expected " << testing::PrintToString(expected);
    return testing::AssertionSuccess();
}

// The cast selects the class's own conversion to const char*. The pointer belongs to the text, so
// callers here use it at once, or keep it just to check how long it stays valid.
const char* Ansi(const GUserText& text) { return static_cast<const char*>(text); }

// The ANSI form expected of a text that is plain ASCII.
std::string AsciiOf(const wchar_t* text) { return std::string(text, text + wcslen(text)); }

// Rows print as their names, so that a failure names its case.
template <class Row>
auto operator<<(std::ostream& out, const Row& row) -> decltype((void)row.name, out) {
    // The trailing return type names row.name, so this overload drops out for types without such a
    // member and their normal printing is untouched. The rows live in the same unnamed namespace,
    // which is how gtest finds the operator by argument-dependent lookup.
    return out << row.name;
}

// gtest appends this to the test's name, so the name field of a row must be unique within its
// suite and consist of letters, digits and underscores. A space or a repeated name makes gtest
// reject the suite.
template <class Row>
std::string RowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Allocation failures must surface as GMemoryException and nothing else.
enum class Outcome { Completed, OutOfMemory, OtherException };

// Turns the way an operation ends into a value that can be compared outside the try block. The
// handler for GMemoryException must stand before the catch-all, which has to be last. The
// operation is copied, but the lambdas passed in capture by reference, so their results still
// reach the caller.
template <class Operation>
Outcome Attempt(Operation operation) {
    try {
        operation();
        return Outcome::Completed;
    } catch (const GMemoryException&) {
        return Outcome::OutOfMemory;
    } catch (...) {
        return Outcome::OtherException;
    }
}

// Wraps the variable arguments in a va_list, so that the tests can reach FormatStringWithVargs
// with the same inserts they give FormatString. The compiler does not check the inserts: their
// types must match what the pattern of the given id expects, such as a DWORD for a number and a
// wide string for text.
BOOL FormatThroughVargs(GUserText& text, UINT id, ...) {
    va_list arguments;
    va_start(arguments, id);
    const BOOL done = text.FormatStringWithVargs(ResourceModule, id, arguments);
    va_end(arguments);
    return done;
}

// This and kLongAnsi must stay the same 52 characters, since tests build from one and compare with
// the other. Several rows below also spell the sentence out in their expected text and have to
// change along with it.
const wchar_t kLong[] = L"a text longer than any block the short one was given";
const char kLongAnsi[] = "a text longer than any block the short one was given";

// A text that was given nothing must still hand out real, terminated strings in both forms: Holds
// rejects a null pointer, and the ANSI form is compared as a string.
TEST(GUserText, DefaultIsEmptyAndTerminated) {
    GUserText text;
    EXPECT_TRUE(Holds(text, L""));
    EXPECT_STREQ(Ansi(text), "");
}

// The cast picks the wide constructor. A bare nullptr would fit the narrow and the wide pointer
// equally well and would not compile.
TEST(GUserText, NullTextConstructsEmpty) {
    GUserText text(static_cast<const wchar_t*>(nullptr), 0, -1);
    EXPECT_TRUE(Holds(text, L""));
    EXPECT_STREQ(Ansi(text), "");
}

// Null acts as an empty string in both operators, with opposite effects: appending it keeps
// "kept", while assigning it empties the text. The append is tried first, while there is still
// something to lose.
TEST(GUserText, NullTextAssignsAndAppendsNothing) {
    GUserText text(L"kept", 0, -1);
    text += static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(Holds(text, L"kept"));
    text = static_cast<const wchar_t*>(nullptr);
    EXPECT_TRUE(Holds(text, L""));
}

// The further arguments never shorten the text: it runs to its terminator.
TEST(GUserText, TakesTheWholeTerminatedText) {
    GUserText wide(kLong, 0, -1);
    // The narrow constructor is given 0 as its last argument where the wide one is given -1.
    // Neither value may be taken as a character count, or the text would come out empty or cut
    // short.
    GUserText ansi(kLongAnsi, 0, 0);
    EXPECT_TRUE(Holds(wide, kLong));
    EXPECT_TRUE(Holds(ansi, kLong));
    EXPECT_STREQ(Ansi(wide), kLongAnsi);
}

// Distinct pointers alone do not prove independence, so both sides are then changed in different
// ways: the source is upper-cased in place and the copy is extended. Shared storage would let one
// change show up in the other.
TEST(GUserText, CopyIsIndependentOfItsSource) {
    GUserText source(L"source", 0, -1);
    GUserText copy(source);
    EXPECT_NE(copy.Text(), source.Text());
    source.ToUpper(-1);
    copy += L"!";
    EXPECT_TRUE(Holds(source, L"SOURCE"));
    EXPECT_TRUE(Holds(copy, L"source!"));
}

TEST(GUserText, CopyOfAnEmptyTextIsEmpty) {
    GUserText empty;
    GUserText copy(empty);
    EXPECT_TRUE(Holds(copy, L""));
}

// Callers outside the class read the first and third members directly.
TEST(GUserText, TextComesFirstAndLengthThird) {
    // Standard layout guarantees that the first member sits at offset 0 and that members follow in
    // the order of their declaration. The raw reads below depend on both.
    static_assert(std::is_standard_layout_v<GUserText>, "callers rely on the member order");
    GUserText text(L"abc", 0, -1);
    // Round 0 reads the members of the short text and round 1 reads them after the append, so a
    // pointer or length kept up to date elsewhere in the object would be noticed.
    for (int round = 0; round < 2; ++round) {
        const wchar_t* first = nullptr;
        int third = -1;
        memcpy(&first, &text, sizeof first);
        // The offset assumes that two pointer-sized members come before the length: 16 bytes on a
        // 64-bit build and 8 on a 32-bit one. Inserting, reordering or resizing a member ahead of
        // it breaks this read.
        memcpy(&third, reinterpret_cast<const char*>(&text) + 2 * sizeof(void*), sizeof third);
        EXPECT_EQ(first, text.Text());
        EXPECT_EQ(third, text.Length());
        // Again after the text has moved to a larger block.
        text += kLong;
    }
}

// One text written twice, as code page bytes and as UTF-16. needs1252 must be set once ansi holds
// a byte above 0x7F, because the pair then matches under that page alone.
struct AnsiRow {
    const char* ansi;
    const wchar_t* text;
    bool needs1252;
    const char* name;
};

class GUserTextAnsiRoundTrip : public testing::TestWithParam<AnsiRow> {
protected:
    // Skipping in SetUp keeps gtest from running the test body, so the four tests of this fixture
    // need no check of their own.
    void SetUp() override {
        if (GetParam().needs1252 && !CodePage1252())
            GTEST_SKIP() << "the system code page is " << GetACP() << ", not 1252";
    }
};

// Goes through both conversions in turn: the bytes become UTF-16 on construction, and the ANSI
// form is then made from that UTF-16. Checking the wide text in between keeps two errors that
// cancel out from passing.
TEST_P(GUserTextAnsiRoundTrip, FromAnsi) {
    GUserText text(GetParam().ansi, 0, 0);
    EXPECT_TRUE(Holds(text, GetParam().text));
    EXPECT_STREQ(Ansi(text), GetParam().ansi);
}

TEST_P(GUserTextAnsiRoundTrip, FromText) {
    GUserText text(GetParam().text, 0, -1);
    EXPECT_STREQ(Ansi(text), GetParam().ansi);
}

// The old contents are longer than the new ones in every row, so leftovers behind the new
// terminator or a stale length would be seen.
TEST_P(GUserTextAnsiRoundTrip, AssignedAnsiReplaces) {
    GUserText text(L"previous contents", 0, -1);
    text = GetParam().ansi;
    EXPECT_TRUE(Holds(text, GetParam().text));
    EXPECT_STREQ(Ansi(text), GetParam().ansi);
}

// The brackets on either side show that the append starts exactly at the old end and that the next
// append starts exactly at the new one. With the empty row the result is "<>".
TEST_P(GUserTextAnsiRoundTrip, AppendedAnsiFollows) {
    GUserText text(L"<", 0, -1);
    text += GetParam().ansi;
    text += ">";
    EXPECT_TRUE(Holds(text, std::wstring(L"<") + GetParam().text + L">"));
    EXPECT_EQ(std::string(Ansi(text)), std::string("<") + GetParam().ansi + ">");
}

// The first macro argument is left empty, so the test names carry no prefix. The byte 0x80 becomes
// U+20AC, which merely widening the byte would miss by giving U+0080. The byte 0xFF is -1 in a
// signed char, so sign extension would give U+FFFF in place of U+00FF.
INSTANTIATE_TEST_SUITE_P(, GUserTextAnsiRoundTrip,
                         testing::Values(AnsiRow{"", L"", false, "Empty"},
                                         AnsiRow{"Run Macro", L"Run Macro", false, "Ascii"},
                                         AnsiRow{"caf\xE9", L"caf\u00E9", true, "AccentedLetter"},
                                         AnsiRow{"\x80 5", L"\u20AC 5", true, "EuroSign"},
                                         AnsiRow{"\xFF", L"\u00FF", true, "TopOfCodePage"},
                                         AnsiRow{"\xC0 la \xE0", L"\u00C0 la \u00E0", true,
                                                 "BothCases"}),
                         RowName<AnsiRow>);

// The text keeps an ANSI form next to its UTF-16, and that form goes stale as soon as the text
// changes. The table goes through the operations that change a text and expects the ANSI form
// asked for afterwards to follow. A new modifying method needs a row here.
TEST(GUserText, AnsiFormIsRefreshedByEveryKindOfChange) {
    struct Change {
        void (*apply)(GUserText&);
        const char* expected;
        const char* name;
    };
    // Every row starts from "  Abc def  ". RemoveAt(2, 4) takes out "Abc " and leaves "  def  ".
    // ToUpper(7) meets the e of "def" and gives "dEf". LowerAll and LowerOne agree because the A
    // at index 2 is the single capital.
    const Change changes[] = {
        {[](GUserText& t) { t = GUserText(L"other", 0, -1); }, "other", "AssignText"},
        {[](GUserText& t) { t = "ansi"; }, "ansi", "AssignAnsi"},
        {[](GUserText& t) { t = L"wide"; }, "wide", "AssignWide"},
        {[](GUserText& t) { t = L""; }, "", "AssignEmpty"},
        {[](GUserText& t) { t += GUserText(L"+", 0, -1); }, "  Abc def  +", "AppendText"},
        {[](GUserText& t) { t += "+"; }, "  Abc def  +", "AppendAnsi"},
        {[](GUserText& t) { t += L"+"; }, "  Abc def  +", "AppendWide"},
        {[](GUserText& t) { t += kLong; },
         "  Abc def  a text longer than any block the short one was given", "AppendLong"},
        {[](GUserText& t) { t.MultiCat(2, L"1", L"2"); }, "  Abc def  12", "MultiCat"},
        {[](GUserText& t) { t.RemoveAt(2, 4); }, "  def  ", "RemoveAt"},
        {[](GUserText& t) { t.TrimLeadingWhiteSpace(); }, "Abc def  ", "TrimLeading"},
        {[](GUserText& t) { t.TrimTrailingWhiteSpace(); }, "  Abc def", "TrimTrailing"},
        {[](GUserText& t) { t.ToLower(-1); }, "  abc def  ", "LowerAll"},
        {[](GUserText& t) { t.ToLower(2); }, "  abc def  ", "LowerOne"},
        {[](GUserText& t) { t.ToUpper(-1); }, "  ABC DEF  ", "UpperAll"},
        {[](GUserText& t) { t.ToUpper(7); }, "  Abc dEf  ", "UpperOne"},
        {[](GUserText& t) { t.LoadStringResource(ResourceModule, IDS_CAPTION); }, "Run Macro",
         "LoadStringResource"},
        {[](GUserText& t) { t.FormatString(ResourceModule, IDS_SYSTEM_ERROR_SUFFIX, 5u); },
         "(Error code 0x00000005)", "FormatString"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        GUserText text(L"  Abc def  ", 0, -1);
        // This call is essential: it makes the ANSI form exist before the change. Without it the
        // check below would see a form made for the first time, and a stale one could not be
        // detected.
        ASSERT_STREQ(Ansi(text), "  Abc def  ");
        change.apply(text);
        EXPECT_STREQ(Ansi(text), change.expected);
    }
}

// The opposite promise to the test above: lookups, copies and parts taken from the text must leave
// an ANSI pointer already handed out readable. The pointer is fetched first and read last, with
// the calls that must not disturb it in between.
TEST(GUserText, AnsiFormStaysValidWhileTheTextIsUnchanged) {
    GUserText text(L"steady", 0, -1);
    const char* ansi = Ansi(text);
    GUserText copy(text);
    wchar_t unit = 0;
    EXPECT_TRUE(text.GetUnicodeCharAt(0, &unit));
    EXPECT_EQ(text.Find(L"ea", 0), 2);
    EXPECT_EQ(text.Find(L'y', 0), 5);
    EXPECT_EQ(text.FindFirstOf(L"d", 0), 4);
    EXPECT_TRUE(Holds(text.Left(2), L"st"));
    EXPECT_TRUE(Holds(text.Right(2), L"dy"));
    text.RemoveAt(6, 1);  // nothing there to remove
    // Asking the copy for its ANSI form first shows that making it does not touch the form held by
    // the source.
    EXPECT_STREQ(Ansi(copy), "steady");
    EXPECT_STREQ(Ansi(text), "steady");
    // Reads through the old pointer itself, not a freshly fetched one. The contents are what is
    // promised here; whether both calls return the same address is left open.
    EXPECT_STREQ(ansi, "steady");
}

// One search from position 0. The expected value is a zero-based index in UTF-16 units, or -1 when
// the needle does not occur.
struct FindRow {
    const wchar_t* text;
    const wchar_t* needle;
    int expected;
    const char* name;
};

class GUserTextFind : public testing::TestWithParam<FindRow> {};

TEST_P(GUserTextFind, FirstOccurrenceOrMinusOne) {
    const GUserText text(GetParam().text, 0, -1);
    EXPECT_EQ(text.Find(GetParam().needle, 0), GetParam().expected);
}

// In "abcabd" the needle "bd" first meets a b at index 1 that is followed by c, so the search must
// drop that partial match and go on to index 4. A needle longer than the text must give -1 without
// reading past the terminator.
INSTANTIATE_TEST_SUITE_P(, GUserTextFind,
                         testing::Values(FindRow{L"", L"a", -1, "EmptyText"},
                                         FindRow{L"abcabc", L"ab", 0, "AtStart"},
                                         FindRow{L"abcabc", L"ca", 2, "Middle"},
                                         FindRow{L"abcabc", L"bc", 1, "FirstOfTwo"},
                                         FindRow{L"abcabd", L"bd", 4, "AtEnd"},
                                         FindRow{L"abcabc", L"x", -1, "Missing"},
                                         FindRow{L"abc", L"abc", 0, "WholeText"},
                                         FindRow{L"abc", L"abcd", -1, "LongerThanText"},
                                         FindRow{L"abc", L"B", -1, "CaseMatters"},
                                         FindRow{L"caf\u00E9s", L"\u00E9s", 3, "NonAscii"}),
                         RowName<FindRow>);

struct FindCharacterRow {
    const wchar_t* text;
    wchar_t character;
    int expected;
    const char* name;
};

class GUserTextFindCharacter : public testing::TestWithParam<FindCharacterRow> {};

// This overload takes a single unit. Searching "abc" for the null character must give -1 although
// a terminator stands at index 3: the search covers the Length() units and stops there.
TEST_P(GUserTextFindCharacter, FirstOccurrenceOrMinusOne) {
    const GUserText text(GetParam().text, 0, -1);
    EXPECT_EQ(text.Find(GetParam().character, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, GUserTextFindCharacter,
                         testing::Values(FindCharacterRow{L"", L'a', -1, "EmptyText"},
                                         FindCharacterRow{L"abca", L'a', 0, "FirstOfTwo"},
                                         FindCharacterRow{L"abc", L'b', 1, "Middle"},
                                         FindCharacterRow{L"abc", L'c', 2, "LastCharacter"},
                                         FindCharacterRow{L"abc", L'x', -1, "Missing"},
                                         FindCharacterRow{L"abc", L'\0', -1,
                                                          "TerminatorIsNotPartOfTheText"},
                                         FindCharacterRow{L"x\u20ACy", L'\u20AC', 1, "NonAscii"}),
                         RowName<FindCharacterRow>);

// Here expected is the text's length, not -1, when no unit of the set occurs. A caller must
// therefore compare the result with Length() to detect a miss.
struct FindFirstOfRow {
    const wchar_t* text;
    const wchar_t* set;
    int expected;
    const char* name;
};

class GUserTextFindFirstOf : public testing::TestWithParam<FindFirstOfRow> {};

TEST_P(GUserTextFindFirstOf, FirstMemberOrLength) {
    const GUserText text(GetParam().text, 0, -1);
    EXPECT_EQ(text.FindFirstOf(GetParam().set, 0), GetParam().expected);
}

// In "a,b;c" the set ";," gives 1, the place of the comma, although the semicolon is listed first:
// position in the text decides. For an empty text the result 0 is the length and so means a miss,
// while for ";a,b" the same 0 is a hit.
INSTANTIATE_TEST_SUITE_P(, GUserTextFindFirstOf,
                         testing::Values(FindFirstOfRow{L"", L",;", 0, "EmptyText"},
                                         FindFirstOfRow{L";a,b", L",;", 0, "FirstCharacter"},
                                         FindFirstOfRow{L"a,b;c", L";,", 1, "EarliestNotSetOrder"},
                                         FindFirstOfRow{L"ab;", L",;", 2, "LastCharacter"},
                                         FindFirstOfRow{L"abc", L",;", 3, "NoneGivesLength"},
                                         FindFirstOfRow{L"abc", L"", 3, "EmptySetGivesLength"},
                                         FindFirstOfRow{L"a b", L" \t", 1, "Space"}),
                         RowName<FindFirstOfRow>);

// One count serves both ends, so left and right hold what Left(n) and Right(n) give for the same
// n.
struct PartRow {
    const wchar_t* text;
    int n;
    const wchar_t* left;
    const wchar_t* right;
    const char* name;
};

class GUserTextLeftRight : public testing::TestWithParam<PartRow> {};

// Both halves of this fixture look at the source again afterwards, since taking a part must return
// a new text and leave the original whole.
TEST_P(GUserTextLeftRight, Left) {
    const GUserText text(GetParam().text, 0, -1);
    EXPECT_TRUE(Holds(text.Left(GetParam().n), GetParam().left));
    EXPECT_TRUE(Holds(text, GetParam().text));
}

TEST_P(GUserTextLeftRight, Right) {
    const GUserText text(GetParam().text, 0, -1);
    EXPECT_TRUE(Holds(text.Right(GetParam().n), GetParam().right));
    EXPECT_TRUE(Holds(text, GetParam().text));
}

// The count is held between 0 and the length: -1 gives nothing, and 6 out of 5 gives the whole
// text. The extremes guard the arithmetic, because 5 - INT_MIN does not fit an int, so the sign
// must be settled before anything is subtracted.
INSTANTIATE_TEST_SUITE_P(, GUserTextLeftRight,
                         testing::Values(PartRow{L"", 0, L"", L"", "EmptyTextNone"},
                                         PartRow{L"", 3, L"", L"", "EmptyTextSome"},
                                         PartRow{L"abcde", INT_MIN, L"", L"", "MostNegative"},
                                         PartRow{L"abcde", -1, L"", L"", "Negative"},
                                         PartRow{L"abcde", 0, L"", L"", "Zero"},
                                         PartRow{L"abcde", 1, L"a", L"e", "One"},
                                         PartRow{L"abcde", 4, L"abcd", L"bcde", "AllButOne"},
                                         PartRow{L"abcde", 5, L"abcde", L"abcde", "WholeLength"},
                                         PartRow{L"abcde", 6, L"abcde", L"abcde", "PastLength"},
                                         PartRow{L"abcde", INT_MAX, L"abcde", L"abcde", "Largest"}),
                         RowName<PartRow>);

// Here index is the first unit to go and count how many follow from there. An index outside the
// text, or a count of zero or less, must leave the text as it was.
struct RemoveRow {
    const wchar_t* text;
    int index;
    int count;
    const wchar_t* expected;
    const char* name;
};

class GUserTextRemoveAt : public testing::TestWithParam<RemoveRow> {};

TEST_P(GUserTextRemoveAt, RemovesOnlyWhatIsThere) {
    GUserText text(GetParam().text, 0, -1);
    text.RemoveAt(GetParam().index, GetParam().count);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// With index 3 and count 10 just the three units present are removed, leaving "abc". For index 1
// and INT_MAX the sum index + count overflows, so the count has to be compared with what remains,
// 6 - 1 = 5, instead of being added to the index.
INSTANTIATE_TEST_SUITE_P(, GUserTextRemoveAt,
                         testing::Values(RemoveRow{L"", 0, 1, L"", "EmptyText"},
                                         RemoveRow{L"abcdef", 0, 2, L"cdef", "AtStart"},
                                         RemoveRow{L"abcdef", 2, 2, L"abef", "Middle"},
                                         RemoveRow{L"abcdef", 5, 1, L"abcde", "LastCharacter"},
                                         RemoveRow{L"abcdef", 3, 10, L"abc", "CountPastEnd"},
                                         RemoveRow{L"abcdef", 1, INT_MAX, L"a", "LargestCount"},
                                         RemoveRow{L"abcdef", 0, 6, L"", "Everything"},
                                         RemoveRow{L"abcdef", 6, 1, L"abcdef", "IndexAtEnd"},
                                         RemoveRow{L"abcdef", 7, 1, L"abcdef", "IndexPastEnd"},
                                         RemoveRow{L"abcdef", -1, 2, L"abcdef", "NegativeIndex"},
                                         RemoveRow{L"abcdef", 2, 0, L"abcdef", "ZeroCount"},
                                         RemoveRow{L"abcdef", 2, -3, L"abcdef", "NegativeCount"}),
                         RowName<RemoveRow>);

// Holds the result of trimming one side at a time. Each test applies one of the two methods, so
// white space on the other side must survive.
struct TrimRow {
    const wchar_t* text;
    const wchar_t* leading;
    const wchar_t* trailing;
    const char* name;
};

class GUserTextTrim : public testing::TestWithParam<TrimRow> {};

TEST_P(GUserTextTrim, Leading) {
    GUserText text(GetParam().text, 0, -1);
    text.TrimLeadingWhiteSpace();
    EXPECT_TRUE(Holds(text, GetParam().leading));
}

TEST_P(GUserTextTrim, Trailing) {
    GUserText text(GetParam().text, 0, -1);
    text.TrimTrailingWhiteSpace();
    EXPECT_TRUE(Holds(text, GetParam().trailing));
}

// White space here means space, tab, carriage return, line feed, vertical tab and form feed. A
// text made of nothing else must come out empty from either side, so the scan needs its own stop
// at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextTrim,
    testing::Values(TrimRow{L"", L"", L"", "EmptyText"},
                    TrimRow{L"   ", L"", L"", "OnlyWhiteSpace"},
                    TrimRow{L"x", L"x", L"x", "SingleCharacter"},
                    TrimRow{L"a b", L"a b", L"a b", "InnerSpaceStays"},
                    TrimRow{L"  a b  ", L"a b  ", L"  a b", "BothSides"},
                    TrimRow{L"\t\r\n\v\f a", L"a", L"\t\r\n\v\f a", "ControlsBefore"},
                    TrimRow{L"a \t\r\n\v\f", L"a \t\r\n\v\f", L"a", "ControlsAfter"}),
    RowName<TrimRow>);

// The index selects what changes: -1 means the whole text, a position inside it means that single
// unit, and other values change nothing.
struct CaseRow {
    const wchar_t* text;
    int index;
    const wchar_t* lower;
    const wchar_t* upper;
    const char* name;
};

class GUserTextCase : public testing::TestWithParam<CaseRow> {};

TEST_P(GUserTextCase, ToLower) {
    GUserText text(GetParam().text, 0, -1);
    text.ToLower(GetParam().index);
    EXPECT_TRUE(Holds(text, GetParam().lower));
}

TEST_P(GUserTextCase, ToUpper) {
    GUserText text(GetParam().text, 0, -1);
    text.ToUpper(GetParam().index);
    EXPECT_TRUE(Holds(text, GetParam().upper));
}

// For "aBcD", index 1 lowers the B to give "abcD", while upper-casing the same unit changes
// nothing. Index -2 shows that -1 alone has the special meaning. The accented rows need a mapping
// beyond ASCII, U+00C9 to U+00E9 and back, and do not depend on the code page.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextCase,
    testing::Values(CaseRow{L"", -1, L"", L"", "EmptyTextAll"},
                    CaseRow{L"", 0, L"", L"", "EmptyTextFirst"},
                    CaseRow{L"MiXeD 1!", -1, L"mixed 1!", L"MIXED 1!", "All"},
                    CaseRow{L"aBcD", 0, L"aBcD", L"ABcD", "First"},
                    CaseRow{L"aBcD", 1, L"abcD", L"aBcD", "Second"},
                    CaseRow{L"aBcD", 3, L"aBcd", L"aBcD", "Last"},
                    CaseRow{L"aBcD", 4, L"aBcD", L"aBcD", "IndexAtEnd"},
                    CaseRow{L"aBcD", 9, L"aBcD", L"aBcD", "IndexPastEnd"},
                    CaseRow{L"aBcD", -2, L"aBcD", L"aBcD", "OtherNegative"},
                    CaseRow{L"\u00C9t\u00E9", -1, L"\u00E9t\u00E9", L"\u00C9T\u00C9", "AccentsAll"},
                    CaseRow{L"\u00C9t\u00E9", 2, L"\u00C9t\u00E9", L"\u00C9t\u00C9", "AccentOne"}),
    RowName<CaseRow>);

struct CharAtRow {
    const wchar_t* text;
    int index;
    bool found;
    wchar_t expected;
    const char* name;
};

class GUserTextCharAt : public testing::TestWithParam<CharAtRow> {};

TEST_P(GUserTextCharAt, StoresOneUnitInRangeOnly) {
    const GUserText text(GetParam().text, 0, -1);
    // A marker that occurs in none of the texts. If the index is out of range, the caller's
    // variable must still hold it afterwards, so the method may not write a zero or the terminator
    // there.
    wchar_t unit = L'#';
    const BOOL found = text.GetUnicodeCharAt(GetParam().index, &unit);
    // A BOOL may be any non-zero number, so it is reduced to a bool before comparing. The expected
    // field of a row that is not found goes unused.
    EXPECT_EQ(found != FALSE, GetParam().found);
    EXPECT_EQ(unit, GetParam().found ? GetParam().expected : L'#');
}

INSTANTIATE_TEST_SUITE_P(, GUserTextCharAt,
                         testing::Values(CharAtRow{L"abc", 0, true, L'a', "First"},
                                         CharAtRow{L"abc", 2, true, L'c', "Last"},
                                         CharAtRow{L"x\u20AC", 1, true, L'\u20AC', "NonAscii"},
                                         CharAtRow{L"abc", 3, false, 0, "IndexAtEnd"},
                                         CharAtRow{L"abc", 4, false, 0, "IndexPastEnd"},
                                         CharAtRow{L"abc", -1, false, 0, "Negative"},
                                         CharAtRow{L"abc", INT_MIN, false, 0, "MostNegative"},
                                         CharAtRow{L"", 0, false, 0, "EmptyText"}),
                         RowName<CharAtRow>);

// Twelve units: enough that an append outgrows the block, so the text moves
// while its source still points into the old one.
struct SelfRow {
    void (*apply)(GUserText&);
    const wchar_t* expected;
    const char* name;
};

class GUserTextFromItself : public testing::TestWithParam<SelfRow> {};

// The source of the operation lies in the very block that is being replaced or extended. The old
// block must therefore stay readable until the copy is done. The ANSI form is compared too,
// because some rows read from it while it goes stale.
TEST_P(GUserTextFromItself, Works) {
    GUserText text(L"0123456789AB", 0, -1);
    GetParam().apply(text);
    EXPECT_TRUE(Holds(text, GetParam().expected));
    EXPECT_EQ(Ansi(text), AsciiOf(GetParam().expected));
}

// Builds the lambda for a row. Semicolons may stand in the argument, so a row can hold several
// statements, but a comma outside parentheses would split it into two macro arguments.
#define SELF(expression) [](GUserText& s) { expression; }
// Assigning Text() + 4 copies within one block, where source and target overlap, and must give
// "456789AB". Three self-appends double the text each time, 12 to 24 to 48 to 96 units. The last
// row uses the same ANSI pointer twice in one call, so it must still be readable after the first
// piece has been taken in.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextFromItself,
    testing::Values(
        SelfRow{SELF(s = s), L"0123456789AB", "AssignItself"},
        SelfRow{SELF(s = s.Text()), L"0123456789AB", "AssignOwnText"},
        SelfRow{SELF(s = s.Text() + 4), L"456789AB", "AssignOwnTail"},
        SelfRow{SELF(s = Ansi(s)), L"0123456789AB", "AssignOwnAnsi"},
        SelfRow{SELF(s += s), L"0123456789AB0123456789AB", "AppendItself"},
        SelfRow{SELF(s += s.Text()), L"0123456789AB0123456789AB", "AppendOwnText"},
        SelfRow{SELF(s += s.Text() + 8), L"0123456789AB89AB", "AppendOwnTail"},
        SelfRow{SELF(s += Ansi(s)), L"0123456789AB0123456789AB", "AppendOwnAnsi"},
        SelfRow {
            SELF(s += s; s += s; s += s),
                L"0123456789AB0123456789AB0123456789AB0123456789AB"
                L"0123456789AB0123456789AB0123456789AB0123456789AB",
                "AppendItselfRepeatedly"
        },
        SelfRow{SELF(s.MultiCat(2, s.Text(), s.Text())), L"0123456789AB0123456789AB0123456789AB",
                "MultiCatOwnText"},
        SelfRow {
            SELF(const char* a = Ansi(s); s.MultiCat(3, a, "-", a)),
                L"0123456789AB0123456789AB-0123456789AB", "MultiCatOwnAnsi"
        }),
    RowName<SelfRow>);
#undef SELF

// The call is kept in a function because the number and the type of its arguments differ from row
// to row. The test starts the text with "[", so expected begins with it.
struct MultiCatRow {
    void (*apply)(GUserText&);
    const wchar_t* expected;
    bool needs1252;
    const char* name;
};

class GUserTextMultiCat : public testing::TestWithParam<MultiCatRow> {};

TEST_P(GUserTextMultiCat, AppendsInOrder) {
    if (GetParam().needs1252 && !CodePage1252())
        GTEST_SKIP() << "the system code page is " << GetACP() << ", not 1252";
    GUserText text(L"[", 0, -1);
    GetParam().apply(text);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// The first argument must equal the number of strings that follow. Within one call the strings are
// either all narrow or all wide; no row mixes them. Empty strings count as arguments but add
// nothing, so three of them around an "a" give "[a".
INSTANTIATE_TEST_SUITE_P(
    , GUserTextMultiCat,
    testing::Values(
        MultiCatRow{[](GUserText& s) { s.MultiCat(3, "a", "bc", "]"); }, L"[abc]", false, "Ansi"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(3, L"a", L"bc", L"]"); }, L"[abc]", false,
                    "Wide"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(1, "x"); }, L"[x", false, "OneAnsi"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(1, L"x"); }, L"[x", false, "OneWide"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(3, "", "a", ""); }, L"[a", false, "EmptyAnsi"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(3, L"", L"a", L""); }, L"[a", false, "EmptyWide"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(2, "caf\xE9", " \x80"); }, L"[caf\u00E9 \u20AC",
                    true, "AnsiNonAscii"},
        MultiCatRow{[](GUserText& s) { s.MultiCat(2, L"caf\u00E9", L" \u20AC"); },
                    L"[caf\u00E9 \u20AC", false, "WideNonAscii"},
        MultiCatRow{
            [](GUserText& s) { s.MultiCat(5, "one ", "two ", "three ", "four ", kLongAnsi); },
            L"[one two three four a text longer than any block the short one was given", false,
            "ManyAnsiPastTheFirstBlock"},
        MultiCatRow{
            [](GUserText& s) { s.MultiCat(5, L"one ", L"two ", L"three ", L"four ", kLong); },
            L"[one two three four a text longer than any block the short one was given", false,
            "ManyWidePastTheFirstBlock"}),
    RowName<MultiCatRow>);

// Appending to a text that was constructed without contents is a separate case from the rows
// above, which start from "[".
TEST(GUserText, MultiCatOntoAnEmptyText) {
    GUserText text;
    text.MultiCat(2, L"x", L"y");
    EXPECT_TRUE(Holds(text, L"xy"));
    GUserText ansi;
    ansi.MultiCat(2, "x", "y");
    EXPECT_TRUE(Holds(ansi, L"xy"));
}

struct LoadRow {
    UINT id;
    const wchar_t* expected;  // null: there is no such string
    const char* name;
};

class GUserTextLoadString : public testing::TestWithParam<LoadRow> {};

TEST_P(GUserTextLoadString, BecomesTheResource) {
    GUserText text(L"previous contents", 0, -1);
    const BOOL loaded = text.LoadStringResource(ResourceModule, GetParam().id);
    if (!GetParam().expected) {
        EXPECT_EQ(loaded, FALSE);
        // After a failed load the test does not fix what the text holds, so callers should not
        // rely on the old contents. It does require that the length and the terminator still
        // agree.
        EXPECT_EQ(wcslen(text.Text()), static_cast<size_t>(text.Length()));
        return;
    }
    EXPECT_NE(loaded, FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
    // AsciiOf narrows unit by unit, which is valid here because the strings in this table are
    // plain ASCII.
    EXPECT_EQ(Ansi(text), AsciiOf(GetParam().expected));
}

// A pattern without inserts formats to itself.
TEST_P(GUserTextLoadString, FormatsWithoutArguments) {
    GUserText text(L"previous contents", 0, -1);
    // No inserts are passed at all, so the ids in this table must have patterns without
    // placeholders. One that contained %1 would make the formatter read an argument that does not
    // exist.
    const BOOL formatted = text.FormatString(ResourceModule, GetParam().id);
    if (!GetParam().expected) {
        EXPECT_EQ(formatted, FALSE);
        return;
    }
    EXPECT_NE(formatted, FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// Windows stores strings in blocks of 16 ids, so an id can be missing in two ways: its block is
// absent, or the block exists and the entry is empty. Id 999 would be entry 7 of block 63, while
// ids 5 and 0 belong to block 1.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextLoadString,
    testing::Values(LoadRow{IDS_CAPTION, L"Run Macro", "Caption"},
                    LoadRow{IDS_FILTER_ALL, L"All files", "FilterAll"},
                    LoadRow{IDS_DEFAULT_STATUS, L"Runs a macro command", "LastOfTheTable"},
                    LoadRow{IDS_CLASS_NOT_REGISTERED,
                            L"The classes of this macro file are not registered.", "Long"},
                    LoadRow{999, nullptr, "MissingId"}, LoadRow{5, nullptr, "GapInAnExistingBlock"},
                    LoadRow{0, nullptr, "IdZero"}),
    RowName<LoadRow>);

// Runs the three ways of reading a string resource one after another on the same text, so a
// failure must also leave it fit for the next attempt. Passing inserts makes no difference when
// the pattern itself is missing.
TEST(GUserText, MissingStringFailsEveryWay) {
    GUserText text(L"previous contents", 0, -1);
    EXPECT_EQ(text.FormatString(ResourceModule, 999, 0x8007000Eu), FALSE);
    EXPECT_EQ(FormatThroughVargs(text, 999, L"insert"), FALSE);
    EXPECT_EQ(wcslen(text.Text()), static_cast<size_t>(text.Length()));
    EXPECT_EQ(text.LoadStringResource(ResourceModule, 999), FALSE);
    EXPECT_EQ(wcslen(text.Text()), static_cast<size_t>(text.Length()));
    // The text stays usable after the failures.
    ASSERT_NE(text.LoadStringResource(ResourceModule, IDS_CAPTION), FALSE);
    EXPECT_TRUE(Holds(text, L"Run Macro"));
}

// The number is passed as a 32-bit DWORD through variable arguments. The pattern of the id decides
// how it is printed.
struct NumberRow {
    UINT id;
    DWORD number;
    const wchar_t* expected;
    const char* name;
};

class GUserTextFormatNumber : public testing::TestWithParam<NumberRow> {};

TEST_P(GUserTextFormatNumber, FormatString) {
    GUserText text(L"previous contents", 0, -1);
    ASSERT_NE(text.FormatString(ResourceModule, GetParam().id, GetParam().number), FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// Repeats the rows through a va_list, so that both entry points are held to the same results.
TEST_P(GUserTextFormatNumber, FormatStringWithVargs) {
    GUserText text(L"previous contents", 0, -1);
    ASSERT_NE(FormatThroughVargs(text, GetParam().id, GetParam().number), FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// The patterns print eight upper-case hexadecimal digits with leading zeros: 5 becomes 0x00000005
// and 0xABCDEF becomes 0x00ABCDEF. Zero is an ordinary value and must not be taken for a missing
// insert, and 0xFFFFFFFF must not come out as a negative number.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextFormatNumber,
    testing::Values(
        NumberRow{IDS_INSPECTION_FAILED, 0x8007000Eu,
                  L"The macro file could not be inspected (error 0x8007000E).", "OutOfMemoryCode"},
        NumberRow{IDS_INSPECTION_FAILED, 0u,
                  L"The macro file could not be inspected (error 0x00000000).", "Zero"},
        NumberRow{IDS_INSPECTION_FAILED, 0xFFFFFFFFu,
                  L"The macro file could not be inspected (error 0xFFFFFFFF).", "AllBits"},
        NumberRow{IDS_SYSTEM_ERROR_SUFFIX, 5u, L"(Error code 0x00000005)", "SmallPadded"},
        NumberRow{IDS_SYSTEM_ERROR_SUFFIX, 0xABCDEFu, L"(Error code 0x00ABCDEF)", "UpperHex"}),
    RowName<NumberRow>);

struct TextInsertRow {
    UINT id;
    const wchar_t* insert;
    const wchar_t* expected;
    const char* name;
};

class GUserTextFormatText : public testing::TestWithParam<TextInsertRow> {};

TEST_P(GUserTextFormatText, FormatString) {
    GUserText text(L"previous contents", 0, -1);
    ASSERT_NE(text.FormatString(ResourceModule, GetParam().id, GetParam().insert), FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

TEST_P(GUserTextFormatText, FormatStringWithVargs) {
    GUserText text(L"previous contents", 0, -1);
    ASSERT_NE(FormatThroughVargs(text, GetParam().id, GetParam().insert), FALSE);
    EXPECT_TRUE(Holds(text, GetParam().expected));
}

// An insert is copied as it is: "100% %1 %n" appears unchanged, so the formatted result must not
// be run through the formatter a second time. A surplus insert is ignored by a pattern that has no
// place for it.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextFormatText,
    testing::Values(TextInsertRow{IDS_BAD_CLASS_STRING, L"Macros.Command",
                                  L"The macro command Macros.Command is not registered.", "Plain"},
                    TextInsertRow{IDS_BAD_CLASS_STRING, L"",
                                  L"The macro command  is not registered.", "EmptyInsert"},
                    TextInsertRow{IDS_BAD_CLASS_STRING, L"Caf\u00E9.\u20AC",
                                  L"The macro command Caf\u00E9.\u20AC is not registered.",
                                  "NonAscii"},
                    TextInsertRow{IDS_BAD_CLASS_STRING, L"100% %1 %n",
                                  L"The macro command 100% %1 %n is not registered.",
                                  "InsertIsNotExpanded"},
                    TextInsertRow{IDS_CAPTION, L"unused", L"Run Macro", "PatternWithoutInsert"}),
    RowName<TextInsertRow>);

TEST(GUserText, FormatsALongInsert) {
    // The result has 18 + 5000 + 19 = 5037 units, so a small fixed buffer cannot hold it and the
    // text must find a large enough block before the formatting succeeds.
    const std::wstring insert(5000, L'x');
    GUserText text;
    ASSERT_NE(text.FormatString(ResourceModule, IDS_BAD_CLASS_STRING, insert.c_str()), FALSE);
    EXPECT_TRUE(Holds(text, L"The macro command " + insert + L" is not registered."));
}

// FormatMessage as the text calls it: every request is recorded and passed
// on, unless a failure is asked for.
struct FormatterCalls {
    decltype(&FormatMessageW) original = nullptr;
    // Flags are collected with OR across calls, so a flag used in one request stays visible even
    // if later requests do without it.
    DWORD flagsSeen = 0;
    int calls = 0;
    // ERROR_SUCCESS means that requests are passed on. Another value makes every call fail with
    // that error until it is reset.
    DWORD failWith = ERROR_SUCCESS;
} g_formatter;

// Parameters, return type and WINAPI must match FormatMessageW exactly, since callers reach this
// function through a pointer of that type. A failure is reported as the real function does it: the
// last error is set and 0 is returned.
DWORD WINAPI StandInFormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language,
                                   LPWSTR buffer, DWORD size, va_list* arguments) {
    ++g_formatter.calls;
    g_formatter.flagsSeen |= flags;
    if (g_formatter.failWith != ERROR_SUCCESS) {
        SetLastError(g_formatter.failWith);
        return 0;
    }
    return g_formatter.original(flags, source, id, language, buffer, size, arguments);
}

class GUserTextFormatter : public testing::Test {
protected:
    void SetUp() override {
        // The record is global, so it is cleared before each test; otherwise a failWith left by
        // the previous one would carry over. This has to happen before original is filled in.
        g_formatter = FormatterCalls{};
        m_patch =
            std::make_unique<ImportPatch>(TestProgram(), nullptr, "FormatMessageW",
                                          reinterpret_cast<const void*>(&StandInFormatMessageW));
        ASSERT_TRUE(m_patch->Installed());
        g_formatter.original = m_patch->Original<decltype(&FormatMessageW)>();
    }
    void TearDown() override { m_patch.reset(); }

private:
    std::unique_ptr<ImportPatch> m_patch;
};

// Every block of the text comes from HeapAlloc, so that an exhausted heap
// shows as GMemoryException: FormatMessage must not allocate the result itself.
TEST_F(GUserTextFormatter, WritesIntoABlockOfTheText) {
    GUserText text;
    ASSERT_NE(text.FormatString(ResourceModule, IDS_INSPECTION_FAILED, 0x8007000Eu), FALSE);
    EXPECT_TRUE(Holds(text, L"The macro file could not be inspected (error 0x8007000E)."));
    EXPECT_GT(g_formatter.calls, 0);
    EXPECT_EQ(g_formatter.flagsSeen & FORMAT_MESSAGE_ALLOCATE_BUFFER, 0u);
}

// Windows has two codes for a lack of memory, and both must become a GMemoryException, not a FALSE
// that looks like a missing string. Both format methods are tried, and the text must keep
// "original" after either.
TEST_F(GUserTextFormatter, ItsLackOfMemoryThrows) {
    for (DWORD error : {DWORD(ERROR_NOT_ENOUGH_MEMORY), DWORD(ERROR_OUTOFMEMORY)}) {
        SCOPED_TRACE(testing::Message() << "error " << error);
        GUserText text(L"original", 0, -1);
        // Set after the text is built, so that the failure can concern nothing but the two format
        // calls below.
        g_formatter.failWith = error;
        EXPECT_EQ(Attempt([&] { text.FormatString(ResourceModule, IDS_SYSTEM_ERROR_SUFFIX, 5u); }),
                  Outcome::OutOfMemory);
        EXPECT_EQ(Attempt([&] { FormatThroughVargs(text, IDS_BAD_CLASS_STRING, L"x"); }),
                  Outcome::OutOfMemory);
        EXPECT_TRUE(Holds(text, L"original"));
    }
}

// The counterpart of the test above: an error unrelated to memory is reported through the return
// value without an exception, and the text is likewise unchanged.
TEST_F(GUserTextFormatter, ItsOtherFailuresReturnZero) {
    GUserText text(L"original", 0, -1);
    g_formatter.failWith = ERROR_INVALID_PARAMETER;
    EXPECT_EQ(text.FormatString(ResourceModule, IDS_SYSTEM_ERROR_SUFFIX, 5u), FALSE);
    EXPECT_EQ(FormatThroughVargs(text, IDS_BAD_CLASS_STRING, L"x"), FALSE);
    EXPECT_TRUE(Holds(text, L"original"));
}

// Each operation runs with the heap failing from the first request on, then
// from the second, and so on, until it gets everything it asks for. Every
// failure must be a GMemoryException that leaves the text as it was and
// nothing leaked; the run that completes must give the full result.
struct FaultRow {
    // apply may combine several steps, but it has to alter the passed text in the last one, since
    // a failure anywhere earlier must find it still holding "original".
    void (*apply)(GUserText&);
    const wchar_t* expected;
    const char* name;
};

class GUserTextOutOfMemory : public testing::TestWithParam<FaultRow> {};

TEST_P(GUserTextOutOfMemory, ThrowsAndKeepsTheText) {
    // Taken before the first round and compared after the last, when the texts made in the rounds
    // have been destroyed. What is still outstanding then was leaked on one of the failure paths.
    Balance balance(TestProgram());
    int failFrom = 1;
    // For an operation that makes two requests, round 1 refuses the first, round 2 lets that one
    // through and refuses the second, and round 3 completes and leaves the loop with failFrom at
    // 3. The limit of 32 keeps an operation that cannot succeed from looping for ever.
    for (; failFrom <= 32; ++failFrom) {
        GUserText text(L"original", 0, -1);
        // Fetched while the heap still works, so that the ANSI form exists before the failure and
        // the pointer can be read again after it.
        const char* ansi = Ansi(text);
        Outcome outcome;
        int refused;
        {
            // The inner scope ends the fault before the checks start, because they and their
            // messages allocate memory of their own. The count of refused requests has to be read
            // while the fault still exists.
            AllocationFault fault(TestProgram(), failFrom);
            outcome = Attempt([&] { GetParam().apply(text); });
            refused = fault.Refused();
        }
        SCOPED_TRACE(testing::Message() << "heap failing from request " << failFrom);
        if (outcome == Outcome::Completed) {
            // A completed run with a refused request means that the operation swallowed the
            // failure. It could then have returned a plausible but wrong result.
            EXPECT_EQ(refused, 0) << "a refused request went unnoticed";
            EXPECT_TRUE(Holds(text, GetParam().expected));
            break;
        }
        ASSERT_EQ(outcome, Outcome::OutOfMemory);
        EXPECT_GT(refused, 0);
        EXPECT_TRUE(Holds(text, L"original"));
        // The text did not change, so its ANSI form is still the one handed out.
        EXPECT_STREQ(ansi, "original");
        EXPECT_STREQ(Ansi(text), "original");
        // Growing the text now, with the heap working again, shows that the failure left its
        // length and block consistent and not just readable.
        text += kLong;
        EXPECT_TRUE(Holds(text, std::wstring(L"original") + kLong));
    }
    // If the first round completes, the operation asked for nothing from the heap and the row
    // proves nothing. If no round completes, the loop ends with failFrom at 33 and the next check
    // reports it.
    EXPECT_GT(failFrom, 1) << "the operation needs the heap, yet did not fail";
    EXPECT_LE(failFrom, 32) << "the operation never completed";
    EXPECT_TRUE(balance.Balanced(true)) << balance.Report();
}

// The rows cover the operations that may need a new block. Where one reports failure by its return
// value, the lambda assigns a different text, so a FALSE cannot pass for the expected result.
INSTANTIATE_TEST_SUITE_P(
    , GUserTextOutOfMemory,
    testing::Values(
        FaultRow{[](GUserText& s) {
                     // The copy is changed and assigned back, so both the copy constructor and the
                     // assignment meet the failing heap, while the original is untouched until the
                     // end.
                     GUserText copy(s);
                     copy.ToUpper(-1);
                     s = copy;
                 },
                 L"ORIGINAL", "CopyConstruct"},
        FaultRow{[](GUserText& s) { s = GUserText("ansi", 0, 0); }, L"ansi", "ConstructFromAnsi"},
        FaultRow{[](GUserText& s) { s = GUserText(L"wide", 0, -1); }, L"wide", "ConstructFromWide"},
        FaultRow{[](GUserText& s) { s = GUserText(kLong, 0, -1); }, kLong, "AssignLongText"},
        FaultRow{[](GUserText& s) { s = kLong; }, kLong, "AssignLongWide"},
        FaultRow{[](GUserText& s) { s = kLongAnsi; }, kLong, "AssignLongAnsi"},
        FaultRow{[](GUserText& s) { s += GUserText(kLong, 0, -1); },
                 L"originala text longer than any block the short one was given", "AppendLongText"},
        FaultRow{[](GUserText& s) { s += kLong; },
                 L"originala text longer than any block the short one was given", "AppendLongWide"},
        FaultRow{[](GUserText& s) { s += kLongAnsi; },
                 L"originala text longer than any block the short one was given", "AppendLongAnsi"},
        FaultRow{[](GUserText& s) { s += s; }, L"originaloriginal", "AppendItself"},
        FaultRow{[](GUserText& s) { s += s.Text(); }, L"originaloriginal", "AppendOwnText"},
        FaultRow{[](GUserText& s) { s.MultiCat(3, L" and ", kLong, L"!"); },
                 L"original and a text longer than any block the short one was given!",
                 "MultiCatWide"},
        FaultRow{[](GUserText& s) { s.MultiCat(3, " and ", kLongAnsi, "!"); },
                 L"original and a text longer than any block the short one was given!",
                 "MultiCatAnsi"},
        FaultRow{[](GUserText& s) {
                     // The conversion to ANSI is the step under test, made on a fresh text that
                     // has no ANSI form yet. The assignment leaves a visible result that tells the
                     // completed run from the failed ones.
                     const GUserText other(L"other", 0, -1);
                     if (strcmp(Ansi(other), "other") == 0)
                         s = L"ANSI form made";
                 },
                 L"ANSI form made", "AnsiForm"},
        FaultRow{[](GUserText& s) { s = s.Left(4); }, L"orig", "Left"},
        FaultRow{[](GUserText& s) { s = s.Right(4); }, L"inal", "Right"},
        FaultRow{[](GUserText& s) {
                     if (!s.LoadStringResource(ResourceModule, IDS_CLASS_NOT_REGISTERED))
                         s = L"not loaded";
                 },
                 L"The classes of this macro file are not registered.", "LoadStringResource"},
        FaultRow{[](GUserText& s) {
                     if (!s.FormatString(ResourceModule, IDS_INSPECTION_FAILED, 0x8007000Eu))
                         s = L"not formatted";
                 },
                 L"The macro file could not be inspected (error 0x8007000E).", "FormatString"},
        FaultRow{[](GUserText& s) {
                     if (!FormatThroughVargs(s, IDS_BAD_CLASS_STRING, L"Macros.Command"))
                         s = L"not formatted";
                 },
                 L"The macro command Macros.Command is not registered.", "FormatStringWithVargs"}),
    RowName<FaultRow>);

// Looking at a text and editing it in place ask nothing of the heap, so they
// still work when it is exhausted; so does letting a text go.
TEST(GUserText, InspectionAndInPlaceEditsNeedNoHeap) {
    GUserText text(L"  Some Text  ", 0, -1);
    // Built before the heap fails, and asked for its ANSI form, so that deleting it has both forms
    // to give back.
    auto* doomed = new GUserText(kLong, 0, -1);
    (void)Ansi(*doomed);
    // The starting values differ from the ones expected at the end, so a step that did not run
    // cannot look like a success.
    int found = 0, foundCharacter = 0, firstOf = 0;
    BOOL gotUnit = FALSE;
    wchar_t unit = 0;
    Outcome outcome = Outcome::OtherException;
    int refused = -1;
    {
        AllocationFault fault(TestProgram(), 1);
        // The results are stored in locals and checked after the fault has ended, because an
        // assertion inside could need memory itself and spoil the count.
        outcome = Attempt([&] {
            found = text.Find(L"Text", 0);
            foundCharacter = text.Find(L'T', 0);
            firstOf = text.FindFirstOf(L"xe", 0);
            gotUnit = text.GetUnicodeCharAt(2, &unit);
            // The trims leave "Some Text", ToUpper gives "SOME TEXT", ToLower(0) gives "sOME
            // TEXT", and RemoveAt(4, 1) takes out the space to leave "sOMETEXT". The searches
            // above must run before this, since trimming the two leading spaces would move their
            // results from 7 to 5.
            text.TrimLeadingWhiteSpace();
            text.TrimTrailingWhiteSpace();
            text.ToUpper(-1);
            text.ToLower(0);
            text.RemoveAt(4, 1);
            delete doomed;
        });
        refused = fault.Refused();
    }
    ASSERT_EQ(outcome, Outcome::Completed);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(found, 7);
    EXPECT_EQ(foundCharacter, 7);
    // Of the set "xe", the e of "Some" at index 5 comes before both letters of "Text", so it
    // decides the result.
    EXPECT_EQ(firstOf, 5);
    EXPECT_NE(gotUnit, FALSE);
    EXPECT_EQ(unit, L'S');
    EXPECT_TRUE(Holds(text, L"sOMETEXT"));
}

}  // namespace
