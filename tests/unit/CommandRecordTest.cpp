// Command records of a server's string table, the colour field and the
// button style, on the string tables of bin\fixtures\presentation.
#include <gtest/gtest.h>

#include "ButtonStyle.h"
#include "CommandRecord.h"
#include "Handles.h"
#include "TestPaths.h"

#include <string>

using namespace quenzel;

namespace {

// The pieces are joined without adding a separator, so ProgramFolder() has to end in one already.
// Callers pass the bare file name of a DLL.
std::string FixturePath(const std::string& name) {
    return ProgramFolder() + "fixtures\\presentation\\" + name;
}

// One lookup's outputs, copied out for comparison. The result starts at -99 and the colour at
// 12345, values no test here expects, so an output the call failed to write shows as a mismatch.
// The two ids start at their defaults instead, so for them "not written" and "written with the
// default" look the same.
struct Record {
    int result = -99;
    std::string resourceFile;
    LONG statusId = DefaultStatusId;
    LONG tooltipId = DefaultTooltipId;
    std::string statusText;
    std::string tooltipText;
    LONG colour = 12345;
};

// Calls with outputs as the callers prepare them; buffers start as a marker
// that tells an untouched buffer from a written one, and are checked for
// writes past their 1024 bytes.
Record Find(HMODULE module, const char* command) {
    struct Buffer {
        char text[RecordFieldSize + 16];
        Buffer() {
            memset(text, '#', sizeof text);
            strcpy(text, "(untouched)");
        }
        bool Intact() const {
            for (size_t i = RecordFieldSize; i < sizeof text; ++i)
                if (text[i] != '#')
                    return false;
            return true;
        }
    } file, status, tip;
    Record record;
    RecordFields fields{file.text,       status.text,      tip.text,
                        record.statusId, record.tooltipId, record.colour};
    record.result = FindCommandRecord(module, command, fields);
    record.statusId = fields.statusId;
    record.tooltipId = fields.tooltipId;
    record.colour = fields.colour;
    EXPECT_TRUE(file.Intact() && status.Intact() && tip.Intact()) << command;
    record.resourceFile = file.text;
    record.statusText = status.text;
    record.tooltipText = tip.text;
    return record;
}

class CommandRecords : public testing::Test {
protected:
    void SetUp() override {
        m_module.reset(LoadLibraryA(FixturePath("present-table.dll").c_str()));
        m_table = m_module.get();
        // A fatal failure in SetUp keeps the test body from running. Without it a DLL that did not
        // load would turn up as a long list of wrong records.
        ASSERT_NE(m_table, nullptr);
    }
    ModuleHandle m_module;
    // Plain copy of the handle in m_module, for passing to Find; it is good only while m_module
    // keeps the DLL loaded.
    HMODULE m_table = nullptr;
};

// Has to spell the marker in Find's buffers exactly, since tests compare with this string to prove
// that a field was left alone.
const std::string Untouched = "(untouched)";

}  // namespace

