/*
 * Cuts a macro reference into its pieces and joins them again into a command text. The work is
 * done on wide characters, so white space and quotes are judged by character and not by byte;
 * ToWide and ToAnsi convert on the way in and out with the system's ANSI code page. SplitModel
 * returns as soon as the text runs out of quotes, which leaves the later pieces empty for
 * ModelCommandText to skip.
 */
#include "ReferenceModel.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>

std::wstring ToWide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    // A length of -1 makes the count include the terminator, so "abc" gives 4 and is cut back to
    // 3.
    wide.resize(length - 1);
    return wide;
}

std::string ToAnsi(const std::wstring& text) {
    if (text.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &ansi[0], length, nullptr, nullptr);
    ansi.resize(length - 1);
    return ansi;
}

namespace {

std::wstring TrimLeft(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && iswspace(text[i]))
        ++i;
    return text.substr(i);
}

std::wstring TrimRight(std::wstring text) {
    while (!text.empty() && iswspace(text.back()))
        text.pop_back();
    return text;
}

}  // namespace

// For "a" b "c" with all its quotes, the opening quote goes, a is the target, b the middle, and c"
// loses its last quote to become the tail c.
ModelSplit SplitModel(const std::string& reference) {
    ModelSplit split;
    std::wstring text = TrimLeft(ToWide(reference));
    if (!text.empty() && text[0] == L'"')
        text.erase(0, 1);
    if (text.empty()) {
        split.empty = true;
        return split;
    }
    const size_t first = text.find(L'"');
    if (first == std::wstring::npos) {
        split.target = text;
        return split;
    }
    split.quotes = 1;
    split.target = TrimRight(text.substr(0, first));
    const std::wstring rest = TrimLeft(text.substr(first + 1));
    const size_t second = rest.find(L'"');
    if (second == std::wstring::npos) {
        split.middle = rest;
        return split;
    }
    split.quotes = 2;
    split.middle = TrimRight(rest.substr(0, second));
    split.tail = TrimLeft(rest.substr(second + 1));
    if (!split.tail.empty() && split.tail.back() == L'"')
        split.tail.pop_back();
    return split;
}

std::string ModelCommandText(const ModelSplit& split) {
    std::wstring text = split.target;
    // A tail behind an empty middle is left out: a""t has the tail t but gives only a.
    if (!split.middle.empty()) {
        text += L"\"" + split.middle;
        if (!split.tail.empty())
            text += L"\"" + split.tail;
    }
    return ToAnsi(text);
}

std::string Printable(const std::string& text) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up do not turn negative and print as more than two digits.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

bool HasHighByte(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}
