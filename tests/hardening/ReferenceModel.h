// A small model of how a macro reference is cut into target, middle and
// tail, written from the rules alone: leading white space and one opening
// quote go; the first quote ends the target (trimmed at its end), the second
// the middle (trimmed at both ends); the tail loses its leading white space
// and one closing quote. White space is what iswspace says of a character.
#pragma once

#include <string>

struct ModelSplit {
    bool empty = false;  // nothing left after the white space and the opening quote
    int quotes = 0;      // quote characters that cut the text: 0, 1 or 2
    std::wstring target, middle, tail;
};

ModelSplit SplitModel(const std::string& reference);

// The command text the pieces make: target, then a quote and the middle when
// there is one, then a quote and the tail when there is one as well.
std::string ModelCommandText(const ModelSplit& split);

std::wstring ToWide(const std::string& text);
std::string ToAnsi(const std::wstring& text);
// The text with control characters and bytes above 0x7E as \xNN, cut at 300.
std::string Printable(const std::string& text);
bool HasHighByte(const std::string& text);