TEST_F(CommandRecords, RecordShapes) {
    // 1023 characters plus the terminator fill a 1024-byte field exactly, so this is the longest
    // name that comes back whole.
    const std::string longName1023(1023, 'f');
    struct Case {
        const char* command;
        // In these rows the result is the length of the resource file name: 14 for
        // "SampleText.dll", 8 for "Name.drx", and 0 when the record gives no file and the buffer
        // stays untouched.
        int result;
        std::string resourceFile;
        // Status and tooltip each come either as a number or as text. A number goes into the id
        // and leaves the text buffer alone; a text goes into the buffer and sets the id to the
        // Inline constant. "12a" counts as text, not as the number 12, while -5 is taken as a
        // number.
        LONG statusId;
        LONG tooltipId;
        std::string statusText;
        std::string tooltipText;
        // Laid out as 0x00BBGGRR, so red 1, green 2 and blue 3 give 0x00030201. A record without a
        // usable colour gives -1.
        LONG colour;
    } cases[] = {
        {"Sample.Line", 0, Untouched, InlineStatusText, InlineTooltipText, "Draws a line", "Line",
         0x000000FF},
        {"sample.LINE", 0, Untouched, InlineStatusText, InlineTooltipText, "Draws a line", "Line",
         0x000000FF},
        {"Sample.Field2", 14, "SampleText.dll", DefaultStatusId, 102, Untouched, Untouched,
         0x00030201},
        {"Sample.Field3", 1, "x", 101, DefaultTooltipId, Untouched, Untouched, 0x000000FF},
        {"Sample.Spaces", 1, " ", 12, DefaultTooltipId, Untouched, Untouched, -1},
        {"Sample.Alpha", 0, Untouched, InlineStatusText, DefaultTooltipId, "12a", Untouched, -1},
        {"Sample.Twice", 0, Untouched, InlineStatusText, InlineTooltipText, "first", "one", -1},
        {"Sample.Mixed", 8, "Name.drx", 101, 102, Untouched, Untouched, 0x00060504},
        {"Sample.NoFields", 0, Untouched, DefaultStatusId, DefaultTooltipId, Untouched, Untouched,
         -1},
        {"Sample.OnlyFile", 8, "only.drx", DefaultStatusId, DefaultTooltipId, Untouched, Untouched,
         -1},
        {"Sample.ColourTail", 0, Untouched, DefaultStatusId, DefaultTooltipId, Untouched, Untouched,
         0x00030201},
        {"Sample.Negative", 0, Untouched, -5, -12, Untouched, Untouched, -1},
        {"Sample.Hex", 0, Untouched, DefaultStatusId, DefaultTooltipId, Untouched, Untouched, 0x10},
        {"Sample.OpenRgb", 0, Untouched, DefaultStatusId, DefaultTooltipId, Untouched, Untouched,
         0x00030201},
        {"Sample.Zero", 0, Untouched, DefaultStatusId, DefaultTooltipId, Untouched, Untouched, -1},
        {"Sample.LongFile", 1023, longName1023, 1, 2, Untouched, Untouched, -1},
    };
    // Non-fatal checks labelled with the command let the remaining rows run after a mismatch and
    // tell which row it was.
    for (const Case& c : cases) {
        const Record record = Find(m_table, c.command);
        EXPECT_EQ(record.result, c.result) << c.command;
        EXPECT_EQ(record.resourceFile, c.resourceFile) << c.command;
        EXPECT_EQ(record.statusId, c.statusId) << c.command;
        EXPECT_EQ(record.tooltipId, c.tooltipId) << c.command;
        EXPECT_EQ(record.statusText, c.statusText) << c.command;
        EXPECT_EQ(record.tooltipText, c.tooltipText) << c.command;
        EXPECT_EQ(record.colour, c.colour) << c.command;
    }
}

TEST_F(CommandRecords, LongTextsAreCutAndNeverOverrun) {
    // A field longer than the buffer is cut to 1023 characters; the result is
    // the length of the field itself.
    const Record longerFile = Find(m_table, "Sample.LongerFile");
    // A result above 1023 is therefore how a caller can tell that the name it received was cut.
    EXPECT_EQ(longerFile.result, 1500);
    EXPECT_EQ(longerFile.resourceFile, std::string(1023, 'f'));

    const Record longField = Find(m_table, "Sample.LongField");
    EXPECT_EQ(longField.statusId, InlineStatusText);
    EXPECT_EQ(longField.statusText, std::string(1023, 'x'));
    // Cutting the status text does not shift the field after it: the tooltip is still read from
    // its own place.
    EXPECT_EQ(longField.tooltipText, "tip");

    const Record full = Find(m_table, "Sample.String2047");
    EXPECT_EQ(full.statusId, InlineStatusText);
    EXPECT_EQ(full.statusText, std::string(1023, 'y'));

    // 4,000 separators: the string is cut at 2047 characters on loading, and
    // every field after the name is empty.
    const Record separators = Find(m_table, "Sample.Separators");
    EXPECT_EQ(separators.result, 0);
    EXPECT_EQ(separators.statusId, DefaultStatusId);
    EXPECT_EQ(separators.tooltipId, DefaultTooltipId);
    EXPECT_EQ(separators.colour, -1);
}

