// Generated inputs against the library's own pieces, linked in: the split of
// a macro reference against a small model of its rules, colour texts against
// a model of their reading, and random string tables against the record
// scan. Tens of thousands of cases, each a fresh seeded draw.
#include <gtest/gtest.h>

#include "CommandRecord.h"
#include "GuardedBuffer.h"
#include "ImportPatch.h"
#include "MacroReference.h"
#include "Generators.h"
#include "ReferenceModel.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

using namespace quenzel;

namespace {

// Copies the text into a std::string, so comparisons go by content and not by pointer.
std::string Ansi(const GUserText& text) { return static_cast<const char*>(text); }

}  // namespace

TEST(GeneratedReference, SplitAgreesWithTheModel) {
    Random random("GeneratedReference.Split");
    // The pieces are compared as ANSI text, which depends on the active code page, so the report
    // records which one was in use.
    RecordProperty("CodePage", static_cast<int>(GetACP()));
    const char Fill = '#';
    for (size_t index = 0; index < 40000; ++index) {
        const std::string reference =
            random.Chance(50) ? random.ReferenceText() : random.ReferenceWithTail();
        const ModelSplit model = SplitModel(reference);
        static const int capacities[] = {-1, 0, 1, 2, 3, 8, 64, 4096};
        int capacity = random.Pick(capacities);
        const std::string modelTail = ToAnsi(model.tail);
        // Replaces the drawn capacity by the tail's length, which is one byte short of what it
        // needs, or by one more, which just fits.
        if (random.Chance(30))
            capacity = static_cast<int>(modelTail.size()) + (random.Chance(50) ? 0 : 1);
        const bool nullCapacity = random.Chance(5);
        const bool nullBuffer = random.Chance(5);
        GuardedBuffer tail(capacity > 0 ? capacity : 0, Fill);
        // A copy goes to the parser, so capacity keeps the value the expectations below are worked
        // out from.
        int capacityOut = capacity;
        // The buffer is exactly as long as the text and its NUL, with no spare bytes after the
        // terminator.
        auto input = std::make_unique<GuardedBuffer>(reference.size() + 1);
        memcpy(input->Data(), reference.c_str(), reference.size() + 1);

        MacroReference pieces;
        const bool usable =
            ParseMacroReference(input->Data(), pieces, nullBuffer ? nullptr : tail.Data(),
                                nullCapacity ? nullptr : &capacityOut);
        const std::string where = SeedNote(random, index) + ": " + Printable(reference);
        // A reference is usable when it has a target: one that is not empty but starts with no
        // target is refused, and its pieces are still compared below.
        ASSERT_EQ(usable, !model.empty && !model.target.empty()) << where;
        if (!model.empty) {
            ASSERT_EQ(Ansi(pieces.target), ToAnsi(model.target)) << where;
            // Middle and tail are compared only when the model saw a quote; without one only the
            // target is checked.
            if (model.quotes > 0) {
                ASSERT_EQ(Ansi(pieces.middle), ToAnsi(model.middle)) << where;
                ASSERT_EQ(Ansi(pieces.tail), modelTail) << where;
            }
        }

        // The tail outputs.
        int expectedCapacity = capacity;
        std::string expectedBuffer;  // empty: untouched
        bool emptied = false;
        // One quote means there is no tail to hand out: with at least one byte of room the buffer
        // becomes an empty string and the capacity 0, while a capacity of 0 or -1 stays as it was.
        if (!nullCapacity && !model.empty && model.quotes == 1 && capacity >= 1) {
            expectedCapacity = 0;
            emptied = true;
        }
        // With two quotes the capacity becomes 0 whatever it was. The tail "abc" is copied at
        // capacity 4; at capacity 3 the buffer stays untouched and the capacity is still zeroed.
        if (!nullCapacity && !model.empty && model.quotes == 2) {
            expectedCapacity = 0;
            if (modelTail.empty() && capacity >= 1)
                emptied = true;
            else if (!modelTail.empty() && capacity > static_cast<int>(modelTail.size()))
                expectedBuffer = modelTail;
        }
        if (!nullCapacity) {
            ASSERT_EQ(capacityOut, expectedCapacity) << where;
        }
        // A buffer that was not passed, or one without bytes, has nothing to inspect.
        if (nullBuffer || tail.Size() == 0)
            continue;
        if (!expectedBuffer.empty()) {
            ASSERT_TRUE(tail.Terminated()) << where;
            ASSERT_EQ(tail.Text(), expectedBuffer) << where;
        } else if (emptied) {
            ASSERT_EQ(tail.Data()[0], '\0') << where;
        } else {
            // Covers a reference without quotes, a tail that did not fit and a call without a
            // capacity, where the parser must not write to the buffer at all.
            ASSERT_TRUE(tail.Untouched(Fill)) << where;
        }
    }
}

