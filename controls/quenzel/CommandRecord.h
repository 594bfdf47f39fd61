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
    // Optional, for tools that show what was read (RecordFieldSize bytes): the
    // colour field's text, and the ID of the record or block found (0 none).
    char* colourText = nullptr;
    UINT foundAt = 0;
};

// One string of the record scan, as the scan reads it.
struct RecordString {
    UINT id;
    char* text;         // RecordTextSize bytes; the visitor may write into it
    size_t nameLength;  // the characters before the first separator
    bool isRecord;      // it holds a separator (else it may start a block)
};

// The characters of text before its first separator; separator is then true
// when there is one.
size_t RecordNameLength(const char* text, bool& separator);

// Reads the strings of module from ID 1 on and hands each to visit until
// visit returns true or a string is missing. Returns the ID the scan ended
// at: the string visit stopped at, or the first missing one.
template <class Visit>
UINT ScanRecordStrings(HMODULE module, Visit visit) {
    char text[RecordTextSize];
    for (UINT id = 1;; ++id) {
        if (LoadStringA(module, id, text, RecordTextSize) <= 0)
            return id;
        RecordString string{id, text, 0, false};
        string.nameLength = RecordNameLength(text, string.isRecord);
        if (visit(string))
            return id;
    }
}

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

// How ParseColour read a text: what it made of it and what of the text it
// passed over.
enum class ColourFault {
    None,               // the whole text is the colour (or there is no text)
    NoNumber,           // no hexadecimal number and no "rgb(": no colour
    OtherText,          // text besides the colour, which is passed over
    MissingComponents,  // "rgb(" with fewer than three numbers: each missing one is 0
    ComponentRange,     // a component outside 0..255: only its low byte counts
    UnreadComponent,    // a component that is no number: it reads as 0
    NoClose             // "rgb(" without a ")" after its third component
};
struct ColourReading {
    LONG colour;
    ColourFault fault;
};
ColourReading ReadColour(const char* text);

}  // namespace quenzel