TEST_F(CommandRecords, BlockServesEveryCommandItReaches) {
    // Both names have to give the same record. The result 17 is the length of "present-texts.drx",
    // and the status comes as an id while the tooltip comes as text, so the two are decided
    // independently.
    for (const char* command : {"Sample.Unlisted", "Sample.AfterBlock"}) {
        const Record record = Find(m_table, command);
        EXPECT_EQ(record.result, 17) << command;
        EXPECT_EQ(record.resourceFile, "present-texts.drx") << command;
        EXPECT_EQ(record.statusId, 201) << command;
        EXPECT_EQ(record.tooltipId, InlineTooltipText) << command;
        EXPECT_EQ(record.statusText, Untouched) << command;
        EXPECT_EQ(record.tooltipText, "Inline block tip") << command;
        EXPECT_EQ(record.colour, 0x0000FF00) << command;
    }
}

TEST(CommandRecordScan, NothingFound) {
    const ModuleHandle gapModule(LoadLibraryA(FixturePath("present-gap.dll").c_str()));
    const ModuleHandle bareModule(LoadLibraryA(FixturePath("present-bare.dll").c_str()));
    const HMODULE gap = gapModule.get();
    const HMODULE bare = bareModule.get();
    // Checked before the table is built because a null module is a case of its own below: a DLL
    // that failed to load would behave like "no module" and its row would pass without testing
    // anything.
    ASSERT_NE(gap, nullptr);
    ASSERT_NE(bare, nullptr);
    struct Case {
        const char* label;
        HMODULE module;
        const char* command;
    } cases[] = {
        {"record after a gap in the numbering", gap, "Gap.Command"},
        {"no string table", bare, "Gap.Command"},
        {"no module", nullptr, "Gap.Command"},
    };
    for (const Case& c : cases) {
        const Record record = Find(c.module, c.command);
        EXPECT_EQ(record.result, 0) << c.label;
        EXPECT_EQ(record.resourceFile, Untouched) << c.label;
        EXPECT_EQ(record.statusId, DefaultStatusId) << c.label;
        EXPECT_EQ(record.tooltipId, DefaultTooltipId) << c.label;
        EXPECT_EQ(record.statusText, Untouched) << c.label;
        EXPECT_EQ(record.tooltipText, Untouched) << c.label;
        // Find starts the colour at 12345, so -1 here proves that the call writes the colour even
        // when it finds no record, unlike the text buffers.
        EXPECT_EQ(record.colour, -1) << c.label;
    }
    // A record in the same module is found, so the miss on "Gap.Command" cannot come from a table
    // that is unreadable as a whole.
    EXPECT_EQ(Find(gap, "Gap.Second").statusText, "second status");
}