namespace {

// The reading of a colour field, written out once more.
LONG ColourModel(const std::string& text) {
    if (text.empty())
        return -1;
    // Only the part that fits a record text with its NUL is read, and only the letters A to Z are
    // lowered.
    std::string lower = text.substr(0, RecordTextSize - 1);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const size_t rgb = lower.find("rgb(");
    // Without "rgb(" the text is a hexadecimal number: "FF8000" gives 0xFF8000, and a text that
    // does not start with one gives -1, as an empty text does.
    if (rgb == std::string::npos) {
        unsigned int value = 0;
        if (sscanf(lower.c_str(), "%X", &value) != 1)
            return -1;
        return static_cast<LONG>(value);
    }
    // Reading starts after the first parenthesis of the text, which need not be the one in "rgb(".
    // In "(rgb(1,2,3)" the first component is "rgb(1", which is no number and stays 0, so the
    // result is 0x030200.
    std::string rest = lower.substr(lower.find('(') + 1);
    long components[3] = {0, 0, 0};
    for (long& component : components) {
        const size_t p = rest.find_first_of(",)");
        const size_t end = p == std::string::npos ? rest.size() : p;
        // An empty component does not consume its separator, so the ones after it find the same
        // empty text and stay 0: "rgb(10,,30)" gives 10 for red and 0 for both others.
        if (end == 0)
            continue;
        long value = 0;
        if (sscanf(rest.substr(0, end).c_str(), "%ld", &value) == 1)
            component = value;
        rest = end < rest.size() ? rest.substr(end + 1) : std::string();
    }
    // Only the low byte of a component counts, so 256 becomes 0 and -1 becomes 255. Red is the
    // lowest byte: "rgb(255,128,0)" gives 0x0080FF.
    return static_cast<LONG>(((components[2] & 0xFF) << 16) | ((components[1] & 0xFF) << 8) |
                             (components[0] & 0xFF));
}

}  // namespace

TEST(GeneratedColour, ReadingAgreesWithTheModel) {
    Random random("GeneratedColour.Reading");
    for (size_t index = 0; index < 30000; ++index) {
        const std::string text = random.ColourText();
        auto input = std::make_unique<GuardedBuffer>(text.size() + 1);
        memcpy(input->Data(), text.c_str(), text.size() + 1);
        // Called before the check for high bytes, so those texts still go through the parser even
        // though their result is not compared.
        const LONG colour = ParseColour(input->Data());
        const std::string where = SeedNote(random, index) + ": " + Printable(text);
        // Lower-casing bytes above 0x7F is the code page's business, not the model's.
        if (HasHighByte(text)) {
            continue;
        }
        ASSERT_EQ(colour, ColourModel(text)) << where;
    }
}

