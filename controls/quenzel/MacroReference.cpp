#include "MacroReference.h"

#include "ModuleState.h"

#include <cstring>

namespace quenzel {

namespace {

// The ANSI form is what the caller's buffer receives, so its bytes count, not
// the characters: a double-byte code page makes it longer.
size_t AnsiLength(const GUserText& text) { return strlen(static_cast<const char*>(text)); }

}  // namespace

MacroReference ParseMacroReference(const char* reference) {
    MacroReference pieces;
    const wchar_t quote = QuoteText[0];
    GUserText text(reference, 0, 0);
    text.TrimLeadingWhiteSpace();
    if (text.Length() == 0)
        return pieces;
    if (text.Text()[0] == quote)
        text.RemoveAt(0, 1);
    if (text.Length() == 0)
        return pieces;

    const int first = text.Find(quote, 0);
    if (first < 0) {
        pieces.target = text;
        return pieces;
    }
    // White space just inside an opening quote belongs to the target.
    pieces.target = text.Left(first);
    pieces.target.TrimTrailingWhiteSpace();
    GUserText rest = text.Right(text.Length() - first - 1);
    rest.TrimLeadingWhiteSpace();

    const int second = rest.Find(quote, 0);
    if (second < 0) {
        pieces.quotes = 1;
        pieces.middle = rest;
        return pieces;
    }
    pieces.quotes = 2;
    pieces.middle = rest.Left(second);
    pieces.middle.TrimTrailingWhiteSpace();
    pieces.tail = rest.Right(rest.Length() - second - 1);
    pieces.tail.TrimLeadingWhiteSpace();
    if (pieces.tail.Length() > 0 && pieces.tail.Text()[pieces.tail.Length() - 1] == quote)
        pieces.tail.RemoveAt(pieces.tail.Length() - 1, 1);
    return pieces;
}

TailHandout HandOutTail(const MacroReference& pieces, bool hasBuffer, const int* tailCapacity) {
    TailHandout handout;
    if (!tailCapacity || pieces.quotes == 0)
        return handout;
    if (pieces.quotes == 1) {
        if (*tailCapacity >= 1) {
            handout.capacityEmptied = true;
            if (hasBuffer)
                handout.buffer = TailHandout::Buffer::Emptied;
        }
        return handout;
    }
    const GUserText& tail = pieces.tail;
    if (tail.Length() == 0) {
        if (*tailCapacity >= 1 && hasBuffer)
            handout.buffer = TailHandout::Buffer::Emptied;
    } else if (hasBuffer && *tailCapacity > 0 &&
               AnsiLength(tail) + 1 <= static_cast<size_t>(*tailCapacity)) {
        handout.buffer = TailHandout::Buffer::Filled;
    }
    handout.capacityEmptied = true;
    return handout;
}

void GiveTail(const TailHandout& handout, const MacroReference& pieces, char* tailBuffer,
              int* tailCapacity) {
    if (handout.buffer == TailHandout::Buffer::Emptied)
        tailBuffer[0] = '\0';
    else if (handout.buffer == TailHandout::Buffer::Filled)
        memcpy(tailBuffer, static_cast<const char*>(pieces.tail), AnsiLength(pieces.tail) + 1);
    if (handout.capacityEmptied)
        *tailCapacity = 0;
}

void PutTail(const MacroReference& pieces, char* tailBuffer, int* tailCapacity) {
    GiveTail(HandOutTail(pieces, tailBuffer != nullptr, tailCapacity), pieces, tailBuffer,
             tailCapacity);
}

bool ParseMacroReference(const char* reference, MacroReference& pieces, char* tailBuffer,
                         int* tailCapacity) {
    pieces = ParseMacroReference(reference);
    PutTail(pieces, tailBuffer, tailCapacity);
    return pieces.target.Length() > 0;
}

// The target of a reference text: between a quotation mark at the start and
// the next one; or, when the first mark comes later, the text before it
// without surrounding white space; else the whole text.
GUserText ReferenceTarget(const char* reference) {
    GUserText text(reference, 0, 0);
    const wchar_t quote = QuoteText[0];
    const int first = text.Find(quote, 0);
    if (first < 0)
        return text;
    if (first > 0) {
        GUserText target = text.Left(first);
        target.TrimLeadingWhiteSpace();
        target.TrimTrailingWhiteSpace();
        return target;
    }
    const int closing = text.Find(quote, 1);
    if (closing < 0)
        return text;
    GUserText target = text.Left(closing);
    target.RemoveAt(0, 1);
    return target;
}

GUserText ClassTextOfReference(const char* reference) {
    const GUserText text(reference, 0, 0);
    const int quote = text.Find(QuoteText[0], 0);
    return quote < 0 ? text : text.Left(quote);
}

bool NamesTarget(const MacroReference& pieces) {
    // The target holds no quote, and it is white space alone only when the
    // whole reference is quotes and white space, wherever the quotes stand.
    GUserText target(pieces.target);
    target.TrimLeadingWhiteSpace();
    return target.Length() > 0;
}

GUserText ComposeCommandText(const GUserText& head, const GUserText& middle,
                             const GUserText& tail) {
    GUserText text(head);
    if (middle.Length() > 0) {
        text.MultiCat(2, QuoteText, middle.Text());
        if (tail.Length() > 0)
            text.MultiCat(2, QuoteText, tail.Text());
    }
    return text;
}

HRESULT PutCommandText(const GUserText& text, char* command) {
    const char* ansi = text;
    const size_t length = strlen(ansi);
    if (length >= static_cast<size_t>(CommandTextSize))
        return E_INVALIDARG;
    memcpy(command, ansi, length + 1);
    return S_OK;
}

}  // namespace quenzel
