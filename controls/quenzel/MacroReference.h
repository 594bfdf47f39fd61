// A macro reference as the host passes it: optional leading white space and
// one opening quote, then a target (ProgID, CLSID text or file path), a middle
// (argument text) and a tail, separated by the first two quote characters.
#pragma once

#include "GUserText.h"

constexpr int CommandTextSize = 2048;

struct MacroReference {
    GUserText target;
    GUserText middle;
    GUserText tail;
};

// Cuts reference into its pieces and hands the tail to the caller's tail
// buffer (tailCapacity: its size on entry) when the reference has a second
// quote character. False when nothing names a target, so the user browses.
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
GUserText ClassTextOf(const char* reference);

// False for a reference that holds nothing but quotes and white space, or on
// which GetRunMacro would browse. May throw GMemoryException.
bool NamesTarget(const char* reference);

// head, then a quote and middle when middle is not empty, then a quote and
// tail when tail is not empty as well.
GUserText ComposeCommandText(const GUserText& head, const GUserText& middle,
                             const GUserText& tail);

// Copies text into the caller's command buffer (CommandTextSize bytes):
// E_INVALIDARG, with nothing copied, when its ANSI form does not fit.
HRESULT PutCommandText(const GUserText& text, char* command);
