// A macro server's description of its commands in its own string table.
//
// A record is one string of five fields, each separated from the next by a
// semicolon or a comma: command name (the ProgID), resource file, status,
// tooltip, colour; everything after the fourth separator is the colour.
// A string without any separator that names a locale resource file starts a
// block instead: the status, the tooltip and the colour follow at the next
// three IDs, and the block serves every command.
#pragma once

#include <windows.h>

namespace quenzel {

// Status and tooltip IDs, besides the string IDs read from a record.
constexpr LONG DefaultStatusId = -2;    // no status given: the server's string 2
constexpr LONG DefaultTooltipId = -3;   // no tooltip given: the server's string 3
constexpr LONG InlineStatusText = -6;   // the status is text, in the status buffer
constexpr LONG InlineTooltipText = -7;  // the tooltip is text, in the tooltip buffer

// Fixed string IDs of a macro server file.
constexpr UINT ServerResourceFileString = 1;
constexpr UINT ServerStatusString = 2;
constexpr UINT ServerTooltipString = 3;

constexpr int RecordTextSize = 2048;   // a record string as LoadStringA reads it
constexpr int RecordFieldSize = 1024;  // each text field handed out

// Where the fields of a record go. The caller lends the three text buffers,
// of RecordFieldSize bytes each, which receive at most 1023 characters.
struct RecordFields {
    char* resourceFile;  // field 1, written only when the record has one
    char* statusText;    // written only for a status given as text
    char* tooltipText;   // written only for a tooltip given as text
    // Changed only when a field is present; callers start them at the defaults.
    LONG statusId = DefaultStatusId;
    LONG tooltipId = DefaultTooltipId;
    LONG colour = -1;  // set to -1 first, then the colour field when one is read
};

// Scans the strings of module from ID 1 up to the first one missing for the
// record of commandName (compared without regard to case), whose fields it
// splits, or for a resource-file block, whose three strings it reads.
// Returns the length of the resource-file field, 0 when there is none or
// nothing was found.
int FindCommandRecord(HMODULE module, const char* commandName, RecordFields& fields);

// A colour field as a COLORREF (red in the low byte), or -1 for none:
// "rgb(r,g,b)" in any case, or a hexadecimal number that is the COLORREF
// itself (ff is red, ff0000 blue).
LONG ParseColour(const char* text);

}  // namespace quenzel
