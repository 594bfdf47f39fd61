// The command records of a macro server's string table.
#include "CommandRecord.h"

#include "Handles.h"
#include "ModuleState.h"

#include <mbctype.h>
#include <mbstring.h>

#include <cstdio>
#include <cstring>

namespace quenzel {

namespace {

const char Separators[] = ";,";

// Copies length bytes of text, at most RecordFieldSize - 1 of them.
void CopyField(char* out, const char* text, size_t length) {
    if (length > RecordFieldSize - 1)
        length = RecordFieldSize - 1;
    memcpy(out, text, length);
    out[length] = '\0';
}

// True when no character of field is a letter. The walk goes by characters
// of the runtime's multibyte code page; a lead byte at the very end counts
// as a character of its own.
bool IsNumber(const char* field) {
    const auto* at = reinterpret_cast<const unsigned char*>(field);
    while (*at) {
        unsigned int character = *at;
        if (_ismbblead(at[0]) && at[1]) {
            character = (at[0] << 8) | at[1];
            at += 2;
        } else {
            at += 1;
        }
        if (_ismbcalpha(character) && !_ismbcspace(character))
            return false;
    }
    return true;
}

// A status or tooltip field: a string ID, 0 or none meaning the default, or
// a text of its own.
void Classify(const char* field, LONG* id, char* text, LONG defaultId, LONG inlineId) {
    if (IsNumber(field)) {
        int value = 0;
        if (sscanf(field, "%d", &value) != 1)
            value = 0;
        *id = value ? value : defaultId;
    } else {
        CopyField(text, field, strlen(field));
        *id = inlineId;
    }
}

// Splits a matching record after its command name (rest: the text after the
// first separator) into fields 1 to 4.
int SplitRecord(char* rest, RecordFields& fields) {
    int result = 0;
    const size_t q = strcspn(rest, Separators);
    if (q != 0) {
        CopyField(fields.resourceFile, rest, q);
        result = static_cast<int>(q);
        rest += rest[q] ? q + 1 : q;
    } else if (!*rest) {
        return result;
    } else {
        ++rest;
    }

    const size_t r = strcspn(rest, Separators);
    if (r == 0 && !*rest)
        return result;
    const char* status = "";
    char* tail = nullptr;
    if (r == 0) {
        tail = rest + 1;
    } else {
        status = rest;
        tail = rest[r] ? rest + r + 1 : rest + r;
        rest[r] = '\0';
    }

    const size_t s = strcspn(tail, Separators);
    const char* tooltip = "";
    const char* colourText = "";
    if (s != 0) {
        tooltip = tail;
        if (tail[s]) {
            colourText = tail + s + 1;
            tail[s] = '\0';
        }
    } else if (*tail) {
        colourText = tail + 1;
    }

    if (*status)
        Classify(status, &fields.statusId, fields.statusText, DefaultStatusId, InlineStatusText);
    if (*tooltip)
        Classify(tooltip, &fields.tooltipId, fields.tooltipText, DefaultTooltipId,
                 InlineTooltipText);
    fields.colour = ParseColour(colourText);
    if (fields.colourText)
        CopyField(fields.colourText, colourText, strlen(colourText));
    return result;
}

// The three strings that follow a resource-file block's name at id.
void ReadBlock(HMODULE module, UINT id, RecordFields& fields) {
    char text[RecordTextSize];
    if (LoadStringA(module, id + 1, text, RecordTextSize) > 0 && text[0])
        Classify(text, &fields.statusId, fields.statusText, DefaultStatusId, InlineStatusText);
    if (LoadStringA(module, id + 2, text, RecordTextSize) > 0 && text[0])
        Classify(text, &fields.tooltipId, fields.tooltipText, DefaultTooltipId, InlineTooltipText);
    if (LoadStringA(module, id + 3, text, RecordTextSize) > 0) {
        fields.colour = ParseColour(text);
        if (fields.colourText)
            CopyField(fields.colourText, text, strlen(text));
    }
}

}  // namespace

size_t RecordNameLength(const char* text, bool& separator) {
    const size_t p = strcspn(text, Separators);
    separator = text[p] != '\0';
    return p;
}

int FindCommandRecord(HMODULE module, const char* commandName, RecordFields& fields) {
    fields.colour = -1;
    if (!module)
        return 0;
    int result = 0;
    ScanRecordStrings(module, [&](RecordString& string) {
        char* text = string.text;
        const size_t p = string.nameLength;
        if (string.isRecord) {
            text[p] = '\0';
            if (lstrcmpiA(text, commandName) != 0)
                return false;
            fields.foundAt = string.id;
            result = SplitRecord(text + p + 1, fields);
            return true;
        }
        // Only a name that attaches is a block; a plain text is passed over.
        ModuleHandle attached(AttachServerResourceFile(text));
        if (!attached)
            return false;
        attached.reset();
        fields.foundAt = string.id;
        CopyField(fields.resourceFile, text, p);
        ReadBlock(module, string.id, fields);
        result = static_cast<int>(p);
        return true;
    });
    return result;
}

LONG ParseColour(const char* text) { return ReadColour(text).colour; }

namespace {

bool OnlySpace(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    return !*text;
}

}  // namespace

ColourReading ReadColour(const char* text) {
    if (!*text)
        return {-1, ColourFault::None};
    char lower[RecordTextSize];
    lstrcpynA(lower, text, RecordTextSize);
    _mbslwr(reinterpret_cast<unsigned char*>(lower));

    // A text of white space only holds no number: no colour. The same holds
    // for an rgb( component below, which then reads as 0.
    if (!strstr(lower, "rgb(")) {
        unsigned int value = 0;
        int used = 0;
        if (sscanf(lower, "%X%n", &value, &used) != 1)
            return {-1, OnlySpace(lower) ? ColourFault::None : ColourFault::NoNumber};
        return {static_cast<LONG>(value),
                OnlySpace(lower + used) ? ColourFault::None : ColourFault::OtherText};
    }

    ColourFault fault = OnlySpace(lower) || strncmp(lower + strspn(lower, " \t"), "rgb(", 4) == 0
                            ? ColourFault::None
                            : ColourFault::OtherText;
    const char* rest = strchr(lower, '(') + 1;
    long components[3] = {0, 0, 0};
    bool closed = false;
    for (long& component : components) {
        const size_t p = strcspn(rest, ",)");
        if (p == 0) {
            if (fault == ColourFault::None)
                fault = ColourFault::MissingComponents;
            if (*rest == ')')
                closed = true;
            continue;
        }
        char number[RecordTextSize];
        lstrcpynA(number, rest, static_cast<int>(p) + 1);
        int used = 0;
        if (sscanf(number, "%ld%n", &component, &used) != 1) {
            component = 0;
            if (fault == ColourFault::None)
                fault = OnlySpace(number) ? ColourFault::MissingComponents
                                          : ColourFault::UnreadComponent;
        } else if (!OnlySpace(number + used) && fault == ColourFault::None) {
            fault = ColourFault::UnreadComponent;
        } else if ((component < 0 || component > 255) && fault == ColourFault::None) {
            fault = ColourFault::ComponentRange;
        }
        if (rest[p] == ')')
            closed = true;
        rest += rest[p] ? p + 1 : p;
    }
    if (fault == ColourFault::None && !closed)
        fault = ColourFault::NoClose;
    if (fault == ColourFault::None && !OnlySpace(rest))
        fault = ColourFault::OtherText;
    return {static_cast<LONG>(((components[2] & 0xFF) << 16) | ((components[1] & 0xFF) << 8) |
                              (components[0] & 0xFF)),
            fault};
}

}  // namespace quenzel
