// A macro reference as the host passes it: optional leading white space and
// one opening quote, then a target (ProgID, CLSID text or file path), a middle
// (argument text) and a tail, separated by the first two quote characters.
#pragma once

#include "GUserText.h"

namespace quenzel {

constexpr int CommandTextSize = 2048;

struct MacroReference {
    GUserText target;
    GUserText middle;
    GUserText tail;
    // How many of the two separating quotes the reference holds (0 to 2):
    // the tail buffer is answered only when there is at least one.
    int quotes = 0;
};

// Cuts reference into its pieces. A call cuts its reference once; the steps
// after it take the pieces. May throw GMemoryException.
MacroReference ParseMacroReference(const char* reference);

// What a reference gives the caller's tail buffer and its capacity.
struct TailHandout {
    enum class Buffer { Untouched, Emptied, Filled };
    Buffer buffer = Buffer::Untouched;  // Filled: it receives the tail's ANSI form
    bool capacityEmptied = false;       // the capacity becomes 0
};

// With one quote the buffer is emptied, with two it receives the tail when it
// fits the capacity (tailCapacity: its size on entry, or null); either way
// the capacity becomes 0. hasBuffer: the caller gave a tail buffer. May throw
// GMemoryException.
TailHandout HandOutTail(const MacroReference& pieces, bool hasBuffer, const int* tailCapacity);

// Writes the handout into the caller's tail buffer and capacity. The tail's
// ANSI form was made when the handout was decided: nothing is allocated here.
void GiveTail(const TailHandout& handout, const MacroReference& pieces, char* tailBuffer,
              int* tailCapacity);

// Both of the above at once.
void PutTail(const MacroReference& pieces, char* tailBuffer, int* tailCapacity);

// Both of the above: false when nothing names a target, so the user browses.
// May throw GMemoryException.
bool ParseMacroReference(const char* reference, MacroReference& pieces, char* tailBuffer,
                         int* tailCapacity);

// The target of a reference as the information exports read it: between a
// quotation mark at the start and the next one; or, when the first mark comes
// later, the text before it without surrounding white space; else the whole
// text. May throw GMemoryException.
GUserText ReferenceTarget(const char* reference);

// The class text of a reference that names a class: the text before its
// first quote. May throw GMemoryException.
GUserText ClassTextOfReference(const char* reference);

// False for a reference that holds nothing but quotes and white space, or on
// which GetRunMacro would browse: a target of white space alone names nothing.
// May throw GMemoryException.
bool NamesTarget(const MacroReference& pieces);

// head, then a quote and middle when middle is not empty, then a quote and
// tail when tail is not empty as well.
GUserText ComposeCommandText(const GUserText& head, const GUserText& middle, const GUserText& tail);

// Copies text into the caller's command buffer (CommandTextSize bytes):
// E_INVALIDARG, with nothing copied, when its ANSI form does not fit.
HRESULT PutCommandText(const GUserText& text, char* command);

}  // namespace quenzel