namespace {

// A string table served to the record scan through its LoadStringA import.
HMODULE const TableModule = reinterpret_cast<HMODULE>(0x5EED0000);
// The table and the patch are globals because a replacement for LoadStringA has no parameter
// through which a test could hand them over.
std::map<UINT, std::string> g_table;
ImportPatch* g_loadStringPatch = nullptr;
int g_loads = 0;

// Follows LoadStringA: the result is the number of characters copied without the NUL, and 0 for a
// missing or empty string. A text of 10 with a size of 5 gives 4 characters, a NUL and the result
// 4. Requests for other modules go to the original function.
int WINAPI TableLoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (module != TableModule)
        return g_loadStringPatch->Original<decltype(&LoadStringA)>()(module, id, buffer, size);
    ++g_loads;
    auto found = g_table.find(id);
    if (found == g_table.end() || found->second.empty() || size <= 0) {
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    const size_t length = std::min(found->second.size(), static_cast<size_t>(size - 1));
    memcpy(buffer, found->second.c_str(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// The has flags tell a field with content from an empty or absent one. colourRead stays false when
// the record ends before its later fields, and the expected colour is then -1.
struct ModelRecord {
    bool found = false;
    bool hasResource = false;
    std::string resource;
    bool hasStatus = false, hasTooltip = false;
    std::string status, tooltip;
    std::string colourText;
    bool colourRead = false;
};

// Without a separator the result is the length of the text, so 0 means either a leading separator
// or an empty text and callers must tell the two apart.
size_t NextSeparator(const std::string& text) {
    const size_t at = text.find_first_of(";,");
    return at == std::string::npos ? text.size() : at;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The casts are needed because tolower is undefined for negative values other than EOF, which
    // a plain char above 0x7F can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The record of name in the table, split into its fields, when the scan
// meets no block on its way (the generated tables hold none).
ModelRecord RecordModel(const std::string& name) {
    ModelRecord model;
    for (UINT id = 1;; ++id) {
        // IDs run from 1 without gaps, so the first missing or empty string ends the search and
        // later entries are not seen.
        auto found = g_table.find(id);
        if (found == g_table.end() || found->second.empty())
            return model;
        const std::string text = found->second.substr(0, RecordTextSize - 1);
        const size_t p = NextSeparator(text);
        if (p == text.size() || !EqualNoCase(text.substr(0, p), name))
            continue;
        model.found = true;
        std::string rest = text.substr(p + 1);
        const size_t q = NextSeparator(rest);
        // An empty resource drops just its separator: "Sample.Line;;5" goes on with "5" as the
        // status, while "Sample.Line;" ends here as found but with no fields.
        if (q != 0) {
            model.hasResource = true;
            model.resource = rest.substr(0, q);
            rest = q < rest.size() ? rest.substr(q + 1) : std::string();
        } else if (rest.empty()) {
            return model;
        } else {
            rest = rest.substr(1);
        }
        const size_t r = NextSeparator(rest);
        std::string field2, tail;
        // A record that ends with its resource, such as "Sample.Line;app.dll", returns before the
        // colour is read.
        if (r == 0 && rest.empty())
            return model;
        if (r == 0) {
            tail = rest.substr(1);
        } else {
            field2 = rest.substr(0, r);
            tail = r < rest.size() ? rest.substr(r + 1) : std::string();
        }
        // A tail that is empty or starts with a separator has no tooltip; in the second case the
        // colour text begins right after that separator.
        const size_t s = NextSeparator(tail);
        std::string field3;
        if (s != 0) {
            field3 = tail.substr(0, s);
            model.colourText = s < tail.size() ? tail.substr(s + 1) : std::string();
        } else {
            model.colourText = tail.empty() ? std::string() : tail.substr(1);
        }
        model.hasStatus = !field2.empty();
        model.status = field2;
        model.hasTooltip = !field3.empty();
        model.tooltip = field3;
        model.colourRead = true;
        return model;
    }
}

bool HasLetter(const std::string& field) {
    for (unsigned char c : field)
        if (isalpha(c))
            return true;
    return false;
}

// What a field makes of an ID and text; the generated fields are ASCII.
void ExpectField(const std::string& field, LONG id, const char* text, LONG defaultId, LONG inlineId,
                 const std::string& where) {
    // Zero and text that is not a number both end up as 0, which stands for the default ID below.
    int value = 0;
    if (sscanf(field.c_str(), "%d", &value) != 1)
        value = 0;
    // Whether a byte above 0x7F is a letter, or a lead byte that takes the
    // letter after it along, is the code page's business.
    if (HasHighByte(field)) {
        EXPECT_TRUE(id == inlineId || id == (value ? value : defaultId)) << where;
        if (id == inlineId) {
            EXPECT_EQ(std::string(text), field.substr(0, RecordFieldSize - 1)) << where;
        }
        return;
    }
    // A letter anywhere makes the field a text, even if it starts with a number: "12 px" gives the
    // inline ID and the text, "12" gives the ID 12 and "0" the default.
    if (HasLetter(field)) {
        EXPECT_EQ(id, inlineId) << where;
        EXPECT_EQ(std::string(text), field.substr(0, RecordFieldSize - 1)) << where;
        return;
    }
    EXPECT_EQ(id, value ? value : defaultId) << where;
}

std::string RecordField(Random& random) {
    switch (random.Below(6)) {
    case 0:
        return "";
    case 1:
        return random.NumberText();
    case 2:
        return random.Word(20, true);
    case 3:
        return random.Word(12, true) + " " + random.Word(12, false);
    case 4:
        // Long runs of a letter count as inline text, so they reach the check that the text is cut
        // to RecordFieldSize - 1.
        return std::string(random.Chance(50) ? 1030 : 1023, 'r');
    default:
        return random.Word(5, false);
    }
}

std::string Separator(Random& random) { return random.Chance(50) ? ";" : ","; }

}  // namespace

TEST(GeneratedRecords, ScanAgreesWithTheModel) {
    ImportPatch patch(GetModuleHandleA(nullptr), nullptr, "LoadStringA",
                      reinterpret_cast<const void*>(&TableLoadStringA));
    ASSERT_TRUE(patch.Installed());
    g_loadStringPatch = &patch;
    Random random("GeneratedRecords.Scan");
    static const char* const names[] = {"Sample.Line",  "sample.LINE",   "Sample.Lin",
                                        "Sample.Line ", "Other.Command", ""};
    for (size_t index = 0; index < 12000; ++index) {
        g_table.clear();
        const size_t count = random.Below(9);
        for (UINT id = 1; id <= count; ++id) {
            std::string text;
            if (random.Chance(4)) {
                text = "";  // a gap ends the scan
            } else if (random.Chance(2)) {
                text = random.Word(12, true);  // no separator and no such file: passed over
            } else if (random.Chance(3)) {
                text = random.Bytes(1 + random.Below(40));  // anything at all
                for (char& c : text)
                    if (c == ';' || c == ',')
                        c = '.';
                text += ";";
            } else {
                text = random.Pick(names);
                const size_t fields = random.Below(6);
                for (size_t f = 0; f < fields; ++f)
                    text +=
                        Separator(random) + (f == 3 ? random.ColourText() : RecordField(random));
                if (random.Chance(10))
                    text += Separator(random) + random.ReferenceText(3);
                if (text.find_first_of(";,") == std::string::npos)
                    text += ";";  // a string without separator would be tried as a block
            }
            g_table[id] = text;
        }
        GuardedBuffer resource(RecordFieldSize), status(RecordFieldSize), tooltip(RecordFieldSize);
        resource.Fill('#');
        status.Data()[0] = tooltip.Data()[0] = '\0';
        LONG statusId = DefaultStatusId, tooltipId = DefaultTooltipId, colour = 0x5EED;
        auto name = std::make_unique<GuardedBuffer>(12);
        memcpy(name->Data(), "Sample.Line", 12);
        RecordFields fields{resource.Data(), status.Data(), tooltip.Data(),
                            statusId,        tooltipId,     colour};
        const int result = FindCommandRecord(TableModule, name->Data(), fields);
        statusId = fields.statusId;
        tooltipId = fields.tooltipId;
        colour = fields.colour;
        std::string where = SeedNote(random, index) + ", table:";
        for (const auto& entry : g_table)
            where += "\n  " + std::to_string(entry.first) + " " + Printable(entry.second);

        ASSERT_TRUE(status.Terminated() && tooltip.Terminated()) << where;
        const ModelRecord model = RecordModel("Sample.Line");
        if (!model.found) {
            EXPECT_EQ(result, 0) << where;
            EXPECT_EQ(colour, -1) << where;
            EXPECT_EQ(statusId, DefaultStatusId) << where;
            EXPECT_EQ(tooltipId, DefaultTooltipId) << where;
            EXPECT_TRUE(resource.Untouched('#')) << where;
            continue;
        }
        if (model.hasResource) {
            ASSERT_TRUE(resource.Terminated()) << where;
            EXPECT_EQ(resource.Text(), model.resource.substr(0, RecordFieldSize - 1)) << where;
            EXPECT_TRUE(result == static_cast<int>(model.resource.size()) ||
                        result == static_cast<int>(resource.Text().size()))
                << where << "\nresult " << result;
        } else {
            EXPECT_EQ(result, 0) << where;
            EXPECT_TRUE(resource.Untouched('#')) << where;
        }
        if (model.hasStatus) {
            ExpectField(model.status, statusId, status.Data(), DefaultStatusId, InlineStatusText,
                        where);
        } else {
            EXPECT_EQ(statusId, DefaultStatusId) << where;
        }
        if (model.hasTooltip) {
            ExpectField(model.tooltip, tooltipId, tooltip.Data(), DefaultTooltipId,
                        InlineTooltipText, where);
        } else {
            EXPECT_EQ(tooltipId, DefaultTooltipId) << where;
        }
        EXPECT_EQ(colour, model.colourRead ? ParseColour(model.colourText.c_str()) : -1) << where;
        if (HasFailure())
            return;
    }
    g_loadStringPatch = nullptr;
}