TEST(ParseColour, Texts) {
    // 2005 characters with no closing parenthesis. The expected 7 means that the spaces are
    // skipped however many there are, and that the end of the text closes the list.
    const std::string unclosed = "rgb(" + std::string(2000, ' ') + "7";
    struct Case {
        std::string text;
        // Components keep their low byte: in "RGB(300, 128, -1)" 300 is 0x12C and leaves 0x2C, 128
        // is 0x80 and -1 leaves 0xFF, which makes 0x00FF802C. An empty first component ends the
        // reading, so "rgb(,5,6)" is 0, whereas "x" counts as 0 and the reading goes on to 2 and
        // 3. In "x(4,5,6) rgb(" the numbers come from the first parenthesis, not from the one
        // after "rgb".
        LONG colour;
    } cases[] = {
        {"", -1},
        {"ff", 0x000000FF},
        {"FF", 0x000000FF},
        {"ff0000", 0x00FF0000},
        {"0x10", 0x10},
        {"zz", -1},
        {"ffffffff", -1},
        {"rgb(255,0,0)", 0x000000FF},
        {"RGB(300, 128, -1)", 0x00FF802C},
        {"rgb(,5,6)", 0},
        {"rgb(1,2)", 0x00000201},
        {"rgb(1,2,3", 0x00030201},
        {"rgb(1,2,3)garbage", 0x00030201},
        {"rgb(x,2,3)", 0x00030200},
        {"x(4,5,6) rgb(", 0x00060504},
        {"rgb(", 0},
        {unclosed, 0x00000007},
        // White space only: no hexadecimal colour, and an rgb( component of
        // 0 after which the scan goes on.
        {"   ", -1},
        {"rgb( ,5,6)", 0x00060500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseColour(c.text.c_str()), c.colour) << c.text;
}

// What the reading passed over, for tools that explain a colour; the colour
// is ParseColour's own.
TEST(ReadColour, Faults) {
    struct Case {
        const char* text;
        ColourFault fault;
    } cases[] = {
        {"", ColourFault::None},
        {"0080ff", ColourFault::None},
        {"0x10", ColourFault::None},
        {" ff ", ColourFault::None},
        {"   ", ColourFault::None},
        {"ffffffff", ColourFault::None},
        {"orange", ColourFault::NoNumber},
        {"Tip;0080ff", ColourFault::NoNumber},
        {"12zz", ColourFault::OtherText},
        {"rgb(0,128,255)", ColourFault::None},
        {"RGB( 1 , 2 , 3 )", ColourFault::None},
        {"rgb(200,30)", ColourFault::MissingComponents},
        {"rgb(,5,6)", ColourFault::MissingComponents},
        {"rgb( ,5,6)", ColourFault::MissingComponents},
        {"rgb(", ColourFault::MissingComponents},
        {"RGB(300, 128, -1)", ColourFault::ComponentRange},
        {"rgb(x,2,3)", ColourFault::UnreadComponent},
        {"rgb(1,2,3", ColourFault::NoClose},
        {"rgb(1,2,3)garbage", ColourFault::OtherText},
        {"x(4,5,6) rgb(", ColourFault::OtherText},
    };
    for (const Case& c : cases) {
        const ColourReading reading = ReadColour(c.text);
        EXPECT_EQ(static_cast<int>(reading.fault), static_cast<int>(c.fault)) << c.text;
        EXPECT_EQ(reading.colour, ParseColour(c.text)) << c.text;
    }
}

TEST(QueryButtonStyle, ControlLibraryVariants) {
    // 7 and 9 differ from each other and from the zeros the outputs start with, so swapped or
    // missing answers show.
    SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", "7");
    SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", "9");
    struct Case {
        const char* variant;  // null: no control.dll to be found
        int large;
        int colour;
    } cases[] = {
        {"both", 7, 9}, {"large", 7, 0}, {"colour", 0, 9}, {"none", 0, 0}, {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string folder =
            ProgramFolder() + "control-variants\\" + (c.variant ? c.variant : "missing");
        // Puts the variant's folder into this process's DLL search path, which is how a library
        // asked for by bare name is found there. The setting is process-wide and is replaced on
        // each round.
        ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
        int large = 0;
        int colour = 0;
        // The return value is 0 for each variant, even with no library at all, so only the outputs
        // tell what was found.
        EXPECT_EQ(QueryButtonStyle(&large, &colour), 0);
        EXPECT_EQ(large, c.large) << folder;
        EXPECT_EQ(colour, c.colour) << folder;
        // GetModuleHandleA takes no reference, so null means the library has been unloaded again.
        // Were it still loaded, Windows would hand back that same module for the next variant
        // instead of looking in the new folder.
        EXPECT_EQ(GetModuleHandleA("control.dll"), nullptr) << folder;
        // Null outputs are skipped, the entries asked all the same.
        EXPECT_EQ(QueryButtonStyle(nullptr, nullptr), 0);
    }
    // Null brings back the default search order for whatever runs later in this process.
    SetDllDirectoryA(nullptr);
    SetEnvironmentVariableA("QUENZEL_LARGE_BUTTONS", nullptr);
    SetEnvironmentVariableA("QUENZEL_COLOR_BUTTONS", nullptr);
}
