// The text class of the utility layer: UTF-16 inside, ANSI of the system code
// page on demand. Every allocation goes through the process heap; a failed one
// throws GMemoryException.
#pragma once

#include <windows.h>

#include <cstdarg>

class GMemoryException {};

class GUserText {
public:
    GUserText();
    GUserText(const GUserText& other);
    GUserText(const char* ansi, int, int);     // the whole zero-terminated ANSI text
    GUserText(const wchar_t* text, int, int);  // the whole zero-terminated text; null is empty
    ~GUserText();

    GUserText& operator=(const GUserText& other);
    GUserText& operator=(const char* ansi);
    GUserText& operator=(const wchar_t* text);
    GUserText& operator+=(const GUserText& other);
    GUserText& operator+=(const char* ansi);
    GUserText& operator+=(const wchar_t* text);

    // Appends n texts, all ANSI or all UTF-16, in order. The parts may point
    // into this very text or its ANSI form, so the result is built aside and
    // taken over at the end: the parts stay valid throughout, and a failed
    // allocation leaves the text as it was.
    template <class... Parts>
    void MultiCat(int n, Parts... parts) {
        GUserText result(*this);
        const int wanted = n;
        int index = 0;
        ((index++ < wanted ? (void)(result += parts) : (void)0), ...);
        Take(result);
    }

    // The ANSI form, valid until the text changes.
    operator const char*() const;

    const wchar_t* Text() const { return m_text; }
    int Length() const { return m_length; }

    GUserText Left(int n) const;
    GUserText Right(int n) const;
    int Find(const wchar_t* text, int start) const;
    int Find(wchar_t character, int start) const;
    int FindFirstOf(const wchar_t* set, int start) const;
    void RemoveAt(int index, int count);
    void TrimLeadingWhiteSpace();
    void TrimTrailingWhiteSpace();
    void ToLower(int index);
    void ToUpper(int index);
    BOOL GetUnicodeCharAt(int index, wchar_t* out) const;

    BOOL LoadStringResource(HMODULE module, UINT id);
    BOOL FormatString(HMODULE module, UINT id, ...);
    BOOL FormatStringWithVargs(HMODULE module, UINT id, va_list arguments);

private:
    void Assign(const wchar_t* text, int length);
    void Append(const wchar_t* text, int length);
    void AssignAnsi(const char* ansi, bool append);
    void Reserve(int length);
    void Take(GUserText& other);
    void Changed();

    // Field order is part of the interface: text first, length third.
    wchar_t* m_text;
    mutable char* m_ansi;
    int m_length;
    int m_capacity;
};

// The whole zero-terminated UTF-16 text; null is empty.
inline GUserText WideText(const wchar_t* text) { return GUserText(text, 0, -1); }
